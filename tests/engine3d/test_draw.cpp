// The drawer's frame, its transparent queue, the materials' passes and the state cache, as
// the calls they make on the device.
#include <gtest/gtest.h>

#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"
#include "render/display.h"
#include "textures/texture.h"

using namespace render;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;
using Texts = std::vector<std::string>;

namespace {

// A texture with a device surface the recording device calls name.
struct NamedTexture {
    // Creates a 4 x 4 RGB565 surface and gives it a name, so that the recorded calls read "texture
    // wood" and not a handle.
    NamedTexture(RecordingDevice& device, const char* name) {
        texture.handle = Surface::Create(4, 4, SurfaceFormat::Rgb565);
        device.names[texture.handle.get()] = name;
    }
    _tTexture texture;
};

// The map points at the texture without owning it, so the NamedTexture must outlive the map.
std::unique_ptr<cMap> MapOf(_tTexture& texture, float amount) {
    auto map = std::make_unique<cMap>();
    map->texture = &texture;
    map->amount = amount;
    return map;
}

// A polygon of count vertices with diffuse 0xC8102030 and texture and reflection coordinates
// that tell the vertices apart.
_tScreenPolygon Polygon(cMaterial* material, int count = 3) {
    _tScreenPolygon p;
    p.count = count;
    p.material = material;
    for (int i = 0; i < count; i++) {
        p.vertices[i] = {};
        p.vertices[i].sx = float(i);
        p.vertices[i].diffuse = 0xC8102030;
        p.vertices[i].specular = 0xFF102030;
        p.vertices[i].tu = 0.1f * float(i);
        p.vertices[i].tv = 0.2f;
        // tu2 and tv2 differ from tu and tv so that a pass using the second set can be told apart.
        p.vertices[i].tu2 = 0.5f + float(i);
        p.vertices[i].tv2 = 0.75f;
    }
    return p;
}

class Drawing : public ::testing::Test {
protected:
    // The state cache is shared by every draw, so each test starts with nothing cached.
    void SetUp() override { ResetStateCache(); }
    // The calls from here on.
    void Forget() { device.calls.clear(); }

    RecordingDevice device;
    DeviceScope scope{&device};
    // The drawer's argument is the transparent queue's size in polygons, as the full-queue tests
    // below show.
    const c3Ddrawer frame{1};  // what the materials draw with
};

}  // namespace

TEST_F(Drawing, FrameStartAndEndSetTheFrameStates) {
    struct Case {
        bool wBuffer, hardware;
        const char* depth;   // ZENABLE
        const char* filter;  // TEXTUREMAG and TEXTUREMIN
    } cases[] = {
        {false, false, "state 7=1", "1"},
        {true, false, "state 7=2", "1"},
        {false, true, "state 7=1", "2"},
    };
    // A w-buffer switches ZENABLE from 1 to 2, and hardware switches both texture filters from 1
    // to 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "w-buffer " << c.wBuffer << " hardware " << c.hardware);
        DeviceScope choices(&device, c.wBuffer, c.hardware);
        c3Ddrawer drawer(4);
        // Fog and wireframe are set beforehand: beginFrame resets fog to 0..1 and disabled, but
        // keeps wireframe, which shows as "state 8=2" at the end of the start.
        drawer.fogStart = 0.5f, drawer.fogEnd = 0.7f, drawer.fogEnabled = 1, drawer.wireframe = 1;
        StateCache().shadeMode = 1;
        Forget();
        ASSERT_EQ(drawer.beginFrame(), 1);
        const std::string filter = c.filter;
        EXPECT_EQ(device.texts(), (Texts{"begin", c.depth, "state 27=1", "state 19=5", "state 20=6", "state 14=1",
                                         "state 4=1", "state 21=4", "state 17=" + filter, "state 18=" + filter,
                                         "state 28=0", "state 8=2"}));
        EXPECT_EQ(drawer.fogStart, 0.0f);
        EXPECT_EQ(drawer.fogEnd, 1.0f);
        EXPECT_EQ(drawer.fogEnabled, 0);
        EXPECT_EQ(StateCache().shadeMode, -1);
        EXPECT_EQ(StateCache().texture, kUnknownTexture);
        Forget();
        ASSERT_EQ(drawer.endFrame(), 1);
        EXPECT_EQ(device.texts(), (Texts{"state 8=3", "state 28=0", "end"}));
        EXPECT_EQ(drawer.getWireframe(), 1) << "for the next frame";
    }
}

