// Water surfaces: their statements and errors, the grid the counts make, the wave height at
// a vertex and a time, the cut to a clipper's outline, copies (also of merged scenes), and
// what reaches the device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bodytest.h"
#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/shapes/lightray3d.h"
#include "engine3d/shapes/water3d.h"
#include "scenefiles.h"
#include "scenetest.h"
#include "timeline/demo.h"
#include "view3d/collector3ds.h"

using bodytest::AddParsed;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;
using scenetest::Constant;

namespace {

constexpr float kTwoPi = 6.28318531f;

// A scene with the material "Sea", the mesh "Pool" (the square x -3..0, y -3..3 at height 5)
// and the dummy "Buoy".
struct WaterScene {
    // Builds the scene in dependency order. The material goes first, then the mesh with its
    // vertices, faces and normals as the root, then the dummy as the root's sibling, and only then
    // links the tree to the file. Vertices start as a copy of baseVertices, so the pool has
    // positions before any update runs.
    WaterScene() {
        file.frameCount = 100;
        auto sea = std::make_unique<cMaterial>();
        sea->name = "Sea";
        file.materials.push_back(std::move(sea));
        auto pool = std::make_unique<c3Dmesh>();
        pool->name = "Pool";
        // Four corners and two triangles: the square split along its diagonal from corner 0 to
        // corner 2.
        pool->allocate(4, 2);
        pool->baseVertices = {{-3, -3, 5}, {0, -3, 5}, {0, 3, 5}, {-3, 3, 5}};
        pool->vertices = pool->baseVertices;
        const i32 corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (int f = 0; f < 2; f++)
            for (int k = 0; k < 3; k++) pool->faces[size_t(f)].index[k] = corners[f][k];
        // Normals are computed only once both faces hold their indices.
        pool->computeNormals();
        file.root = std::move(pool);
        auto buoy = std::make_unique<c3Dobject>();
        // The dummy is no mesh; the error case that names it as a clipper relies on that.
        buoy->name = "Buoy";
        file.root->appendSibling(std::move(buoy));
        file.root->linkTree(&file);
    }
    // A surface read from the statements, in the scene's chain.
    c3Dwatersurface* add(const std::string& text) { return AddParsed<c3Dwatersurface>(file, "Water", text, result); }

    cText3Dfile file;
    // Collects the code and message of the last parse, which the tests print when a surface fails
    // to appear.
    bodytest::Result result;
};

}  // namespace

// The material is written "sea" yet resolves to "Sea", so material names here match without regard
// to case. Face count 6 makes 7 vertices a side.
TEST(WaterSurface, StatementsSetTheValuesUnderTheirNames) {
    WaterScene scene;
    c3Dwatersurface* water = scene.add(
        "material \"sea\"; unit 2; texture multiplyer 3; wave multiplyer linear 1 to 2;"
        "amplitude 0.5; extra clipper \"Pool\"; face count 6");
    ASSERT_TRUE(water) << scene.result.message;
    EXPECT_EQ(water->material, scene.file.findMaterial("Sea"));
    EXPECT_EQ(water->extraClipper.target, scene.file.findObject("Pool"));
    EXPECT_EQ(water->facesPerSide, 6);
    EXPECT_EQ(water->verticesPerSide, 7);
    // The multiplyers and amplitude are read only after an update, since the tracks set them. At
    // frame 50 of the 100-frame scene, "linear 1 to 2" gives 1 + 50/100 * (2 - 1) = 1.5.
    ASSERT_EQ(water->update(50, 0, 0, 0), 1);
    EXPECT_EQ(water->unit, 2.0f);
    EXPECT_EQ(water->textureMultiplyer, 3.0f);
    EXPECT_EQ(water->waveMultiplyer, 1.5f);
    EXPECT_EQ(water->amplitude, 0.5f);
    for (const _tFace& face : water->faces) EXPECT_EQ(face.material, water->material);
}

