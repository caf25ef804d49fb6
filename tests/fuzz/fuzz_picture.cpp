// Arbitrary bytes as a picture file: every PCX reader and the TGA reader, served from memory
// through the lookup; a picture that reads is also copied scaled and blitted.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "textures/blit2d.h"
#include "textures/pcx.h"
#include "textures/picture.h"
#include "textures/tga.h"

namespace {

std::vector<u8> g_file;

void Setup() {
    ClearOpeners();
    RegisterOpener([](const char*, int) -> std::unique_ptr<TStream> {
        return std::make_unique<TMemFile>(g_file.data(), i32(g_file.size()), true);
    });
    // A 5-6-5 screen window of 64 x 48.
    vm_vwidth = 64;
    vm_vheight = 48;
    vm_bpp = 16;
    vm_bypp = 2;
    vm_rlen = 5;
    vm_glen = 6;
    vm_blen = 5;
    vm_rshift = 11;
    vm_gshift = 5;
    vm_bshift = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    g_file.assign(data, data + size);

    _tPicture picture;
    ReadPicturePCX("f", picture);
    ReadPictureTGA("f", picture);
    _tBitmap index;
    ReadIndexPCX("f", index);
    _tBitmap bitmap;
    if (ReadBitmapPCX("f", bitmap)) {
        _tBitmap scaled;
        if (scaled.Create(vm_vwidth, vm_vheight, bitmap.bitsPerPixel)) CopyBitmap(scaled, bitmap);
        std::vector<u16> area(size_t(vm_vwidth) * size_t(vm_vheight));
        DrawBitmap(area.data(), vm_vwidth * 2, vm_vwidth, vm_vheight, bitmap, -3, 5);
    }
    return 0;
}