TEST_F(Drawing, WireframeIsSetAtOnceAndAFailingDeviceFailsTheFrame) {
    c3Ddrawer drawer(4);
    // Any nonzero value counts as 1. As the calls show, state 8 goes to 2 for wireframe on and 3
    // for off, sent at once rather than at the next frame.
    EXPECT_EQ(drawer.setWireframe(5), 1);
    EXPECT_EQ(drawer.getWireframe(), 1);
    EXPECT_EQ(drawer.setWireframe(0), 1);
    EXPECT_EQ(drawer.getWireframe(), 0);
    EXPECT_EQ(device.texts(), (Texts{"state 8=2", "state 8=3"}));

    // One refused state is enough to fail beginFrame; with no device, beginFrame and endFrame both
    // fail.
    device.failState = D3DRENDERSTATE_TEXTUREPERSPECTIVE;
    EXPECT_EQ(drawer.beginFrame(), 0);
    DeviceScope none(nullptr);
    EXPECT_EQ(drawer.beginFrame(), 0);
    EXPECT_EQ(drawer.endFrame(), 0);
}

TEST_F(Drawing, TransparentPolygonsFollowTheOpaqueOnesInSubmissionOrderWithoutDepthWrites) {
    cMaterial solid, glass;
    glass.transparent = 1;
    c3Ddrawer drawer(8);
    _tScreenPolygon polygons[4] = {Polygon(&solid, 3), Polygon(&glass, 4), Polygon(&solid, 5), Polygon(&glass, 6)};
    const bool transparent[4] = {false, true, false, true};
    for (int i = 0; i < 4; i++) {
        // Opaque polygons are drawn at once, and transparent ones wait in the queue; lastQueued
        // tells which of these happened.
        ASSERT_EQ(drawer.submit(polygons[i], transparent[i]), 1);
        EXPECT_EQ(drawer.drawnFlag, 1);
        EXPECT_EQ(drawer.lastQueued, transparent[i] ? 1 : 0);
    }
    EXPECT_EQ(drawer.queueCount, 2);
    // The flush turns depth writes (state 14) off, sets ZENABLE to 1, draws the queue in
    // submission order and turns depth writes back on.
    ASSERT_EQ(drawer.flushTransparent(), 1);
    EXPECT_EQ(drawer.queueCount, 0);
    Texts draws;
    for (const std::string& t : device.texts())
        if (t.rfind("state 14", 0) == 0 || t.rfind("state 7", 0) == 0 || t.rfind("draw", 0) == 0) draws.push_back(t);
    EXPECT_EQ(draws, (Texts{"draw fan 3", "draw fan 5", "state 14=0", "state 7=1", "draw fan 4", "draw fan 6",
                            "state 14=1"}));

    // An empty queue touches nothing.
    Forget();
    EXPECT_EQ(drawer.flushTransparent(), 1);
    EXPECT_TRUE(device.calls.empty());
}

TEST_F(Drawing, AFullQueueIsFlushedInOrderAndNoPolygonIsLost) {
    cMaterial glass;
    glass.transparent = 1;
    // A queue of 2 takes 5 polygons, so it has to flush itself while they are submitted; the order
    // and each polygon's own vertices must survive.
    c3Ddrawer drawer(2);
    // Each polygon's vertices carry its vertex count, so that one drawn with another's shows.
    for (int count = 3; count <= 7; count++) {
        _tScreenPolygon polygon = Polygon(&glass, count);
        for (int i = 0; i < count; i++) polygon.vertices[i].tv = float(count);
        ASSERT_EQ(drawer.submit(polygon, true), 1);
    }
    ASSERT_EQ(drawer.flushTransparent(), 1);
    Texts draws;
    for (const auto& call : device.draws()) {
        draws.push_back(call.text);
        for (size_t i = 0; i < call.vertices.size(); i++) {
            EXPECT_EQ(call.vertices[i].sx, float(i)) << call.text;
            EXPECT_EQ(call.vertices[i].tv, float(call.vertices.size())) << call.text;
        }
    }
    EXPECT_EQ(draws, (Texts{"draw fan 3", "draw fan 4", "draw fan 5", "draw fan 6", "draw fan 7"}));
}