// A material defined again replaces the first one: the surface and every face of its grid
// (kept by a clipper or not) follow it rather than keep the freed one.
TEST(WaterSurface, FollowsAMaterialDefinedAgain) {
    WaterScene scene;
    // The clipper is included, so the faces it keeps must follow the new material as well as those
    // of the full grid.
    c3Dwatersurface* water = scene.add("material \"Sea\"; face count 4; extra clipper \"Pool\"");
    ASSERT_TRUE(water) << scene.result.message;
    ASSERT_EQ(water->update(0, 0, 0, 0), 1);
    auto again = std::make_unique<cMaterial>();
    // The name differs only in case from "Sea", so putMaterial puts it in the place of the first
    // one.
    again->name = "sea";
    cMaterial* const replacement = again.get();
    ASSERT_TRUE(scene.file.putMaterial(std::move(again)));
    // The surface's own pointer follows as soon as the material is replaced, before the tree is
    // linked again. The faces are checked only after the relink and a fresh update.
    EXPECT_EQ(water->material, replacement);
    scene.file.root->linkTree(&scene.file);
    ASSERT_EQ(water->update(50, 0, 0, 0), 1);
    for (const _tFace& face : water->faces) EXPECT_EQ(face.material, replacement);
}

TEST(WaterSurface, BadStatementsAreTheScriptsErrors) {
    struct Case {
        const char* text;
        i32 code;
        const char* message;
    };
    // Code -1 marks a value or name the surface rejects, 100 a statement the parser cannot read at
    // all. "face" or "texture" alone names the word that must follow, while "extra" alone is a
    // plain syntax error. The face range 1 to 512 and the vertex range 2 to 513 differ by the one
    // vertex a side adds over its cells.
    const Case cases[] = {
        {"face count 0", -1, "Face count must be in range 1 to 512!"},
        {"face count 513", -1, "Face count must be in range 1 to 512!"},
        {"vertex count 1", -1, "Vertex count must be in range 2 to 513!"},
        {"vertex count 1000000000", -1, "Vertex count must be in range 2 to 513!"},
        {"face 4", -1, "\"count\" expected!"},
        {"vertex 4", -1, "\"count\" expected!"},
        {"texture 2", -1, "\"multiplyer\" expected!"},
        {"wave 2", -1, "\"multiplyer\" expected!"},
        {"extra \"Pool\"", 100, "Syntax error!"},
        {"extra clipper \"Nobody\"", -1, "Object \"Nobody\" does not exists!"},
        {"extra clipper \"Buoy\"", -1, "Object \"Buoy\" must be a triangular mesh!"},
        {"material \"Sky\"", -1, "Material \"Sky\" does not exists!"},
        {"ripple 1", 100, "Syntax error!"},
        {"splash \"Drop\" { particle count 0 }", -1, "Particle count must be 1 or greater!"},
    };
    for (const Case& c : cases) {
        // A fresh scene per case, so no surface or result from an earlier case is left in the
        // chain.
        WaterScene scene;
        EXPECT_FALSE(scene.add(c.text)) << c.text;
        EXPECT_EQ(scene.result.code, c.code) << c.text;
        EXPECT_EQ(scene.result.message, c.message) << c.text;
    }
}

TEST(WaterSurface, TheCountsSizeASquareGridCentredOnTheNode) {
    struct Case {
        const char* text;
        i32 cells;
    };
    // An empty text gives the default of 16 cells. "vertex count 5" means 5 points and so 4 cells
    // a side.
    const Case cases[] = {
        {"", 16},
        {"face count 3", 3},
        {"vertex count 5", 4},
        {"face count 3; vertex count 5", 4},  // the later statement wins
        {"vertex count 5; face count 1", 1},
    };
    for (const Case& c : cases) {
        WaterScene scene;
        // Unit 2 comes first in every case, so each cell is 2 wide and the grid spans cells * 2
        // around the centre.
        c3Dwatersurface* water = scene.add(std::string("unit 2; ") + c.text);
        ASSERT_TRUE(water) << scene.result.message;
        const i32 side = c.cells + 1;
        EXPECT_EQ(water->vertexCount(), side * side) << c.text;
        EXPECT_EQ(water->faceCount(), 2 * c.cells * c.cells) << c.text;
        // Example: face count 3 gives 4 * 4 = 16 vertices and 2 * 3 * 3 = 18 faces, with corners
        // at (-3, -3) and (3, 3).
        const float half = float(c.cells);  // cells of 2 units each side of the centre
        EXPECT_EQ(water->baseVertices.front().x, -half) << c.text;
        EXPECT_EQ(water->baseVertices.front().y, -half) << c.text;
        EXPECT_EQ(water->baseVertices.back().x, half) << c.text;
        EXPECT_EQ(water->baseVertices.back().y, half) << c.text;
        // Without a texture multiplyer statement, the texture coordinates run up to 1 at the far
        // corner.
        EXPECT_EQ(water->texCoords.back().u, 1.0f) << c.text;
    }
}

