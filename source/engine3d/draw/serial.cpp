#include "engine3d/draw/serial.h"

#include <atomic>

namespace {
std::atomic<u32> g_serial{0};  // unsigned, so that it wraps without undefined behaviour
}

i32 TakeSerial() { return i32(++g_serial); }
