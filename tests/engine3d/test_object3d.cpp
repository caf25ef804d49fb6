// The scene model: frame update (matrix order, pivot, hide, time mappers), the tree walks,
// lookups, copies found again by serial, normals and the 3DS lights.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/draw/projector3d.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/morphtrack.h"
#include "engine3d/model/nodes3ds.h"
#include "scenetest.h"

using namespace scenetest;

namespace {

// Writes its name into a list when drawn.
class cRecorder : public c3Dobject {
public:
    // Stores the name in the object's name field and keeps the log pointer without owning it. draw
    // appends the name and reports success, so the log shows the order in which the walks draw
    // nodes.
    cRecorder(const char* newName, std::vector<std::string>* newLog) : log(newLog) { name = newName; }
    int draw(c3Dprojector*) override {
        log->push_back(name);
        return 1;
    }
    std::vector<std::string>* log;
};

// The base draw walk only needs a projector to be present; nothing is drawn through it.
c3Dprojector* AnyProjector() {
    // Built once with no drawer. Callers only pass its address to drawTree, which returns 0 when
    // it is given no projector at all.
    static c3Dprojector projector(nullptr);
    return &projector;
}

// With the keys {0, 1} and {5, 0}, the node is hidden at frame 1 and shown at frame 6, as the
// first test checks.
std::unique_ptr<cView3Di_enum> HideKeys(std::initializer_list<std::pair<float, i32>> keys) {
    auto track = std::make_unique<cView3Di_enum>();
    for (auto [t, v] : keys) track->AddKey(t, v);
    return track;
}

// A spline on x alone between two keys, with all other key parameters zero. Line(0, 0, 10, 10)
// gives x = 2 at frame 2 and x = 7 at time 7 in the time mapper test.
std::unique_ptr<cView3Di_kbsplines> Line(float t0, float x0, float t1, float x1) {
    auto track = std::make_unique<cView3Di_kbsplines>(3);
    const float a[3] = {x0, 0, 0}, b[3] = {x1, 0, 0};
    track->AddKey(t0, a, 0, 0, 0, 0, 0);
    track->AddKey(t1, b, 0, 0, 0, 0, 0);
    track->Prepare();
    return track;
}


}  // namespace

