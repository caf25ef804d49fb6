// The textured-quad commands: rotozoomer orientation, zoom, addressing and blur passes,
// wobble's grid, the sprite's geometry (size, rotation, perspective turn, distortion,
// corners), culling and transparency, the swinging logo, and their statement errors.
#include <gtest/gtest.h>

#include <cmath>

#include "effects2d/logo_rot3d.h"
#include "effects2d/rotozoomer.h"
#include "effects2d/sprite.h"
#include "effects2d/texquad.h"
#include "fxtest.h"

using namespace fxtest;

namespace {

// Full-intensity RGB 565 values: red fills the top five bits, green the middle six and blue the
// low five, so white sets all sixteen.
constexpr u16 kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F, kWhite = 0xFFFF;

// A 64 x 64 texture in four quadrants: red top-left, green top-right, blue bottom-left,
// white bottom-right.
std::string QuadrantTexture() {
    std::vector<u8> pixels(64 * 64);
    // The palette index is 1, plus 1 for the right half, plus 2 for the bottom half. For example,
    // (40, 10) gives 2 (green) and (40, 40) gives 4 (white). Index 0 is never used.
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) pixels[size_t(y * 64 + x)] = u8(1 + (x >= 32) + 2 * (y >= 32));
    // Three bytes per entry, giving five entries: 0 black, 1 red, 2 green, 3 blue, 4 white.
    std::vector<u8> palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    return Pcx8(64, 64, pixels, palette);
}

class Quads : public FxTest {
protected:
    void SetUp() override {
        FxTest::SetUp();
        // Commands name this texture as "quad". No file is registered for "none", which the
        // failing loads below rely on.
        mem.files["textures\\quad.PCX"] = QuadrantTexture();
    }
    // Loads the command over a cleared screen and draws its frame at rel 0.
    std::unique_ptr<cZELTdemo> Frame(const std::string& command) {
        auto demo = Load(OneCommand(command));
        EXPECT_TRUE(demo) << command << "\n" << Log();
        // A failed load was already recorded above; returning here keeps Start and Work off a null
        // demo.
        if (!demo) return demo;
        demo->Start();
        // Work must report 1 for the frame to be drawn before Pixel reads the front surface.
        EXPECT_EQ(demo->Work(), 1) << command;
        return demo;
    }
    // fx and fy are fractions below 1 of the 320 x 240 screen, truncated: (0.1, 0.1) reads pixel
    // (32, 24).
    u16 Pixel(float fx, float fy) {
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_EQ(DDSprimary->Lock(nullptr, &bits, &pitch), DD_OK);
        const int x = int(fx * 320), y = int(fy * 240);
        // Pitch counts bytes, so the row offset is added to a byte pointer before indexing 16-bit
        // pixels.
        const u16 value = reinterpret_cast<const u16*>(static_cast<u8*>(bits) + size_t(y) * size_t(pitch))[x];
        DDSprimary->Unlock();
        return value;
    }
    template <class T>
    T& Command(cZELTdemo& demo) {
        // The tested command is the first one of pipeline 1, and T must be its type.
        return *dynamic_cast<T*>(demo.pipelines[1]->commands[0].get());
    }
};

