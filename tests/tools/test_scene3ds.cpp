// The .3ds writer: its files read back by the player's scene loader and by lib3ds as an
// independent reader, whose evaluation of the keyframer must give the same world matrices;
// and the demo's generated scene.
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/scenetest.h"
#include "gen/planets.h"
#include "gen/scene3ds.h"
#include "molt/archive.h"
#include "molt/lookup.h"
#include "molt/stream.h"
#include "testutil.h"

namespace fs = std::filesystem;

namespace {

// Lets unique_ptr release a file from lib3ds_file_load with lib3ds_file_free. unique_ptr never
// calls the deleter for a null pointer.
struct FileDeleter {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using Lib3dsFilePtr = std::unique_ptr<Lib3dsFile, FileDeleter>;

// A tetrahedron with edges 2, 3 and 4 along x, y and z from the origin, so coordinates compare
// exactly.
const gen::Vec3 kTetra[4] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};

gen::Mesh3ds Tetra(const std::string& name, gen::Vec3 origin, uint16_t material, uint16_t otherMaterial) {
    gen::Mesh3ds mesh{.name = name, .origin = origin};
    for (const gen::Vec3& p : kTetra) {
        mesh.vertices.push_back(p);
        // The mapping divides by the edge lengths, so u and v run from 0 to 1; vertex 2 at (0,3,0)
        // maps to (0,1).
        mesh.mapping.emplace_back(p.x / 2, p.y / 3);
    }
    // Material numbers index scene.materials. The first two faces get material and the last two
    // otherMaterial, so Box with 0 and 1 has faces 0-1 in Paint and 2-3 in Glass.
    mesh.faces = {{0, 2, 1, material}, {0, 1, 3, material}, {0, 3, 2, otherMaterial}, {1, 2, 3, otherMaterial}};
    return mesh;
}

// parent indexes scene.objects, and -1 marks a root.
gen::Object3ds Object(const std::string& name, int parent, std::vector<gen::Key3> position) {
    return gen::Object3ds{.name = name, .parent = parent, .position = std::move(position)};
}

// Every part the writer knows. The objects are listed out of order (children before their
// parents) and the writer puts them depth first: Base carries Box, which carries Arm, and Tail.
gen::Scene3ds SmallScene() {
    gen::Scene3ds scene;
    scene.frames = 20;
    gen::Material3ds paint{.name = "Paint",
                           .ambient = {0.2f, 0.1f, 0},
                           .diffuse = {1, 0.5f, 0.25f},
                           .specular = {0.9f, 0.8f, 0.7f},
                           .selfIllumination = 0.2f,
                           .shading = 2,
                           .hasTexture = true,
                           .hasReflection = true};
    paint.texture = {.file = "WOOD.PCX", .amount = 0.75f, .uScale = 2, .vScale = 3, .uOffset = 0.25f, .vOffset = 0.5f};
    paint.reflection = {.file = "SKY.TGA", .amount = 0.4f};
    gen::Material3ds glass{.name = "Glass", .transparency = 0.4f, .shading = 1, .twoSided = true, .additive = true};
    scene.materials = {paint, glass};
    scene.meshes = {Tetra("Box", {1, 2, 3}, 0, 1), Tetra("Arm", {}, 0, 0), Tetra("Tail", {}, 1, 1)};

    // Parents index {box, arm, base, tail}: Box's 2 is Base, Arm's 0 is Box, Tail's 2 is Base, and
    // Base's -1 makes it the root.
    gen::Object3ds box = Object("Box", 2, {{0, {2, 0, 0}}, {20, {4, 1, 0}}});
    box.pivot = {1, 0.5f, 0};
    // Rotation keys hold a frame, an angle and an axis: Box turns about x from 0.3 at frame 0 to
    // 0.5 at frame 20.
    box.rotation = {{0, 0.3f, {1, 0, 0}}, {20, 0.5f, {1, 0, 0}}};
    box.scale = {{0, {1, 1, 1}}, {20, {2, 1, 1}}};
    gen::Object3ds arm = Object("Arm", 0, {{0, {0, 3, 0}}});
    arm.pivot = {0, 0.5f, 0};
    arm.rotation = {{0, 0, {0, 0, 1}}, {20, 0.6f, {0, 0, 1}}};
    gen::Object3ds base = Object("Base", -1, {{0, {0, 0, 0}}, {20, {10, 0, 5}}});
    // A dummy carries no mesh, which is why the meshes list names only Box, Arm and Tail.
    base.dummy = true;
    base.rotation = {{0, 0, {0, 0, 1}}, {20, 1, {0, 0, 1}}};
    gen::Object3ds tail = Object("Tail", 2, {{0, {-3, 0, 0}}});
    scene.objects = {box, arm, base, tail};

    // Position, target, field of view (45 to 30) and roll (0 to 10) each have keys at frames 0 and
    // 20, so frames in between interpolate.
    scene.cameras = {{.name = "Cam",
                      .nearPlane = 2,
                      .farPlane = 900,
                      .position = {{0, {0, -50, 10}}, {20, {30, -50, 20}}},
                      .target = {{0, {0, 0, 0}}, {20, {5, 5, 0}}},
                      .fov = {{0, 45}, {20, 30}},
                      .roll = {{0, 0}, {20, 10}}}};
    // Omni's tracks have a single key each. Spot moves between two keys and has a target, a
    // hotspot and a falloff.
    scene.lights = {{.name = "Omni", .position = {{0, {10, 10, 10}}}, .color = {{0, {1, 0.5f, 0.25f}}}},
                    {.name = "Spot",
                     .spot = true,
                     .position = {{0, {0, 0, 30}}, {20, {0, 10, 30}}},
                     .target = {{0, {1, 2, 0}}},
                     .color = {{0, {1, 1, 1}}},
                     .hotspot = {{0, 20}},
                     .falloff = {{0, 40}}}};
    return scene;
}

// A written scene, loaded by our loader from a temporary folder and by lib3ds.
class WrittenScene : public ::testing::Test {
protected:
    void Load(const std::vector<uint8_t>& bytes) {
        testutil::WriteFile(dir.path() / "scene.3ds", std::string(bytes.begin(), bytes.end()));
        // lib3ds reads the same file from disk as the independent reader.
        oracle.reset(lib3ds_file_load((dir.path() / "scene.3ds").string().c_str()));
        ASSERT_NE(oracle, nullptr);
        // Openers are cleared first, so only the one rooted at the temporary folder can resolve
        // scene.3ds. The lambda keeps its own copy of prefix, which outlives this call.
        ClearOpeners();
        const std::string prefix = dir.str() + "/";
        RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
        // load returns 1 on success.
        ASSERT_EQ(ours.load("scene.3ds"), 1);
    }
    // Removes the opener, whose folder goes away with dir.
    void TearDown() override { ClearOpeners(); }

