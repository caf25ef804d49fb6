#include inc.zs
#define M(a, b) a b "a,)" b
M(x, 1)
/* block */ a/**/b // line
=< => == != ** << >> ; : , . \ '