TEST_F(Quads, RotozoomerTurnsAndZoomsAboutTheCentre) {
    Frame("rotozoomer { file \"quad\"; filter point; }");
    // At angle 0 and zoom 1 the texture fills the screen, so each screen quadrant shows the
    // matching texture quadrant.
    EXPECT_EQ(Pixel(0.1f, 0.1f), kRed) << "no angle track: 0.1 radian per second, 0 at the start";
    EXPECT_EQ(Pixel(0.9f, 0.1f), kGreen);
    EXPECT_EQ(Pixel(0.1f, 0.9f), kBlue);
    EXPECT_EQ(Pixel(0.9f, 0.9f), kWhite);

    Frame("rotozoomer { file \"quad\"; filter point; angle 90; }");
    // A quarter turn moves each colour one quadrant clockwise: blue from bottom-left to top-left,
    // red to top-right.
    EXPECT_EQ(Pixel(0.1f, 0.1f), kBlue) << "a quarter turn";
    EXPECT_EQ(Pixel(0.9f, 0.1f), kRed);
    EXPECT_EQ(Pixel(0.9f, 0.9f), kGreen);
    EXPECT_EQ(Pixel(0.1f, 0.9f), kWhite);

    Frame("rotozoomer { file \"quad\"; filter point; zoom 2; angle 0; }");
    // At zoom 2 one copy spans x 0.25 to 0.75 about the centre, so 0.3 lies in its red half and
    // 0.55 in its green half. x = 0.05 falls in the right half of the wrapped copy to the left.
    EXPECT_EQ(Pixel(0.3f, 0.3f), kRed) << "the texture twice across";
    EXPECT_EQ(Pixel(0.55f, 0.3f), kGreen);
    EXPECT_EQ(Pixel(0.05f, 0.3f), kGreen) << "wrapped";
    Frame("rotozoomer { file \"quad\"; filter point; zoom 2; angle 0; clamp clamp; }");
    // With clamping, x = 0.05 left of the copy takes the texture's left edge, which is red.
    EXPECT_EQ(Pixel(0.05f, 0.3f), kRed) << "clamped to the edge";
    Frame("rotozoomer { file \"quad\"; filter point; zoom 0.5; angle 0; }");
    // Zoom 0.5 shows only the middle half of the texture, so the screen corners still reach the
    // corner quadrants.
    EXPECT_EQ(Pixel(0.05f, 0.05f), kRed) << "half of it";
    EXPECT_EQ(Pixel(0.95f, 0.95f), kWhite);
}

TEST_F(Quads, RotozoomerBlurPassesFadeOutwards) {
    auto demo = Frame("rotozoomer { file \"quad\"; blur backward 2 0.1; blur forward 1 0.5; }");
    auto passes = Command<cZELTrotozoomer>(*demo).Passes(1.0f);
    // Two backward passes, the main pass and one forward pass, ordered by time.
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_FLOAT_EQ(passes[0].time, 0.8f);
    // Weights fall off as a square: the farther backward pass gets (1/3)² and the nearer (2/3)².
    // The forward pass gets (1/2)² = 0.25, and the main pass keeps 1.
    EXPECT_FLOAT_EQ(passes[0].weight, 1.0f / 9);
    EXPECT_FLOAT_EQ(passes[1].time, 0.9f);
    EXPECT_FLOAT_EQ(passes[1].weight, 4.0f / 9);
    EXPECT_FLOAT_EQ(passes[2].time, 1.0f);
    EXPECT_FLOAT_EQ(passes[2].weight, 1.0f);
    EXPECT_FLOAT_EQ(passes[3].time, 1.5f);
    EXPECT_FLOAT_EQ(passes[3].weight, 0.25f);
    // A wild count is limited.
    demo = Frame("rotozoomer { file \"quad\"; blur forward 1e9 0.001; }");
    // The huge count is capped at kMaxBlurPasses, plus one for the main pass.
    EXPECT_EQ(Command<cZELTrotozoomer>(*demo).Passes(0).size(), size_t(kMaxBlurPasses) + 1);
}

TEST_F(Quads, InvisibleDrawsNothingAndSucceeds) {
    for (const char* command : {"rotozoomer { file \"quad\"; transparency invisible; }",
                                "wobble { file \"quad\"; transparency invisible; }",
                                "sprite { file \"quad\"; transparency invisible; }"}) {
        Frame(command);
        // The screen stays cleared to 0, yet Frame still saw Work return 1.
        EXPECT_EQ(Pixel(0.5f, 0.5f), 0) << command;
        EXPECT_EQ(Pixel(0.1f, 0.1f), 0) << command;
    }
}

