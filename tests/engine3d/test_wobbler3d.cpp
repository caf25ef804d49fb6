// Wobblers: their statements and errors, the waves' displacement along the normals with
// its fade, no drift over frames, normals of the moved shape, hiding, the culling box, copies
// that move their own meshes, and procedural meshes wobbled whatever their place in the tree.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "engine3d/model/nodes3ds.h"
#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/wobbler3d.h"
#include "scenetest.h"
#include "shapetest.h"

using namespace shapetest;
using scenetest::Constant;

namespace {

// A scene with the 5 x 5 grid "Sheet" (x and y 0..4) and the dummy "Dummy".
std::unique_ptr<cText3Dfile> SheetScene() {
    // Grid makes the 5 x 5 sheet the root. The dummy is appended afterwards, so the top-level
    // chain is Sheet then Dummy, and a wobbler added later comes third.
    auto file = Scene();
    file->root = Grid("Sheet", 5, file->defaultMaterial);
    auto dummy = std::make_unique<c3Dobject>();
    dummy->name = "Dummy";
    file->root->appendSibling(std::move(dummy));
    // Runs after the dummy is appended, so the whole chain, dummy included, is linked to the file.
    file->root->linkTree(file.get());
    return file;
}

// Reads the wobbler's statements and puts it at the end of the file's top-level chain.
c3Dwobbler* AddWobbler(cText3Dfile& file, const std::string& statements) {
    auto parsed = ParseShape<c3Dwobbler>(file, statements);
    // This is EXPECT and not ASSERT, because gtest's ASSERT can only return from a void function.
    // A failed parse is still reported, and the nullptr below lets the caller stop with
    // ASSERT_TRUE.
    EXPECT_TRUE(parsed.ok) << parsed.message;
    if (!parsed.ok) return nullptr;
    // The raw pointer is taken before the move. The chain owns the wobbler from then on, and the
    // pointer stays usable for as long as the file lives.
    c3Dwobbler* wobbler = parsed.shape.get();
    file.root->appendSibling(std::move(parsed.shape));
    return wobbler;
}

// One frame as a view plays it: update, then transform.
void Play(const c3Dfile& file, float frame) {
    // The order matters: a view updates the tree before it transforms it.
    file.root->updateTree(frame, 0, 0, 0);
    file.root->transformTree(MatrixIdentity());
}

// The static_cast holds only because Grid built "Sheet" as a mesh.
c3Dmesh& Sheet(const c3Dfile& file) { return static_cast<c3Dmesh&>(*file.findObject("Sheet")); }

}  // namespace

TEST(Wobbler, StatementErrorsStopTheLoadWithTheirMessages) {
    // Each entry is a statement, an expected number and the expected message. "Sheet" is accepted
    // while "Dummy" is refused, so objects are checked one by one. "multiplier" fails like a
    // missing word because the parser wants the spelling "multiplyer".
    ExpectErrors<c3Dwobbler>(
        {
            {"objects \"Nowhere\"", -1, "Object \"Nowhere\" does not exists!"},
            {"objects \"Sheet\", \"Dummy\"", -1, "Object \"Dummy\" must be a triangular mesh!"},
            {"objects \"Sheet\",", 102, "'\"' expected!"},
            {"time 0.5", -1, "\"multiplyer\" expected!"},
            {"wave multiplier 0.5", -1, "\"multiplyer\" expected!"},
            {"fade 2", -1, "\"area\" expected!"},
            {"intensity", 200, ""},
            {"shake 1", 100, "Syntax error!"},
        },
        SheetScene);
}

