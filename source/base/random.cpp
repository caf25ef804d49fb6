/*
 * One file-scope state word serves every caller, so any draw moves the shared sequence on.
 */
#include "base/random.h"

namespace {
u32 g_state = 1;
}

int RandomNext() {
    g_state = g_state * 1103515245u + 12345u;
    return int(g_state >> 16 & 0x7FFF);
}

void RandomSeed(u32 seed) { g_state = seed; }

u32 RandomState() { return g_state; }
