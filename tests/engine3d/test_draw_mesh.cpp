// Mesh drawing: the box test, back faces, lights, colours and mapping coordinates as the
// device receives them, and whole frames on the software device.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "base/parallel.h"
#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/nodes3ds.h"
#include "molt/lookup.h"
#include "render/display.h"
#include "scenetest.h"
#include "testutil.h"
#include "textures/texture.h"

using namespace render;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;
using scenetest::Constant;
using scenetest::Translate;

namespace {

// A scene file holding one mesh (and any lights given to it) whose faces use one material.
struct MeshScene {
    // Builds a one-node file. The mesh becomes the file's root, and one material, also the
    // default, is given to every face. The mesh and material pointers stay valid as long as `file`
    // lives, since the file owns both.
    MeshScene(const std::vector<_tVector>& points, const std::vector<std::array<i32, 3>>& faces) {
        auto owned = std::make_unique<c3Dmesh>();
        mesh = owned.get();
        file.root = std::move(owned);
        file.materials.push_back(std::make_unique<cMaterial>());
        material = file.materials.back().get();
        file.defaultMaterial = material;
        // Sizes the face array that the loop below indexes by f, as well as the vertex arrays,
        // before any of them is filled.
        mesh->allocate(points.size(), faces.size());
        mesh->baseVertices = points;
        mesh->vertices = points;
        for (size_t f = 0; f < faces.size(); f++) {
            // Each corner's index goes into both index and indexCopy, so the two agree before
            // anything is drawn.
            for (int k = 0; k < 3; k++) mesh->faces[f].index[k] = mesh->faces[f].indexCopy[k] = faces[f][size_t(k)];
            mesh->faces[f].material = material;
        }
        // Normals are computed only once every face has its indices; linkTree then runs on the
        // finished mesh.
        mesh->computeNormals();
        file.root->linkTree(&file);
    }
    // After the material changed: the mesh's flat and reflection flags again.
    void Prepare() { file.setShadingFlags(); }

    c3Dfile file;
    // Non-owning: the file's root owns the mesh.
    c3Dmesh* mesh;
    // Non-owning: file.materials owns it, and every face points to it until a test gives faces
    // another material.
    cMaterial* material;
};

// A triangle in the plane z = 5 facing the eye at the origin (its normal is -z).
MeshScene FacingTriangle() { return MeshScene({{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}, {{0, 1, 2}}); }

// Draws into a recording device, so tests can read back the calls and the transformed vertices the
// device receives.
class MeshDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset so that the states a test expects are sent to the device again, rather than taken
        // as already set by an earlier test.
        ResetStateCache();
        // Vertex coordinates in these tests are camera-space positions: the triangle at z = 5 lies
        // straight ahead of the eye.
        drawtest::CameraSpaceProjection(projector);
    }

    // Members are built in declaration order: the device before the scope that routes drawing to
    // it, and the drawer before the projector that is given it.
    RecordingDevice device;
    DeviceScope scope{&device};
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
};

}  // namespace