// Triangles handed over together fill the queue as far as it has room, the rest after the
// flush of the full queue; each run of one material is drawn as one triangle list.
TEST_F(Drawing, TrianglesTogetherFillAFullQueueInOrder) {
    cMaterial glass, ice;
    glass.transparent = ice.transparent = 1;
    c3Ddrawer drawer(5);
    std::vector<render::TLVertex> vertices(24);
    for (size_t i = 0; i < vertices.size(); i++) vertices[i].sx = float(i);
    // Seven glass triangles use vertices 0 to 20, and one ice triangle uses 21 to 23.
    ASSERT_EQ(drawer.submitTriangles(&glass, vertices.data(), 7, true), 1);
    ASSERT_EQ(drawer.submitTriangles(&ice, vertices.data() + 21, 1, true), 1);
    ASSERT_EQ(drawer.flushTransparent(), 1);
    Texts draws;
    std::vector<float> order;
    for (const auto& call : device.draws()) {
        draws.push_back(call.text);
        for (const render::TLVertex& v : call.vertices) order.push_back(v.sx);
    }
    // The first 5 triangles fill the queue and go out as one list of 15 vertices; the other 2
    // glass triangles give a list of 6, and the single ice triangle a fan of 3.
    EXPECT_EQ(draws, (Texts{"draw list 15", "draw list 6", "draw fan 3"}));
    ASSERT_EQ(order.size(), vertices.size());
    for (size_t i = 0; i < order.size(); i++) EXPECT_EQ(order[i], float(i));
}

TEST_F(Drawing, StatesAreSetOnlyWhenTheyChange) {
    NamedTexture wood(device, "wood");
    cMaterial a, b, c;
    a.shading = kShadingFlat;
    b.shading = kShadingFlat;
    c.shading = kShadingGouraud;
    c.transparencyMode = kTransparencyAdditive;
    c.textureMap = MapOf(wood.texture, 1);
    // The second argument chooses state 22 (2 for 0 and 1 for 1); a material with the same
    // settings as the cache sends nothing.
    ASSERT_EQ(a.apply(frame, 0), 1);
    EXPECT_EQ(device.texts(), (Texts{"state 9=1", "state 19=5", "state 20=6", "texture none", "state 22=2"}));
    Forget();
    ASSERT_EQ(b.apply(frame, 0), 1);
    EXPECT_TRUE(device.calls.empty());
    ASSERT_EQ(b.apply(frame, 1), 1);
    EXPECT_EQ(device.texts(), (Texts{"state 22=1"}));
    Forget();
    // c changes shading, blend and texture, but state 22 is already 1, so it is not sent.
    ASSERT_EQ(c.apply(frame, 1), 1);
    EXPECT_EQ(device.texts(), (Texts{"state 9=2", "state 19=5", "state 20=2", "texture wood"}));
    Forget();
    // After a reset everything is set again.
    ResetStateCache();
    ASSERT_EQ(c.apply(frame, 1), 1);
    EXPECT_EQ(device.texts(), (Texts{"state 9=2", "state 19=5", "state 20=2", "texture wood", "state 22=1"}));
}

