// The 3D part: the scene "planets" (3ds\planets.3DS with its description 3ds\planets.dsc)
// over the starfield, in two shots of half a pattern each. Subcommands run in the order they
// are written, every frame: the scene is chosen, its frame set and its camera placed before
// anything is drawn, and the lens flare comes after the drawing it must not be hidden by.

pipeline space {
    // The flight round the knot and the planets, in blue fog, with a flare at the sun.
    entry 7 * P : P / 2 : view3D {
        use "planets";
        clearzbuffer;
        show all;                                   // the second shot hides some nodes
        frames linear 0 to 110;
        camera "Camera" at "Camera.target", 2 to linear 900 to 600;
        camera_stretch softy 1.3 to 1, softy 1.3 to 1;  // a zoom out at the start
        fog (0.03, 0.04, 0.12) ranged 0.96, 0.995;
        culling 1;
        tint softy (0.7, 0.75, 1) to (1, 1, 1);
        magnet "Moon" at "Planet" radius 6;        // the moon pulls a dent into the planet
        draw all;
        flare "Sun" {
            "particle", 1, 0.3, (1, 0.9, 0.7, 0.9), additive;
            "particle", 0.4, 0.06, (0.6, 0.8, 1, 0.6), additive;
            "particle", -0.3, 0.1, (1, 0.6, 0.3, 0.5), additive;
        }
        fade_to_color interpolate linear { 0 : (0, 255, 255, 255), relative 0.9 : (0, 255, 255, 255),
                                           relative 1 : (220, 255, 255, 255) };
    }
    // Out of a white flash: the scene clear, then the knot once more as a green wireframe
    // drawn over it.
    entry __LAST_END__ : P / 2 : view3D {
        use "planets";
        clearzbuffer;
        show all;
        frames linear 110 to 200;
        camera "Camera" at "Camera.target";
        fog disabled;
        culling 1;
        draw all;
        flush;
        hide all;
        show "Knot";
        clearzbuffer;
        wireframed 1;
        culling 0;
        alpha softy 0 to 0.6;
        tint (0.3, 1, 0.5);
        draw "Knot";
        wireframed 0;
        fade_to_color interpolate linear { 0 : (220, 255, 255, 255), relative 0.25 : (0, 255, 255, 255) };
    }
}
