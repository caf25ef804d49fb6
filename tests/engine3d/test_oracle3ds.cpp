// lib3ds as an independent oracle: a keyframed scene written by lib3ds is loaded by our
// loader, and the world matrices of every node are compared with lib3ds's own evaluation of
// the same file at key frames and between keys.
//
// Where the arithmetic must agree: key frames; segments of two-key tracks (both give the
// straight line between the keys, and for rotations the same turn about the same axis);
// three keys in a line at even spacing (both give the middle key the tangent half the chord
// from its neighbours to each other, and the end keys the chord); the hierarchy (children
// take their parent's matrix without the pivot) and the pivot (the mesh is moved by -pivot
// before scaling).
//
// Where it differs by definition, compared at key frames only: with three or more keys the
// first segment's tangent (ours weights the end key's tangent by the key spacing, lib3ds
// takes the chord), the continuity factor of the tangents, ease (lib3ds 1.3 ignores it), and
// rotations through middle keys (ours is a Hermite curve over angle and axis, lib3ds a squad
// of quaternion logarithms).
//
// Conventions: lib3ds keeps matrices column by column (m[column][row]), ours row by row, so
// lib3ds's are compared transposed; lib3ds turns by the negated key angle and applies each
// key's rotation on the left, ours takes the transposed matrix of the product applied on the
// right, which is the same rotation.
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/polygon3d.h"
#include "engine3d/loaders/file3ds.h"
#include "engine3d/model/nodes3ds.h"
#include "molt/lookup.h"
#include "render/display.h"
#include "scenetest.h"
#include "testutil.h"
#include "textures/texture.h"

