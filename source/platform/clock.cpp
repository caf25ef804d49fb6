/*
 * Routes TickSeconds through a replaceable source pointer; the default counts steady-clock seconds
 * since g_start, which is captured during static initialization.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

namespace {
const auto g_start = std::chrono::steady_clock::now();
SteadyTicks g_steady;
TickSource* g_source = &g_steady;
}  // namespace

double SteadyTicks::Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_start).count();
}

// Null restores the steady clock, so g_source is never null.
void SetTickSource(TickSource* source) { g_source = source ? source : &g_steady; }
double TickSeconds() { return g_source->Seconds(); }

}  // namespace platform
