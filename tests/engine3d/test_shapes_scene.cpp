// The procedural shapes in whole Text3D scene files: their errors at their place, wobblers
// that name meshes defined before them (also merged ones), materials replaced after a shape
// used them, and copies and merged copies whose wobblers move their own meshes.
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine3d/loaders/text3d.h"
#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/spike3d.h"
#include "engine3d/shapes/wobbler3d.h"
#include "scenefiles.h"
#include "testutil.h"

namespace {

using ShapeScene = scenefiles::Text3DTest;

// One frame as a view plays it.
void Play(const c3Dfile& file, float frame) {
    // Tracks are updated for the frame before world matrices are rebuilt from the identity, so
    // checks such as the spike's world translation read values for that frame.
    file.root->updateTree(frame, 0, 0, 0);
    file.root->transformTree(MatrixIdentity());
}

// Yields null both for a missing name and for an object that is not a c3Dmesh, since findObject's
// result goes straight into a pointer dynamic_cast.
c3Dmesh* MeshNamed(const c3Dfile& file, const char* name) { return dynamic_cast<c3Dmesh*>(file.findObject(name)); }

// Placed on the first line of every scene, so "Paint" exists and any other material name, such as
// "Ink", fails to resolve.
const char* const kMaterial = "material \"Paint\" { diffuse (1, 0.5, 0.2) }\n";

}  // namespace

// Each body becomes the second line of the file, after "scene 10 {" and kMaterial, so reported
// positions are (2, column within body); for example, in the steps 0 case, "object " plus
// "beziersurface " plus the quoted name and "{ " take 27 characters, so "steps" starts at column
// 28.
TEST_F(ShapeScene, ErrorsAreReportedAtTheirPlace) {
    const struct {
        const char* body;
        const char* line;
    } cases[] = {
        {"object beziersurface \"b\" { steps 0 }", "3ds\\test.T3D(2,28) Step value must be 1 or greater!"},
        {"object beziersurface \"b\" { control point 1, 7 : (0, 0, 0) }",
         "3ds\\test.T3D(2,28) y must be in range 1 to 4!"},
        {"object beziersurface \"b\" { control spot 1, 1 : (0, 0, 0) }",
         "3ds\\test.T3D(2,40) Error 100 occured: Syntax error!"},
        {"object spike \"s\" { steps 5 }", "3ds\\test.T3D(2,20) Step value must an even positive number!"},
        {"object spike \"s\" { material \"Paint\", \"Paint\", \"Ink\", \"Paint\" }",
         "3ds\\test.T3D(2,20) Material \"Ink\" does not exists!"},
        {"object wobbler \"w\" { objects \"b\" }", "3ds\\test.T3D(2,22) Object \"b\" does not exists!"},
        {"object temporary \"t\" { } object wobbler \"w\" { objects \"t\" }",
         "3ds\\test.T3D(2,47) Object \"t\" must be a triangular mesh!"},
        {"object wobbler \"w\" { fade distance 2 }", "3ds\\test.T3D(2,35) \"area\" expected!"},
        // Names are looked up as they are read: a sibling defined later is not there yet.
        {"object temporary \"t\" { object wobbler \"w\" { objects \"s\" } object spike \"s\" { material \"Paint\" } }",
         "3ds\\test.T3D(2,45) Object \"s\" does not exists!"},
    };
    // A failed load returns a falsy file, and the exact positioned message must appear in the log;
    // the body and the whole log are printed on failure.
    for (const auto& c : cases) {
        EXPECT_FALSE(Load(std::string("scene 10 {") + kMaterial + c.body + "\n}")) << c.body;
        EXPECT_TRUE(Logged(c.line)) << c.body << "\n" << Log();
    }
}