namespace {

struct FileDeleter {
    void operator()(Lib3dsFile* f) const { lib3ds_file_free(f); }
};
using Lib3dsFilePtr = std::unique_ptr<Lib3dsFile, FileDeleter>;

void AddKey(Lib3dsLin3Track& track, int frame, float x, float y, float z) {
    Lib3dsLin3Key* key = lib3ds_lin3_key_new();
    key->tcb.frame = frame;
    key->value[0] = x;
    key->value[1] = y;
    key->value[2] = z;
    lib3ds_lin3_track_insert(&track, key);
}

void AddKey(Lib3dsLin1Track& track, int frame, float value) {
    Lib3dsLin1Key* key = lib3ds_lin1_key_new();
    key->tcb.frame = frame;
    key->value = value;
    lib3ds_lin1_track_insert(&track, key);
}

void AddTurn(Lib3dsQuatTrack& track, int frame, float angle, float x, float y, float z) {
    Lib3dsQuatKey* key = lib3ds_quat_key_new();
    key->tcb.frame = frame;
    key->angle = angle;
    key->axis[0] = x;
    key->axis[1] = y;
    key->axis[2] = z;
    lib3ds_quat_track_insert(&track, key);
}

Lib3dsNode* Insert(Lib3dsFile* file, Lib3dsNode* node, const char* name, int id, int parent) {
    std::strcpy(node->name, name);
    node->node_id = Lib3dsWord(id);
    node->parent_id = parent < 0 ? LIB3DS_NO_PARENT : Lib3dsWord(parent);
    lib3ds_file_insert_node(file, node);
    return node;
}

Lib3dsMesh* Box(const char* name, const char* material) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    const float points[4][3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    lib3ds_mesh_new_point_list(mesh, 4);
    lib3ds_mesh_new_texel_list(mesh, 4);
    for (int i = 0; i < 4; i++) {
        for (int c = 0; c < 3; c++) mesh->pointL[i].pos[c] = points[i][c];
        mesh->texelL[i][0] = points[i][0] / 2;
        mesh->texelL[i][1] = points[i][1] / 3;
    }
    lib3ds_mesh_new_face_list(mesh, 4);
    for (int f = 0; f < 4; f++) {
        for (int k = 0; k < 3; k++) mesh->faceL[f].points[k] = Lib3dsWord(faces[f][k]);
        std::strcpy(mesh->faceL[f].material, material);
    }
    lib3ds_matrix_identity(mesh->matrix);
    return mesh;
}

// The scene: a dummy turning about z carries Body (pivot, a modelling matrix, a turn about x,
// growing), which carries Arm (three keys off a line, turning through three keys); a camera
// and its target, an omni light, a spot light and its target move on two keys each.
void WriteScene(const std::string& path) {
    Lib3dsFile* file = lib3ds_file_new();
    file->frames = 40;

    Lib3dsMaterial* paint = lib3ds_material_new();
    std::strcpy(paint->name, "Paint");
    paint->diffuse[0] = 1, paint->diffuse[1] = 0.5f, paint->diffuse[2] = 0.25f;
    paint->shading = 3;
    std::strcpy(paint->texture1_map.name, "WOOD.GIF");
    paint->texture1_map.scale[0] = paint->texture1_map.scale[1] = 1;
    std::strcpy(paint->reflection_map.name, "SKY.TGA");
    lib3ds_file_insert_material(file, paint);

    Lib3dsMesh* body = Box("Body", "Paint");
    // Modelled turned a quarter about z and moved to (1, 2, 3): the file's vertices are
    // in world space, the axis definition takes them back.
    lib3ds_matrix_identity(body->matrix);
    body->matrix[0][0] = 0, body->matrix[0][1] = 1;
    body->matrix[1][0] = -1, body->matrix[1][1] = 0;
    body->matrix[3][0] = 1, body->matrix[3][1] = 2, body->matrix[3][2] = 3;
    for (unsigned i = 0; i < body->points; i++) {
        Lib3dsVector p;
        lib3ds_vector_transform(p, body->matrix, body->pointL[i].pos);
        std::memcpy(body->pointL[i].pos, p, sizeof p);
    }
    lib3ds_file_insert_mesh(file, body);
    lib3ds_file_insert_mesh(file, Box("Arm", "Paint"));

    Lib3dsCamera* camera = lib3ds_camera_new("Cam");
    camera->fov = 45;
    camera->near_range = 1;
    camera->far_range = 800;
    lib3ds_file_insert_camera(file, camera);
    Lib3dsLight* omni = lib3ds_light_new("Omni");
    omni->color[0] = omni->color[1] = omni->color[2] = 1;
    lib3ds_file_insert_light(file, omni);
    Lib3dsLight* spot = lib3ds_light_new("Spot");
    spot->spot_light = LIB3DS_TRUE;
    spot->hot_spot = 20;
    spot->fall_off = 40;
    lib3ds_file_insert_light(file, spot);

    Lib3dsNode* helper = Insert(file, lib3ds_node_new_object(), "$$$DUMMY", 0, -1);
    std::strcpy(helper->data.object.instance, "Helper");
    AddKey(helper->data.object.pos_track, 0, 0, 0, 0);
    AddKey(helper->data.object.pos_track, 40, 20, -4, 2);
    AddTurn(helper->data.object.rot_track, 0, 0, 0, 0, 1);
    AddTurn(helper->data.object.rot_track, 40, 1.0f, 0, 0, 1);
    AddKey(helper->data.object.scl_track, 0, 1, 1, 1);

    Lib3dsNode* bodyNode = Insert(file, lib3ds_node_new_object(), "Body", 1, 0);
    bodyNode->data.object.pivot[0] = 1, bodyNode->data.object.pivot[1] = 2;
    AddKey(bodyNode->data.object.pos_track, 0, 0, 0, 0);
    AddKey(bodyNode->data.object.pos_track, 20, 5, 5, 1);
    AddKey(bodyNode->data.object.pos_track, 40, 10, 10, 2);
    AddTurn(bodyNode->data.object.rot_track, 0, 0.5f, 0, 1, 0);
    AddTurn(bodyNode->data.object.rot_track, 40, 0.7f, 1, 0, 0);
    AddKey(bodyNode->data.object.scl_track, 0, 1, 1, 1);
    AddKey(bodyNode->data.object.scl_track, 40, 2, 1, 0.5f);

    Lib3dsNode* arm = Insert(file, lib3ds_node_new_object(), "Arm", 2, 1);
    arm->data.object.pivot[1] = 0.5f;
    AddKey(arm->data.object.pos_track, 0, 3, 0, 0);
    AddKey(arm->data.object.pos_track, 20, 4, 2, 0);
    AddKey(arm->data.object.pos_track, 40, 1, 1, 5);
    AddTurn(arm->data.object.rot_track, 0, 0, 0, 0, 1);
    AddTurn(arm->data.object.rot_track, 20, 0.6f, 0, 0, 1);
    AddTurn(arm->data.object.rot_track, 40, 0.9f, 0, 1, 0);
    AddKey(arm->data.object.scl_track, 0, 1, 1, 1);

    Lib3dsNode* cam = Insert(file, lib3ds_node_new_camera(), "Cam", 3, -1);
    AddKey(cam->data.camera.pos_track, 0, 0, -50, 10);
    AddKey(cam->data.camera.pos_track, 40, 30, -50, 20);
    AddKey(cam->data.camera.fov_track, 0, 45);
    AddKey(cam->data.camera.roll_track, 0, 0);
    Lib3dsNode* camTarget = Insert(file, lib3ds_node_new_target(), "Cam", 4, -1);
    AddKey(camTarget->data.target.pos_track, 0, 0, 0, 0);
    AddKey(camTarget->data.target.pos_track, 40, 5, 5, 0);

    Lib3dsNode* omniNode = Insert(file, lib3ds_node_new_light(), "Omni", 5, -1);
    AddKey(omniNode->data.light.pos_track, 0, 10, 10, 10);
    AddKey(omniNode->data.light.pos_track, 40, -10, 10, 10);
    AddKey(omniNode->data.light.col_track, 0, 1, 0.5f, 0.25f);
    Lib3dsNode* spotNode = Insert(file, lib3ds_node_new_light(), "Spot", 6, -1);
    AddKey(spotNode->data.light.pos_track, 0, 0, 0, 30);
    AddKey(spotNode->data.light.pos_track, 40, 0, 10, 30);
    AddKey(spotNode->data.light.col_track, 0, 1, 1, 1);
    AddKey(spotNode->data.light.hotspot_track, 0, 20);
    AddKey(spotNode->data.light.falloff_track, 0, 40);
    Lib3dsNode* spotTarget = Insert(file, lib3ds_node_new_spot(), "Spot", 7, -1);
    AddKey(spotTarget->data.spot.pos_track, 0, 0, 0, 0);

    ASSERT_TRUE(lib3ds_file_save(file, path.c_str()));
    lib3ds_file_free(file);
}

class Oracle3DS : public ::testing::Test {
protected:
    void SetUp() override {
        WriteScene((dir.path() / "scene.3ds").string());
        oracle.reset(lib3ds_file_load((dir.path() / "scene.3ds").string().c_str()));
        ASSERT_NE(oracle, nullptr);
        ClearOpeners();
        const std::string prefix = dir.str() + "/";
        RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
        ASSERT_EQ(ours.load("scene.3ds"), 1);
    }
    void TearDown() override { ClearOpeners(); }

