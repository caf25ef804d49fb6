// The 3DS loader: the trace of a small fixed file, the corpus, damaged files, the Part's
// fallbacks and a file without a keyframer.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logbook.h"
#include "chunks.h"
#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/nodes3ds.h"
#include "molt/lookup.h"
#include "scenetest.h"
#include "testutil.h"

using namespace chunks;

namespace {

// Serves one file from memory through the lookup and collects the logbook's lines.
class Loader3DS : public ::testing::Test {
protected:
    // Every logbook line of the test is appended to log. Load clears it, so after a load it holds
    // that load's trace alone.
    void SetUp() override {
        SetLogObserver([this](std::string_view line) { log.emplace_back(line); });
    }
    // The observer and the opener both capture this fixture, so both are dropped here before the
    // fixture is destroyed. Nothing that points at it is left for the next test.
    void TearDown() override {
        SetLogObserver({});
        ClearOpeners();
    }
    // The bytes are copied into data, which outlives the call, because the stream is built from a
    // pointer into that buffer. The opener ignores the name and mode it is given, so every file
    // the loader opens reads these same bytes. Returns load's result, which the tests expect to be
    // 1 on success and 0 on refusal.
    int Load(const std::string& bytes) {
        data = bytes;
        // Earlier openers are cleared so this one is the only one that answers.
        ClearOpeners();
        RegisterOpener([this](const char*, int) -> std::unique_ptr<TStream> {
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(data.data()), i32(data.size()), true);
        });
        log.clear();
        // A fresh loader is made for each call, so nothing from a previous load, accepted or
        // refused, carries into this one.
        file = std::make_unique<c3DSfile>();
        return file->load("3ds\\scene.3DS");
    }
    // Matches whole lines only, indentation included; a line that merely contains the text does
    // not count.
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    // Backs the memory stream, so it must not be reassigned while file still reads from it.
    std::string data;
    std::vector<std::string> log;
    // Keeps the last loaded scene so the tests can inspect its objects, materials and tree after
    // Load returns.
    std::unique_ptr<c3DSfile> file;
};

}  // namespace

// The whole trace is compared line for line, so any added, dropped or reordered line fails.
// Identity axes with center (1, 2, 3) give an inverse whose last column is (-1, -2, -3). The
// traced box is one unit wide in x and y and flat at z = -3. The camera's target node arrives
// under the camera's name and is renamed with ".target" before the target search pairs the two.
TEST_F(Loader3DS, TraceOfASmallFile) {
    ASSERT_EQ(Load(SmallFile()), 1);
    const std::vector<std::string> expected = {
        "File format version is 3",
        "3D Editor",
        "  Mesh version 3",
        "  Material: \"Wood\"",
        "    Diffuse: (255|128|0)",
        "    Phong shaded",
        "    Texture map",
        "      Filename: \"WOOD\"",
        "  Object: Tri",
        "    Mesh",
        "    3 vertices",
        "    Mapping coordinates",
        "    Axis definition:",
        "      X axis: x=1.000000 y=0.000000 z=0.000000",
        "      Y axis: x=0.000000 y=1.000000 z=0.000000",
        "      Z axis: x=0.000000 y=0.000000 z=1.000000",
        "      center: x=1.000000 y=2.000000 z=3.000000",
        "    Inverse of axis definition:",
        "      1.000000  0.000000  0.000000  -1.000000",
        "      0.000000  1.000000  0.000000  -2.000000",
        "      0.000000  0.000000  1.000000  -3.000000",
        "      0.000000  0.000000  0.000000  1.000000",
        "    1 faces",
        "      material \"Wood\" (#1) used by 1 face(s)",
        "    boundings of \"Tri\":",
        "      minimum: -1.000000/-2.000000/-3.000000",
        "      maximum: 0.000000/-1.000000/-3.000000",
        "  Object: Cam",
        "  Camera",
        "    near z-plane: z == 1.000000, far z-plane: z == 500.000000",
        "  Unknown chunk ID 0x1234 in 3D Editor chunk found!",
        "Keyframer",
        "  Header",
        "    revision: 5",
        "    filename: \"MAXSCENE\"",
        "    100 frame(s)",
        "  Mesh information",
        "    Node ID: 0",
        "    Node Header",
        "      Name: \"Tri\"",
        "      Hirachy: -1",
        "    Pivot: x=0.500000 y=0.000000 z=0.000000",
        "    Position Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 0",
        "        Values: 1.000000, 2.000000, 3.000000",
        "  Camera information",
        "    Node Header",
        "      Name: \"Cam\"",
        "      Hirachy: -1",
        "    Position Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 0",
        "        Values: 0.000000, -10.000000, 0.000000",
        "    FOV Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 0",
        "        Tension: 0.250000",
        "        Value: 45.000000",
        "  Camera target information",
        "    Node Header",
        "      Name: \"Cam\"",
        "        Changed object name to \"Cam.target\"",
        "      Hirachy: -1",
        "    Position Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 0",
        "        Values: 0.000000, 0.000000, 0.000000",
        "Seeking for targets",
        "Assigned \"Cam.target\" as target to camera \"Cam\"",
        "",
        "Object tree:",
        "  Tri",
        "  Cam",
        "  Cam.target",
        "",
        "Materials:",
        "  (default)",
        "  Wood",
        "",
    };
    // The expected list also fixes that the default material is traced before the file's own, and
    // that the tree lists objects in the order their nodes were read.
    EXPECT_EQ(log, expected);
}

