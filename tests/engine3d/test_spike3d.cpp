// Spikes: their statements and errors, the ring of tips and notches between the apexes, how
// protrude, vortex, stretch and direction shape it, materials, the limit on steps, safe
// values from damaged tracks, and copies.
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

#include "engine3d/shapes/spike3d.h"
#include "scenetest.h"
#include "shapetest.h"

using namespace shapetest;
using scenetest::Constant;

namespace {

// The ring point where the front face of ring edge k starts.
const _tVector& RingPoint(const c3Dspike& spike, int k) { return spike.baseVertices[size_t(k) * 6 + 1]; }

}  // namespace

// Each row pairs a statement with an expected code and message. Steps must be even and positive,
// so 0, 7 and -4 all fail. Material names are looked up one by one, so the first unknown name in a
// list, "Cyan", is the one reported. The rows with code 2 and an empty message cover two known
// materials, a direction without brackets and three stretch vectors. "twist" is not a spike word
// and gives error 100.
TEST(Spike, StatementErrorsStopTheLoadWithTheirMessages) {
    ExpectErrors<c3Dspike>(
        {
            {"steps 0", -1, "Step value must an even positive number!"},
            {"steps 7", -1, "Step value must an even positive number!"},
            {"steps -4", -1, "Step value must an even positive number!"},
            {"material \"Purple\"", -1, "Material \"Purple\" does not exists!"},
            {"material \"Red\", \"Green\", \"Cyan\", \"Blue\"", -1, "Material \"Cyan\" does not exists!"},
            {"material \"Red\", \"Green\"", 2, ""},
            {"direction (0, 0, 0)", -1, "Direction must not be zero!"},
            {"direction 1, 0, 0", 2, ""},
            {"stretch (1, 1, 1), (1, 1, 1), (1, 1, 1)", 2, ""},
            {"twist 3", 100, "Syntax error!"},
        },
        Scene);
}

// Statements may share a line when split by semicolons. The constant protrude value 3 is kept as a
// one-element list in its track.
TEST(Spike, EveryStatementIsKeptUnderItsWord) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, R"(
        material "Red", "Green", "Blue", "White"; steps 6
        stretch (1, 1, 1), (2, 2, 2), (3, 3, 3), (4, 4, 4)
        direction (0, 2, 0); vortex linear 0 to 90; protrude 3
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    const c3Dspike& spike = *parsed.shape;
    EXPECT_EQ(spike.material[0], "Red");
    EXPECT_EQ(spike.material[3], "White");
    EXPECT_EQ(spike.steps, 6);
    for (int i = 0; i < 4; i++) ASSERT_TRUE(spike.stretch[i]);
    EXPECT_EQ(spike.direction[1], 2);
    ASSERT_TRUE(spike.vortex);
    ASSERT_TRUE(spike.protrude);
    EXPECT_EQ(spike.protrude->values, std::vector<float>{3});
}

// With 8 steps, even ring points are tips and odd ones are notches. Protrude 2 moves tips from
// radius 1 out to 3, and vortex 30 turns only the tips, by pi/6. For example, tip k=2 sits at
// 3·(cos 120°, sin 120°) = (-1.5, 2.598, 0), while notch k=3 stays at (cos 135°, sin 135°).
TEST(Spike, StepsMakeARingOfTipsAndNotchesBetweenTwoApexes) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, "steps 8; protrude 2; vortex 30");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dspike& spike = *parsed.shape;
    // 8 ring edges, each with a front face and a back face, give 16 faces; each edge holds 6
    // vertices, giving 48.
    ASSERT_EQ(spike.faceCount(), 16);
    ASSERT_EQ(spike.vertexCount(), 48);
    // The shape's points are filled in only by update, which evaluates the tracks at time 0.
    spike.update(0, 0, 0, 0);
    std::set<std::pair<float, float>> tips;
    for (int k = 0; k < 8; k++) {
        // Ring point k lies k·45° round the axis before any turn.
        const float angle = float(k) * std::numbers::pi_v<float> / 4;
        const _tVector expected = k % 2 == 0 ? _tVector{3 * std::cos(angle + std::numbers::pi_v<float> / 6),
                                                        3 * std::sin(angle + std::numbers::pi_v<float> / 6), 0}
                                             : _tVector{std::cos(angle), std::sin(angle), 0};
        EXPECT_TRUE(Near(RingPoint(spike, k), expected)) << k;
        if (k % 2 == 0) tips.insert({RingPoint(spike, k).x, RingPoint(spike, k).y});
        // Each edge: a front face from the front apex and a back face from the back apex,
        // both turned outwards.
        EXPECT_TRUE(Near(spike.baseVertices[size_t(k) * 6], {0, 0, 1}, 0));
        // The back apex of every edge sits exactly at (0, 0, -1), checked with tolerance 0.
        EXPECT_TRUE(Near(spike.baseVertices[size_t(k) * 6 + 3], {0, 0, -1}, 0));
        for (int side = 0; side < 2; side++) {
            const _tFace& face = spike.faces[size_t(k) * 2 + size_t(side)];
            // A positive dot product of the normal with the face centre means the normal points
            // away from the spike's centre.
            EXPECT_GT(Dot(face.normal, face.centre), 0) << k << " " << side;
        }
    }
    // Four distinct tip positions show that each of the 4 tips got a place of its own.
    EXPECT_EQ(tips.size(), 4u);
}

