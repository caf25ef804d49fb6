// Shared definitions of the sample demo's scripts.

// One pattern of the theme: 64 rows at speed 6 and 125 BPM.
#define P 7.68

// A fade from black over the first second of an entry at START, and to black over the
// last second of an entry of LENGTH that ends at START + LENGTH.
#define FADE_IN(START) entry START : 1 : fade_to_color { color interpolate linear { 0 : (255, 0, 0, 0), 1 : (0, 0, 0, 0) }; }
#define FADE_OUT(END) entry END - 1 : 1 : fade_to_color { color interpolate linear { 0 : (0, 0, 0, 0), 1 : (255, 0, 0, 0) }; }
