// The ZELT2 sample demo: one show in nine parts, one pattern of the theme each; the last two
// are the 3D part of scene3d.zs and the Text3D part of text3d.zs.
// A pipeline plays one entry at a time, so every layer of a part has its own pipeline;
// the sequence runs the pipelines in the order it lists them, back layers first.
#include scripts\common.zs
#include scripts\scene3d.zs
#include scripts\text3d.zs

buffer back;    // the picture the crossfade dissolves into
buffer trail;   // the motion blur's memory
texture "blobs", 128, 128;  // the metaballs are drawn here ...
texture "grab", 256, 256;   // ... and the screen is grabbed into this one

// Work that must happen before the frame is drawn: pictures into spare buffers, textures.
pipeline prepare {
    entry P : P : picture { buffer back; file "sunset"; }
    entry 3 * P : P : blob { file "blobs"; sub 2.5;
                             blob { position interpolate kbspline loop { 0 : (0.3, 0.3), relative 0.5 : (0.7, 0.6), relative 1 : (0.3, 0.3) }; multiply 3; }
                             blob { position interpolate kbspline loop { 0 : (0.7, 0.4), relative 0.5 : (0.3, 0.7), relative 1 : (0.7, 0.4) }; multiply 2; }
                             blob { position linear (0.5, 0.2) to (0.5, 0.8); } }
    entry 4 * P : P : clear { buffer DDSsecondary; color (0, 0, 16); }
}

// The picture or effect each part starts from.
pipeline base {
    entry 0 : P : picture { buffer DDSsecondary; file "title"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "title"; }
    entry __LAST_END__ : P : rotozoomer { file "marble"; zoom softy 1 to 3; angle linear 0 to 120;
                                          blur backward 2 0.05; clamp mirror; }
    entry __LAST_END__ : P : wobble { file "lava"; resolution (32, 24); tuadd linear 0 to 6;
                                      tvadd linear 0 to 4; sumul 0.06; svmul 0.08; }
    entry __LAST_END__ : P : bumpscroller { buffer DDSsecondary; file "bumptext" "bumplight" "bumpback"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "stars";
                                       position interpolate linear { 0 : (0, 0), relative 1 : (-160, -120) }; }
    entry __LAST_END__ : P : slideshow { file "plasma"; file "checker"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "stars"; }  // behind the 3D part
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "stars"; }  // and the Text3D part
}

// Things drawn over the base.
pipeline middle {
    entry P : P : pixel_crossfade { buffer back DDSsecondary; file "8";
                                    position interpolate softy { 0 : 0, relative 0.8 : 1 }; }
    entry __LAST_END__ : P : colorball { }
    entry __LAST_END__ : P : sprite { file "emblem"; size (256, 256); rotate Y linear -40 to 40;
                                      rotate Z linear 0 to 30; blur radial 3, 0.08 around (320, 240);
                                      transparency mixing; }
    entry 5 * P : P : morph { buffer DDSsecondary; file "ring" "star";
                              frames interpolate softy { 0 : 0, relative 0.45 : 1, relative 0.55 : 1, relative 1 : 0 }; }
    entry __LAST_END__ : P : grab_texture { buffer DDSsecondary; texture "grab"; }
    entry __LAST_END__ : P : scrolly { file "credits"; speed 140; y 400; wave (12, 240, 0.5); }
}

pipeline top {
    entry P : P : scrolly { font "gold"; text "WELCOME TO THE ZELT2 SAMPLE DEMO - SIXTY SECONDS OF PICTURES AND EFFECTS";
                            speed 160; y 420; tint (1, 1, 1, 1); }
    entry 3 * P : P : sprite { file "blobs"; position (120, 120); size (160, 160); transparency additive; }
    entry 5 * P : P : motion_blur { buffer DDSsecondary trail; }
    entry 6 * P : P : logo_rot3d { file "grab"; }
}

pipeline trails {
    entry 5 * P : P : copy { buffer trail DDSsecondary; }
}

// Out of the dark at the start, back into it at the end; the music fades with it.
pipeline fades {
    FADE_IN(0)
    FADE_OUT(9 * P)
}

pipeline loudness {
    entry 8 * P : P : music_volume { volume softy 64 to 0; }
}

// A hit on the big part changes.
pipeline hits {
    entry P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 2 * P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 4 * P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 7 * P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 8 * P : 0.1 : sample { file "hit.wav"; volume 40; }
}

sequence show {
    length 9 * P;
    relative length 9 * P;
    pipeline prepare;
    pipeline base;
    pipeline space;
    pipeline text3d;
    pipeline middle;
    pipeline top;
    pipeline trails;
    pipeline fades;
    pipeline loudness;
    pipeline hits;
}

// SPACE skips ahead part by part: each skip hands the key on to the next one. The first
// press also switches off the skips that are not due yet (handlers start enabled), so the
// bindings below run in this order: setup, then the skips from the last to the first.
handler part9 ( ) { jump 8 * P; disable part9; }
handler part8 ( ) { jump 7 * P; disable part8; enable part9; }
handler part7 ( ) { jump 6 * P; disable part7; enable part8; }
handler part6 ( ) { jump 5 * P; disable part6; enable part7; }
handler part5 ( ) { jump 4 * P; disable part5; enable part6; }
handler part4 ( ) { jump 3 * P; disable part4; enable part5; }
handler part3 ( ) { jump 2 * P; disable part3; enable part4; }
handler part2 ( ) { jump P; disable part2; enable part3; }
handler setup ( ) { disable part3; disable part4; disable part5; disable part6; disable part7; disable part8;
                    disable part9; disable setup; }
handler looping ( ) { loop 9 * P to 0; }
handler once ( ) { loop disabled; }
handler quit ( ) { loop disabled; jump 9 * P; }

main ( ) {
    sequence show;
    music "music\\theme.mod", 64, 0;
    key SPACE is setup;
    key SPACE is part9;
    key SPACE is part8;
    key SPACE is part7;
    key SPACE is part6;
    key SPACE is part5;
    key SPACE is part4;
    key SPACE is part3;
    key SPACE is part2;
    key F1 is looping;
    key F2 is once;
    key ESCAPE is quit;
    eod 9 * P;
}
