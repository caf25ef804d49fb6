// The ninth part: the Text3D scene "text3d" (3ds\text3d.T3D with its description
// 3ds\text3d.dsc), which merges the planets under a time mapper and a moving stage. Two
// shots of half a pattern each through the merged camera: first at a point riding above the
// moon, then at a point drifting through the scene, in a blue haze that thickens from 40 to
// 160 units before the camera.

pipeline text3d {
    entry 8 * P : P / 2 : view3D {
        use "text3d";
        clearzbuffer;
        frames linear 0 to 150;
        camera "Camera.planets" at "Rider", 2 to 900;
        camera_stretch softy 1.2 to 1.5, softy 1.2 to 1.5;
        culling 1;
        tint softy (1, 0.8, 0.7) to (1, 1, 1);
        draw all;
        flare "Sun.planets" {
            "particle", 1, 0.25, (1, 0.8, 0.6, 0.8), additive;
            "particle", 0.5, 0.05, (0.7, 0.9, 1, 0.5), additive;
        }
        fade_to_color interpolate linear { 0 : (200, 255, 255, 255), relative 0.2 : (0, 255, 255, 255) };
    }
    entry __LAST_END__ : P / 2 : view3D {
        use "text3d";
        clearzbuffer;
        frames linear 150 to 300;
        camera "Camera.planets" at "Focus", 2 to 900;
        culling 1;
        fog (0.03, 0.04, 0.12) distance 40 to 160;
        draw all;
        flare "Sun.planets" { "particle", 1, 0.3, (1, 0.9, 0.7, 0.9), additive; }
    }
}