// The expected counts are traced below: steps 6 gives a 7 by 7 grid, and the spike is attached
// under the sheet with its own parameter position.
TEST_F(ShapeScene, AllThreeShapesLoadAndPlay) {
    auto file = Load(std::string("scene 100 {\n") + kMaterial +
                     "object beziersurface \"Sheet\" { material \"Paint\" steps 6\n"
                     "    move control point 2, 2 : linear (0, 0, 0) to (0, 0, 2) }\n"
                     "attach to \"Sheet\" : spike \"Star\" { material \"Paint\" steps 8 vortex linear 0 to 90\n"
                     "    parameter { position (0, 0, 3) } }\n"
                     "object wobbler \"Waves\" { objects \"Sheet\", \"Star\"; intensity 0.2 }\n"
                     "}\n");
    ASSERT_TRUE(file) << Log();
    auto* sheet = dynamic_cast<c3Dbeziersurface*>(file->findObject("Sheet"));
    auto* star = dynamic_cast<c3Dspike*>(file->findObject("Star"));
    ASSERT_TRUE(sheet && star);
    // 49 vertices come from (6 + 1) squared for steps 6.
    EXPECT_EQ(sheet->vertexCount(), 49);
    EXPECT_EQ(star->faceCount(), 16);
    EXPECT_EQ(star->parent, sheet);
    EXPECT_EQ(sheet->faces[0].material, file->findMaterial("Paint"));
    // Flags from the material: gouraud shading makes smooth vertices.
    EXPECT_EQ(sheet->vertexSmooth[0], 1);
    // By frame 50 the wobbler lists both shapes, so both meshes are marked deformed.
    Play(*file, 50);
    EXPECT_EQ(sheet->deformed, 1);
    EXPECT_EQ(star->deformed, 1);
    // The spike's parameter position z of 3 shows up as the translation in row 2, column 3, with
    // the sheet at the origin.
    EXPECT_FLOAT_EQ(star->worldMatrix.m[2][3], 3);
}

// Only Sheet and Star are named by the wobbler, and both are finished before it, even though Sheet
// is nested one level deeper inside Inner.
TEST_F(ShapeScene, AWobblerFindsMeshesDefinedBeforeItInsideTheSameObject) {
    // The group is not in the scene until its definition ends; its finished children are.
    auto file = Load(std::string("scene 100 {\n") + kMaterial +
                     "object temporary \"Group\" {\n"
                     "    object temporary \"Inner\" { object beziersurface \"Sheet\" { material \"Paint\" steps 2 } }\n"
                     "    object spike \"Star\" { material \"Paint\" }\n"
                     "    object wobbler \"Waves\" { objects \"Sheet\", \"Star\"; intensity 0.2 }\n"
                     "}\n"
                     "}\n");
    ASSERT_TRUE(file) << Log();
    // The waves move both meshes from one frame to the next; without them neither changes.
    for (const char* name : {"Sheet", "Star"}) {
        c3Dmesh* mesh = MeshNamed(*file, name);
        ASSERT_TRUE(mesh) << name;
        Play(*file, 10);
        // The z of the first vertex is compared between frames 10 and 20; an unwaved mesh would
        // keep the same value.
        const _tVector before = mesh->vertices[0];
        Play(*file, 20);
        EXPECT_NE(before.z, mesh->vertices[0].z) << name;
    }
}

// Redefining "PAINT" leaves a single material, so the shapes' faces must point at that one entry,
// not at a freed earlier one.
TEST_F(ShapeScene, AMaterialReplacedLaterIsTheOneTheShapesDrawWith) {
    auto file = Load(std::string("scene 10 {\n") + kMaterial +
                     "object beziersurface \"Sheet\" { material \"Paint\" steps 2 }\n"
                     "object spike \"Star\" { material \"Paint\" }\n"
                     "material \"PAINT\" { diffuse (0, 1, 0) }\n"
                     "}\n");
    ASSERT_TRUE(file) << Log();
    ASSERT_EQ(file->materials.size(), 1u);
    for (const char* name : {"Sheet", "Star"})
        for (const _tFace& face : MeshNamed(*file, name)->faces) EXPECT_EQ(face.material, file->materials[0].get());
}