TEST_F(MeshDrawing, AnOmniLightOnAFlatFaceGivesItsColour) {
    MeshScene scene = FacingTriangle();
    scene.material->shading = kShadingFlat;
    scene.material->drawColor[0] = scene.material->drawColor[1] = scene.material->drawColor[2] = 200;
    // Green's lit value, (0.25 + 0.25) x 200 = 100, is below this ambient of 120, so green comes
    // out as 120 (0x78).
    scene.material->drawAmbient[1] = 120;
    scene.material->selfIllumination = 0.25f;
    scene.Prepare();
    c3DSlight_omni light;
    light.colorTrack->values = {0.5f, 0.25f, 1.0f};
    // Straight in front of the face: d / |L| = 1.
    const _tVector centre = scene.mesh->faces[0].centre;
    // The face lies at z = 5 with normal -z, so a light at z = 3 sits 2 in front of its centre, on
    // the normal.
    light.worldMatrix = Translate(centre.x, centre.y, 3);
    scene.file.lights.push_back(&light);
    // Only blue is scaled by the tint: (1 + 0.25) x 200 = 250 becomes 125 (0x7D).
    projector.tint[2] = 0.5f;

    ASSERT_EQ(scene.mesh->draw(&projector), 1);
    // The face's light is the light colour times d / |L| = 1, so red 0.5 and blue 1.0 pass through
    // unchanged.
    EXPECT_FLOAT_EQ(scene.mesh->faces[0].light.x, 0.5f);
    EXPECT_FLOAT_EQ(scene.mesh->faces[0].light.z, 1.0f);
    const auto draws = device.draws();
    ASSERT_EQ(draws.size(), 1u);
    // (light + 0.25) x 200, green raised to its ambient 120, blue 250 halved by the tint.
    for (const TLVertex& v : draws[0].vertices) EXPECT_EQ(v.diffuse, 0xFF96787Du);

    // Smooth shading takes each vertex's own sum: the light sits 3 in front of vertex 0 and 4
    // up, so vertex 0 gets 3/5 of it.
    scene.material->shading = kShadingGouraud;
    // Self illumination and the green ambient are cleared, so each vertex's colour is its light
    // sum times 200 and nothing more.
    scene.material->selfIllumination = 0;
    scene.material->drawAmbient[1] = 0;
    scene.Prepare();
    // Vertex 0 at (0, 0, 5) sees the light along (0, 4, -3), which has length 5; against the
    // normal -z that gives 3 / 5.
    light.worldMatrix = Translate(0, 4, 2);
    light.colorTrack->values = {1, 1, 1};
    // Cleared so that draws()[0] is this second draw.
    device.calls.clear();
    ASSERT_EQ(scene.mesh->draw(&projector), 1);
    EXPECT_FLOAT_EQ(scene.mesh->vertexColor[0].x, 0.6f);
    // Red and green are 0.6 x 200 = 120 (0x78); blue is also halved by the tint still set from
    // above, giving 60.
    EXPECT_EQ(device.draws()[0].vertices[0].diffuse, 0xFF787800u | u32(0.6f * 200 * 0.5f));
}

TEST_F(MeshDrawing, ATexturedFaceWithoutLightIsLitBySelfIlluminationOrAnAmbientLightNotByItsAmbient) {
    struct Case {
        const char* what;
        bool textured;
        float self;
        bool ambientLight;
        u32 rgb;
    } cases[] = {
        {"textured, ambient colour only", true, 0, false, 0x000000},
        {"untextured, ambient colour only", false, 0, false, 0x7F7F7F},
        {"textured, self illumination 0.3", true, 0.3f, false, 0x4C4C4C},
        {"textured, an ambient light", true, 0, true, 0x336699},
    };
    for (const Case& c : cases) {
        MeshScene scene = FacingTriangle();
        // An ambient colour of 0.5 shows only on the untextured face: 0.5 x 255 = 127.5, drawn as
        // 0x7F. Textured faces ignore it.
        scene.material->ambient[0] = scene.material->ambient[1] = scene.material->ambient[2] = 0.5f;
        if (c.textured) scene.material->textureMap = std::make_unique<cMap>();
        // Self illumination 0.3 gives 0.3 x 255 = 76.5, drawn as 0x4C.
        scene.material->selfIllumination = c.self;
        // The material is refreshed at time 0 after its fields change, and Prepare then sets the
        // mesh flags again from it.
        scene.material->update(0);
        scene.Prepare();
        // Declared inside the loop together with the scene, so the pointer pushed into the file
        // never outlives the light.
        c3DSlight_ambient light;
        // Added only in the last case. It gives 0.2, 0.4 and 0.6 of 255 (0x33, 0x66, 0x99), not
        // scaled by the material's ambient of 0.5.
        light.colorTrack->values = {0.2f, 0.4f, 0.6f};
        if (c.ambientLight) scene.file.lights.push_back(&light);
        device.calls.clear();
        ASSERT_EQ(scene.mesh->draw(&projector), 1) << c.what;
        const auto draws = device.draws();
        ASSERT_EQ(draws.size(), 1u) << c.what;
        for (const TLVertex& v : draws[0].vertices) EXPECT_EQ(v.diffuse, 0xFF000000u | c.rgb) << c.what;
    }
}

