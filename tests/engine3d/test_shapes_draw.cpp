// The shapes drawn: track values that are not finite numbers, or huge, never bring a vertex
// that is not a finite number to the device, whether a surface or spike is built from them or
// a wobbler waves a mesh with them.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/spike3d.h"
#include "engine3d/shapes/wobbler3d.h"
#include "scenetest.h"
#include "shapetest.h"

using drawtest::RecordingDevice;
using scenetest::Constant;

namespace {

bool Finite(const render::TLVertex& v) {
    for (float f : {v.sx, v.sy, v.sz, v.rhw, v.tu, v.tv, v.tu2, v.tv2})
        if (!std::isfinite(f)) return false;
    return true;
}

}  // namespace

TEST(ShapeDrawing, DamagedTrackValuesNeverReachTheDevice) {
    RecordingDevice device;
    drawtest::DeviceScope scope{&device};
    ResetStateCache();
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
    drawtest::CameraSpaceProjection(projector);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto file = shapetest::Scene();
    file->materials[0]->twoSided = 1;
    auto patch = std::make_unique<c3Dbeziersurface>();
    patch->name = "Patch";
    patch->steps = 8;
    patch->controlPoint[1][1] = Constant({nan, inf, -inf});
    patch->moveControlPoint[2][2] = Constant({1e38f, -1e38f, 1e38f});
    patch->stretch[0] = Constant({inf, 1e38f, nan});
    ASSERT_TRUE(patch->tessellate(file->defaultMaterial));
    auto spike = std::make_unique<c3Dspike>();
    spike->name = "Star";
    spike->protrude = Constant({1e38f});
    spike->vortex = Constant({nan});
    spike->stretch[c3Dspike::kNotches] = Constant({1e38f, -1e38f, inf});
    cMaterial* const materials[4] = {file->defaultMaterial, file->defaultMaterial, file->defaultMaterial,
                                     file->defaultMaterial};
    ASSERT_TRUE(spike->tessellate(materials));
    auto waved = shapetest::Grid("Sheet", 6, file->defaultMaterial);
    auto wobbler = std::make_unique<c3Dwobbler>();
    wobbler->addMesh(*waved);
    wobbler->intensity = Constant({1e38f});
    wobbler->waveMultiplyer = Constant({inf});
    wobbler->timeMultiplyer = Constant({nan});

    // All three in front of the eye, which looks along +z in camera space.
    for (c3Dobject* node : {static_cast<c3Dobject*>(patch.get()), static_cast<c3Dobject*>(spike.get()),
                            static_cast<c3Dobject*>(waved.get())})
        node->positionTrack = Constant({0, 0, 8});
    file->root = std::move(patch);
    file->root->appendSibling(std::move(spike));
    file->root->appendSibling(std::move(waved));
    file->root->appendSibling(std::move(wobbler));
    file->root->linkTree(file.get());
    file->setShadingFlags();

    for (float frame : {0.0f, 10.0f}) {
        file->root->updateTree(frame, 0, 0, 0);
        file->root->transformTree(MatrixIdentity());
        // Each mesh alone: every one reaches the device, with finite vertices only.
        for (const char* name : {"Patch", "Star", "Sheet"}) {
            device.calls.clear();
            ASSERT_TRUE(drawer.beginFrame());
            ASSERT_EQ(file->findObject(name)->drawTree(&projector, 0), 1);
            ASSERT_TRUE(drawer.endFrame());
            const auto draws = device.draws();
            EXPECT_FALSE(draws.empty()) << name << " at " << frame;
            for (const auto& draw : draws)
                for (const render::TLVertex& v : draw.vertices) ASSERT_TRUE(Finite(v)) << name << " at " << frame;
        }
    }
}
