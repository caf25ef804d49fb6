#define X a X
X