// Each corpus scene must load, animate at sampled frames and clone; then two known scenes are
// checked in detail.
TEST_F(Loader3DS, CorpusScenesLoad) {
    REQUIRE_CORPUS();
    const std::filesystem::path dir = testutil::CorpusDir() / "3ds";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        // Only these two spellings of the extension count; any other file in the directory is
        // skipped.
        if (ext != ".3ds" && ext != ".3DS") continue;
        count++;
        ASSERT_EQ(Load(testutil::ReadFile(entry.path())), 1) << entry.path();
        ASSERT_NE(file->root, nullptr) << entry.path();
        // Samples every seventh frame from 0 up to frameCount. For a frameCount of 300 that is
        // frames 0, 7, …, 294, 43 updates in all, and frame 300 itself is never visited.
        for (int frame = 0; frame <= file->frameCount; frame += 7)
            ASSERT_EQ(file->root->updateTree(float(frame), 0, 0, 0), 1) << entry.path();
        EXPECT_NE(file->clone(), nullptr);
    }
    // Pins the number of scenes, so a corpus that loses or gains a file is noticed instead of
    // passing with a different set of checks.
    EXPECT_EQ(count, 4);

    // The box that is a child of the camera node, and the camera's target.
    ASSERT_EQ(Load(testutil::ReadFile(dir / "CameraRollAnimWithChildObject.3ds")), 1);
    EXPECT_EQ(file->frameCount, 300);
    // dynamic_cast yields null if the object exists but is not a camera, which the next assertion
    // catches.
    auto* camera = dynamic_cast<c3DScamera*>(file->findObject("Camera01"));
    ASSERT_NE(camera, nullptr);
    // The box's node is parented to the camera's node, so a camera can carry children in the tree.
    EXPECT_EQ(file->findObject("Box02")->parent, camera);
    EXPECT_EQ(camera->target.target, file->findObject("Camera01.target"));
    EXPECT_EQ(camera->farPlane, 50000.0f);
    // The target object is not listed among the cameras; the list holds the camera alone.
    EXPECT_EQ(file->cameras, std::vector<c3Dobject*>{camera});

    ASSERT_EQ(Load(testutil::ReadFile(dir / "test1.3ds")), 1);
    ASSERT_EQ(file->materials.size(), 4u);
    EXPECT_EQ(file->materials[1]->textureMap->name, "IMAGE1");
    // Two leading spaces mark a root-level entry in the object tree trace.
    EXPECT_TRUE(Logged("  Box10"));
    auto* box = dynamic_cast<c3Dmesh*>(file->findObject("box01"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->vertexCount(), 32);
    // The face took a material from the file's own assignment rather than the fallback default.
    EXPECT_NE(box->faces[0].material, file->defaultMaterial);
}