    testutil::TempDir dir;
    Lib3dsFilePtr oracle;
    c3DSfile ours;
};

class SmallScene3ds : public WrittenScene {
protected:
    // Every test in this fixture starts from a freshly written and loaded SmallScene.
    void SetUp() override { Load(gen::Encode3ds(SmallScene())); }
};

}  // namespace

// The camera's and the spot's targets come back as separate nodes named with a .target suffix,
// with no parent.
TEST_F(SmallScene3ds, OurLoaderFindsTheHierarchyCamerasAndLights) {
    EXPECT_EQ(ours.frameCount, 20);
    struct Expected {
        const char* name;
        const char* parent;
    } nodes[] = {{"Base", nullptr}, {"Box", "Base"},      {"Arm", "Box"},  {"Tail", "Base"},        {"Cam", nullptr},
                 {"Cam.target", nullptr}, {"Omni", nullptr}, {"Spot", nullptr}, {"Spot.target", nullptr}};
    for (const Expected& e : nodes) {
        c3Dobject* node = ours.findObject(e.name);
        ASSERT_NE(node, nullptr) << e.name;
        // A null parent name expects a root node.
        EXPECT_EQ(node->parent, e.parent ? ours.findObject(e.parent) : nullptr) << e.name;
    }
    // Base was written as a dummy and comes back as c3DStemp.
    EXPECT_NE(dynamic_cast<c3DStemp*>(ours.findObject("Base")), nullptr);
    // A dynamic_cast to a reference throws std::bad_cast on a wrong type, which fails the test.
    auto& camera = dynamic_cast<c3DScamera&>(*ours.findObject("Cam"));
    EXPECT_EQ(camera.target.target, ours.findObject("Cam.target"));
    EXPECT_EQ(camera.nearPlane, 2.0f);
    EXPECT_EQ(dynamic_cast<c3DSlight_spot&>(*ours.findObject("Spot")).target.target, ours.findObject("Spot.target"));
    EXPECT_NE(dynamic_cast<c3DSlight_omni*>(ours.findObject("Omni")), nullptr);
    EXPECT_EQ(ours.cameras.size(), 1u);
    EXPECT_EQ(ours.lights.size(), 2u);

    // The mesh in its own space again, its mapping with v turned down, its faces' materials
    // by group, its pivot.
    auto& box = dynamic_cast<c3Dmesh&>(*ours.findObject("Box"));
    ASSERT_EQ(box.baseVertices.size(), 4u);
    // baseVertices equal kTetra without Box's origin (1,2,3), and v is negated, so vertex 2's v is
    // -1.
    for (size_t i = 0; i < 4; i++) {
        EXPECT_NEAR(box.baseVertices[i].x, kTetra[i].x, 1e-5) << i;
        EXPECT_NEAR(box.baseVertices[i].y, kTetra[i].y, 1e-5) << i;
        EXPECT_NEAR(box.baseVertices[i].z, kTetra[i].z, 1e-5) << i;
        EXPECT_FLOAT_EQ(box.texCoords[i].u, kTetra[i].x / 2) << i;
        EXPECT_FLOAT_EQ(box.texCoords[i].v, -kTetra[i].y / 3) << i;
    }
    ASSERT_EQ(box.faces.size(), 4u);
    // Face 3 was written as {1,2,3}.
    EXPECT_EQ(box.faces[3].index[0], 1);
    EXPECT_EQ(box.faces[3].index[2], 3);
    // Face 1 was written with material 0 and face 2 with material 1; they resolve to the loader's
    // Paint and Glass objects.
    EXPECT_EQ(box.faces[1].material, ours.findMaterial("Paint"));
    EXPECT_EQ(box.faces[2].material, ours.findMaterial("Glass"));
    EXPECT_EQ(box.pivot[0], 1.0f);
    EXPECT_EQ(box.pivot[1], 0.5f);
}

