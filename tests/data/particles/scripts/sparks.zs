// The scene "sparks" for two seconds through the planets' camera: the rockets climb and burst,
// the fountain rises and falls back, the snow keeps falling.
pipeline back {
    entry 0 : 2 : clear { buffer DDSsecondary; color (6, 8, 20); }
}
pipeline space {
    entry 0 : 2 : view3D {
        use "sparks";
        clearzbuffer;
        frames linear 0 to 80;
        camera "Camera" at "Camera.target";
        draw all;
    }
}
sequence s { length 2; relative length 2; pipeline back; pipeline space; }
main ( ) { sequence s; eod 2; }