// Every damaged input must be refused with 0 and must leave no editor data behind.
TEST_F(Loader3DS, DamagedFilesFailCleanly) {
    const std::string good = SmallFile();
    // node wraps a keyframer body in a full scene whose editor holds the triangle mesh and the
    // camera. mesh wraps a mesh body in a scene with the material, one object "Tri" and an empty
    // keyframer.
    auto node = [](const std::string& rest) { return Scene(Editor(TriangleMesh() + Camera()), Keyframer(rest)); };
    auto mesh = [](const std::string& body) {
        return Scene(C(0x3D3D, Material() + C(0x4000, S("Tri") + C(0x4100, body))), "");
    };
    // Three vertices forming a triangle at the origin; the cases below follow it with one bad
    // chunk each.
    const std::string vertices = C(0x4110, W(3) + F({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // Each case is named so that a failing expectation prints which input was accepted.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not a 3DS file", C(0x4D4C, C(0x0002, D(3)))},
        {"main chunk longer than the file", good.substr(0, good.size() - 1)},
        {"chunk shorter than its header", Scene(C(0x3D3D, W(0x3D3E) + D(5)), "")},
        {"chunk past its parent", Scene(C(0x3D3D, W(0x3D3E) + D(100) + D(3)), "")},
        {"vertex count past the chunk", mesh(C(0x4110, W(4) + F({0, 0, 0, 1, 0, 0, 0, 1, 0})))},
        {"face count past the chunk", mesh(vertices + C(0x4120, W(2) + W(0) + W(1) + W(2) + W(0)))},
        {"face index past the vertices", mesh(vertices + C(0x4120, W(1) + W(0) + W(1) + W(3) + W(0)))},
        {"mapping count", mesh(vertices + C(0x4140, W(2) + F({0, 0, 1, 1})))},
        {"undefined material", mesh(vertices + C(0x4120, W(1) + W(0) + W(1) + W(2) + W(0) +
                                                         C(0x4130, S("Stone") + W(1) + W(0))))},
        {"material group face out of range", mesh(vertices + C(0x4120, W(1) + W(0) + W(1) + W(2) + W(0) +
                                                                       C(0x4130, S("Wood") + W(1) + W(1))))},
        {"colour of the wrong size", Scene(C(0x3D3D, C(0xAFFF, C(0xA010, C(0x0010, F({1, 1}))))), "")},
        {"shading of the wrong size", Scene(C(0x3D3D, C(0xAFFF, C(0xA100, D(1)))), "")},
        {"string without terminator", Scene(C(0x3D3D, C(0x4000, "Tri")), "")},
        {"camera node without editor camera", node(Node(0xB003, "Nobody", -1))},
        {"child node before any node", node(Node(0xB002, "Tri", 0))},
        {"second node header", node(C(0xB002, C(0xB010, S("Tri") + D(0) + W(-1)) + C(0xB010, S("Tri") + D(0) + W(-1))))},
        {"track keys past the chunk", node(Node(0xB002, "Tri", -1, Track(0xB020, 2, Key(0) + F({1, 2, 3}))))},
        {"morph key naming no mesh", node(Node(0xB002, "Tri", -1, Track(0xB026, 1, Key(0) + S("Nothing"))))},
        {"morph key of another vertex count",
         Scene(Editor(TriangleMesh() + C(0x4000, S("Two") + C(0x4100, C(0x4110, W(2) + F({0, 0, 0, 1, 1, 1}))))),
               Keyframer(Node(0xB002, "Tri", -1, Track(0xB026, 1, Key(0) + S("Two")))))},
    };
    // Each case is loaded by itself. Refusal must also leave editorData null, so a failed load
    // never exposes a half-built editor.
    for (const auto& c : cases) {
        EXPECT_EQ(Load(c.bytes), 0) << c.what;
        EXPECT_EQ(file->editorData, nullptr) << c.what;
    }
    // The third case is this same file with its last byte cut off, so this load shows that the
    // single byte alone makes the difference.
    EXPECT_TRUE(Load(good));
}

// Hierarchy numbers in node headers are indices of earlier nodes in read order. B names node 0 (A)
// and Ghost names node 1 (B). D names node 0 again and so becomes B's sibling, and -1 starts a new
// root.
TEST_F(Loader3DS, NodesAndTracksAsThePartSays) {
    // A: root; B: child of A; C: child of B; D: back at B's level; E: root again.
    const std::string nodes =
        Node(0xB002, "$$$DUMMY", -1, C(0xB011, S("A"))) + Node(0xB002, "Tri", 0, C(0xB011, S("B"))) +
        Node(0xB002, "Ghost", 1, Track(0xB023, 1, Key(0) + F({30}))) +
        Node(0xB002, "$$$DUMMY", 0, C(0xB011, S("D")) + Track(0xB029, 2, Key(5) + Key(15))) +
        Node(0xB002, "$$$DUMMY", -1, C(0xB011, S("E"))) + Node(0xB004, "Thing.TARGET", -1);
    ASSERT_EQ(Load(Scene(Editor(TriangleMesh()), Keyframer(nodes))), 1);
    c3Dobject* a = file->findObject("A");
    ASSERT_NE(a, nullptr);
    // The rename chunk replaces the dummy name, so A is found under its new name. B sits under A
    // even though its header reads "Tri".
    EXPECT_EQ(a->child->name, "B");
    EXPECT_EQ(a->child->child->name, "Ghost");
    EXPECT_EQ(a->child->next->name, "D");
    EXPECT_EQ(a->child->next->parent, a);
    EXPECT_EQ(a->next->name, "E");
    // The ".TARGET" suffix is stored in lower case.
    EXPECT_EQ(a->next->next->name, "Thing.target");
    EXPECT_TRUE(Logged("\"Ghost\" has no associated mesh! Treating it as dummy object."));
    // Ghost names no editor mesh, so it becomes a dummy and its FOV track is dropped.
    EXPECT_NE(dynamic_cast<c3DStemp*>(a->child->child.get()), nullptr);
    EXPECT_EQ(a->child->child->fovTrack, nullptr);  // a FOV track on a mesh node is ignored
    // B's header names the editor mesh Tri, so it stays a mesh despite its new name.
    EXPECT_NE(dynamic_cast<c3DSmesh*>(a->child.get()), nullptr);

    c3Dobject* d = file->findObject("D");
    // D's hide keys at frames 5 and 15 toggle visibility. At frame 10 one toggle has happened and
    // D is hidden; at frame 20 two have, and it is shown again.
    ASSERT_EQ(file->root->updateTree(10, 0, 0, 0), 1);
    EXPECT_EQ(d->hidden, 1);
    ASSERT_EQ(file->root->updateTree(20, 0, 0, 0), 1);
    EXPECT_EQ(d->hidden, 0);

    // The tree's trace: children two deeper, each subtree before the next sibling.
    const std::vector<std::string> tree(std::find(log.begin(), log.end(), "Object tree:") + 1,
                                        std::find(log.begin(), log.end(), "Materials:") - 1);
    // The range starts after "Object tree:" and stops before the blank line that precedes
    // "Materials:". Each level adds two spaces, and Ghost's subtree is finished before D appears.
    EXPECT_EQ(tree, (std::vector<std::string>{"  A", "    B", "      Ghost", "    D", "  E", "  Thing.target"}));
}

// Spot's target node carries the light's name and is renamed "Spot.target" before the target
// search pairs them, just as the camera's target is.
TEST_F(Loader3DS, LightsFindTheirTargetsAndAnEmptyLastChunkCounts) {
    // The material's last sub-chunk has no data and ends exactly where its parent ends.
    const std::string editor = C(0x3D3D, C(0xAFFF, C(0xA000, S("Glass")) + C(0xA081, "")) +
                                             C(0x4000, S("Spot") + C(0x4600, F({0, 0, 10}) + C(0x4610, F({0, 0, 0, 20, 40})))));
    const std::string nodes = Node(0xB007, "Spot", -1, Track(0xB020, 1, Key(0) + F({0, 0, 10}))) +
                              Node(0xB006, "Spot", -1) + Node(0xB001, "$AMBIENT$", -1);
    ASSERT_EQ(Load(Scene(editor, Keyframer(nodes))), 1);
    auto* spot = dynamic_cast<c3DSlight_spot*>(file->findObject("Spot"));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->target.target, file->findObject("Spot.target"));
    EXPECT_TRUE(Logged("Assigned \"Spot.target\" as target to spotlight \"Spot\""));
    EXPECT_EQ(file->lights.size(), 2u);
    // A chunk without data that ends its parent is read like any other.
    EXPECT_EQ(file->findMaterial("Glass")->twoSided, 1);
}

// With an empty keyframer every editor mesh becomes a root, in editor order, and gets no tracks.
TEST_F(Loader3DS, WithoutKeyframerEveryMeshIsPlacedByItsAxisDefinition) {
    const std::string second = C(0x4000, S("Far") + C(0x4100, C(0x4110, W(3) + F({10, 0, 0, 11, 0, 0, 10, 1, 0})) +
                                                           C(0x4160, F({0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0})) +
                                                           C(0x4120, W(1) + W(0) + W(1) + W(2) + W(0))));
    ASSERT_EQ(Load(Scene(Editor(TriangleMesh() + second), "")), 1);
    // The count in the message is the number of editor meshes, here Tri and Far.
    EXPECT_TRUE(Logged("No keyframer: placing the 2 mesh(es) of the 3D Editor where they were modelled"));
    auto* tri = dynamic_cast<c3DSmesh*>(file->root.get());
    ASSERT_NE(tri, nullptr);
    ASSERT_NE(tri->next, nullptr);
    auto* far = dynamic_cast<c3DSmesh*>(tri->next.get());
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->name, "Far");
    EXPECT_EQ(tri->positionTrack, nullptr);
    EXPECT_EQ(tri->scaleTrack, nullptr);
    // Far keeps the world positions it was stored with and an identity world matrix, so its axis
    // definition does not move it again. (11, 0, 0) stays at x = 11 and (10, 1, 0) stays at y = 1.
    ASSERT_EQ(file->root->updateTree(0, 0, 0, 0), 1);
    EXPECT_TRUE(scenetest::Near(far->worldMatrix, MatrixIdentity()));
    EXPECT_NEAR(far->baseVertices[1].x, 11, 1e-5);
    EXPECT_NEAR(far->baseVertices[2].y, 1, 1e-5);
    EXPECT_NEAR(tri->baseVertices[1].x, 1, 1e-6);
}

