pipeline p { entry 0 : 1 : nop { } }
sequence s { relative foo 1; pipeline p; }
main ( ) { key ESC is h; sequence p; }
;