TEST_F(Quads, WobbleWithoutSwingShowsTheTexture) {
    // With sumul and svmul 0 the grid does not swing, so the 4 x 3 grid maps the texture like one
    // flat quad.
    Frame("wobble { file \"quad\"; sumul 0; svmul 0; filter point; resolution (4, 3); }");
    EXPECT_EQ(Pixel(0.2f, 0.2f), kRed);
    EXPECT_EQ(Pixel(0.8f, 0.2f), kGreen);
    EXPECT_EQ(Pixel(0.2f, 0.8f), kBlue);
    EXPECT_EQ(Pixel(0.8f, 0.8f), kWhite);
    // The full grid of 256 x 256 cells is drawn as well.
    Frame("wobble { file \"quad\"; sumul 0; svmul 0; filter point; resolution (1000, 1000); angle 180; }");
    EXPECT_EQ(Pixel(0.2f, 0.2f), kWhite) << "half a turn";
}

TEST_F(Quads, SpriteGeometry) {
    auto corners = [&](const std::string& statements) {
        auto demo = Load(OneCommand("sprite { file \"quad\"; " + statements + " }"));
        EXPECT_TRUE(demo) << Log();
        std::vector<render::TLVertex> out(4);
        if (demo) Command<cZELTsprite>(*demo).Corners(0, out.data());
        return out;
    };
    auto v = corners("");
    // By default the 64 x 64 texture is centred on (160, 120): x runs 128 to 192 and y 88 to 152.
    // rhw is 1 with no turn.
    EXPECT_FLOAT_EQ(v[0].sx, 128);
    EXPECT_FLOAT_EQ(v[0].sy, 88);
    EXPECT_FLOAT_EQ(v[2].sx, 192);
    EXPECT_FLOAT_EQ(v[2].sy, 152);
    EXPECT_FLOAT_EQ(v[0].rhw, 1);

    // ymul doubles the height 50 to 100, so with centre (100, 50) the corners reach y 0 and 100
    // and x 50 and 150.
    v = corners("position (100, 50); size (100, 50); ymul 2;");
    EXPECT_FLOAT_EQ(v[0].sx, 50);
    EXPECT_FLOAT_EQ(v[0].sy, 0);
    EXPECT_FLOAT_EQ(v[2].sx, 150);
    EXPECT_FLOAT_EQ(v[2].sy, 100);
    v = corners("width 10; height 20;");
    // width and height are full sizes: the top-right corner is at 160 + 5 and 120 - 10.
    EXPECT_FLOAT_EQ(v[1].sx, 165);
    EXPECT_FLOAT_EQ(v[1].sy, 110);

    v = corners("rotation 90;");
    // Turning 90 degrees carries the top-left corner to where the top-right one was.
    EXPECT_NEAR(v[0].sx, 192, 1e-3);
    EXPECT_NEAR(v[0].sy, 88, 1e-3);
    v = corners("rotate Z 90;");
    EXPECT_NEAR(v[0].sx, 192, 1e-3);

    // A turn about Y brings the right edge nearer: taller than the left one.
    v = corners("rotate y 60;");
    EXPECT_GT(v[1].rhw, 1);
    EXPECT_LT(v[0].rhw, 1);
    EXPECT_GT(v[2].sy - v[1].sy, 64);
    EXPECT_LT(v[3].sy - v[0].sy, 64);
    // The right edge's half width is 32 · cos 60° = 16 before perspective, scaled by its rhw.
    EXPECT_NEAR(v[1].sx - 160, 16 * v[1].rhw, 1e-3);
    v = corners("rotate X 60;");
    EXPECT_GT(v[1].sx - v[0].sx, 64) << "the top edge comes nearer";
    EXPECT_LT(v[2].sx - v[3].sx, 64);

    v = corners("distort 0.5, 0, 0;");
    // The horizontal shear moves the top-left corner left by 0.5 times the half height of 32.
    EXPECT_FLOAT_EQ(v[0].sx, 160 - 32 - 16) << "horizontal shear";
    v = corners("distort 0, 0.5, 0;");
    EXPECT_FLOAT_EQ(v[1].sy, 120 - 32 + 16) << "vertical shear";
    v = corners("distort 0, 0, 0.5;");
    // The third value narrows the top edge to half of 64 and widens the bottom edge to one and a
    // half times 64.
    EXPECT_FLOAT_EQ(v[1].sx - v[0].sx, 32) << "the top edge narrower";
    EXPECT_FLOAT_EQ(v[2].sx - v[3].sx, 96) << "the bottom edge wider";

    v = corners("vertex 2 : (10, 20); vertex add 3 : (5, -5); vertex add 2 : (1, 1);");
    // Vertex numbers start at 1. Vertex 2 is set to (10, 20), then (1, 1) is added. Vertex 3 is
    // (192, 152) plus (5, -5).
    EXPECT_FLOAT_EQ(v[1].sx, 11);
    EXPECT_FLOAT_EQ(v[1].sy, 21);
    EXPECT_FLOAT_EQ(v[2].sx, 197);
    EXPECT_FLOAT_EQ(v[2].sy, 147);
}

