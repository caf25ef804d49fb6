#define W 320
#define SQ(a) ((a)*(a))
#redefine W 640
vec interpolate kbspline loop repeat { 0 : (1, 2, 3), relative 0.5 : (SQ(2), W/2, -1), 10 : (0, 0, 0) }
num linear 0 to 255
num softy 1 to 2
rot interpolate kbspline { 0 : (0, 0, 0, 1), 1 : (3.14, 1, 0, 0), 2 : (1, 0, 1, 0) }
rot (90, 0, 0, 2)
blend interpolate loop { 0 : additive, 2 : filter }
blend mixing
int interpolate repeat { 0 : 1 << 3, 1 : 2 ** 3 ** 2 }
1 + 2 << 3 | 4 & 5 ^ 6 == 17
1.5e-2 ** -2.0 / (3 - 1)
"a\tb\x41\101" $1F $ 7.
#undef W
#debug done