TEST(WaterSurface, TheWaveHeightAtAVertexFollowsTheTwoWaveTrains) {
    WaterScene scene;
    // A 9 x 9 grid of 1.5-unit cells, with vertex i, j stored at j * 9 + i and lying i - 4 and j -
    // 4 cells from the centre.
    c3Dwatersurface* water = scene.add("face count 8; unit 1.5; amplitude 0.5; wave multiplyer 2; texture multiplyer 4");
    ASSERT_TRUE(water) << scene.result.message;
    ASSERT_EQ(water->update(10, 0, 0, 0), 1);
    // Once the waves have moved the vertices, the surface reports itself deformed.
    EXPECT_EQ(water->deformed, 1);
    for (int j = 0; j <= 8; j++) {
        for (int i = 0; i <= 8; i++) {
            const _tVector& v = water->vertices[size_t(j * 9 + i)];
            const float x = float(i - 4), y = float(j - 4);
            // Each wave train carries half the amplitude. The train along x repeats every 8 units
            // of wave-multiplied distance and every 25 frames; the one along y every 10 units and
            // every 40 frames. At the centre at frame 10, this gives 0.25 * sin(0.8 pi) + 0.25 *
            // sin(0.5 pi), about 0.397.
            const float z = 0.25f * std::sin(kTwoPi * (2 * x * 1.5f / 8 + 10.0f / 25)) +
                            0.25f * std::sin(kTwoPi * (2 * y * 1.5f / 10 + 10.0f / 40));
            EXPECT_EQ(v.x, x * 1.5f);
            EXPECT_EQ(v.y, y * 1.5f);
            EXPECT_NEAR(v.z, z, 1e-6f) << i << "," << j;
            // Every normal is of unit length and tips upward, whatever the slope.
            EXPECT_NEAR(Length(water->vertexNormals[size_t(j * 9 + i)]), 1.0f, 1e-5f);
            EXPECT_GT(water->vertexNormals[size_t(j * 9 + i)].z, 0.0f);
        }
    }
    // The last vertex's u equals the texture multiplyer of 4.
    EXPECT_EQ(water->texCoords[9 * 9 - 1].u, 4.0f);
    // The box holds the crests.
    EXPECT_GT(water->boxCorners[7].z, 0.0f);
    EXPECT_LT(water->boxCorners[0].z, 0.0f);
}

TEST(WaterSurface, ASplashRingsTheSurfaceFromItsPlaceAndStartingTime) {
    WaterScene scene;
    // A 21 x 21 grid of 1-unit cells, vertex i, j at j * 21 + i, with the splash 2 units right and
    // 1 down from the centre.
    c3Dwatersurface* water = scene.add(
        "face count 20; unit 1; amplitude 0.5; wave multiplyer 0.5;"
        "splash \"Drop\" { particle count 10; starting time 10; parameter { position (2, -1, 0) } }");
    ASSERT_TRUE(water) << scene.result.message;
    // The splash is read as a child of the surface and points back to it.
    ASSERT_EQ(water->splashes.size(), 1u);
    EXPECT_EQ(water->splashes[0]->parent, water);
    // The same two wave trains as the test above, here with wave multiplyer 0.5 and unit 1.
    auto waves = [](float x, float y, float t) {
        return 0.25f * std::sin(kTwoPi * (0.5f * x / 8 + t / 25)) + 0.25f * std::sin(kTwoPi * (0.5f * y / 10 + t / 40));
    };
    // Before its starting time the surface has only its waves; at frame 30 the ring is 5 units
    // out and has faded by e^-0.4.
    for (float t : {9.0f, 30.0f}) {
        ASSERT_EQ(water->update(t, 0, 0, 0), 1);
        for (int j = 0; j <= 20; j++) {
            for (int i = 0; i <= 20; i++) {
                const float x = float(i - 10), y = float(j - 10);
                float z = waves(x, y, t);
                // Distance from the splash's place minus the ring's radius, which grows 0.25 units
                // per frame after the starting time.
                const float off = std::sqrt((x - 2) * (x - 2) + (y + 1) * (y + 1)) - 0.25f * (t - 10);
                // The ring starts strictly after frame 10 and reaches 6 units either side of its
                // radius. Within that band, the envelope exp(-off^2 / 4) shapes it and the cosine
                // repeats every 3 units.
                if (t > 10 && std::fabs(off) <= 6)
                    z += 0.5f * std::exp(-(t - 10) / 50) * std::exp(-off * off / 4) * std::cos(kTwoPi * off / 3);
                EXPECT_NEAR(water->vertices[size_t(j * 21 + i)].z, z, 1e-5f) << t << ": " << x << "," << y;
            }
        }
    }
}