TEST_F(Drawing, BlendFollowsTheTransparencyModeAndTwoSidedNeverCulls) {
    struct Case {
        i32 mode;
        Texts blend;
    } cases[] = {
        {kTransparencyAdditive, {"state 19=5", "state 20=2"}},
        {kTransparencyMixing, {"state 19=5", "state 20=6"}},
        {kTransparencySubtractive, {"state 19=5", "state 20=6"}},
        {kTransparencyFilter, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetStateCache();
        cMaterial m;
        m.transparencyMode = c.mode;
        m.twoSided = 1;
        Forget();
        ASSERT_EQ(m.apply(frame, 0), 1);
        // twoSided sends state 22=1 even though the second argument is 0. Filter mode sends no
        // blend states, yet the cache still records the mode.
        Texts expected = {"state 9=2"};
        expected.insert(expected.end(), c.blend.begin(), c.blend.end());
        expected.insert(expected.end(), {"texture none", "state 22=1"});
        EXPECT_EQ(device.texts(), expected);
        EXPECT_EQ(StateCache().blendMode, c.mode);
    }
}

TEST_F(Drawing, TextureAmountGivesOneOrTwoPasses) {
    NamedTexture wood(device, "wood");
    struct Case {
        float amount;
        Texts calls;
        u32 lastAlpha;
    } cases[] = {
        {0.0f, {"texture none", "draw fan 3"}, 0xC8},
        {1.0f, {"texture wood", "draw fan 3"}, 0xC8},
        {0.5f, {"texture wood", "texture none", "draw fan 3", "texture wood", "draw fan 3"}, 100},
        {0.25f, {"texture wood", "texture none", "draw fan 3", "texture wood", "draw fan 3"}, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        ResetStateCache();
        cMaterial m;
        m.textureMap = MapOf(wood.texture, c.amount);
        Forget();
        _tScreenPolygon p = Polygon(&m);
        ASSERT_EQ(m.drawPolygon(frame, p, 0), 1);
        Texts calls;
        for (const std::string& t : device.texts())
            if (t.rfind("state", 0) != 0) calls.push_back(t);
        EXPECT_EQ(calls, c.calls);
        const auto draws = device.draws();
        EXPECT_EQ(draws.front().vertices[0].diffuse, 0xC8102030u) << "the colour pass keeps the alpha";
        EXPECT_EQ(draws.back().vertices[2].diffuse, c.lastAlpha << 24 | 0x102030u);
    }
}

TEST_F(Drawing, EnvironmentMapAddsAReflectionPass) {
    NamedTexture wood(device, "wood"), chrome(device, "chrome");
    cMaterial m;
    m.textureMap = MapOf(wood.texture, 1);
    m.environmentMap = MapOf(chrome.texture, 0.6f);
    m.transparency = 0.5f;
    _tScreenPolygon p = Polygon(&m, 4);
    ASSERT_EQ(m.drawPolygon(frame, p, 0), 1);
    // The texture pass uses the mixing blend; the reflection pass then switches to additive and
    // the chrome texture over the same fan.
    EXPECT_EQ(device.texts(), (Texts{"state 9=2", "state 19=5", "state 20=6", "texture wood", "state 22=2",
                                     "draw fan 4", "state 19=5", "state 20=2", "texture chrome", "draw fan 4"}));
    EXPECT_EQ(StateCache().blendMode, kTransparencyAdditive);
    const auto reflection = device.draws().back();
    // A = trunc(0.6 x (1 - 0.5) x 255) = 76
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(reflection.vertices[size_t(i)].diffuse, 76u << 24 | 0xFFFFFF);
        // The reflection pass draws with the polygon's second coordinates, tu2 and tv2.
        EXPECT_EQ(reflection.vertices[size_t(i)].tu, 0.5f + float(i));
        EXPECT_EQ(reflection.vertices[size_t(i)].tv, 0.75f);
    }
}

TEST_F(Drawing, AReflectionMapWithoutItsTextureAddsNothing) {
    NamedTexture wood(device, "wood");
    _tTexture unloaded;  // found, but without a device surface
    for (_tTexture* missing : {static_cast<_tTexture*>(nullptr), &unloaded}) {
        ResetStateCache();
        cMaterial m;
        m.textureMap = MapOf(wood.texture, 1);
        m.environmentMap = std::make_unique<cMap>();
        m.environmentMap->texture = missing;
        _tScreenPolygon p = Polygon(&m);
        Forget();
        ASSERT_EQ(m.drawPolygon(frame, p, 0), 1);
        // A null texture and a texture without a surface are treated alike: only the colour pass
        // is drawn.
        ASSERT_EQ(device.draws().size(), 1u) << "no white pass over the face";
        EXPECT_EQ(device.draws()[0].vertices[0].diffuse, 0xC8102030u);
    }
}

TEST_F(Drawing, PrimitiveFollowsTheVertexCount) {
    cMaterial m;
    // One vertex draws a point, two draw a line, and three or more draw a fan.
    for (int count = 1; count <= 8; count++) {
        _tScreenPolygon p = Polygon(&m, count);
        ASSERT_EQ(m.drawPolygon(frame, p, 0), 1);
    }
    Texts draws;
    for (const auto& call : device.draws()) {
        draws.push_back(call.text);
        EXPECT_EQ(call.format, kVertexFormatTL2);
        EXPECT_EQ(call.flags, 9u) << "wait, no extents";
    }
    EXPECT_EQ(draws, (Texts{"draw points 1", "draw lines 2", "draw fan 3", "draw fan 4", "draw fan 5", "draw fan 6",
                            "draw fan 7", "draw fan 8"}));
}

TEST_F(Drawing, AFailingDeviceCallFailsTheMaterial) {
    cMaterial m;
    _tScreenPolygon p = Polygon(&m);
    // Refusing the cull state fails apply, and drawPolygon fails with nothing drawn; an opaque
    // submit fails too, since it draws at once.
    device.failState = D3DRENDERSTATE_CULLMODE;
    c3Ddrawer drawer(2);
    EXPECT_EQ(m.apply(frame, 0), 0);
    EXPECT_EQ(m.drawPolygon(frame, p, 0), 0);
    EXPECT_TRUE(device.draws().empty());
    EXPECT_EQ(drawer.submit(p, false), 0);
}