TEST(SceneModel, HiddenNodeHidesItselfAndChildrenButNotLaterSiblings) {
    std::vector<std::string> log;
    auto a = std::make_unique<cRecorder>("A", &log);
    auto b = std::make_unique<cRecorder>("B", &log);
    b->hideTrack = HideKeys({{0, 1}, {5, 0}});
    b->positionTrack = Constant({5, 0, 0});
    b->colorTrack = Constant({0.5f, 0.5f, 0.5f});
    auto d = std::make_unique<cRecorder>("D", &log);
    d->positionTrack = Constant({1, 0, 0});
    c3Dobject* bNode = b.get();
    c3Dobject* dNode = d.get();
    b->appendChild(std::move(d));
    a->appendSibling(std::move(b));
    a->appendSibling(std::make_unique<cRecorder>("C", &log));
    // The finished tree is A, then B with child D, then C, all on one chain, linked with no file.
    a->linkTree(nullptr);

    ASSERT_EQ(a->updateTree(1, 0, 0, 0), 1);
    EXPECT_EQ(bNode->hidden, 1);
    // Its matrices are still computed, so that its children stay in place...
    EXPECT_TRUE(Near(dNode->worldMatrix, Translate(6, 0, 0)));
    // ...but its other tracks wait until it shows again.
    EXPECT_EQ(bNode->colorTrack->values[0], 0.0f);
    // B is skipped together with its subtree, so only C and then A draw.
    ASSERT_EQ(a->drawTree(AnyProjector(), 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));

    log.clear();
    // By frame 6 the key at 5 has shown B again, so its colour track is evaluated to 0.5.
    ASSERT_EQ(a->updateTree(6, 0, 0, 0), 1);
    EXPECT_EQ(bNode->colorTrack->values[0], 0.5f);
    // A node draws after its child subtree and the rest of its chain.
    ASSERT_EQ(a->drawTree(AnyProjector(), 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"D", "C", "B", "A"}));

    // The hide subcommand's flag hides the same way; nodes are made shown.
    EXPECT_EQ(bNode->extra[0], 1);
    // extra[0] starts at 1. Clearing it hides B and D without touching the hide track.
    bNode->extra[0] = 0;
    log.clear();
    ASSERT_EQ(a->drawTree(AnyProjector(), 1), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
    // Drawn alone, a node under a hidden one stays hidden too.
    EXPECT_EQ(bNode->drawTree(AnyProjector(), 0), 1);
    EXPECT_EQ(dNode->drawTree(AnyProjector(), 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A"}));
    bNode->extra[0] = 1;
    EXPECT_EQ(dNode->drawTree(AnyProjector(), 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A", "D"}));

    // Without recursion only the node itself draws; without a projector nothing does.
    log.clear();
    EXPECT_EQ(a->drawTree(AnyProjector(), 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
    EXPECT_EQ(a->drawTree(nullptr, 1), 0);
}

TEST(SceneModel, MatrixOrderPivotAndInheritance) {
    c3DSmesh mesh;
    mesh.scaleTrack = Constant({2, 3, 4});
    mesh.rotationTrack = Turn(std::numbers::pi_v<float> / 3, 0, 0, 1);
    mesh.positionTrack = Constant({10, 20, 30});
    mesh.pivot[0] = 1;
    mesh.pivot[1] = 2;
    mesh.pivot[2] = 3;
    auto child = std::make_unique<c3Dobject>();
    child->positionTrack = Constant({1, 0, 0});
    c3Dobject* childNode = child.get();
    auto bare = std::make_unique<c3Dobject>();
    c3Dobject* bareNode = bare.get();
    mesh.appendChild(std::move(child));
    mesh.appendChild(std::move(bare));
    mesh.linkTree(nullptr);
    ASSERT_EQ(mesh.updateTree(0, 0, 0, 0), 1);

    _tMatrix r = FromRows(mesh.rotationTrack->matrix);
    // The expected frame matrix applies the scale first, then the rotation, then the position,
    // with the rotation track's matrix read as rows.
    _tMatrix frame = MatrixMultiply(Translate(10, 20, 30), MatrixMultiply(r, Scale(2, 3, 4)));
    EXPECT_TRUE(Near(mesh.frameMatrix, frame, 1e-4f));
    // The pivot moves the mesh only through worldMatrix; children inherit frameMatrix.
    EXPECT_TRUE(Near(mesh.worldMatrix, MatrixMultiply(frame, Translate(-1, -2, -3)), 1e-4f));
    EXPECT_TRUE(Near(childNode->worldMatrix, MatrixMultiply(frame, Translate(1, 0, 0)), 1e-4f));
    // A child without tracks gets its parent's frame matrix unchanged.
    EXPECT_TRUE(Near(bareNode->worldMatrix, frame, 1e-4f));
    // inverseWorld must undo worldMatrix to within 1e-5.
    EXPECT_TRUE(Near(MatrixMultiply(mesh.inverseWorld, mesh.worldMatrix), MatrixIdentity(), 1e-5f));

    // The viewer is applied to every node's own world matrix.
    mesh.transformTree(Translate(0, 0, 100));
    EXPECT_TRUE(Near(childNode->viewMatrix, MatrixMultiply(Translate(0, 0, 100), childNode->worldMatrix), 1e-4f));
}

TEST(SceneModel, TimeMapperRetimesOnlyItsChildren) {
    auto mapper = std::make_unique<c3Dtime_mapper>();
    mapper->mapperTrack = std::make_unique<cView3Di_position>(1);
    // The mapper's track is held at 7, so its children evaluate at time 7 whatever the frame.
    mapper->mapperTrack->values[0] = 7;
    auto below = std::make_unique<c3Dobject>();
    below->positionTrack = Line(0, 0, 10, 10);
    c3Dobject* belowNode = below.get();
    mapper->appendChild(std::move(below));
    auto after = std::make_unique<c3Dobject>();
    after->positionTrack = Line(0, 0, 10, 10);
    c3Dobject* afterNode = after.get();
    mapper->appendSibling(std::move(after));
    mapper->linkTree(nullptr);

    // At frame 2 the child below the mapper is at x = 7, while the sibling after it stays at x =
    // 2.
    ASSERT_EQ(mapper->updateTree(2, 0, 0, 0), 1);
    EXPECT_FLOAT_EQ(belowNode->worldMatrix.m[0][3], 7);
    EXPECT_FLOAT_EQ(afterNode->worldMatrix.m[0][3], 2);

    // Without a mapper track the time passes unchanged.
    mapper->mapperTrack.reset();
    ASSERT_EQ(mapper->updateTree(3, 0, 0, 0), 1);
    EXPECT_FLOAT_EQ(belowNode->worldMatrix.m[0][3], 3);
}

TEST(SceneModel, LookupsFoldOnlyAsciiCaseAndVisitSiblingsBeforeChildren) {
    c3Dfile file;
    file.root = std::make_unique<c3Dobject>();
    file.root->name = "Box01";
    auto inner = std::make_unique<c3Dobject>();
    inner->name = "twin";
    // extra[2] only marks which of the two "twin" nodes a lookup returns.
    inner->extra[2] = 1;
    file.root->appendChild(std::move(inner));
    auto sibling = std::make_unique<c3Dobject>();
    sibling->name = "Twin";
    sibling->extra[2] = 2;
    file.root->appendSibling(std::move(sibling));
    file.materials.push_back(std::make_unique<cMaterial>());
    file.materials.back()->name = "Red Metal";

    // Names must match whole, folding ASCII case only, so a prefix, a trailing space or an
    // underscore in place of a space all miss. "TWIN" finds the sibling (extra[2] = 2) before the
    // root's child.
    ASSERT_NE(file.findObject("BOX01"), nullptr);
    EXPECT_EQ(file.findObject("box01"), file.root.get());
    EXPECT_EQ(file.findObject("TWIN")->extra[2], 2);
    EXPECT_EQ(file.findObject("Box0"), nullptr);
    EXPECT_EQ(file.findObject("Box01 "), nullptr);
    EXPECT_EQ(file.findMaterial("red METAL"), file.materials[0].get());
    EXPECT_EQ(file.findMaterial("red_metal"), nullptr);
    EXPECT_EQ(file.findObjectBySerial(file.root->child->serial), file.root->child.get());
}

TEST(SceneModel, CopiesFindTheirOwnNodesAndMaterialsBySerial) {
    c3Dfile file;
    file.materials.push_back(std::make_unique<cMaterial>());
    file.materials.back()->name = "(default)";
    // defaultMaterial points into materials, so the copy must point at its own first material.
    file.defaultMaterial = file.materials.back().get();
    file.materials.push_back(std::make_unique<cMaterial>());
    file.materials.back()->name = "Red";
    file.materials.back()->textureMap = std::make_unique<cMap>();
    file.materials.back()->textureMap->setName("BRICK");
    cMaterial* red = file.materials.back().get();
    file.frameCount = 40;

    auto mesh = std::make_unique<c3DSmesh>();
    mesh->name = "Box";
    ASSERT_TRUE(mesh->allocate(3, 1));
    mesh->baseVertices = mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->faces[0] = {{0, 1, 2}, {0, 1, 2}, red, {}, {}, {}, 0};
    auto morph = std::make_unique<cView3Di_kbsplines_morph>(mesh.get());
    // Nine floats hold x, y and z for each of the three vertices, all raised to z = 5.
    const float shape[9] = {0, 0, 5, 1, 0, 5, 0, 1, 5};
    morph->AddKey(0, shape, 0, 0, 0, 0, 0);
    morph->Prepare();
    mesh->morphTrack = std::move(morph);
    auto camera = std::make_unique<c3DScamera>();
    camera->name = "Cam";
    auto aim = std::make_unique<c3DStarget>();
    aim->name = "Cam.target";
    // The camera and the spot share one target node, which the copy must map to its own single
    // target.
    camera->target.set(aim.get());
    auto spot = std::make_unique<c3DSlight_spot>();
    spot->name = "Spot";
    spot->target.set(aim.get());
    // cameras and lights hold plain pointers into the tree, so the copy has to rebuild them from
    // its own nodes.
    file.cameras.push_back(camera.get());
    file.lights.push_back(spot.get());
    file.root = std::move(mesh);
    file.root->appendChild(std::move(camera));
    file.root->appendSibling(std::move(aim));
    file.root->appendSibling(std::move(spot));
    file.root->linkTree(&file);

    std::unique_ptr<c3Dfile> copy = file.clone();
    ASSERT_NE(copy, nullptr);
    // Renaming the original after cloning checks that the copy kept its own name.
    file.root->name = "changed later";

    auto* copyMesh = dynamic_cast<c3DSmesh*>(copy->findObject("Box"));
    auto* copyCamera = dynamic_cast<c3DScamera*>(copy->findObject("Cam"));
    auto* copySpot = dynamic_cast<c3DSlight_spot*>(copy->findObject("Spot"));
    c3Dobject* copyAim = copy->findObject("cam.TARGET");
    ASSERT_TRUE(copyMesh && copyCamera && copySpot && copyAim);
    // Serials carry over unchanged. The copy's targets, lists, default material and face materials
    // are then checked against the copy's own nodes and materials.
    EXPECT_EQ(copyMesh->serial, file.root->serial);
    EXPECT_EQ(copyCamera->parent, copyMesh);
    EXPECT_EQ(copyCamera->target.target, copyAim);
    EXPECT_EQ(copySpot->target.target, copyAim);
    EXPECT_EQ(copy->cameras, std::vector<c3Dobject*>{copyCamera});
    EXPECT_EQ(copy->lights, std::vector<c3Dobject*>{copySpot});
    EXPECT_EQ(copy->frameCount, 40);
    ASSERT_EQ(copy->materials.size(), 2u);
    EXPECT_NE(copy->materials[1].get(), red);
    EXPECT_EQ(copy->materials[1]->serial, red->serial);
    EXPECT_EQ(copy->materials[1]->textureMap->name, "BRICK");
    EXPECT_EQ(copy->defaultMaterial, copy->materials[0].get());
    EXPECT_EQ(copyMesh->faces[0].material, copy->materials[1].get());

    // The copy's morph track moves the copy's vertices, never the original's.
    ASSERT_EQ(copy->root->updateTree(0, 0, 0, 0), 1);
    EXPECT_FLOAT_EQ(copyMesh->baseVertices[2].z, 5);
    EXPECT_FLOAT_EQ(dynamic_cast<c3DSmesh&>(*file.root).baseVertices[2].z, 0);

    // Freeing the original leaves the copy whole.
    file.clear();
    EXPECT_EQ(copyCamera->target.target->name, "Cam.target");
}

TEST(SceneModel, NormalsCentresAndBoxCorners) {
    c3Dmesh mesh;
    ASSERT_TRUE(mesh.allocate(5, 3));
    mesh.baseVertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 1}, {-1, 3, -2}};
    mesh.faces[0].index[0] = 0, mesh.faces[0].index[1] = 1, mesh.faces[0].index[2] = 2;
    mesh.faces[1].index[0] = 0, mesh.faces[1].index[1] = 2, mesh.faces[1].index[2] = 2;  // degenerate
    mesh.faces[2].index[0] = 0, mesh.faces[2].index[1] = 9, mesh.faces[2].index[2] = 2;  // out of range
    // computeNormals gets through a degenerate face and an index past the five vertices.
    mesh.computeNormals();
    // Face 0 spans (0, 0, 0), (2, 0, 0) and (2, 2, 0), so its normal is +z and its centre x is (0
    // + 2 + 2) / 3.
    EXPECT_FLOAT_EQ(mesh.faces[0].normal.z, 1);
    EXPECT_NEAR(mesh.faces[0].centre.x, 4.0 / 3, 1e-6);
    EXPECT_EQ(mesh.faces[1].normal.z, 0);  // no NaN from a face without area
    EXPECT_FLOAT_EQ(mesh.vertexNormals[1].z, 1);
    // Vertex 1 takes face 0's normal, while vertex 4 belongs to no face and its normal stays zero.
    EXPECT_EQ(mesh.vertexNormals[4].z, 0);
    // The box spans (−1, 0, −2) to (2, 3, 1). Corners count with x slowest and z fastest, so
    // corner 4 is the first with x = 2 and corner 7 is the maximum.
    const float corners[8][3] = {{-1, 0, -2}, {-1, 0, 1}, {-1, 3, -2}, {-1, 3, 1},
                                 {2, 0, -2},  {2, 0, 1},  {2, 3, -2},  {2, 3, 1}};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(mesh.boxCorners[i].x, corners[i][0]) << i;
        EXPECT_EQ(mesh.boxCorners[i].y, corners[i][1]) << i;
        EXPECT_EQ(mesh.boxCorners[i].z, corners[i][2]) << i;
    }
}

namespace {

// A mesh at the origin facing +z: one flat visible face and vertices on the plane z = 0, the
// last one visible but facing away.
struct LitMesh {
    // Every vertex is visible with normal +z except the last, which points along −z. Face 0 is
    // flat and visible with normal +z. The mesh is updated at frame 0 before any light is applied.
    LitMesh(const std::vector<_tVector>& points) {
        mesh.allocate(points.size(), 1);
        mesh.baseVertices = mesh.vertices = points;
        for (size_t v = 0; v < points.size(); v++) {
            mesh.vertexVisible[v] = 1;
            mesh.vertexNormals[v] = {0, 0, 1};
        }
        mesh.vertexNormals.back() = {0, 0, -1};
        mesh.faces[0].normal = {0, 0, 1};
        mesh.faceVisible[0] = mesh.faceFlat[0] = 1;
        mesh.update(0, 0, 0, 0);
    }
    c3Dmesh mesh;
};

template <typename Light>
void Place(Light& light, std::initializer_list<float> at, std::initializer_list<float> colour) {
    // Sets constant position and colour, then updates at frame 0 so that illuminate reads
    // evaluated values. Tracks assigned after this call are not evaluated by it.
    light.positionTrack = Constant(at);
    light.colorTrack = Constant(colour);
    light.update(0, 0, 0, 0);
}

}  // namespace

TEST(SceneModel, OmniAndAmbientLights) {
    LitMesh lit({{0, 0, 0}, {0, 0, 0}});
    c3DSlight_omni omni;
    Place(omni, {0, 3, 4}, {1, 0.5f, 0.25f});
    omni.illuminate(lit.mesh);
    // d / |L| = 4 / 5, without fall-off over distance.
    EXPECT_FLOAT_EQ(lit.mesh.faces[0].light.x, 0.8f);
    // The colour (1, 0.5, 0.25) times 0.8 gives 0.8, 0.4 and 0.2. Vertex 1 faces away and gets
    // nothing.
    EXPECT_FLOAT_EQ(lit.mesh.faces[0].light.z, 0.2f);
    EXPECT_FLOAT_EQ(lit.mesh.vertexColor[0].y, 0.4f);
    EXPECT_EQ(lit.mesh.vertexColor[1].x, 0);

    c3DSlight_ambient ambient;
    ambient.colorTrack = Constant({0.1f, 0.1f, 0.1f});
    ambient.update(0, 0, 0, 0);
    lit.mesh.faceFlat[0] = 0;  // smooth faces take their light from the vertices
    ambient.illuminate(lit.mesh);
    EXPECT_FLOAT_EQ(lit.mesh.faces[0].light.x, 0.8f);
    // Ambient adds 0.1 even to vertex 1, which faces away, and leaves the smooth face's own light
    // at 0.8.
    EXPECT_FLOAT_EQ(lit.mesh.vertexColor[1].x, 0.1f);

    // Light positions are brought into the mesh's space.
    LitMesh moved({{0, 0, 0}, {0, 0, 0}});
    moved.mesh.positionTrack = Constant({0, 3, 0});
    moved.mesh.update(0, 0, 0, 0);
    c3DSlight_omni above;
    // With the mesh at (0, 3, 0), the light sits at (0, 0, 2) in mesh space, straight above, so
    // the vertex gets the full 1.
    Place(above, {0, 3, 2}, {1, 1, 1});
    above.illuminate(moved.mesh);
    EXPECT_FLOAT_EQ(moved.mesh.vertexColor[0].x, 1);
}

TEST(SceneModel, SpotLightConeAndTarget) {
    const float pi = std::numbers::pi_v<float>;
    // A point at x = 10 tan θ on z = 0 lies θ off the axis from the spot at (0, 0, 10) to its
    // target at the origin.
    auto offAxis = [&](float degrees) { return _tVector{10 * std::tan(degrees * pi / 180), 0, 0}; };
    LitMesh lit({offAxis(0), offAxis(5), offAxis(20), offAxis(40), {0, 0, 0}});
    c3DSlight_spot spot;
    c3DStarget aim;
    aim.positionTrack = Constant({0, 0, 0});
    aim.update(0, 0, 0, 0);
    Place(spot, {0, 0, 10}, {1, 1, 1});
    spot.hotspotTrack = Constant({20});
    spot.falloffTrack = Constant({60});
    // Place updated the spot before these tracks were set, so they are evaluated here.
    spot.hotspotTrack->Evaluate(0);
    spot.falloffTrack->Evaluate(0);

    spot.illuminate(lit.mesh);  // no target: no light
    EXPECT_EQ(lit.mesh.vertexColor[0].x, 0);

    spot.target.set(&aim);
    spot.illuminate(lit.mesh);
    auto cosd = [&](float degrees) { return std::cos(degrees * pi / 180); };
    EXPECT_FLOAT_EQ(lit.mesh.vertexColor[0].x, 1);
    EXPECT_FLOAT_EQ(lit.mesh.vertexColor[1].x, cosd(5));  // inside the hotspot
    // The tracks hold full cone angles, so the hotspot's edge is at 10 degrees and the falloff's
    // at 30. At 20 degrees the light is cos 20, for the incidence on the +z normal, times (cos 20
    // − cos 30) / (cos 10 − cos 30), a linear fade in cosine between the two edges.
    EXPECT_NEAR(lit.mesh.vertexColor[2].x, cosd(20) * (cosd(20) - cosd(30)) / (cosd(10) - cosd(30)), 1e-5);
    EXPECT_EQ(lit.mesh.vertexColor[3].x, 0);  // outside the falloff
    EXPECT_EQ(lit.mesh.vertexColor[4].x, 0);  // facing away
}

TEST(SceneModel, LongChainsAndDeepTreesKeepTheStack) {
    auto root = std::make_unique<c3Dobject>();
    c3Dobject* last = root.get();
    // 100000 siblings sit on one chain. Each walk, the clone and the serial lookups must handle it
    // without running out of stack.
    for (int i = 0; i < 100000; i++) {
        last->next = std::make_unique<c3Dobject>();
        last = last->next.get();
    }
    root->linkTree(nullptr);
    EXPECT_EQ(root->updateTree(0, 0, 0, 0), 1);
    root->transformTree(MatrixIdentity());
    EXPECT_EQ(root->drawTree(AnyProjector(), 1), 1);
    std::unique_ptr<c3Dobject> copy = root->cloneTree();
    ASSERT_NE(copy, nullptr);
    c3Dfile file;
    file.root = std::move(copy);
    EXPECT_NE(file.findObjectBySerial(last->serial), nullptr);
    EXPECT_NE(file.findObjectBySerial(root->next->serial), nullptr);
    // The original is freed before the copy's file is cleared, and the copy owns its own nodes.
    root.reset();
    file.clear();

    // Children nest at most kMaxNodeDepth deep; the walks refuse what lies below.
    for (int depth : {kMaxNodeDepth, kMaxNodeDepth + 1}) {
        auto top = std::make_unique<c3Dobject>();
        c3Dobject* bottom = top.get();
        // Builds a chain of children depth nodes deep, counting top. At kMaxNodeDepth, updateTree
        // returns 1 and cloneTree returns a copy. One level more gives 0 and null.
        for (int i = 1; i < depth; i++) {
            bottom->child = std::make_unique<c3Dobject>();
            bottom = bottom->child.get();
        }
        top->linkTree(nullptr);
        bool fits = depth <= kMaxNodeDepth;
        EXPECT_EQ(top->updateTree(0, 0, 0, 0), fits ? 1 : 0) << depth;
        EXPECT_EQ(top->cloneTree() != nullptr, fits) << depth;
    }
}

TEST(SceneModel, MorphTrackMovesBaseVerticesAndRecomputesNormals) {
    c3Dmesh mesh;
    ASSERT_TRUE(mesh.allocate(3, 1));
    mesh.baseVertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces[0].index[0] = 0, mesh.faces[0].index[1] = 1, mesh.faces[0].index[2] = 2;
    auto morph = std::make_unique<cView3Di_kbsplines_morph>(&mesh);
    const float flat[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float raised[9] = {0, 0, 0, 1, 0, 0, 0, 1, 10};
    morph->AddKey(0, flat, 0, 0, 0, 0, 0);
    morph->AddKey(10, raised, 0, 0, 0, 0, 0);
    morph->Prepare();
    mesh.morphTrack = std::move(morph);
    // Halfway between the keys, vertex 2 rises to z = 5. The edges (1, 0, 0) and (0, 1, 5) cross
    // to (0, −5, 1), of length √26, which gives the normal's y. Corner 7, the box maximum, reaches
    // z = 5.
    ASSERT_EQ(mesh.update(5, 0, 0, 0), 1);
    EXPECT_FLOAT_EQ(mesh.baseVertices[2].z, 5);
    EXPECT_NEAR(mesh.faces[0].normal.y, -5 / std::sqrt(26.0), 1e-6);
    EXPECT_FLOAT_EQ(mesh.boxCorners[7].z, 5);

    // A mesh without vertices has nothing to morph.
    c3Dmesh empty;
    cView3Di_kbsplines_morph none(&empty);
    // AddKey on a mesh with no vertices reports success yet stores no key, and Prepare and
    // Evaluate still run on the empty track.
    EXPECT_EQ(none.AddKey(0, nullptr, 0, 0, 0, 0, 0), 1);
    none.Prepare();
    none.Evaluate(0);
    EXPECT_EQ(none.keyCount(), 0u);
}
