// Two shots of the scene "planets", a second each, over a background of the fog's colour.
pipeline back {
    entry 0 : 2 : clear { buffer DDSsecondary; color (8, 10, 31); }
}
pipeline space {
    // The whole scene through the file's camera and target, in fog, with a flare at the sun.
    entry 0 : 1 : view3D {
        use "planets";
        clearzbuffer;
        frames linear 0 to 60;
        camera "Camera" at "Camera.target", 2 to 600;
        camera_stretch 1.4, 1.4;
        fog (0.03, 0.04, 0.12) ranged 0.95, 0.995;
        culling 1;
        draw all;
        flare "Sun" {
            "particle", 1, 0.3, (1, 0.9, 0.7, 0.9), additive;
            "particle", -0.4, 0.08, (0.6, 0.8, 1, 0.6), additive;
        }
    }
    // Close to the planet: the moon's magnet dents it, the rings lie over it; then a fade.
    entry __LAST_END__ : 1 : view3D {
        use "planets";
        clearzbuffer;
        frames linear 100 to 160;
        camera "Camera" at "Planet";
        camera_stretch 2, 2;
        fog disabled;
        tint (1, 0.95, 0.9);
        magnet "Moon" at "Planet" radius 8;
        draw all;
        fade_to_color interpolate linear { 0 : (0, 255, 255, 255), relative 0.5 : (0, 255, 255, 255),
                                           relative 1 : (160, 255, 255, 255) };
    }
}
sequence s { length 2; relative length 2; pipeline back; pipeline space; }
main ( ) { sequence s; eod 2; }