TEST_F(SmallScene3ds, OurLoaderReadsTheMaterials) {
    const cMaterial* paint = ours.findMaterial("Paint");
    const cMaterial* glass = ours.findMaterial("Glass");
    ASSERT_TRUE(paint && glass);
    struct Colour {
        const float* got;
        float r, g, b;
    } colours[] = {{paint->ambient, 0.2f, 0.1f, 0}, {paint->diffuse, 1, 0.5f, 0.25f}, {paint->specular, 0.9f, 0.8f, 0.7f}};
    for (const Colour& c : colours) {  // written as bytes
        // A tolerance of 1/255 covers the rounding to one byte per channel.
        EXPECT_NEAR(c.got[0], c.r, 1.0 / 255);
        EXPECT_NEAR(c.got[1], c.g, 1.0 / 255);
        EXPECT_NEAR(c.got[2], c.b, 1.0 / 255);
    }
    // Shading 2 was written for Paint and reads back as Gouraud; Glass's 1 reads back as flat.
    EXPECT_EQ(paint->shading, kShadingGouraud);
    EXPECT_FLOAT_EQ(paint->selfIllumination, 0.2f);
    EXPECT_EQ(paint->transparency, 0.0f);
    EXPECT_EQ(paint->transparencyMode, kTransparencyMixing);
    EXPECT_EQ(paint->twoSided, 0);
    ASSERT_TRUE(paint->textureMap && paint->environmentMap);
    // The loader drops the map file's extension: WOOD.PCX becomes WOOD and SKY.TGA becomes SKY.
    EXPECT_EQ(paint->textureMap->name, "WOOD");
    EXPECT_EQ(paint->textureMap->uScale, 2.0f);
    EXPECT_EQ(paint->textureMap->vScale, 3.0f);
    EXPECT_EQ(paint->textureMap->uOffset, 0.25f);
    EXPECT_EQ(paint->textureMap->vOffset, 0.5f);
    EXPECT_EQ(paint->environmentMap->name, "SKY");

    EXPECT_FLOAT_EQ(glass->transparency, 0.4f);
    // Glass's nonzero transparency marks it transparent, and its additive flag selects the
    // additive mode; Paint has neither and stays in mixing mode.
    EXPECT_EQ(glass->transparent, 1);
    EXPECT_EQ(glass->transparencyMode, kTransparencyAdditive);
    EXPECT_EQ(glass->twoSided, 1);
    EXPECT_EQ(glass->shading, kShadingFlat);
    EXPECT_EQ(glass->textureMap, nullptr);
    EXPECT_EQ(glass->environmentMap, nullptr);
}

