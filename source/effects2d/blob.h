// `blob`: metaballs rendered in software into a square screen texture: every texel sums
// the blobs' strengths over their squared distances, less a threshold, as a grey.
#pragma once
#include <vector>

#include "base/types.h"
#include "timeline/command.h"

struct _tTexture;

class cZELTblob : public cZELTcommand {
public:
    // Rebuilds the shared grey table for the current screen format.
    explicit cZELTblob(cZELTdemo* owner);
    int Load(float start, float length, cScanner& scanner) override;
    int Work(float t, float rel, float frac) override;

    struct Blob {
        std::unique_ptr<cView3Di_position> position;  // x, y in 0..1
        std::unique_ptr<cView3Di_position> multiply;  // strength factor, at least 0
        int cx = 0, cy = 0;
        int strength = 0;
    };

    // Evaluates the blobs at rel into their centres and strengths for a field N texels wide.
    void Place(float rel, int n);
    // The field value of texel (column, row) from the top-left corner, less the integer
    // threshold, limited to 0..255.
    int Value(int n, int column, int row, int threshold) const;

    _tTexture* texture = nullptr;  // the collector's
    std::unique_ptr<cView3Di_position> threshold;
    std::vector<Blob> blobs;

    static u16 grey[256];
};
