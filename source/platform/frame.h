// A finished 16-bit frame as the outputs and captures take it: rows `pitch` bytes apart.
#pragma once
#include "base/types.h"

namespace platform {

enum class FrameFormat { Rgb565, Xrgb1555 };

struct FrameView {
    const u8* memory = nullptr;
    int width = 0, height = 0;
    int pitch = 0;
    FrameFormat format = FrameFormat::Rgb565;
};

}  // namespace platform