TEST_F(SmallScene3ds, Lib3dsReadsTheSameScene) {
    Lib3dsFile* file = oracle.get();
    EXPECT_EQ(file->frames, 20);

    Lib3dsMaterial* paint = lib3ds_file_material_by_name(file, "Paint");
    Lib3dsMaterial* glass = lib3ds_file_material_by_name(file, "Glass");
    ASSERT_TRUE(paint && glass);
    EXPECT_NEAR(paint->diffuse[1], 0.5f, 1.0 / 255);
    EXPECT_NEAR(paint->specular[2], 0.7f, 1.0 / 255);
    EXPECT_NEAR(paint->self_ilpct, 0.2f, 1e-6);
    EXPECT_EQ(paint->shading, LIB3DS_GOURAUD);
    EXPECT_STREQ(paint->texture1_map.name, "WOOD.PCX");
    EXPECT_NEAR(paint->texture1_map.percent, 0.75f, 1e-6);
    EXPECT_EQ(paint->texture1_map.scale[0], 2.0f);
    EXPECT_EQ(paint->texture1_map.scale[1], 3.0f);
    EXPECT_EQ(paint->texture1_map.offset[0], 0.25f);
    EXPECT_EQ(paint->texture1_map.offset[1], 0.5f);
    EXPECT_STREQ(paint->reflection_map.name, "SKY.TGA");
    EXPECT_NEAR(paint->reflection_map.percent, 0.4f, 1e-6);
    EXPECT_NEAR(glass->transparency, 0.4f, 1e-6);
    EXPECT_TRUE(glass->two_sided);
    EXPECT_TRUE(glass->additive);
    EXPECT_EQ(glass->shading, LIB3DS_FLAT);

    // The file holds the vertices where the mesh was modelled, at its origin.
    Lib3dsMesh* box = lib3ds_file_mesh_by_name(file, "Box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->points, 4u);
    ASSERT_EQ(box->texels, 4u);
    ASSERT_EQ(box->faces, 4u);
    // lib3ds sees positions moved by the origin. Vertex 1 (2,0,0) plus origin (1,2,3) gives x=3,
    // vertex 3's z is 4+3=7, and the mesh matrix's translation row holds the origin's y of 2.
    EXPECT_EQ(box->pointL[1].pos[0], 3.0f);
    EXPECT_EQ(box->pointL[3].pos[2], 7.0f);
    // Vertex 2 (0,3,0) has texel v=3/3=1, without the negation seen in our loader.
    EXPECT_EQ(box->texelL[2][1], 1.0f);
    EXPECT_EQ(box->matrix[3][1], 2.0f);
    // Face 0 was written as {0,2,1}.
    EXPECT_EQ(box->faceL[0].points[1], 2);
    EXPECT_STREQ(box->faceL[0].material, "Paint");
    EXPECT_STREQ(box->faceL[3].material, "Glass");

    Lib3dsCamera* camera = lib3ds_file_camera_by_name(file, "Cam");
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->fov, 45, 1e-4);
    EXPECT_EQ(camera->near_range, 2.0f);
    EXPECT_EQ(camera->far_range, 900.0f);
    EXPECT_EQ(camera->position[1], -50.0f);
    Lib3dsLight* spot = lib3ds_file_light_by_name(file, "Spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->spot_light);
    EXPECT_EQ(spot->hot_spot, 20.0f);
    EXPECT_EQ(spot->fall_off, 40.0f);
    EXPECT_EQ(spot->spot[1], 2.0f);
    Lib3dsLight* omni = lib3ds_file_light_by_name(file, "Omni");
    ASSERT_NE(omni, nullptr);
    EXPECT_FALSE(omni->spot_light);
    EXPECT_EQ(omni->color[1], 0.5f);

    // The same hierarchy through lib3ds's own node IDs.
    Lib3dsNode* base = lib3ds_file_node_by_name(file, "$$$DUMMY", LIB3DS_OBJECT_NODE);
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->data.object.instance, "Base");
    EXPECT_EQ(base->parent, nullptr);
    struct Expected {
        const char* name;
        const char* parent;
    } nodes[] = {{"Box", "$$$DUMMY"}, {"Arm", "Box"}, {"Tail", "$$$DUMMY"}};
    for (const Expected& e : nodes) {
        Lib3dsNode* node = lib3ds_file_node_by_name(file, e.name, LIB3DS_OBJECT_NODE);
        ASSERT_NE(node, nullptr) << e.name;
        ASSERT_NE(node->parent, nullptr) << e.name;
        EXPECT_STREQ(node->parent->name, e.parent) << e.name;
    }
    // Box's pivot x of 1 reaches lib3ds as well.
    EXPECT_EQ(lib3ds_file_node_by_name(file, "Box", LIB3DS_OBJECT_NODE)->data.object.pivot[0], 1.0f);
}