    // lib3ds's node of a type and name, and its matrix with the pivot of mesh nodes applied.
    _tMatrix World(const char* name, Lib3dsNodeTypes type, bool withPivot) {
        Lib3dsNode* node = lib3ds_file_node_by_name(oracle.get(), name, type);
        EXPECT_NE(node, nullptr) << name;
        if (!node) return MatrixIdentity();
        _tMatrix m = scenetest::FromColumns(node->matrix);
        if (withPivot) {
            const float* pivot = node->data.object.pivot;
            m = MatrixMultiply(m, scenetest::Translate(-pivot[0], -pivot[1], -pivot[2]));
        }
        return m;
    }

    testutil::TempDir dir;
    Lib3dsFilePtr oracle;
    c3DSfile ours;
};

}  // namespace

TEST_F(Oracle3DS, SceneReadsAsLib3dsWroteIt) {
    c3Dobject* helper = ours.findObject("Helper");
    ASSERT_NE(helper, nullptr);
    EXPECT_NE(dynamic_cast<c3DStemp*>(helper), nullptr);
    c3Dobject* body = ours.findObject("Body");
    c3Dobject* arm = ours.findObject("Arm");
    ASSERT_TRUE(body && arm);
    EXPECT_EQ(body->parent, helper);
    EXPECT_EQ(arm->parent, body);
    EXPECT_EQ(dynamic_cast<c3DScamera&>(*ours.findObject("Cam")).target.target, ours.findObject("Cam.target"));
    EXPECT_EQ(dynamic_cast<c3DSlight_spot&>(*ours.findObject("Spot")).target.target, ours.findObject("Spot.target"));
    EXPECT_EQ(ours.lights.size(), 2u);
    EXPECT_EQ(ours.cameras.size(), 1u);
    EXPECT_EQ(ours.frameCount, 40);
    const cMaterial* paint = ours.findMaterial("Paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->textureMap->name, "WOOD");
    EXPECT_EQ(paint->environmentMap->name, "SKY");
    EXPECT_EQ(paint->shading, kShadingPhong);
    EXPECT_EQ(dynamic_cast<c3Dmesh&>(*body).faces[3].material, paint);
    EXPECT_NEAR(paint->diffuse[1], 0.5f, 1.0f / 255);  // written as bytes
}

TEST_F(Oracle3DS, WorldMatricesAgreeAtKeysAndOnSegmentsThatMustAgree) {
    struct Node {
        const char* ours;
        const char* lib3ds;
        Lib3dsNodeTypes type;
        bool pivot;
        bool betweenKeys;  // false where the spline arithmetic differs by definition
    };
    const Node nodes[] = {
        {"Helper", "$$$DUMMY", LIB3DS_OBJECT_NODE, false, true},
        {"Body", "Body", LIB3DS_OBJECT_NODE, true, true},
        {"Arm", "Arm", LIB3DS_OBJECT_NODE, true, false},
        {"Cam", "Cam", LIB3DS_CAMERA_NODE, false, true},
        {"Cam.target", "Cam", LIB3DS_TARGET_NODE, false, true},
        {"Omni", "Omni", LIB3DS_LIGHT_NODE, false, true},
        {"Spot", "Spot", LIB3DS_LIGHT_NODE, false, true},
        {"Spot.target", "Spot", LIB3DS_SPOT_NODE, false, true},
    };
    for (float frame : {0.0f, 5.0f, 10.0f, 13.5f, 20.0f, 27.0f, 33.3f, 40.0f}) {
        const bool atKey = frame == 0 || frame == 20 || frame == 40;
        lib3ds_file_eval(oracle.get(), frame);
        ASSERT_EQ(ours.root->updateTree(frame, 0, 0, 0), 1);
        for (const Node& n : nodes) {
            c3Dobject* node = ours.findObject(n.ours);
            ASSERT_NE(node, nullptr) << n.ours;
            // Arm inherits Body's frame matrix, which must agree everywhere; its own tracks
            // agree at its keys.
            if (!n.betweenKeys && !atKey) continue;
            EXPECT_TRUE(scenetest::Near(node->worldMatrix, World(n.lib3ds, n.type, n.pivot), 1e-4f))
                << n.ours << " at frame " << frame;
            if (n.pivot) {
                EXPECT_TRUE(scenetest::Near(node->frameMatrix, World(n.lib3ds, n.type, false), 1e-4f))
                    << n.ours << " without pivot at frame " << frame;
            }
        }
        // The vertices in world space: ours through the axis definition's inverse at load,
        // lib3ds's through the inverse of the mesh matrix.
        auto& body = dynamic_cast<c3Dmesh&>(*ours.findObject("Body"));
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(oracle.get(), "Body");
        Lib3dsMatrix toObject;
        lib3ds_matrix_copy(toObject, mesh->matrix);
        lib3ds_matrix_inv(toObject);
        _tMatrix theirs = MatrixMultiply(World("Body", LIB3DS_OBJECT_NODE, true), scenetest::FromColumns(toObject));
        for (unsigned i = 0; i < mesh->points; i++) {
            const float* p = mesh->pointL[i].pos;
            _tVector expected = TransformPoint(theirs, {p[0], p[1], p[2]});
            _tVector got = TransformPoint(body.worldMatrix, body.baseVertices[i]);
            EXPECT_NEAR(got.x, expected.x, 1e-4) << "vertex " << i << " at frame " << frame;
            EXPECT_NEAR(got.y, expected.y, 1e-4) << "vertex " << i << " at frame " << frame;
            EXPECT_NEAR(got.z, expected.z, 1e-4) << "vertex " << i << " at frame " << frame;
        }
    }
}

TEST_F(Oracle3DS, ClonesEvaluateLikeTheOriginal) {
    std::unique_ptr<c3Dfile> copy = ours.clone();
    ASSERT_NE(copy, nullptr);
    for (float frame : {3.0f, 20.0f, 37.5f}) {
        ASSERT_EQ(ours.root->updateTree(frame, 0, 0, 0), 1);
        ASSERT_EQ(copy->root->updateTree(frame, 0, 0, 0), 1);
        for (const char* name : {"Helper", "Body", "Arm", "Cam", "Spot.target"})
            EXPECT_TRUE(scenetest::Near(copy->findObject(name)->worldMatrix, ours.findObject(name)->worldMatrix, 0))
                << name;
    }
}

TEST(Oracle3DSMaterial, AHalfTransparentReflectiveMaterialReflectsAtHalfStrength) {
    testutil::TempDir dir;
    const std::string path = (dir.path() / "glass.3ds").string();
    Lib3dsFile* written = lib3ds_file_new();
    Lib3dsMaterial* glass = lib3ds_material_new();
    std::strcpy(glass->name, "Glass");
    glass->transparency = 0.5f;
    std::strcpy(glass->reflection_map.name, "SKY.TGA");
    glass->reflection_map.percent = 1;
    lib3ds_file_insert_material(written, glass);
    ASSERT_TRUE(lib3ds_file_save(written, path.c_str()));
    lib3ds_file_free(written);
    Lib3dsFilePtr oracle(lib3ds_file_load(path.c_str()));
    ASSERT_NE(oracle, nullptr);
    ASSERT_FLOAT_EQ(lib3ds_file_material_by_name(oracle.get(), "Glass")->transparency, 0.5f);

    ClearOpeners();
    const std::string prefix = dir.str() + "/";
    RegisterOpener([prefix](const char* name, int) { return OpenDiskFile(prefix.c_str(), name); });
    c3DSfile ours;
    ASSERT_EQ(ours.load("glass.3ds"), 1);
    ClearOpeners();
    cMaterial* material = ours.findMaterial("Glass");
    ASSERT_TRUE(material && material->environmentMap);
    EXPECT_FLOAT_EQ(material->transparency, 0.5f) << "the same scale as a description file's";
    EXPECT_EQ(material->transparent, 1);

    drawtest::RecordingDevice device;
    drawtest::DeviceScope scope(&device);
    ResetStateCache();
    _tTexture sky;
    sky.handle = render::Surface::Create(4, 4, render::SurfaceFormat::Rgb565);
    material->environmentMap->texture = &sky;
    _tScreenPolygon polygon;
    polygon.count = 3;
    polygon.material = material;
    for (int i = 0; i < 3; i++) polygon.vertices[i] = {};
    const c3Ddrawer drawer(1);
    ASSERT_EQ(material->drawPolygon(drawer, polygon, 0), 1);
    const auto draws = device.draws();
    ASSERT_EQ(draws.size(), 2u) << "the face, then its reflection";
    // trunc(1 x (1 - 0.5) x 255)
    for (const render::TLVertex& v : draws.back().vertices) EXPECT_EQ(v.diffuse, 127u << 24 | 0xFFFFFF);
}