TEST(Spike, StretchScalesEachKindOfPointAndDirectionTurnsTheStar) {
    auto file = Scene();
    // By the checks below, the four stretch vectors act on tips, notches, front apex and back
    // apex, in that order.
    auto parsed = ParseShape<c3Dspike>(*file, R"(
        steps 4; protrude 1; direction (-3, 0, 0)
        stretch (2, 1, 1), (1, 0.5, 1), (1, 1, 4), (1, 1, 0.25)
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dspike& spike = *parsed.shape;
    spike.update(0, 0, 0, 0);
    // Along the axis -x: the apexes, stretched along it.
    EXPECT_TRUE(Near(spike.baseVertices[0], {-4, 0, 0}));
    // The front apex (0,0,1) scaled 4 along the axis lands at x = -4. The back apex (0,0,-1)
    // scaled 0.25 lands at x = +0.25, because the axis points along -x.
    EXPECT_TRUE(Near(spike.baseVertices[3], {0.25f, 0, 0}));
    // The ring across it: tips at radius 2 scaled twice along the first axis, notches at 1
    // scaled by half along the second.
    const _tVector tip0 = RingPoint(spike, 0), notch1 = RingPoint(spike, 1);
    const _tVector tip2 = RingPoint(spike, 2), notch3 = RingPoint(spike, 3);
    // The ring lies in the plane through the centre across the axis, which here is x = 0.
    for (const _tVector& p : {tip0, notch1, tip2, notch3}) EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(Length(tip0), 4, 1e-5f);
    // With 4 steps, tip 2 is half a turn from tip 0, so it mirrors it through the centre.
    EXPECT_TRUE(Near(tip2, tip0 * -1));
    EXPECT_NEAR(Length(notch1), 0.5f, 1e-6f);
    // Notch 1 is a quarter turn from tip 0, and the stretch keeps them at right angles.
    EXPECT_NEAR(Dot(tip0, notch1), 0, 1e-6f);
}

// Steps 2 gives one tip and one notch, at 0° and 180°. At time 0, protrude 0 and vortex 0 leave
// the tip at (1,0,0). At 50, protrude 2 and vortex 90 put it at radius 3 on +y. At 100, protrude 4
// and vortex 180 put it at (-5,0,0).
TEST(Spike, ProtrudeAndVortexFollowTheirTracks) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, "steps 2; protrude linear 0 to 4; vortex linear 0 to 180");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dspike& spike = *parsed.shape;
    spike.update(0, 0, 0, 0);
    EXPECT_TRUE(Near(RingPoint(spike, 0), {1, 0, 0}));
    spike.update(50, 0, 0, 0);
    EXPECT_TRUE(Near(RingPoint(spike, 0), {0, 3, 0}));
    spike.update(100, 0, 0, 0);
    EXPECT_TRUE(Near(RingPoint(spike, 0), {-5, 0, 0}));
    // The notch is neither pushed out nor turned, so it stays at radius 1, at 180°.
    EXPECT_TRUE(Near(RingPoint(spike, 1), {-1, 0, 0}));
}