TEST(WaterSurface, AClipperKeepsTheFacesOverItsOutlineAndFollowsItWhenItMoves) {
    WaterScene scene;
    // Four 1-unit cells a side span -2..2. The pool's square at height 5 still cuts the grid, so
    // only its outline across x and y counts.
    c3Dwatersurface* water = scene.add("face count 4; amplitude 1; extra clipper \"Pool\"");
    ASSERT_TRUE(water) << scene.result.message;
    c3Dobject* pool = scene.file.findObject("Pool");
    // Updating from the root moves the pool and then cuts the surface to it within the same frame.
    ASSERT_EQ(scene.file.root->updateTree(3, 0, 0, 0), 1);
    // The pool covers the two left columns of cells (x -2..0).
    ASSERT_EQ(water->faceCount(), 16);
    for (const _tFace& face : water->faces)
        for (int k = 0; k < 3; k++) EXPECT_LE(water->vertices[size_t(face.index[k])].x, 0.0f);
    // Vertices beyond the pool's edge stay at rest; those over it move.
    bool moved = false;
    for (const _tVector& v : water->vertices) {
        if (v.x > 0) {
            EXPECT_EQ(v.z, 0.0f);
        } else if (v.z != 0) {
            moved = true;
        }
    }
    EXPECT_TRUE(moved);

    // The pool moved 1 unit right covers x -2..1, three columns and so 24 faces. At 100 units away
    // it covers none.
    pool->positionTrack = Constant({1, 0, 0});
    ASSERT_EQ(scene.file.root->updateTree(4, 0, 0, 0), 1);
    EXPECT_EQ(water->faceCount(), 24);
    pool->positionTrack = Constant({100, 0, 0});
    ASSERT_EQ(scene.file.root->updateTree(5, 0, 0, 0), 1);
    EXPECT_EQ(water->faceCount(), 0);
}

TEST(WaterSurface, TheCutFollowsASlantedOutlineWithoutLeavingIt) {
    WaterScene scene;
    // The wedge x >= -4, y >= -4, x + y <= 0: its slanted side crosses the grid's cells.
    auto wedge = std::make_unique<c3Dmesh>();
    wedge->name = "Wedge";
    wedge->allocate(3, 1);
    // The wedge's triangle has legs of 8 units, an area of 8 * 8 / 2 = 32, and lies inside the
    // 10-cell grid spanning -5..5.
    wedge->baseVertices = {{-4, -4, 0}, {4, -4, 0}, {-4, 4, 0}};
    wedge->vertices = wedge->baseVertices;
    for (int k = 0; k < 3; k++) wedge->faces[0].index[k] = k;
    wedge->computeNormals();
    scene.file.root->appendSibling(std::move(wedge));
    c3Dwatersurface* water = scene.add("face count 10; unit 1; amplitude 1; extra clipper \"Wedge\"");
    ASSERT_TRUE(water) << scene.result.message;
    ASSERT_EQ(scene.file.root->updateTree(3, 0, 0, 0), 1);
    float area = 0;
    for (const _tFace& face : water->faces) {
        const _tVector& a = water->vertices[size_t(face.index[0])];
        const _tVector& b = water->vertices[size_t(face.index[1])];
        const _tVector& c = water->vertices[size_t(face.index[2])];
        // Half the cross product of two edges: the signed area of the triangle, positive for
        // counter-clockwise corners. The sum reaches 32 only if the cut faces tile the wedge with
        // one winding, neither overlapping nor leaving gaps.
        area += 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        for (const _tVector* v : {&a, &b, &c}) {
            EXPECT_GE(v->x, -4.0001f);
            EXPECT_GE(v->y, -4.0001f);
            EXPECT_LE(v->x + v->y, 0.0001f);
            // Corners moved off the grid's points onto the outline stay at rest height.
            if (v->x != std::round(v->x) || v->y != std::round(v->y)) {
                EXPECT_EQ(v->z, 0.0f);
            }
        }
    }
    // The cut covers the wedge (area 32) exactly.
    EXPECT_NEAR(area, 32.0f, 0.001f);
}