// Here the vertices arrive after the axis definition, so the conversion cannot depend on reading
// the vertices first. The axes are X=(0,1,0) and Y=(-1,0,0) with center (10,0,0). World (10,2,0)
// less the center is (0,2,0), and its dot products with the axes give (2,0,0); (9,0,3) gives
// (0,1,3).
TEST_F(Loader3DS, AnAxisDefinitionBeforeTheVerticesStillMovesThemAndBoundsThem) {
    // Modelled a quarter turn about z and moved to (10, 0, 0); the file holds world positions.
    const std::string bent =
        C(0x4000, S("Bent") + C(0x4100, C(0x4160, F({0, 1, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0})) +
                                            C(0x4110, W(3) + F({10, 0, 0, 10, 2, 0, 9, 0, 3})) +
                                            C(0x4140, W(3) + F({0, 0, 1, 0, 0, 1})) +
                                            C(0x4120, W(1) + W(0) + W(1) + W(2) + W(0))));
    const _tVector objectSpace[3] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 3}};
    const _tVector world[3] = {{10, 0, 0}, {10, 2, 0}, {9, 0, 3}};
    // With a keyframer the vertices are expected in object space; without one they keep their
    // world positions. In both runs the traced box is the object-space one.
    for (bool keyframer : {true, false}) {
        SCOPED_TRACE(keyframer ? "with a keyframer" : "without a keyframer");
        ASSERT_EQ(Load(Scene(Editor(bent), keyframer ? Keyframer(Node(0xB002, "Bent", -1)) : "")), 1);
        const std::vector<std::string> box = {"    boundings of \"Bent\":", "      minimum: 0.000000/0.000000/0.000000",
                                              "      maximum: 2.000000/1.000000/3.000000"};
        // std::search finds the three box lines only as a consecutive run.
        auto at = std::search(log.begin(), log.end(), box.begin(), box.end());
        ASSERT_NE(at, log.end()) << "the box of the vertices in object space";
        // The line before the box is the face count, so the box is traced at the end of the mesh
        // rather than when the vertices are read.
        EXPECT_EQ(*(at - 1), "    1 faces") << "traced at the end of the mesh";
        auto* mesh = dynamic_cast<c3DSmesh*>(file->findObject("Bent"));
        ASSERT_NE(mesh, nullptr);
        const _tVector* expected = keyframer ? objectSpace : world;
        // Corners 0 and 7 are taken as the low and high corners. Each vertex must lie between them
        // in whichever space it ended up in.
        const _tVector &lo = mesh->boxCorners[0], &hi = mesh->boxCorners[7];
        for (int i = 0; i < 3; i++) {
            const _tVector& v = mesh->baseVertices[size_t(i)];
            EXPECT_NEAR(v.x, expected[i].x, 1e-5) << i;
            EXPECT_NEAR(v.y, expected[i].y, 1e-5) << i;
            EXPECT_NEAR(v.z, expected[i].z, 1e-5) << i;
            EXPECT_TRUE(lo.x <= v.x && v.x <= hi.x && lo.y <= v.y && v.y <= hi.y && lo.z <= v.z && v.z <= hi.z) << i;
        }
    }
}

