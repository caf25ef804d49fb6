// The scene "orbit" for two seconds: through the merged camera at the drifting focus, then at
// the merged camera's own target.
pipeline back {
    entry 0 : 2 : clear { buffer DDSsecondary; color (6, 8, 20); }
}
pipeline space {
    entry 0 : 1 : view3D {
        use "orbit";
        clearzbuffer;
        frames linear 0 to 100;
        camera "Camera.planets" at "Focus";
        draw all;
    }
    entry __LAST_END__ : 1 : view3D {
        use "orbit";
        clearzbuffer;
        frames linear 100 to 200;
        camera "Camera.planets" at "Camera.target.planets";
        draw all;
    }
}
sequence s { length 2; relative length 2; pipeline back; pipeline space; }
main ( ) { sequence s; eod 2; }