TEST(Wobbler, EveryStatementIsKeptUnderItsWord) {
    auto file = SheetScene();
    auto parsed = ParseShape<c3Dwobbler>(*file, R"(
        objects "Sheet", "sheet"; time multiplyer 0.5; wave multiplyer linear 1 to 2
        intensity 0.25; fade area 3
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    const c3Dwobbler& wobbler = *parsed.shape;
    EXPECT_EQ(wobbler.objects, (std::vector<std::string>{"Sheet", "sheet"}));
    // This is checked before the values are read, because a statement that was not stored leaves
    // its track empty.
    ASSERT_TRUE(wobbler.timeMultiplyer && wobbler.waveMultiplyer && wobbler.intensity && wobbler.fadeArea);
    EXPECT_EQ(wobbler.intensity->values, std::vector<float>{0.25f});
    EXPECT_EQ(wobbler.fadeArea->values, std::vector<float>{3});
}

TEST(Wobbler, VerticesMoveAlongTheirNormalsByTheWave) {
    auto file = SheetScene();
    // With no position track the wobbler sits at the origin. At frame 4 the time term is 0.25 * 4
    // = 1, so z = 0.5 * sin(1.5 * d - 1), where d is the vertex's distance from the origin in the
    // plane. For vertex (3, 4), d = 5.
    ASSERT_TRUE(AddWobbler(*file, "objects \"Sheet\"; time multiplyer 0.25; wave multiplyer 1.5; intensity 0.5"));
    Play(*file, 4);
    const c3Dmesh& sheet = Sheet(*file);
    EXPECT_EQ(sheet.deformed, 1);
    for (size_t i = 0; i < sheet.vertices.size(); i++) {
        const _tVector& base = sheet.baseVertices[i];
        const float distance = std::sqrt(base.x * base.x + base.y * base.y);
        // The flat grid's normals are (0, 0, 1), so x and y must stay exactly as they are and only
        // z moves.
        EXPECT_EQ(sheet.vertices[i].x, base.x);
        EXPECT_EQ(sheet.vertices[i].y, base.y);
        EXPECT_NEAR(sheet.vertices[i].z, 0.5f * std::sin(1.5f * distance - 1), 1e-6f) << i;
    }
}

TEST(Wobbler, TheWavesFadeOutTowardsTheFadeAreaAndFollowTheWobbler) {
    auto file = SheetScene();
    c3Dwobbler* wobbler =
        AddWobbler(*file, "objects \"Sheet\"; time multiplyer 0; wave multiplyer 0; intensity 2; fade area 2");
    ASSERT_TRUE(wobbler);
    // The wobbler is moved to (4, 0, 0) before the first frame, so distances are measured from
    // there and not from the origin.
    wobbler->positionTrack = Constant({4, 0, 0});
    Play(*file, 0);
    const c3Dmesh& sheet = Sheet(*file);
    // With both multiplyers 0 the wave stands still at sin 0: nothing moves.
    for (const _tVector& v : sheet.vertices) EXPECT_EQ(v.z, 0);
    wobbler->waveMultiplyer = Constant({0});
    wobbler->timeMultiplyer = Constant({-std::numbers::pi_v<float> / 2});  // sin(pi / 2) = 1 at frame 1
    Play(*file, 1);
    // The displacement is intensity * (1 - d / fade area), floored at 0. For (3, 0): d = 1, which
    // gives 2 * (1 - 1/2) = 1.
    EXPECT_FLOAT_EQ(sheet.vertices[4].z, 2);       // (4, 0): at the wobbler
    EXPECT_FLOAT_EQ(sheet.vertices[3].z, 1);       // (3, 0): half way out
    EXPECT_FLOAT_EQ(sheet.vertices[2].z, 0);       // (2, 0): at the fade area
    EXPECT_FLOAT_EQ(sheet.vertices[0].z, 0);       // (0, 0): beyond it
    EXPECT_FLOAT_EQ(sheet.vertices[14].z, 0);      // (4, 2): at the fade area
}

TEST(Wobbler, EveryFrameStartsFromTheBaseShape) {
    auto file = SheetScene();
    ASSERT_TRUE(AddWobbler(*file, "objects \"Sheet\"; time multiplyer 0.3; wave multiplyer 2; intensity 0.4"));
    // 300 frames at scattered times (f % 37 * 1.7). If waves piled up from frame to frame, the
    // result at frame 7 would differ from a fresh scene's.
    for (int f = 0; f < 300; f++) Play(*file, float(f % 37) * 1.7f);
    Play(*file, 7);
    const std::vector<_tVector> after = Sheet(*file).vertices;
    auto fresh = SheetScene();
    ASSERT_TRUE(AddWobbler(*fresh, "objects \"Sheet\"; time multiplyer 0.3; wave multiplyer 2; intensity 0.4"));
    Play(*fresh, 7);
    // The tolerance is 0, so the result must match exactly. That holds only if every frame is
    // computed from baseVertices and not from the last frame's vertices.
    for (size_t i = 0; i < after.size(); i++) EXPECT_TRUE(Near(after[i], Sheet(*fresh).vertices[i], 0)) << i;
    for (size_t i = 0; i < after.size(); i++)
        EXPECT_TRUE(Near(Sheet(*file).baseVertices[i], Sheet(*fresh).baseVertices[i], 0)) << i;
}

TEST(Wobbler, NormalsAreThoseOfTheMovedShape) {
    auto file = SheetScene();
    // With time multiplyer 0 the sheet holds z = sin(d), so most faces lean.
    ASSERT_TRUE(AddWobbler(*file, "objects \"Sheet\"; time multiplyer 0; wave multiplyer 1; intensity 1"));
    Play(*file, 0);
    const c3Dmesh& sheet = Sheet(*file);
    int tilted = 0;
    for (const _tFace& face : sheet.faces) {
        const _tVector& a = sheet.vertices[size_t(face.index[0])];
        const _tVector& b = sheet.vertices[size_t(face.index[1])];
        const _tVector& c = sheet.vertices[size_t(face.index[2])];
        // Each face normal must match the normalized cross product of the moved corners, so
        // normals are recomputed after the displacement.
        EXPECT_TRUE(Near(face.normal, Normalize(Cross(b - a, c - a))));
        // This counts leaning faces, so the check above cannot pass on a sheet that stayed flat.
        tilted += face.normal.z < 0.99f;
    }
    EXPECT_GT(tilted, 0);
}

TEST(Wobbler, AHiddenWobblerGivesTheMeshesTheirOwnShapeBack) {
    auto file = SheetScene();
    c3Dwobbler* wobbler = AddWobbler(*file, "objects \"Sheet\"; intensity 1");
    ASSERT_TRUE(wobbler);
    auto hide = std::make_unique<cView3Di_enum>();
    // Keys: 0 at frame 0 and 1 at frame 10. Frame 5 falls before the second key and frame 12 after
    // it.
    hide->AddKey(0, 0);
    hide->AddKey(10, 1);
    wobbler->hideTrack = std::move(hide);
    // The hide subcommand's mark is about drawing: it leaves the waves going.
    wobbler->extra[0] = 0;
    Play(*file, 5);
    const c3Dmesh& sheet = Sheet(*file);
    ASSERT_EQ(sheet.deformed, 1);
    Play(*file, 12);
    EXPECT_EQ(sheet.deformed, 0);
    // Once hidden, the mesh gets back its own flat normals, exactly (0, 0, 1).
    for (const _tVector& n : sheet.vertexNormals) EXPECT_TRUE(Near(n, {0, 0, 1}, 0));
}

TEST(Wobbler, TheCullingBoxTakesInTheWaves) {
    auto file = SheetScene();
    // A negative intensity still widens the box by 0.75 on every side. The grid spans 0..4 in x
    // and y, so the box runs from -0.75 to 4.75 there, and from -0.75 to 0.75 in z.
    ASSERT_TRUE(AddWobbler(*file, "objects \"Sheet\"; intensity -0.75"));
    Play(*file, 3);
    const c3Dmesh& sheet = Sheet(*file);
    EXPECT_TRUE(Near(sheet.boxCorners[0], {-0.75f, -0.75f, -0.75f}, 0));
    EXPECT_TRUE(Near(sheet.boxCorners[7], {4.75f, 4.75f, 0.75f}, 0));
}

TEST(Wobbler, DamagedTrackValuesMoveNothing) {
    auto file = SheetScene();
    c3Dwobbler* wobbler = AddWobbler(*file, "objects \"Sheet\"");
    ASSERT_TRUE(wobbler);
    // NaN intensity with an infinite wave multiplyer, then 1e30 for both: the vertices must stay
    // finite either way.
    wobbler->intensity = Constant({std::numeric_limits<float>::quiet_NaN()});
    wobbler->waveMultiplyer = Constant({std::numeric_limits<float>::infinity()});
    Play(*file, 3);
    // ASSERT stops at the first bad vertex instead of reporting all 25.
    for (const _tVector& v : Sheet(*file).vertices) ASSERT_TRUE(Finite(v));
    wobbler->intensity = Constant({1e30f});
    wobbler->waveMultiplyer = Constant({1e30f});
    Play(*file, 3);
    for (const _tVector& v : Sheet(*file).vertices) ASSERT_TRUE(Finite(v));
}

TEST(Wobbler, ACopiedSceneWobblesItsOwnMeshes) {
    auto file = SheetScene();
    ASSERT_TRUE(AddWobbler(*file, "objects \"Sheet\"; time multiplyer 0.5; intensity 0.5"));
    // The tree is linked again after AddWobbler, before it is cloned.
    file->root->linkTree(file.get());
    auto copy = file->clone();
    Play(*copy, 2);
    EXPECT_EQ(Sheet(*file).deformed, 0);
    // Playing the copy leaves the original untouched, so the copied wobbler targets the copy's
    // Sheet.
    for (const _tVector& v : Sheet(*file).vertices) EXPECT_EQ(v.z, 0);
    EXPECT_EQ(Sheet(*copy).deformed, 1);
    // root->next->next is the third node in the chain, which AddWobbler made the wobbler.
    const auto* wobbler = dynamic_cast<const c3Dwobbler*>(file->root->next->next.get());
    const auto* copied = dynamic_cast<const c3Dwobbler*>(copy->root->next->next.get());
    ASSERT_TRUE(wobbler && copied);
    EXPECT_EQ(copied->objects, wobbler->objects);
    // Different addresses: the copy holds its own track objects.
    EXPECT_NE(copied->intensity.get(), wobbler->intensity.get());
    // The copy moves as the original would.
    Play(*file, 2);
    for (size_t i = 0; i < Sheet(*file).vertices.size(); i++)
        EXPECT_TRUE(Near(Sheet(*copy).vertices[i], Sheet(*file).vertices[i], 0)) << i;
}

TEST(Wobbler, ABezierSurfaceUpdatedAfterTheWobblerIsWobbledToo) {
    auto file = SheetScene();
    auto patch = ParseShape<c3Dbeziersurface>(*file, "steps 4; move control point 1, 1 : linear (0, 0, 0) to (0, 0, 5)");
    ASSERT_TRUE(patch.ok) << patch.message;
    patch.shape->name = "Patch";
    // The wobbler comes first in the tree: its update runs before the surface rebuilds itself.
    auto parsed = ParseShape<c3Dwobbler>(*file, "objects \"Sheet\"; time multiplyer 0.5; intensity 0.5");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dbeziersurface* surface = patch.shape.get();
    file->root->appendSibling(std::move(patch.shape));
    // The surface is added straight to the wobbler's meshes, because "objects" names only Sheet.
    parsed.shape->addMesh(*surface);
    std::unique_ptr<c3Dobject> rest = std::move(file->root);
    // The wobbler becomes the root and the old chain (Sheet, Dummy, Patch) follows it. next is set
    // by hand, so the tree is linked again below.
    file->root = std::move(parsed.shape);
    file->root->next = std::move(rest);
    file->root->linkTree(file.get());
    for (float frame : {10.0f, 20.0f}) {
        Play(*file, frame);
        ASSERT_EQ(surface->deformed, 1);
        const _tVector corner = surface->baseVertices[0];
        // The base comes from the surface's rebuild at this frame: z = 0.5 at frame 10 and 1 at
        // frame 20. The wave must act on this new base.
        EXPECT_FLOAT_EQ(corner.z, frame / 20);
        const float distance = Length(corner);
        // The wobbler sits at the origin, so d includes the corner's z. fabs is used because the
        // vertex may move either way along its normal.
        EXPECT_NEAR(Length(surface->vertices[0] - corner), std::fabs(0.5f * std::sin(distance - 0.5f * frame)), 1e-6f);
    }
}
