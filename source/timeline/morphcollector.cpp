/*
 * Builds particle sets that carry the set pixels of one 256 x 256 index picture to those of
 * another, cached in a demo's "morph" collector. GetDemoParticleSet joins the two names into the
 * item key, and LoadItem splits it again and reads each named picture from "morphs\NAME.PCX".
 * BuildParticleSet then places every particle in screen-window pixels from the current vm_vwidth
 * and vm_vheight, so a set is laid out for the window size at load time.
 */
#include "timeline/morphcollector.h"

#include <cstdio>
#include <memory>
#include <string>

#include "base/logbook.h"
#include "base/random.h"
#include "molt/moltddrw.h"
#include "textures/pcx.h"
#include "timeline/demo.h"

namespace {

constexpr int kSide = 256;

// Pixel indices (row * 256 + column) of the non-zero pixels, in scan order.
std::vector<int> SetPixels(const _tBitmap& picture) {
    std::vector<int> set;
    for (int p = 0; p < kSide * kSide; p++)
        if (picture.data[size_t(p)]) set.push_back(p);
    return set;
}

bool ReadMorphPicture(const std::string& name, _tBitmap& picture) {
    char path[512];
    std::snprintf(path, sizeof path, "morphs\\%s.PCX", name.c_str());
    // Only 8-bit pictures of exactly 256 x 256 pass, since SetPixels and BuildParticleSet index
    // the data as row * 256 + column.
    if (!ReadIndexPCX(path, picture) || picture.width != kSide || picture.height != kSide || picture.bitsPerPixel != 8) {
        LogWrite("Could not load %s!", path);
        return false;
    }
    return true;
}

}  // namespace

void BuildParticleSet(const _tBitmap* a, const _tBitmap* b, _tParticleSet& set) {
    // Pictures shrink to fit a window lower than 256 pixels: with vm_vheight 200, k is 200 / 256 =
    // 0.78125; otherwise the scale stays 1.
    const float k = vm_vheight < kSide ? float(vm_vheight) / kSide : 1.0f;
    const float w = float(vm_vwidth), h = float(vm_vheight);
    const std::vector<int> fromPixels = a ? SetPixels(*a) : std::vector<int>();
    const std::vector<int> toPixels = b ? SetPixels(*b) : std::vector<int>();
    // There is one particle per set pixel of the larger side, and the smaller side repeats through
    // i % size. For example, 3 start pixels and 5 end pixels pair start pixels 0, 1, 2, 0, 1 with
    // end pixels 0 to 4.
    const size_t n = std::max(fromPixels.size(), toPixels.size());
    set.particles.assign(n, {});
    // A side without set pixels (absent, or a picture of zeros) gets random points.
    auto random = [&](float& x, float& y) {
        x = 128 * k + w * (float(RandomNext()) / 32767.0f - 0.5f);
        y = 128 * k + h * (float(RandomNext()) / 32767.0f - 0.5f);
    };
    for (size_t i = 0; i < n; i++) {
        _tParticle& p = set.particles[i];
        int fromValue = 0, toValue = 0;
        if (!fromPixels.empty()) {
            const int pixel = fromPixels[i % fromPixels.size()];
            // The low 8 bits of the index are the column and the rest the row: pixel 513 is column
            // 1, row 2, placed at (k, 2k).
            p.x = float(pixel & 255) * k;
            p.y = float(pixel >> 8) * k;
            fromValue = a->data[size_t(pixel)];
        } else {
            random(p.x, p.y);
        }
        float endX, endY;
        if (!toPixels.empty()) {
            const int pixel = toPixels[i % toPixels.size()];
            endX = float(pixel & 255) * k;
            endY = float(pixel >> 8) * k;
            toValue = b->data[size_t(pixel)];
        } else {
            random(endX, endY);
        }
        p.dx = endX - p.x;
        p.dy = endY - p.y;
        p.color = fromValue;
        p.dc = float(toValue - fromValue);
    }
    // Centre the 256 k square on the screen window.
    const float shiftX = float(vm_vwidth / 2) - 128 * k, shiftY = float(vm_vheight / 2) - 128 * k;
    // With vm_vwidth 320 and k 0.78125, shiftX is 160 - 100 = 60.
    for (_tParticle& p : set.particles) {
        p.x += shiftX;
        p.y += shiftY;
    }
}

cZELTmorphcollector::~cZELTmorphcollector() { FreeAllItems(); }

void cZELTmorphcollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTmorphcollector::LoadItem(_tCollectorItem& item) {
    // A key without the byte 8 is taken whole as the start picture, and the end side gets random
    // points.
    const size_t split = item.key.find('\x08');
    const std::string from = item.key.substr(0, split);
    const std::string to = split == std::string::npos ? std::string() : item.key.substr(split + 1);
    _tBitmap a, b;
    if (!from.empty() && !ReadMorphPicture(from, a)) return 0;
    if (!to.empty() && !ReadMorphPicture(to, b)) return 0;
    if (from.empty() && to.empty()) {
        LogWrite("Could not load %s!", "morphs\\.PCX");
        return 0;
    }
    auto set = std::make_unique<_tParticleSet>();
    BuildParticleSet(from.empty() ? nullptr : &a, to.empty() ? nullptr : &b, *set);
    item.object = MakeCollectorObject(std::move(set));
    return 1;
}

int cZELTmorphcollector::RestoreItem(_tCollectorItem&) { return 1; }

_tParticleSet* GetDemoParticleSet(cZELTdemo* demo, const std::string& from, const std::string& to) {
    if (!demo) return nullptr;
    cZELTdatacollector* sets = demo->ObtainCollector("morph", [] { return std::make_unique<cZELTmorphcollector>(); });
    if (!sets) return nullptr;
    _tCollectorItem* item = sets->Get((from + '\x08' + to).c_str());
    return item ? item->As<_tParticleSet>() : nullptr;
}