TEST(WaterSurface, ACopyKeepsEverythingAndFollowsItsOwnClipper) {
    WaterScene scene;
    // The amplitude track at frame 40 of 100 gives 0.5 + 0.4 * (1 - 0.5) = 0.7. The splash starts
    // before frame 40, so it shapes both surfaces alike.
    ASSERT_TRUE(scene.add("material \"Sea\"; face count 4; amplitude linear 0.5 to 1; wave multiplyer 3;"
                          "texture multiplyer 2; extra clipper \"Pool\";"
                          "splash \"Drop\" { particle count 5; starting time 20; parameter { position (-1, 0, 0) } }"))
        << scene.result.message;
    cText3Dfile copy;
    ASSERT_EQ(scene.file.copyInto(copy), 1);
    auto* original = static_cast<c3Dwatersurface*>(scene.file.findObject("Water"));
    // The copy has its own material, clipper and splash objects; none of them point into the
    // original scene.
    auto* water = dynamic_cast<c3Dwatersurface*>(copy.findObject("Water"));
    ASSERT_TRUE(water);
    EXPECT_EQ(water->material, copy.findMaterial("Sea"));
    EXPECT_NE(water->material, original->material);
    EXPECT_EQ(water->extraClipper.target, copy.findObject("Pool"));
    EXPECT_EQ(water->facesPerSide, 4);
    ASSERT_EQ(water->splashes.size(), 1u);
    EXPECT_NE(water->splashes[0].get(), original->splashes[0].get());
    EXPECT_EQ(water->splashes[0]->parent, water);
    EXPECT_EQ(water->splashes[0]->name, "Drop");
    // Only the copy's pool moves, so the original still keeps 16 faces and the copy keeps 24.
    copy.findObject("Pool")->positionTrack = Constant({1, 0, 0});
    ASSERT_EQ(scene.file.root->updateTree(40, 0, 0, 0), 1);
    ASSERT_EQ(copy.root->updateTree(40, 0, 0, 0), 1);
    EXPECT_EQ(water->amplitude, 0.7f);
    EXPECT_EQ(water->waveMultiplyer, 3.0f);
    EXPECT_EQ(water->textureMultiplyer, 2.0f);
    EXPECT_EQ(original->faceCount(), 16);
    EXPECT_EQ(water->faceCount(), 24);  // its own pool moved
    for (const _tFace& face : water->faces) EXPECT_EQ(face.material, water->material);
    // Where both pools cover the grid, both surfaces stand alike.
    EXPECT_EQ(water->vertices[1].z, original->vertices[1].z);
    EXPECT_NE(water->vertices[1].z, 0.0f);
}

TEST(WaterSurface, NoNaNFromATrackReachesTheDevice) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1e30f}) {
        WaterScene scene;
        // The material is made two-sided before the surface is read, so the surface's faces take
        // the two-sided material.
        scene.file.materials[0]->twoSided = 1;
        c3Dwatersurface* water = scene.add("material \"Sea\"; face count 2");
        ASSERT_TRUE(water) << scene.result.message;
        // Every track of the surface yields the same bad value, and the position puts the surface
        // 10 units along z.
        water->unitTrack = Constant({bad});
        water->amplitudeTrack = Constant({bad});
        water->waveMultiplyerTrack = Constant({bad});
        water->textureMultiplyerTrack = Constant({bad});
        water->positionTrack = Constant({0, 0, 10});

        RecordingDevice device;
        DeviceScope scope{&device};
        // The recording device is installed for this scope, and the state cache starts afresh
        // before anything is drawn.
        ResetStateCache();
        c3Ddrawer drawer{16};
        c3Dprojector projector{&drawer};
        drawtest::CameraSpaceProjection(projector);
        // Update, transform with the identity view, then draw: every vertex field the device
        // receives must be finite.
        ASSERT_EQ(water->update(7, 0, 0, 0), 1);
        water->transform(MatrixIdentity());
        ASSERT_EQ(water->draw(&projector), 1);
        for (const drawtest::Call& call : device.draws())
            for (const render::TLVertex& v : call.vertices)
                for (float value : {v.sx, v.sy, v.sz, v.rhw, v.tu, v.tv}) EXPECT_TRUE(std::isfinite(value)) << bad;
    }
}