TEST_F(MeshDrawing, AMeshOutsideOneSidePlaneIsSkippedBeforeAnyVertexWork) {
    struct Case {
        const char* where;
        _tVector offset;
        bool drawn;
    } cases[] = {
        {"ahead", {0, 0, 0}, true},
        {"left", {-20, 0, 0}, false},
        {"right", {20, 0, 0}, false},
        {"above", {0, 20, 0}, false},
        {"below", {0, -20, 0}, false},
        {"behind the eye", {0, 0, -10}, false},
        {"beyond the far plane", {0, 0, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MeshScene scene = FacingTriangle();
        // Moves the mesh by the case's offset. The fills below then mark the per-vertex arrays
        // with 7 and 5, so any vertex work done on a rejected mesh would show.
        scene.mesh->transform(Translate(c.offset.x, c.offset.y, c.offset.z));
        std::fill(scene.mesh->cameraVertices.begin(), scene.mesh->cameraVertices.end(), _tVector{7, 7, 7});
        std::fill(scene.mesh->vertexVisible.begin(), scene.mesh->vertexVisible.end(), 5);
        device.calls.clear();
        // Skipping a whole mesh still counts as success: draw returns 1 either way.
        ASSERT_EQ(scene.mesh->draw(&projector), 1);
        EXPECT_EQ(device.draws().size(), c.drawn ? 1u : 0u);
        // For a rejected mesh the marks must survive, which shows the rejection came before camera
        // vertices or visibility were computed.
        if (!c.drawn) {
            EXPECT_EQ(scene.mesh->vertexVisible[0], 5);
            EXPECT_EQ(scene.mesh->cameraVertices[0].x, 7);
        }
    }
}

TEST_F(MeshDrawing, ATwoSidedMaterialIsNeverCulled) {
    struct Case {
        int twoSided, cullBackfaces;
        size_t draws;
        const char* cullState;  // what the material sets on the device
    } cases[] = {
        {0, 1, 0, nullptr},
        {1, 1, 1, "state 22=1"},
        {0, 0, 1, "state 22=2"},
        {1, 0, 1, "state 22=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two-sided " << c.twoSided << " culling " << c.cullBackfaces);
        // Reset for each case, so the material's cull state reaches the device in every case and
        // shows in its texts.
        ResetStateCache();
        // Facing away from the eye.
        MeshScene scene({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}, {{0, 1, 2}});
        scene.material->twoSided = c.twoSided;
        projector.cullBackfaces = c.cullBackfaces;
        device.calls.clear();
        ASSERT_EQ(scene.mesh->draw(&projector), 1);
        EXPECT_EQ(device.draws().size(), c.draws);
        // The first case draws nothing, so it sets no expectation on the cull state.
        if (c.cullState) {
            const auto texts = device.texts();
            EXPECT_NE(std::find(texts.begin(), texts.end(), c.cullState), texts.end());
        }
    }
}

TEST_F(MeshDrawing, MappingCoordinatesAreScaledAndAMeshAcrossTheNearPlaneIsClipped) {
    // The first vertex lies behind the near plane.
    MeshScene scene({{0, 0, 0.5f}, {-1, 1, 4}, {1, 1, 4}}, {{0, 1, 2}});
    // Every vertex has the same mapping coordinates, so every drawn vertex, including the two made
    // by clipping, gets u = 0.25 x 2 + 0.5 = 1 and v = 0.5 x 3 + 0.25 = 1.75.
    scene.mesh->texCoords = {{0.25f, 0.5f}, {0.25f, 0.5f}, {0.25f, 0.5f}};
    scene.material->textureMap = std::make_unique<cMap>();
    // Each comma expression sets a scale and its offset in one statement.
    scene.material->textureMap->uScale = 2, scene.material->textureMap->uOffset = 0.5f;
    scene.material->textureMap->vScale = 3, scene.material->textureMap->vOffset = 0.25f;
    scene.material->environmentMap = std::make_unique<cMap>();
    scene.material->environmentMap->uScale = 2, scene.material->environmentMap->uOffset = 0.125f;
    _tTexture chrome;
    // With a texture on its environment map, the material is drawn twice: a colour pass and a
    // reflection pass.
    chrome.handle = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    scene.material->environmentMap->texture = &chrome;
    scene.Prepare();
    ASSERT_EQ(scene.mesh->draw(&projector), 1);
    const auto draws = device.draws();
    ASSERT_EQ(draws.size(), 2u) << "colour and reflection passes";
    // Cutting the corner that lies behind the near plane turns the triangle into a quadrilateral.
    ASSERT_EQ(draws[0].vertices.size(), 4u);
    for (const TLVertex& v : draws[0].vertices) {
        EXPECT_FLOAT_EQ(v.tu, 1.0f);
        EXPECT_FLOAT_EQ(v.tv, 1.75f);
    }
    // The normal is (0, 7, -2) / sqrt 53: envU = 0.5 x 2 + 0.125, envV = 0.5 + 0.5 x 7 / sqrt 53.
    for (const TLVertex& v : draws[0].vertices) {
        EXPECT_FLOAT_EQ(v.tu2, 1.125f);
        EXPECT_NEAR(v.tv2, 0.5f + 3.5f / std::sqrt(53.0f), 1e-6);
    }
}

namespace {

// Whole frames on the software device into a 64 x 48 target whose screen window leaves a
// border of 8 pixels that nothing may touch.
class MeshFrame : public ::testing::Test {
protected:
    void SetUp() override {
        // Both surfaces are 64 x 48. RGB565 white is 0xFFFF, the value every lit pixel checked
        // below must hold.
        target = Surface::Create(64, 48, SurfaceFormat::Rgb565);
        zbuffer = Surface::Create(64, 48, SurfaceFormat::Z16);
        ASSERT_EQ(device->SetRenderTarget(target.get(), zbuffer.get()), D3D_OK);
        // The window starts at (8, 8) and is 48 x 32, so it covers x 8 to 55 and y 8 to 39,
        // exactly what BorderUntouched leaves out; its centre is (32, 24).
        ASSERT_EQ(device->SetViewport({8, 8, 48, 32}), D3D_OK);
        // 0xFFFF, the largest 16-bit depth, marks every pixel as not yet drawn, which the corpus
        // test counts on.
        zbuffer->Fill(nullptr, 0xFFFF);
    }
    // The camera 10 in front of the origin looking along +y, world z up, FOV 90.
    void Frame(MeshScene& scene) {
        scene.material->selfIllumination = 1;  // white without lights
        scene.Prepare();
        c3DScamera camera;
        c3DStarget at;
        camera.worldMatrix = Translate(0, -10, 0);
        camera.target.set(&at);
        camera.fovTrack->values = {90};
        // Both diagonal entries are then multiplied by the same 24, keeping equal pixels per unit
        // on both axes. With FOV 90, a point 4 to the right at depth 10 lands 4 / 10 x 24 = 9.6
        // pixels right of the centre.
        camera.setup(&projector);
        projector.projection.m[0][0] *= 24;
        projector.projection.m[1][1] *= 24;  // a 3:2 window keeps circles round
        // The tree is moved into view space with the view matrix that setup just made, before
        // anything is drawn.
        scene.file.root->transformTree(projector.viewMatrix);
        // beginFrame, drawTree, flushTransparent and endFrame run in this order, so queued
        // transparent faces are drawn before the frame ends.
        ASSERT_EQ(drawer.beginFrame(), 1);
        ASSERT_EQ(scene.file.root->drawTree(&projector, 1), 1);
        ASSERT_EQ(drawer.flushTransparent(), 1);
        ASSERT_EQ(drawer.endFrame(), 1);
    }
    // Rows are Pitch() bytes apart, so the row is found in bytes and the pixel is then indexed as
    // a 16-bit value.
    u16 Pixel(int x, int y) const { return reinterpret_cast<const u16*>(target->Memory() + y * target->Pitch())[x]; }
    // True only when every pixel outside the window is still 0.
    bool BorderUntouched() const {
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                if ((x < 8 || x >= 56 || y < 8 || y >= 40) && Pixel(x, y) != 0) return false;
        return true;
    }

    std::unique_ptr<Device3D> device = CreateSoftwareDevice3D(1);
    std::unique_ptr<Surface> target, zbuffer;
    DeviceScope scope{device.get(), true};
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
};

}  // namespace

TEST_F(MeshFrame, AFaceTowardsTheCameraIsDrawnAndItsBackIsNot) {
    // In the plane y = 0, its normal -y towards the camera: right of and above the centre.
    MeshScene front({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}}, {{0, 1, 2}});
    Frame(front);
    // The corner (4, 0, 0) lands 9.6 pixels right of the centre and (0, 0, 4) lands 9.6 pixels
    // above it, so (33, 23), one right of and one above (32, 24), is inside the triangle.
    EXPECT_EQ(Pixel(33, 23), 0xFFFF);
    EXPECT_EQ(Pixel(30, 23), 0) << "left of the triangle";
    EXPECT_EQ(Pixel(33, 25), 0) << "below it";
    EXPECT_TRUE(BorderUntouched());

    // Cleared so that a pixel left by the first frame cannot pass the second check.
    target->Fill(nullptr, 0);
    // The same corners in the other order: this face points away from the camera and must leave
    // (33, 23) black.
    MeshScene back({{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}, {{0, 1, 2}});
    Frame(back);
    EXPECT_EQ(Pixel(33, 23), 0);
}

TEST_F(MeshFrame, DegenerateGeometryDrawsNothingOutsideTheScreenWindow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        std::vector<_tVector> points;
    } cases[] = {
        {"zero area", {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}},
        {"one point", {{1, 0, 1}, {1, 0, 1}, {1, 0, 1}}},
        {"huge", {{-huge, 0, -huge}, {huge, 0, -huge}, {0, 0, huge}}},
        {"huge across the eye", {{-huge, -huge, 0}, {huge, -huge, 0}, {0, huge, 0}}},
        {"large across the near plane", {{-1000, -20, -1000}, {1000, -20, -1000}, {0, 30, 1000}}},
        {"all behind the eye", {{0, -20, 0}, {4, -20, 0}, {0, -20, 4}}},
        {"not a number", {{nan, 0, 0}, {4, nan, 0}, {0, 0, nan}}},
        {"infinite", {{-inf, 0, 0}, {inf, 0, 0}, {0, 0, inf}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both surfaces are cleared for each case, so each case is judged on its own pixels.
        target->Fill(nullptr, 0);
        zbuffer->Fill(nullptr, 0xFFFF);
        // Each case gets both windings, so one of the two faces points towards the camera whatever
        // culling applies.
        MeshScene scene(c.points, {{0, 1, 2}, {0, 2, 1}});
        Frame(scene);
        EXPECT_TRUE(BorderUntouched());
        // Only this case must cover the window; its bottom-left corner pixel (8, 39) is checked to
        // be drawn.
        if (std::string(c.what) == "large across the near plane") {
            EXPECT_EQ(Pixel(8, 39), 0xFFFF) << "it covers the window";
        }
    }
}

namespace {

// A file served from memory by the file lookup while a scene loads.
struct ServedFile {
    // Replaces every registered opener with one that ignores the name and mode and serves `data`
    // from memory. The stream reads from data's buffer, so the ServedFile must outlive any stream
    // it opens.
    explicit ServedFile(std::string bytes) : data(std::move(bytes)) {
        ClearOpeners();
        RegisterOpener([this](const char*, int) -> std::unique_ptr<TStream> {
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(data.data()), i32(data.size()), true);
        });
    }
    // Removes the opener, whose lambda captures this, before the object is destroyed.
    ~ServedFile() { ClearOpeners(); }
    std::string data;
};

}  // namespace

TEST_F(MeshFrame, CorpusScenesDrawInsideTheScreenWindow) {
    REQUIRE_CORPUS();
    for (const char* name : {"CameraRollAnimWithChildObject.3ds", "RotatingCube.3DS", "test1.3ds", "cubes_with_alpha.3DS"}) {
        SCOPED_TRACE(name);
        ServedFile served(testutil::ReadFile(testutil::CorpusDir() / "3ds" / name));
        c3DSfile file;
        // The name is arbitrary: the opener serves the corpus file whatever name is asked for.
        ASSERT_EQ(file.load("3ds\\scene.3DS"), 1);
        // Without a camera of its own the scene is seen from far off along -y.
        c3DScamera away;
        c3DStarget origin;
        away.worldMatrix = Translate(0, -2000, 500);
        away.target.set(&origin);
        away.fovTrack->values = {60};
        away.farPlane = 5000;
        // The file's first camera is used when it has one; the cast must yield a camera, or the
        // case fails.
        auto* camera = file.cameras.empty() ? &away : dynamic_cast<c3Dcamera*>(file.cameras[0]);
        ASSERT_NE(camera, nullptr);
        int covered = 0;
        // Samples about six frames. With frameCount 100 the step is 20, giving 0, 20, ..., 100;
        // with frameCount 3 the step is 1, and with 0 only frame 0 is drawn.
        for (int frame = 0; frame <= file.frameCount; frame += std::max(1, file.frameCount / 5)) {
            target->Fill(nullptr, 0);
            zbuffer->Fill(nullptr, 0xFFFF);
            // Nodes are updated to the frame before setup reads the camera.
            ASSERT_EQ(file.root->updateTree(float(frame), 0, 0, 0), 1);
            camera->setup(&projector);
            projector.projection.m[0][0] *= 24;
            projector.projection.m[1][1] *= 24;
            // The materials are updated to the same frame before drawing.
            for (auto& material : file.materials) material->update(float(frame));
            file.root->transformTree(projector.viewMatrix);
            ASSERT_EQ(drawer.beginFrame(), 1);
            ASSERT_EQ(file.root->drawTree(&projector, 1), 1);
            ASSERT_EQ(drawer.flushTransparent(), 1);
            ASSERT_EQ(drawer.endFrame(), 1);
            EXPECT_TRUE(BorderUntouched()) << "frame " << frame;
            // The scenes have no lights and draw black: the depth shows what was drawn.
            for (int y = 8; y < 40; y++)
                for (int x = 8; x < 56; x++)
                    covered += reinterpret_cast<const u16*>(zbuffer->Memory() + y * zbuffer->Pitch())[x] != 0xFFFF;
        }
        // At least one depth must change over the sampled frames, so the scene is not wholly off
        // screen.
        EXPECT_GT(covered, 0);
    }
}

// Large meshes are cleared, culled, lit and projected in chunks on two threads: the device
// receives the same calls and vertices as from one, with one material or two, smooth or flat.
TEST_F(MeshDrawing, ALargeMeshDrawsTheSameOnOneThreadAndOnTwo) {
    // A 100 x 100 grid of quads facing the eye: 20,000 faces on 10,201 vertices.
    constexpr int kSide = 100;
    std::vector<_tVector> points;
    // z rises and falls with x mod 7, so the grid is not one plane and neighbouring faces differ
    // in normal and depth.
    for (int y = 0; y <= kSide; y++)
        for (int x = 0; x <= kSide; x++) points.push_back({x * 0.1f - 5, y * 0.1f - 5, 10 + 0.02f * float(x % 7)});
    std::vector<std::array<i32, 3>> faces;
    for (int y = 0; y < kSide; y++)
        for (int x = 0; x < kSide; x++) {
            // a is a quad's corner and b the corner one row up; each quad splits into two
            // triangles that share the a + 1 to b edge.
            const i32 a = y * (kSide + 1) + x, b = a + kSide + 1;
            faces.push_back({a, b, a + 1});
            faces.push_back({a + 1, b, b + 1});
        }
    MeshScene scene(points, faces);
    for (size_t v = 0; v < points.size(); v++) scene.mesh->texCoords[v] = {points[v].x / 3, points[v].y / 5};
    scene.material->drawColor[0] = 180, scene.material->drawColor[1] = 90, scene.material->drawColor[2] = 40;
    scene.file.materials.push_back(std::make_unique<cMaterial>());
    cMaterial* second = scene.file.materials.back().get();
    second->drawColor[0] = 30, second->drawColor[1] = 200;
    c3DSlight_omni light;
    light.colorTrack->values = {0.9f, 0.7f, 0.5f};
    light.worldMatrix = Translate(1, 2, 4);
    scene.file.lights.push_back(&light);

    // Each run clears the recorded calls and the state cache, so both runs start alike. It
    // restores one thread after drawing, so later code runs single-threaded.
    auto frame = [&](int threads) {
        SetParallelThreads(threads);
        ResetStateCache();
        device.calls.clear();
        EXPECT_EQ(scene.mesh->draw(&projector), 1);
        SetParallelThreads(1);
        return device.calls;
    };
    const struct {
        const char* name;
        bool twoMaterials, flat;
    } cases[] = {{"one material", false, false}, {"two materials", true, false}, {"flat", false, true}};
    for (const auto& c : cases) {
        // With two materials, every third face takes the second one, so material runs break
        // throughout the mesh.
        for (size_t f = 0; f < faces.size(); f++) scene.mesh->faces[f].material = c.twoMaterials && f % 3 == 0 ? second : scene.material;
        scene.material->shading = c.flat ? kShadingFlat : kShadingGouraud;
        scene.Prepare();
        // The one-thread and two-thread runs are compared call by call: same text and same vertex
        // count.
        const std::vector<drawtest::Call> one = frame(1), two = frame(2);
        ASSERT_EQ(one.size(), two.size()) << c.name;
        size_t vertices = 0;
        for (size_t i = 0; i < one.size(); i++) {
            ASSERT_EQ(one[i].text, two[i].text) << c.name << " call " << i;
            ASSERT_EQ(one[i].vertices.size(), two[i].vertices.size()) << c.name << " call " << i;
            // Vertices are compared byte for byte, not within a tolerance.
            for (size_t k = 0; k < one[i].vertices.size(); k++, vertices++)
                ASSERT_EQ(std::memcmp(&one[i].vertices[k], &two[i].vertices[k], sizeof(TLVertex)), 0)
                    << c.name << " call " << i << " vertex " << k;
        }
        // Every face reaches the device with exactly three vertices: 3 x 20,000 = 60,000.
        EXPECT_EQ(vertices, 3 * faces.size()) << c.name;
    }
}

// Smooth faces of one material in a row reach the device in one triangle list, in face order;
// another material, a flat face or a material drawn in passes (a reflection) ends the run, as
// each such face is drawn alone with its passes. The vertices are those of faces drawn one by
// one: each face given a material of its own, alike in everything else.
TEST_F(MeshDrawing, FacesOfOneMaterialInARowReachTheDeviceTogether) {
    // Five triangles side by side facing the eye.
    std::vector<_tVector> points;
    std::vector<std::array<i32, 3>> faces;
    for (int i = 0; i < 5; i++) {
        // x runs -5, -3, -1, 1, 3: each face is one unit wide with a gap of one. The third
        // corner's y grows with i, so no two faces are alike.
        const float x = float(2 * i - 5);
        points.insert(points.end(), {{x, 0, 5}, {x, 1, 5}, {x + 1, 0.25f * float(i), 5}});
        faces.push_back({3 * i, 3 * i + 1, 3 * i + 2});
    }
    _tTexture chrome;
    chrome.handle = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    const struct {
        const char* name;
        const char* materials;  // each face's material by letter
        bool transparent;
        std::vector<std::string> draws;
    } cases[] = {
        {"one material", "AAAAA", false, {"draw list 15"}},
        {"another material between", "AABAA", false, {"draw list 6", "draw fan 3", "draw list 6"}},
        {"a flat face between", "AAFAA", false, {"draw list 6", "draw fan 3", "draw list 6"}},
        {"a reflection, face by face", "RRAAR", false,
         {"draw fan 3", "draw fan 3", "draw fan 3", "draw fan 3", "draw list 6", "draw fan 3", "draw fan 3"}},
        {"transparent, from the queue", "AAAAB", true, {"draw list 12", "draw fan 3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // drawn(false) shares one material per letter; drawn(true) gives every face a material of
        // its own with the same settings, so every face is drawn alone.
        auto drawn = [&](bool alone) {
            MeshScene scene(points, faces);
            std::map<char, cMaterial*> shared;
            for (int f = 0; f < 5; f++) {
                const char letter = c.materials[f];
                // A reference into the map, so a material created below is stored for that
                // letter's next face.
                cMaterial*& material = shared[letter];
                if (!material || alone) {
                    scene.file.materials.push_back(std::make_unique<cMaterial>());
                    material = scene.file.materials.back().get();
                    // B differs from A only in red, enough to make the two different materials.
                    material->drawColor[0] = letter == 'B' ? 40.0f : 200.0f;
                    material->transparent = c.transparent;
                    if (letter == 'F') material->shading = kShadingFlat;
                    // An R face is drawn alone in two passes. In "RRAAR" the three R faces give
                    // two fans each and the A pair one list of 6: seven calls in all.
                    if (letter == 'R') {
                        material->environmentMap = std::make_unique<cMap>();
                        material->environmentMap->texture = &chrome;
                    }
                }
                scene.mesh->faces[size_t(f)].material = material;
            }
            scene.Prepare();
            ResetStateCache();
            device.calls.clear();
            EXPECT_EQ(scene.mesh->draw(&projector), 1);
            // Flushes the queue, so the transparent case's faces reach the device before the calls
            // are read.
            EXPECT_EQ(drawer.flushTransparent(), 1);
            return device.draws();
        };
        const std::vector<drawtest::Call> together = drawn(false), alone = drawn(true);
        std::vector<std::string> texts;
        std::vector<TLVertex> vertices[2];
        for (const drawtest::Call& call : together) {
            texts.push_back(call.text);
            vertices[0].insert(vertices[0].end(), call.vertices.begin(), call.vertices.end());
        }
        EXPECT_EQ(texts, c.draws);
        for (const drawtest::Call& call : alone) {
            EXPECT_EQ(call.text, "draw fan 3");
            vertices[1].insert(vertices[1].end(), call.vertices.begin(), call.vertices.end());
        }
        // Both ways must give the same vertices in the same order, byte for byte.
        ASSERT_EQ(vertices[0].size(), vertices[1].size());
        EXPECT_EQ(std::memcmp(vertices[0].data(), vertices[1].data(), vertices[0].size() * sizeof(TLVertex)), 0);
    }
}