// Faces come in pairs per edge, front then back, and edges alternate between tip and notch. The
// index (f/2)%2·2 + f%2 picks the name. For example, face 3, the back face of notch edge 1, gets
// index 3, which is White; face 2, the front of that edge, gets Green, the second listed material.
TEST(Spike, OneMaterialServesAllFacesAndFourTakeTurnsByFlankAndSide) {
    auto file = Scene();
    auto one = ParseShape<c3Dspike>(*file, "material \"Green\"; steps 6");
    ASSERT_TRUE(one.ok) << one.message;
    for (const _tFace& face : one.shape->faces) EXPECT_EQ(face.material, file->findMaterial("Green"));
    auto four = ParseShape<c3Dspike>(*file, "material \"Red\", \"Green\", \"Blue\", \"White\"; steps 6");
    ASSERT_TRUE(four.ok) << four.message;
    const char* expected[4] = {"Red", "Blue", "Green", "White"};  // front, back; tip edge then notch edge
    for (size_t f = 0; f < four.shape->faces.size(); f++)
        EXPECT_EQ(four.shape->faces[f].material->name, expected[(f / 2) % 2 * 2 + f % 2]) << f;
    // Without a material statement, every face uses the file's default material.
    auto none = ParseShape<c3Dspike>(*file, "steps 6");
    for (const _tFace& face : none.shape->faces) EXPECT_EQ(face.material, file->defaultMaterial);
}

// A step count of 2,000,000,000 is cut to kMaxSteps, which gives 512 faces at two per edge. The
// load still succeeds, and the one log line names the position, the asked value and the cut value.
TEST(Spike, AbsurdStepsAreCutWithAWarning) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, "steps 2000000000");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    EXPECT_EQ(parsed.shape->steps, c3Dspike::kMaxSteps);
    EXPECT_EQ(parsed.shape->faceCount(), 512);
    ASSERT_EQ(parsed.log.size(), 1u);
    EXPECT_EQ(parsed.log[0], "shape.t3d(1,17) Warning: Spike steps 2000000000 cut to 256");
}

// Every track is set to an overflowing, infinite or NaN value. The update must still leave every
// point finite and within 2e6 of the centre, and every normal finite.
TEST(Spike, DamagedTrackValuesNeverLeaveTheShape) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, "steps 6");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dspike& spike = *parsed.shape;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Constant puts fixed-value tracks straight in place of the parsed ones.
    spike.protrude = Constant({1e38f});
    spike.vortex = Constant({inf});
    spike.stretch[c3Dspike::kTips] = Constant({1e38f, nan, 1});
    spike.stretch[c3Dspike::kFrontApex] = Constant({nan, nan, nan});
    spike.update(0, 0, 0, 0);
    for (const _tVector& p : spike.baseVertices) {
        ASSERT_TRUE(Finite(p));
        EXPECT_LE(Length(p), 2e6f);
    }
    for (const _tVector& n : spike.vertexNormals) ASSERT_TRUE(Finite(n));
    // A front-apex stretch that is all NaN leaves the front apex exactly unscaled, at (0,0,1).
    EXPECT_TRUE(Near(spike.baseVertices[0], {0, 0, 1}, 0));
}

TEST(Spike, ACopyKeepsEverythingAndOwnsItsTracks) {
    auto file = Scene();
    auto parsed = ParseShape<c3Dspike>(*file, R"(
        material "Red", "Green", "Blue", "White"; steps 12; direction (1, 1, 0)
        stretch (1, 1, 1), (2, 2, 2), (1, 1, 3), (1, 1, 1); vortex linear 0 to 40; protrude softy 1 to 2
    )");
    ASSERT_TRUE(parsed.ok) << parsed.message;
    c3Dspike& spike = *parsed.shape;
    // The cast below shows that clone keeps the dynamic type.
    auto copy = spike.clone();
    auto* same = dynamic_cast<c3Dspike*>(copy.get());
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->steps, 12);
    EXPECT_EQ(same->material[2], "Blue");
    EXPECT_EQ(same->direction[0], 1);
    // Different track pointers show that the copy holds tracks of its own instead of sharing the
    // original's.
    EXPECT_NE(same->vortex.get(), spike.vortex.get());
    // The original is moved into the helper, which checks the copy's shape against it.
    ExpectCopyShapedAlike(std::move(parsed.shape), *same, 70);
}
