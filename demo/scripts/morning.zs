// The morning cut: the title dissolving into the sunset, and a fade to black.
#include scripts\common.zs

buffer back;

pipeline base {
    entry 0 : 2 * P : picture { buffer DDSsecondary; file "title"; }
}

pipeline under {
    entry P : P : picture { buffer back; file "sunset"; }
}

pipeline mix {
    entry P : P : pixel_crossfade { buffer back DDSsecondary; file "8";
                                    position interpolate softy { 0 : 0, relative 0.8 : 1 }; }
}

pipeline fades {
    FADE_IN(0)
    FADE_OUT(2 * P)
}

sequence show { length 2 * P; relative length 2 * P; pipeline under; pipeline base; pipeline mix; pipeline fades; }

handler quit ( ) { jump 2 * P; }

main ( ) {
    sequence show;
    music "music\\theme.mod", 48, 0;
    key ESCAPE is quit;
    eod 2 * P;
}