TEST_F(Quads, SpriteCullingHidesOneSide) {
    Frame("sprite { file \"quad\"; filter point; rotate Y 180; }");
    // Seen from behind, the sprite's right half, which is green, lies left of the centre.
    EXPECT_EQ(Pixel(0.45f, 0.45f), kGreen) << "the back side, mirrored";
    Frame("sprite { file \"quad\"; rotate Y 180; culling 1; }");
    EXPECT_EQ(Pixel(0.45f, 0.45f), 0) << "the back side hidden";
    Frame("sprite { file \"quad\"; filter point; culling 1; }");
    EXPECT_EQ(Pixel(0.45f, 0.45f), kRed) << "the front side shown";
    Frame("sprite { file \"quad\"; culling -1; }");
    // culling -1 keeps only back faces, so the unturned sprite is hidden.
    EXPECT_EQ(Pixel(0.45f, 0.45f), 0) << "only the back side";
}

TEST_F(Quads, SpriteTintAlphaAndAdditiveBlur) {
    Frame("sprite { file \"quad\"; filter point; alphamul 0; }");
    EXPECT_EQ(Pixel(0.45f, 0.45f), 0);
    // dither disabled keeps the channel values exact enough to compare.
    Frame("sprite { file \"quad\"; filter point; tint (1, 1, 0, 1); dither disabled; }");
    EXPECT_EQ(Pixel(0.55f, 0.45f), 0) << "green without its green";
    // The tint's green factor of 0 clears the green bits, so white keeps red and blue.
    EXPECT_EQ(Pixel(0.55f, 0.55f), 0x001F | 0xF800) << "white without green";
    // A gaussian blur leaves faint copies beside the sprite.
    Frame("sprite { file \"quad\"; filter point; blur gaussian 2, 10, 1; }");
    EXPECT_EQ(Pixel(0.45f, 0.45f), kRed);
    // x = 128/320 is the sprite's left edge, and 0.02 further left lies outside the sprite itself.
    EXPECT_NE(Pixel(128.0f / 320 - 0.02f, 0.45f), 0) << "left of the sprite";
    // A radial blur grows copies about the centre.
    Frame("sprite { file \"quad\"; filter point; blur radial 3, 0.2 around (160, 120); }");
    EXPECT_NE(Pixel(0.35f, 0.5f), 0);
    Frame("sprite { file \"quad\"; filter point; blur forward 2, 0.5; blur backward 2, 0.5; position linear (100, 120) to (220, 120); }");
    // Forward passes draw copies at later positions along the linear path.
    EXPECT_NE(Pixel(150.0f / 320, 0.5f), 0) << "where it will be";
    EXPECT_EQ(Pixel(180.0f / 320, 0.5f), 0) << "beyond the last pass";
}

