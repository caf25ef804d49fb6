/*
 * Checks the 3D interpolator tracks against values worked by hand: linear and cView3Di_softy
 * scalar tracks, the softy curve being Smooth below, time mapping in the hold, repeat and loop
 * modes, Kochanek–Bartels splines with their key parameters and easing, vector components and
 * clamping, stepped enum tracks, quaternion rotation tracks and their matrices, and Clone. Most
 * tracks are built with AddKey, then Prepare, then read back through Evaluate and values or
 * matrix.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "anim/interpolators.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Cubic smoothstep, 0 at u = 0 and 1 at u = 1 with flat ends; Smooth(0.25) = 0.1875 − 0.03125 =
// 0.15625.
float Smooth(float u) { return 3 * u * u - 2 * u * u * u; }


// The mode is set before Prepare because it changes what Prepare computes, as the loop and hold
// spans below show.
template <typename Track>
std::unique_ptr<Track> Scalar(std::initializer_list<std::pair<float, float>> keys, i32 mode) {
    auto track = std::make_unique<Track>(1);
    track->mode = mode;
    for (auto [t, v] : keys) track->AddKey(t, &v);
    track->Prepare();
    return track;
}

float At(cView3Di_position& track, float t) {
    track.Evaluate(t);
    return track.values[0];
}

TEST(Interpolators, LinearAndSofty) {
    auto linear = Scalar<cView3Di_linear>({{0, 0}, {4, 255}}, kModeHold);
    auto softy = Scalar<cView3Di_softy>({{0, 0}, {4, 255}}, kModeHold);
    struct Case {
        float t, linear, softy;
    };
    // At t = 1, u = 0.25: linear gives 255 × 0.25 = 63.75 and softy 255 × Smooth(0.25) = 39.84375;
    // at t = 2 both give 127.5 since Smooth(0.5) = 0.5; in hold, times outside the keys keep the
    // end values.
    const Case cases[] = {
        {1, 63.75f, 39.84375f}, {2, 127.5f, 127.5f}, {0, 0, 0}, {4, 255, 255}, {9, 255, 255}, {-3, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(At(*linear, c.t), c.linear) << c.t;
        EXPECT_FLOAT_EQ(At(*softy, c.t), c.softy) << c.t;
    }
}

TEST(Interpolators, TimeMappingOfModes) {
    // Repeat: t = 5 reads as 1, t = 0 as 4, t = -1 as 3; far times too.
    auto repeat = Scalar<cView3Di_linear>({{0, 0}, {4, 8}}, kModeRepeat);
    // With period 4, t = 4001 reduces to 1 and gives 2; even a time as large as 1e30 yields a key
    // value, 8.
    const std::pair<float, float> repeatCases[] = {{5, 2}, {0, 8}, {-1, 6}, {4, 8}, {1, 2}, {4001, 2}, {1e30f, 8}};
    for (auto [t, v] : repeatCases) EXPECT_FLOAT_EQ(At(*repeat, t), v) << t;
    // Loop holds the ends like hold; it differs only in the tangents.
    auto loop = Scalar<cView3Di_linear>({{0, 0}, {4, 8}}, kModeLoop);
    EXPECT_FLOAT_EQ(At(*loop, 5), 8);
    EXPECT_FLOAT_EQ(At(*loop, -1), 0);
    // Keys all at one time do not make repeat spin.
    auto flat = Scalar<cView3Di_linear>({{2, 1}, {2, 3}}, kModeRepeat);
    EXPECT_FLOAT_EQ(At(*flat, 7), 3);
    EXPECT_TRUE(std::isfinite(At(*repeat, NAN)) );
}

TEST(Interpolators, LinearLoopClosesTheTrack) {
    auto loop = Scalar<cView3Di_linear>({{0, 0}, {1, 10}, {3, 4}}, kModeLoop);
    // Loop gives the last key, at 3 with value 4, a closing segment of span 1 and delta -4 back to
    // the first key's value 0; hold leaves that span at 0.
    EXPECT_FLOAT_EQ(loop->keys[2].span, 1);
    EXPECT_FLOAT_EQ(loop->keys[2].delta[0], -4);
    auto hold = Scalar<cView3Di_linear>({{0, 0}, {1, 10}, {3, 4}}, kModeHold);
    EXPECT_FLOAT_EQ(hold->keys[2].span, 0);
    // Hold at t = 2 is halfway from 10 to 4, giving 7.
    EXPECT_FLOAT_EQ(At(*hold, 2), 7);
}

// One spline key: time, value, then T, C, B and the two ease amounts, passed to AddKey in that
// order.
struct Kb {
    float t, v, T, C, B, easeFrom, easeTo;
};

std::unique_ptr<cView3Di_kbsplines> Spline(std::initializer_list<Kb> keys, i32 mode) {
    auto track = std::make_unique<cView3Di_kbsplines>(1);
    track->mode = mode;
    for (const Kb& k : keys) track->AddKey(k.t, &k.v, k.T, k.C, k.B, k.easeFrom, k.easeTo);
    track->Prepare();
    return track;
}

// Expected values use the Hermite form P0·(1 − s) + P1·s + out·(u³ − 2u² + u) + in·(u³ − u²) with
// s = Smooth(u); for the first case, 2 × 0.5 + 2.8333 × 0.125 − 1/3 × 0.125 = 1.3125.
TEST(Interpolators, KochanekBartelsByHand) {
    // Hand-computed from the tangent formulas; see the values in the comments.
    struct Case {
        const char* what;
        std::unique_ptr<cView3Di_kbsplines> track;
        float t, expected;
    };
    Case cases[] = {
        // out0 = 0.5 + 1.5 (2 - 0.5) + (0.25 - 1/6) = 2.8333; in1 = 1/3
        {"hold, TCB 0, first segment", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 0.5f, 1.3125f},
        // out1 = 2/3; in2 = 0.5 + 1.5 (-1 - 0.5) + (0.25 - 1/3) = -1.8333
        {"hold, TCB 0, last segment", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 2.0f, 1.8125f},
        // key 1 T .5 C -.5 B .25: Fin 2/3, Fout 5/6, in1 = 0.0625 * 2/3, out1 = 1.6875 * 5/6
        {"hold, TCB set, first segment", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, .5f, -.5f, .25f, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 0.5f, 1.3489583f},
        {"hold, TCB set, last segment", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, .5f, -.5f, .25f, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 2.0f, 1.9049479f},
        // closed: key 0 takes key 2 at time -1 before it: in0 = out0 = 0.5; in1 = 1/3
        {"loop, four keys", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0}}, kModeLoop), 0.5f, 1.0208333f},
        // two keys in hold: out0 = in1 = (1 - T)(P1 - P0) = 0.5 * 4
        {"hold, two keys", Spline({{0, 0, .5f, 0, 0, 0, 0}, {2, 4, .5f, 0, 0, 0, 0}}, kModeHold), 0.5f, 4 * Smooth(0.25f) + 2 * (0.015625f - 0.125f + 0.25f) + 2 * (0.015625f - 0.0625f)},
        // two keys in loop: no tangents
        {"loop, two keys", Spline({{0, 0, 0, 0, 0, 0, 0}, {2, 4, 0, 0, 0, 0, 0}}, kModeLoop), 0.5f, 4 * Smooth(0.25f)},
        // tension 1 everywhere: zero tangents, every segment follows smoothstep
        {"tension 1", Spline({{0, 0, 1, 0, 0, 0, 0}, {1, 10, 1, 0, 0, 0, 0}, {3, 4, 1, 0, 0, 0, 0}}, kModeHold), 2.0f, 7.0f},
        {"tension 1, quarter", Spline({{0, 0, 1, 0, 0, 0, 0}, {1, 10, 1, 0, 0, 0, 0}, {3, 4, 1, 0, 0, 0, 0}}, kModeHold), 0.25f, 10 * Smooth(0.25f)},
        // easeFrom 1 at key j, easeTo 0 at key i: k = 1, u becomes u^2
        {"ease", Spline({{0, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 0, 0, 0, 0}}, kModeHold), 0.5f, Smooth(0.25f)},
        // a = b = 0.5: k = 1, u < a gives 2u^2
        {"ease both", Spline({{0, 0, 1, 0, 0, .5f, 0}, {1, 1, 1, 0, 0, 0, .5f}}, kModeHold), 0.25f, Smooth(0.125f)},
        // a + b = 2 is scaled to 0.5 each
        {"ease scaled", Spline({{0, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 0, 0, 0, 1}}, kModeHold), 0.25f, Smooth(0.125f)},
        {"at a key", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 1.0f, 2.0f},
        {"after the end", Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeHold), 7.0f, 1.0f},
    };
    for (Case& c : cases) EXPECT_NEAR(At(*c.track, c.t), c.expected, 1e-5f) << c.what;
}

TEST(Interpolators, VectorComponentsAndClamp) {
    cView3Di_kbsplines track(3);
    float a[3] = {0, 10, -10}, b[3] = {1, 20, 10};
    track.AddKey(0, a, 1, 0, 0, 0, 0);
    track.AddKey(1, b, 1, 0, 0, 0, 0);
    track.Prepare();
    track.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(track.values[0], 0.5f);
    EXPECT_FLOAT_EQ(track.values[1], 15);
    EXPECT_FLOAT_EQ(track.values[2], 0);

    cView3Di_position constant(2);
    constant.clampMax = constant.clampMin = 1;
    constant.minValue = 0;
    constant.maxValue = 64;
    constant.values = {70, -3};
    constant.Evaluate(0);
    EXPECT_FLOAT_EQ(constant.values[0], 64);
    EXPECT_FLOAT_EQ(constant.values[1], 0);

    auto volume = Scalar<cView3Di_linear>({{0, -10}, {1, 100}}, kModeHold);
    volume->clampMax = volume->clampMin = 1;
    volume->maxValue = 64;
    EXPECT_FLOAT_EQ(At(*volume, 0), 0);
    EXPECT_FLOAT_EQ(At(*volume, 1), 64);
    EXPECT_FLOAT_EQ(At(*volume, 0.5f), 45);
}

TEST(Interpolators, Enum) {
    cView3Di_enum track;
    track.value = 9;
    track.Evaluate(3);
    EXPECT_EQ(track.value, 9);  // no keys: the value stays
    track.AddKey(1, 5);
    track.AddKey(3, 7);
    struct Case {
        i32 mode;
        float t;
        i32 value;
    };
    // Keys at 1 (value 5) and 3 (value 7); before the first key the result is 0. The repeat cases
    // read time modulo 3, the last key's time: 3.5 as 0.5 (0), 4.5 as 1.5 and -0.5 as 2.5 (both
    // 5), 3e9 as 0.
    const Case cases[] = {
        {kModeRepeat, 3.5f, 0}, {kModeRepeat, 4.5f, 5}, {kModeRepeat, -0.5f, 5}, {kModeRepeat, 3e9f, 0},
        {kModeHold, 0.5f, 0},   {kModeHold, 1, 5},      {kModeHold, 2.9f, 5},    {kModeHold, 3, 7},
        {kModeHold, 100, 7},    {kModeLoop, 100, 7},
    };
    for (const Case& c : cases) {
        track.mode = c.mode;
        track.Evaluate(c.t);
        EXPECT_EQ(track.value, c.value) << c.mode << " " << c.t;
    }
}

void ExpectMatrix(const float* m, std::initializer_list<float> rows) {
    int i = 0;
    for (float v : rows) {
        EXPECT_NEAR(m[i], v, 1e-5f) << "element " << i;
        i++;
    }
}

// A turn by angle about z is the quaternion (cos(angle/2), 0, 0, sin(angle/2)); the expected
// matrix has rows (c, s, 0, 0) and (-s, c, 0, 0), the rotated axes as row vectors.
void ExpectZRotation(const cView3Di_rotation& track, float angle) {
    EXPECT_NEAR(track.rotation.w, std::cos(angle / 2), 1e-5f);
    EXPECT_NEAR(track.rotation.x, 0, 1e-6f);
    EXPECT_NEAR(track.rotation.y, 0, 1e-6f);
    EXPECT_NEAR(track.rotation.z, std::sin(angle / 2), 1e-5f);
    float c = std::cos(angle), s = std::sin(angle);
    ExpectMatrix(track.matrix, {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Interpolators, RotationMatrix) {
    cView3Di_linear_quat empty;
    empty.Evaluate(1);
    ExpectMatrix(empty.matrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    cView3Di_linear_quat half;
    // Keys are an angle followed by an axis: pi about z gives the half-turn matrix with -1, -1, 1
    // on the diagonal, held at t = 5 after the only key.
    float key[4] = {kPi, 0, 0, 1};
    half.AddKey(0, key);
    half.Prepare();
    half.Evaluate(5);
    ExpectMatrix(half.matrix, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    // A rotation about x: the matrix takes its axes as row vectors.
    cView3Di_linear_quat aboutX;
    float x90[4] = {kPi / 2, 1, 0, 0};
    aboutX.AddKey(0, x90);
    // Evaluated without Prepare, a single key still sets the matrix.
    aboutX.Evaluate(0);
    ExpectMatrix(aboutX.matrix, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
}

TEST(Interpolators, LinearAndSoftyRotations) {
    float k0[4] = {0, 0, 0, 1}, full[4] = {2 * kPi, 0, 0, 1}, quarter[4] = {kPi / 2, 0, 0, 1};
    cView3Di_linear_quat turn;
    turn.AddKey(0, k0);
    turn.AddKey(1, full);
    turn.Prepare();
    turn.Evaluate(0.5f);  // a full turn as given: half way is a half turn
    ExpectMatrix(turn.matrix, {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    cView3Di_linear_quat linear;
    cView3Di_softy_quat softy;
    // softy is driven through its cView3Di_linear_quat base, so both tracks get identical keys.
    for (cView3Di_linear_quat* track : {&linear, static_cast<cView3Di_linear_quat*>(&softy)}) {
        track->AddKey(0, k0);
        track->AddKey(2, quarter);
        track->AddKey(4, quarter);
        track->Prepare();
    }
    // Angles add from key to key: t = 1 is halfway through the first quarter turn, pi/4, and t =
    // 10, past the end, holds the total pi; softy at t = 0.5 has u = 0.25 of the first quarter
    // turn.
    linear.Evaluate(1);
    ExpectZRotation(linear, kPi / 4);
    softy.Evaluate(0.5f);
    ExpectZRotation(softy, kPi / 2 * Smooth(0.25f));
    linear.Evaluate(3);  // relative keys: the third turns on from the second
    ExpectZRotation(linear, kPi * 3 / 4);
    linear.Evaluate(10);
    ExpectZRotation(linear, kPi);
}

TEST(Interpolators, KochanekBartelsRotations) {
    // All about z, so the factors add up as angles.
    float k0[4] = {0, 0, 0, 1}, k1[4] = {1, 0, 0, 1}, k2[4] = {0.5f, 0, 0, 1};
    cView3Di_kbsplines_quat three;
    three.AddKey(0, k0, 0, 0, 0, 0, 0);
    three.AddKey(1, k1, 0, 0, 0, 0, 0);
    three.AddKey(3, k2, 0, 0, 0, 0, 0);
    three.Prepare();
    // out0 = 1 x 5/6; in1 = 0.5 x 1/3, inWeight1 = 1/3; u = 0.5: h0 .5, h1 .125, h2 -.125
    three.Evaluate(0.5f);
    ExpectZRotation(three, 5.0f / 6 * 0.125f + (1.0f / 3 * -0.125f + 0.5f) + 1.0f / 6 * -0.125f);
    // out1 = 1 x 2/3, outWeight1 = 2/3; last key: inWeight 1, identity in-tangent
    three.Evaluate(2);
    ExpectZRotation(three, 1 + 2.0f / 3 * 0.125f + 0.5f * (-0.125f + 2.0f / 3 * 0.125f + 0.5f));
    three.Evaluate(3);
    // At the last key, t = 3, the rotations add to 1 + 0.5 = 1.5 radians.
    ExpectZRotation(three, 1.5f);

    cView3Di_kbsplines_quat two;
    float quarter[4] = {kPi / 2, 0, 0, 1};
    two.AddKey(0, k0, 0, 0, 0, 0, 0);
    two.AddKey(1, quarter, 0, 0, 0, 0, 0);
    two.Prepare();
    two.Evaluate(0.25f);  // h1 + h0 + h2 = u at tension 0
    ExpectZRotation(two, kPi / 8);

    cView3Di_kbsplines_quat closed;
    closed.mode = kModeLoop;
    closed.AddKey(0, k0, 0, 0, 0, 0, 0);
    closed.AddKey(1, quarter, 0, 0, 0, 0, 0);
    closed.Prepare();  // no tangents: the middle factor alone, h0
    closed.Evaluate(0.25f);
    ExpectZRotation(closed, kPi / 2 * Smooth(0.25f));
}

TEST(Interpolators, CloneIsIndependentAndEqual) {
    auto spline = Spline({{0, 0, 0, 0, 0, 0, 0}, {1, 2, .5f, -.5f, .25f, 0, 0}, {3, 1, 0, 0, 0, 0, 0}}, kModeLoop);
    spline->clampMax = 1;
    spline->maxValue = 1.9f;
    std::unique_ptr<cView3Dinterpolator> copy = spline->Clone();
    auto* c = dynamic_cast<cView3Di_kbsplines*>(copy.get());
    ASSERT_NE(c, nullptr);
    for (float t : {0.3f, 1.5f, 2.7f}) EXPECT_FLOAT_EQ(At(*c, t), At(*spline, t));
    // The copy keeps its keys and mode after the original is cleared, so it shares no key storage
    // with it.
    spline->Clear();
    EXPECT_EQ(c->keys.size(), 3u);
    EXPECT_EQ(c->mode, kModeLoop);

    auto softy = Scalar<cView3Di_softy>({{0, 0}, {4, 255}}, kModeRepeat);
    auto softyCopy = softy->Clone();
    ASSERT_NE(dynamic_cast<cView3Di_softy*>(softyCopy.get()), nullptr);
    // The copy keeps repeat mode: t = 5 reads as 1, giving 255 × Smooth(0.25) = 39.84375.
    softyCopy->Evaluate(5);
    EXPECT_FLOAT_EQ(static_cast<cView3Di_softy*>(softyCopy.get())->values[0], 39.84375f);

    cView3Di_softy_quat rot;
    float k0[4] = {0, 0, 0, 1}, k1[4] = {1, 0, 0, 1};
    rot.AddKey(0, k0);
    rot.AddKey(1, k1);
    auto rotCopy = rot.Clone();
    auto* rc = dynamic_cast<cView3Di_softy_quat*>(rotCopy.get());
    ASSERT_NE(rc, nullptr);
    // Cloned before any Prepare, the copy still eases the 1-radian turn: Smooth(0.25) radians at t
    // = 0.25.
    rc->Evaluate(0.25f);
    ExpectZRotation(*rc, Smooth(0.25f));

    cView3Di_enum steps;
    steps.AddKey(0, 4);
    steps.value = 2;
    auto stepsCopy = steps.Clone();
    // The copy carries the current value along with the keys.
    EXPECT_EQ(static_cast<cView3Di_enum*>(stepsCopy.get())->value, 2);
    EXPECT_EQ(static_cast<cView3Di_enum*>(stepsCopy.get())->keys.size(), 1u);
}

}  // namespace