// Every track holds one or two keys, where both readers give the same straight line (and
// the same turn) between the keys.
TEST_F(SmallScene3ds, WorldMatricesAgreeWithLib3ds) {
    struct Node {
        const char* ours;
        const char* lib3ds;
        Lib3dsNodeTypes type;
    } nodes[] = {
        {"Base", "$$$DUMMY", LIB3DS_OBJECT_NODE}, {"Box", "Box", LIB3DS_OBJECT_NODE},
        {"Arm", "Arm", LIB3DS_OBJECT_NODE},       {"Tail", "Tail", LIB3DS_OBJECT_NODE},
        {"Cam", "Cam", LIB3DS_CAMERA_NODE},       {"Cam.target", "Cam", LIB3DS_TARGET_NODE},
        {"Omni", "Omni", LIB3DS_LIGHT_NODE},      {"Spot", "Spot", LIB3DS_LIGHT_NODE},
        {"Spot.target", "Spot", LIB3DS_SPOT_NODE},
    };
    // Frames 0 and 20 lie on keys; 5 and 12.5 lie between them, so interpolation is compared too.
    for (float frame : {0.0f, 5.0f, 12.5f, 20.0f}) {
        lib3ds_file_eval(oracle.get(), frame);
        // updateTree must succeed before worldMatrix is read.
        ASSERT_EQ(ours.root->updateTree(frame, 0, 0, 0), 1);
        for (const Node& n : nodes) {
            c3Dobject* node = ours.findObject(n.ours);
            Lib3dsNode* theirs = lib3ds_file_node_by_name(oracle.get(), n.lib3ds, n.type);
            ASSERT_TRUE(node && theirs) << n.ours;
            // lib3ds stores its matrices by column, and FromColumns converts them.
            _tMatrix expected = scenetest::FromColumns(theirs->matrix);
            // Our mesh world matrices also carry the pivot, so lib3ds's matrix is multiplied by a
            // translation by minus the pivot; for Box's pivot (1,0.5,0) that is
            // Translate(-1,-0.5,0).
            if (auto* mesh = dynamic_cast<c3Dmesh*>(node))
                expected = MatrixMultiply(expected, scenetest::Translate(-mesh->pivot[0], -mesh->pivot[1], -mesh->pivot[2]));
            EXPECT_TRUE(scenetest::Near(node->worldMatrix, expected, 1e-4f)) << n.ours << " at frame " << frame;
        }
        // The animated camera and spot values.
        Lib3dsNode* cam = lib3ds_file_node_by_name(oracle.get(), "Cam", LIB3DS_CAMERA_NODE);
        c3Dobject* ourCam = ours.findObject("Cam");
        // Each track's values[0] is compared at this frame with lib3ds's evaluated fov and roll.
        EXPECT_NEAR(ourCam->fovTrack->values[0], cam->data.camera.fov, 1e-4) << frame;
        EXPECT_NEAR(ourCam->rollTrack->values[0], cam->data.camera.roll, 1e-4) << frame;
        Lib3dsNode* spot = lib3ds_file_node_by_name(oracle.get(), "Spot", LIB3DS_LIGHT_NODE);
        c3Dobject* ourSpot = ours.findObject("Spot");
        EXPECT_NEAR(ourSpot->hotspotTrack->values[0], spot->data.light.hotspot, 1e-4) << frame;
        EXPECT_NEAR(ourSpot->falloffTrack->values[0], spot->data.light.falloff, 1e-4) << frame;
    }
}