// The merged "small" file supplies Tri, and each merge of "waves" appends its suffix, giving
// Tri.one, Sheet.one, Tri.two and Sheet.two; each wobbler must resolve its own suffixed copies.
TEST_F(ShapeScene, WobblersOfMergedAndCopiedScenesMoveTheirOwnMeshes) {
    files["3ds\\waves.T3D"] = std::string("scene 100 {\n") + kMaterial +
                              "object merge { file \"small\" suffix none }\n"
                              "object beziersurface \"Sheet\" { material \"Paint\" steps 3 }\n"
                              "object wobbler \"Waves\" { objects \"Tri\", \"Sheet\"; intensity 0.5 }\n"
                              "}\n";
    files["3ds\\waves.dsc"] = "animation t3d \"waves\" { }";
    auto file = Load(
        "scene 100 {\n"
        "  object merge { file \"waves\" suffix \".one\" }\n"
        "  object merge { file \"waves\" suffix \".two\" }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    // The clone must carry its own wobbler links, so playing it moves only its own meshes.
    auto copy = file->clone();
    ASSERT_TRUE(copy);
    for (c3Dfile* scene : {static_cast<c3Dfile*>(file.get()), copy.get()}) {
        // The last copy played is the only one moved.
        Play(*scene, 10);
        for (const c3Dfile* other : {static_cast<c3Dfile*>(file.get()), copy.get()})
            for (const char* name : {"Tri.one", "Sheet.one", "Tri.two", "Sheet.two"})
                EXPECT_EQ(MeshNamed(*other, name)->deformed, other == scene ? 1 : 0) << name;
        // The flags are cleared on the played scene so that the next iteration sees only what its
        // own Play sets.
        for (const char* name : {"Tri.one", "Sheet.one", "Tri.two", "Sheet.two"}) MeshNamed(*scene, name)->deformed = 0;
    }
}

// 65 by 65 is 4225 vertices per steps 64 surface: 31 of them make 130975, plus 4 for a steps 1
// surface gives 130979, which fits within 131072. A 32nd full surface, or a wobbler that counts
// B0's 4225 again, goes beyond the allowance.
TEST_F(ShapeScene, AllShapesOfAFileTogetherHaveAVertexAllowance) {
    // 31 surfaces of 65 x 65 vertices fit in 131,072 vertices, a 32nd does not; nor does a
    // wobbler that would wave one of them as well.
    std::string surfaces;
    for (int i = 0; i < 31; i++) surfaces += "object beziersurface \"B" + std::to_string(i) + "\" { material \"Paint\" steps 64 }\n";
    const std::string scene = std::string("scene 10 {\n") + kMaterial + surfaces;
    EXPECT_TRUE(Load(scene + "object beziersurface \"Last\" { material \"Paint\" steps 1 } }")) << Log();
    const struct {
        const char* object;
        const char* line;
    } beyond[] = {
        {"object beziersurface \"Last\" { material \"Paint\" steps 64 } }",
         "3ds\\test.T3D(34,1) Procedural objects need more than 131072 vertices!"},
        {"object wobbler \"W\" { objects \"B0\" } }",
         "3ds\\test.T3D(34,22) Procedural objects need more than 131072 vertices!"},
    };
    for (const auto& c : beyond) {
        EXPECT_FALSE(Load(scene + c.object)) << c.object;
        EXPECT_TRUE(Logged(c.line)) << Log();
    }
    // A mesh listed twice is waved once, and counted once.
    auto file = Load(std::string("scene 10 {\n") + kMaterial +
                     "object beziersurface \"B\" { material \"Paint\" steps 64 }\n"
                     "object wobbler \"W\" { objects \"B\", \"b\", \"B\" } }");
    ASSERT_TRUE(file) << Log();
    // One surface plus one waving of it counts twice 65 times 65, even though the list names it
    // three times, once in lower case. The wobbler still keeps all three entries.
    EXPECT_EQ(file->shapeVertices, 2u * 65 * 65);
    EXPECT_EQ(dynamic_cast<c3Dwobbler*>(file->findObject("W"))->objects.size(), 3u);
}

TEST_F(ShapeScene, TheBundledDemosShapesLoadAndPlay) {
    // An empty result means the demo file could not be read, which stops the test before loading.
    const std::string text = testutil::ReadFile(std::filesystem::path(ZELT_SOURCE_DIR) / ".." / "demo" / "3ds" / "shapes.T3D");
    ASSERT_FALSE(text.empty());
    auto file = Load(text);
    ASSERT_TRUE(file) << Log();
    for (const char* name : {"Sail.left", "Sail.right", "Star", "Pond"}) ASSERT_TRUE(MeshNamed(*file, name)) << name;
    ASSERT_TRUE(dynamic_cast<c3Dwobbler*>(file->findObject("Ripples")));
    for (float frame : {0.0f, 75.0f, 200.0f}) {
        Play(*file, frame);
        for (const char* name : {"Sail.left", "Sail.right", "Star", "Pond"}) {
            const c3Dmesh& mesh = *MeshNamed(*file, name);
            // Only the vertices in use are checked: the waved copy when deformed, the base ones
            // otherwise. A non-finite component makes the sum non-finite.
            for (const _tVector& v : mesh.deformed ? mesh.vertices : mesh.baseVertices)
                ASSERT_TRUE(std::isfinite(v.x + v.y + v.z)) << name;
        }
    }
    EXPECT_EQ(MeshNamed(*file, "Pond")->deformed, 1);
}