// 100,000 root nodes form one long sibling list, which loading, updating and cloning must all get
// through.
TEST_F(Loader3DS, ManyRootsDeepChainsAndLargeMorphs) {
    std::string roots;
    for (int i = 0; i < 100000; i++) roots += Node(0xB002, "$$$DUMMY", -1);
    ASSERT_EQ(Load(Scene(Editor(""), Keyframer(roots))), 1);
    ASSERT_EQ(file->root->updateTree(0, 0, 0, 0), 1);
    EXPECT_NE(file->clone(), nullptr);

    // Node i names node i-1 as its parent, so the chain is depth nodes deep. A chain of exactly
    // kMaxNodeDepth nodes is accepted and one more is refused.
    for (int depth : {kMaxNodeDepth, kMaxNodeDepth + 1}) {
        std::string chain;
        for (int i = 0; i < depth; i++) chain += Node(0xB002, "$$$DUMMY", i - 1);
        EXPECT_EQ(Load(Scene(Editor(""), Keyframer(chain))), depth <= kMaxNodeDepth ? 1 : 0) << depth;
    }

    // 65,535 morph keys that each copy a mesh of 65,535 vertices: refused long before the
    // memory runs out.
    std::string points = W(0xFFFF) + std::string(size_t(0xFFFF) * 12, '\0');
    // The vertex list declares 65,535 vertices of 12 bytes each. Copying it once per morph key
    // would need 65,535 × 65,535 × 12 bytes, about 51.5 GB, which is far beyond what the file's
    // own size accounts for.
    std::string keys;
    for (int k = 0; k < 0xFFFF; k++) keys += Key(k) + S("M");
    const std::string big = Scene(C(0x3D3D, C(0x4000, S("M") + C(0x4100, C(0x4110, points)))),
                                  Keyframer(Node(0xB002, "M", -1, Track(0xB026, 0xFFFF, keys))));
    EXPECT_EQ(Load(big), 0);
    EXPECT_TRUE(Logged("\"M\" needs more memory than a file of this size can justify!"));
}