// The demo's scene as the build packed it: small, its surfaces turned outwards (a positive
// enclosed volume), with the names the demo's scripts use.
TEST_F(WrittenScene, DemoScenePackedByTheBuild) {
    // Skips when the demo archive has not been built.
    fs::path path = fs::path(ZELT_BIN_DIR) / "demo" / "demo.dat";
    if (!fs::exists(path)) GTEST_SKIP() << path << " not built";
    TDERIriv archive(std::make_unique<TFile>());
    archive.SetName(path.string().c_str());
    ASSERT_TRUE(archive.Open(1));
    std::vector<u8> bytes;
    ASSERT_TRUE(archive.Load("3ds\\planets.3ds", bytes, {}));
    // The packed scene must equal the generator's output byte for byte.
    EXPECT_EQ(bytes, gen::Encode3ds(gen::PlanetsScene()));
    Load(bytes);
    EXPECT_EQ(ours.frameCount, 200);
    EXPECT_EQ(int(oracle->frames), 200);

    size_t faces = 0;
    ours.forEachNode([&](c3Dobject& node) {
        auto* mesh = dynamic_cast<c3Dmesh*>(&node);
        if (!mesh) return;
        faces += mesh->faces.size();
        // Each face adds a·((b−a)×(c−a))/6, the signed volume of the tetrahedron it spans with the
        // origin. Over a closed mesh this sums to the enclosed volume, positive when faces wind
        // counterclockwise seen from outside. For the face (1,0,0),(0,1,0),(0,0,1), n=(1,1,1) and
        // a·n/6 is 1/6.
        double volume = 0;
        for (const _tFace& f : mesh->faces) {
            const _tVector& a = mesh->baseVertices[size_t(f.index[0])];
            _tVector n = Cross(mesh->baseVertices[size_t(f.index[1])] - a, mesh->baseVertices[size_t(f.index[2])] - a);
            volume += Dot(a, n) / 6;
        }
        EXPECT_GT(volume, 0) << node.name;
    });
    // Fewer than 3000 faces over all meshes together.
    EXPECT_LT(faces, 3000u);

    for (const char* name : {"Knot", "Orbit", "Planet", "Rings", "Moon", "Ember", "Camera", "Camera.target", "Sun",
                             "Fill", "Spot", "Spot.target"})
        EXPECT_NE(ours.findObject(name), nullptr) << name;
    // Moon hangs from Planet, which hangs from Orbit.
    EXPECT_EQ(ours.findObject("Moon")->parent, ours.findObject("Planet"));
    EXPECT_EQ(ours.findObject("Planet")->parent, ours.findObject("Orbit"));
    struct Maps {
        const char* material;
        const char* texture;  // "" for none
        const char* environment;
    } maps[] = {{"Chrome", "", "chrome"}, {"Planet", "planet", ""}, {"Lava", "lava", ""},
                {"Glass", "", ""},        {"Rock", "", ""}};
    for (const Maps& m : maps) {
        const cMaterial* material = ours.findMaterial(m.material);
        ASSERT_NE(material, nullptr) << m.material;
        // A missing map compares as an empty string, matching the table's "" for none.
        EXPECT_EQ(material->textureMap ? material->textureMap->name : "", m.texture) << m.material;
        EXPECT_EQ(material->environmentMap ? material->environmentMap->name : "", m.environment) << m.material;
    }
    EXPECT_EQ(ours.findMaterial("Glass")->twoSided, 1);
    EXPECT_EQ(ours.findMaterial("Glass")->transparent, 1);
}
