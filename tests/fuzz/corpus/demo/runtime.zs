#define LEN 1
pipeline P1 {
  entry 0 : LEN : nop { }
  entry __LAST_END__ : 1 : nop { anything } hide interpolate loop { 0 : 0, 0.5 : 1 }
  ;
}
pipeline P2 { entry 0 : 2 : nop { } entry __END__ : __LAST_LENGTH__ : nop { } }
sequence S1 { start 0; length 2; relative start 0; relative length 2; pipeline P1; }
sequence S2 { start 1; length 1; relative length 2; pipeline P2; pipeline P1; }
main ( ) { sequence S1; sequence S2; sequence S1; eod 6; }