// The material, objects and nodes add kinds of chunk the small file lacks. The log is checked for
// these lines in order, with other lines allowed between them.
TEST_F(Loader3DS, TraceOfMaterialsLightsAndEveryTrackKind) {
    // Traced colours are the floats times 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, and three
    // 0xFF bytes give 255 each. The amount chunk's second sub-chunk is reported unknown, while its
    // first sets 17.00%.
    const std::string material =
        C(0xAFFF, C(0xA000, S("Glass")) + C(0xA010, C(0x0010, F({0.2f, 0.4f, 0.6f}))) +
                      C(0xA030, C(0x0011, "\xff\xff\xff")) + C(0xA050, C(0x0030, W(17)) + C(0x0031, F({17}))) +
                      C(0xA084, C(0x0030, W(5))) + C(0xA081, "") + C(0xA083, "") + C(0xA100, W(1)) +
                      C(0xA220, C(0xA300, S("SKY.TGA"))) + C(0xA230, C(0xA300, S("BUMP"))) + C(0xA052, "") +
                      C(0xA999, ""));
    // Omni's empty sub-chunk 0x4620 is traced as a deactivated light. Odd's first two empty chunks
    // are traced as unknowns 1 and 2. Cam's 32 bytes come before its sub-chunk.
    const std::string objects =
        C(0x4000, S("Omni") + C(0x4600, F({0, 5, 0}) + C(0x0010, F({1, 1, 1})) + C(0x4620, "") + C(0x4699, ""))) +
        C(0x4000, S("Odd") + C(0x4710, "") + C(0x4720, "") + C(0x4799, "")) +
        C(0x4000, S("Cam") + C(0x4700, std::string(32, '\0') + C(0x4799, "")));
    // Track flags 3 trace as loop and repeat. The key flag words 0x0030 and 0x0018 each bring two
    // extra floats, read in the order of their bits before the key's values. 0x0030 gives ease
    // from and then bit 5; 0x0018 gives ease to and then ease from. The morph key names Tri
    // itself, whose vertex count matches.
    const std::string nodes =
        Node(0xB002, "Tri", -1,
             C(0xB012, "") + Track(0xB029, 2, Key(5) + Key(15)) + Track(0xB026, 1, Key(0) + S("Tri")) +
                 Track(0xB021, 1, W(0) + W(0) + W(0x0030) + F({0.5f, 0.25f}) + F({1, 0, 0, 1}), 3)) +
        Node(0xB005, "Omni", -1, Track(0xB025, 1, W(2) + W(0) + W(0x0018) + F({0.1f, 0.2f}) + F({1, 0.5f, 0})) + C(0xB0FF, ""));
    ASSERT_EQ(Load(Scene(C(0x3D3D, Material() + material + TriangleMesh() + objects), Keyframer(nodes))), 1);
    const std::vector<std::string> expected = {
        "  Material: \"Glass\"",
        "    Ambient: (51|102|153)",
        "    Specular: (255|255|255)",
        "      Unknown chunk ID 0x31 in amount chunk found!",
        "    Transparency: 17.00%",
        "    Self illuminating: 5.00%",
        "    Double sided",
        "    Additive transparency",
        "    Flat shaded",
        "    Reflection (environment) map",
        "      Filename: \"SKY\"",
        "    Bump map",
        "      Filename: \"BUMP\"",
        "    Unknown chunk ID 0xA999 in Material chunk found!",
        "  Object: Omni",
        "  Light",
        "    Light is deactivated",
        "    Unknown chunk ID 0x4699 in Light chunk found!",
        "  Object: Odd",
        "    Unknown 1",
        "    Unknown 2",
        "      Unknown chunk ID 0x4799 in object chunk found!",
        "  Object: Cam",
        "  Camera",
        "    Unknown chunk ID 0x4799 in Camera chunk found!",
        "    Prescale",
        "    Hide Track Tag",
        "      Flags: 0",
        "      Keys: 2",
        "      Frame 5: change visibility",
        "      Frame 15: change visibility",
        "    Morph Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 0",
        "        Value: \"Tri\"",
        "    Rotation Track Tag",
        "      Flags: 3",
        "        loop enabled",
        "        repeat enabled",
        "      Keys: 1",
        "      Frame 0",
        "        Ease from: 0.500000",
        "        Unknown (bit 5): 0.250000",
        "        Values: 1.000000, 0.000000, 0.000000, 1.000000",
        "  Light information",
        "    Color Track Tag",
        "      Flags: 0",
        "      Keys: 1",
        "      Frame 2",
        "        Ease to: 0.100000",
        "        Ease from: 0.200000",
        "        Values: 1.000000, 0.500000, 0.000000",
        "  Unknown chunk ID 0xB0FF in Keyframer object information chunk found!",
    };
    // In this order, among the other lines.
    auto at = log.begin();
    // Each line is searched from just after the previous match, which enforces order without
    // requiring the lines to be adjacent.
    for (const std::string& line : expected) {
        auto found = std::find(at, log.end(), line);
        ASSERT_NE(found, log.end()) << "missing or out of order: " << line;
        at = found + 1;
    }
    const cMaterial* glass = file->findMaterial("Glass");
    // The 17 percent is stored as a fraction, 0.17.
    EXPECT_FLOAT_EQ(glass->transparency, 0.17f);
    EXPECT_EQ(glass->transparencyMode, kTransparencyAdditive);
    EXPECT_EQ(glass->transparent, 1);
    EXPECT_EQ(glass->shading, kShadingFlat);
}