namespace {

// A scene "pool" (a water surface cut to another, and a light ray from that one to the first
// one's vertex 0) merged twice into the scene being tested.
class WaterScenes : public scenefiles::SceneFilesTest {
protected:
    void SetUp() override {
        SceneFilesTest::SetUp();
        // The description file names the animation "pool"; the T3D file holds its scene.
        files["3ds\\pool.dsc"] = "animation t3d \"pool\" { }";
        files["3ds\\pool.T3D"] =
            "scene 50 {\n"
            "  material \"Sea\" { diffuse (0, 0, 1) }\n"
            "  object watersurface \"Mask\" { face count 2 unit 2 }\n"
            "  object watersurface \"Pool\" { material \"Sea\" face count 8 extra clipper \"Mask\" }\n"
            "  object lightray \"Ray\" { origin object \"Mask\" target vertex 0 of \"Pool\" width 2 }\n"
            "}\n";
        files["3ds\\test.T3D"] =
            "scene 50 {\n"
            "  object merge { file \"pool\" suffix \".a\" }\n"
            "  object merge { file \"pool\" suffix \".b\" }\n"
            "}\n";
    }
    // Supplies the opener through which the file and its merges are read.
    cZELTdemo demo;
};

}  // namespace

TEST_F(WaterScenes, EachMergedCopyCutsToItsOwnClipperAndAimsAtItsOwnNodes) {
    cText3Dfile file;
    file.opener = DemoOpener(&demo);
    // On failure, the log shows why the load failed.
    ASSERT_EQ(file.load("3ds\\test.T3D"), 1) << Log();
    for (const char* suffix : {".a", ".b"}) {
        const std::string s = suffix;
        auto* pool = dynamic_cast<c3Dwatersurface*>(file.findObject(("Pool" + s).c_str()));
        auto* ray = dynamic_cast<c3Dlightray*>(file.findObject(("Ray" + s).c_str()));
        ASSERT_TRUE(pool && ray) << s;
        EXPECT_EQ(pool->extraClipper.target, file.findObject(("Mask" + s).c_str())) << s;
        EXPECT_EQ(pool->material, file.findMaterial(("Sea" + s).c_str())) << s;
        // Both ends of the ray resolve to nodes of its own merged copy, never to the other copy's.
        EXPECT_EQ(ray->origin.node.target, file.findObject(("Mask" + s).c_str())) << s;
        EXPECT_EQ(ray->target.node.target, pool) << s;
        for (const _tFace& face : pool->faces) EXPECT_EQ(face.material, pool->material) << s;
    }
    // A copy of the file keeps that, and the mask (2 x 2 cells of 2 units) keeps the middle
    // 4 x 4 cells of the pool.
    std::unique_ptr<c3Dfile> copy = file.clone();
    ASSERT_TRUE(copy);
    auto* pool = dynamic_cast<c3Dwatersurface*>(copy->findObject("Pool.b"));
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->extraClipper.target, copy->findObject("Mask.b"));
    // The clone is updated on its own, so the cut below comes from the copied clipper.
    ASSERT_EQ(copy->root->updateTree(10, 0, 0, 0), 1);
    // The mask's -2..2 keeps 4 x 4 of the pool's cells, two triangles each: 32 faces.
    EXPECT_EQ(pool->faceCount(), 2 * 4 * 4);
    _tVector from, to;
    auto* ray = dynamic_cast<c3Dlightray*>(copy->findObject("Ray.b"));
    // The ray's far end is the pool's vertex 0, which keeps its grid place at (-4, -4) though the
    // cut drops the cells around it.
    ASSERT_TRUE(ray && ray->ends(from, to));
    EXPECT_EQ(to.x, -4.0f);
    EXPECT_EQ(to.y, -4.0f);
}
