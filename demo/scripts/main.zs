// The ZELT2 sample demo: one show in eight parts, one pattern of the theme each.
// A pipeline plays one entry at a time, so every layer of a part has its own pipeline;
// the sequence runs the pipelines in the order it lists them.
#include scripts\common.zs

buffer back;   // the picture the crossfade dissolves into
buffer trail;  // the motion blur's memory

// The picture each part starts from.
pipeline base {
    entry 0 : P : picture { buffer DDSsecondary; file "title"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "title"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "stars";
                                       position interpolate linear { 0 : (0, 0), relative 1 : (-160, -120) }; }
    entry __LAST_END__ : 4 * P : slideshow { file "plasma"; file "sunset"; file "checker"; file "stars"; file "title"; }
    entry __LAST_END__ : P : picture { buffer DDSsecondary; file "title"; }
}

// Part 2: the sunset waits in its own buffer ...
pipeline under {
    entry P : P : picture { buffer back; file "sunset"; }
}

// ... and the title dissolves into it pixel by pixel; in part 3 the stars leave a trail.
pipeline mix {
    entry P : P : pixel_crossfade { buffer back DDSsecondary; file "8";
                                    position interpolate softy { 0 : 0, relative 0.8 : 1 }; }
    entry __LAST_END__ : P : motion_blur { buffer DDSsecondary trail; }
}

pipeline trails {
    entry 2 * P : P : copy { buffer trail DDSsecondary; }
}

// Out of the dark at the start, back into it at the end.
pipeline fades {
    FADE_IN(0)
    FADE_OUT(8 * P)
}

// A hit on the big part changes.
pipeline hits {
    entry P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 2 * P : 0.1 : sample { file "hit.wav"; volume 40; }
    entry 7 * P : 0.1 : sample { file "hit.wav"; volume 40; }
}

sequence show {
    length 8 * P;
    relative length 8 * P;
    pipeline under;
    pipeline base;
    pipeline mix;
    pipeline trails;
    pipeline fades;
    pipeline hits;
}

// SPACE skips ahead part by part: each skip hands the key on to the next one. The first
// press also switches off the skips that are not due yet (handlers start enabled), so the
// bindings below run in this order: setup, then the skips from the last to the first.
handler part8 ( ) { jump 7 * P; disable part8; }
handler part7 ( ) { jump 6 * P; disable part7; enable part8; }
handler part6 ( ) { jump 5 * P; disable part6; enable part7; }
handler part5 ( ) { jump 4 * P; disable part5; enable part6; }
handler part4 ( ) { jump 3 * P; disable part4; enable part5; }
handler part3 ( ) { jump 2 * P; disable part3; enable part4; }
handler part2 ( ) { jump P; disable part2; enable part3; }
handler setup ( ) { disable part3; disable part4; disable part5; disable part6; disable part7; disable part8;
                    disable setup; }
handler looping ( ) { loop 8 * P to 0; }
handler once ( ) { loop disabled; }
handler quit ( ) { loop disabled; jump 8 * P; }

main ( ) {
    sequence show;
    music "music\\theme.mod", 64, 0;
    key SPACE is setup;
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
    eod 8 * P;
}
