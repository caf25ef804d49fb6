// The scene "water" for two seconds through the camera of its merged rig.
pipeline back {
    entry 0 : 2 : clear { buffer DDSsecondary; color (4, 6, 16); }
}
pipeline pool {
    entry 0 : 2 : view3D {
        use "water";
        clearzbuffer;
        frames linear 0 to 100;
        camera "Camera" at "Camera.target";
        draw all;
    }
}
sequence s { length 2; relative length 2; pipeline back; pipeline pool; }
main ( ) { sequence s; eod 2; }
