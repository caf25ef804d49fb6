// The process-wide pseudo-random generator: a linear congruential generator (multiplier
// 1103515245, increment 12345) handing out bits 16..30 of its state, seeded with 1 at start.
// Effects and particle systems draw from the same sequence, so a demo is repeatable.
#pragma once
#include "base/types.h"

// The next value, 0..32767.
int RandomNext();
// Restarts the sequence (1 is the seed at program start).
void RandomSeed(u32 seed);
// Where the sequence stands: RandomSeed with it goes on from here.
u32 RandomState();
