// The first half of the shapes scene over 2 seconds through the planets' camera, aimed at the
// stage; only the shapes are drawn (the wobbler waves though hidden), lit by the planets' lights.
pipeline back {
    entry 0 : 2 : clear { buffer DDSsecondary; color (10, 12, 28); }
}
pipeline shapes {
    entry 0 : 2 : view3D {
        use "shapes";
        clearzbuffer;
        hide all;
        show "Stage";
        show "Sheet";
        show "Star";
        show "Pond";
        frames linear 0 to 50;
        camera "Camera.planets" at "Stage";
        camera_stretch 1.5, 1.5;
        culling 1;
        draw all;
    }
}
sequence s { length 2; relative length 2; pipeline back; pipeline shapes; }
main ( ) { sequence s; eod 2; }