TEST_F(Quads, LogoSwingsAcrossTheScreenWindow) {
    render::TLVertex q[4];
    cZELTlogo_rot3d::Quad(0, q);
    const float cx = 160 + 80 * std::sin(1.0f), cy = 120 + 60 * std::cos(-1.0f);
    // At time 0 the centre swings by sin 1 and cos -1. The top corners lean 3.2 pixels one way and
    // the bottom corners the other.
    EXPECT_FLOAT_EQ(q[0].sx, cx - 80 + 3.2f);
    EXPECT_FLOAT_EQ(q[0].sy, cy);
    EXPECT_FLOAT_EQ(q[3].sx, cx - 80 - 3.2f);
    // Texture coordinates are inset by 0.01 from each edge.
    EXPECT_FLOAT_EQ(q[2].tu, 0.99f);
    EXPECT_FLOAT_EQ(q[0].tv, 0.01f);
    EXPECT_FLOAT_EQ(q[0].sy, q[3].sy) << "no tilt at the start";
    // At 0.25 s: the texel at (0.25, 0.25) is red.
    auto demo = Frame("logo_rot3d { file \"quad\"; }");
    // One fixed step, which the assertions below take as 0.25 s.
    ticks.NextFrame();
    ASSERT_EQ(demo->Work(), 1);
    cZELTlogo_rot3d::Quad(0.25f, q);
    // These are bilinear weights for the point a quarter along both edges: 0.75 · 0.75 = 0.5625
    // for q[0], 0.1875 for q[1] and q[3], and 0.0625 for q[2].
    const float px = 0.5625f * q[0].sx + 0.1875f * q[1].sx + 0.0625f * q[2].sx + 0.1875f * q[3].sx;
    const float py = 0.5625f * q[0].sy + 0.1875f * q[1].sy + 0.0625f * q[2].sy + 0.1875f * q[3].sy;
    EXPECT_EQ(Pixel(px / 320, py / 240), kRed);
    EXPECT_FALSE(Load(OneCommand("logo_rot3d { file \"none\"; }")));
}

TEST_F(Quads, StatementErrors) {
    struct Case {
        const char* command;
        const char* message;
    } const cases[] = {
        {"sprite { vertex 5 : (0, 0); }", "Vertex # must be in range 1..4! (value is 5)"},
        {"sprite { vertex add 0 : (0, 0); }", "Vertex # must be in range 1..4! (value is 0)"},
        {"sprite { blur radial 2, 0.1 (10, 10); }", "\"around\" expected!"},
        {"sprite { blur sideways 1, 1; }", "Error 201 occured: Syntax error!"},
        {"sprite { rotate W 10; }", "Error 201 occured: Syntax error!"},
        {"sprite { spin 10; }", "Error 201 occured: Syntax error!"},
        {"sprite { size (1, 2) }", "Error 2 occured: ; expected, but found }!"},
        {"rotozoomer { blur up 1 1 }", "Error 201 occured: Syntax error!"},
        {"rotozoomer { twist 1 }", "Error 201 occured: Syntax error!"},
        {"rotozoomer { transparency opaque }", "Symbolic Spline Definition expected!"},
        {"rotozoomer { file \"none\" }", "Error 114 occured: Error on loading command!"},
        {"wobble { shake 1 }", "Error 201 occured: Syntax error!"},
        {"wobble { 5 }", "Error 201 occured: Syntax error!"},
    };
    for (const Case& c : cases) {
        // Clearing the log ties each message search to its own case.
        mem.log.clear();
        EXPECT_FALSE(Load(OneCommand(c.command))) << c.command;
        EXPECT_NE(Log().find(c.message), std::string::npos) << c.command << "\n" << Log();
    }
    // Case of the words does not matter; dither takes its keywords.
    EXPECT_TRUE(Load(OneCommand("rotozoomer { ZOOM 1 Blur Forward 1 1 dither enabled DITHER default dither disabled }")));
    EXPECT_TRUE(Load(OneCommand("sprite { ROTATE x 1; Vertex ADD 4 : (1, 1); BLUR Gaussian 1, 1, 1; }")));
}

}  // namespace
