// A fixed demo that uses every rotozoomer, sprite, procedural and text command with its
// statements, played headless to its end; frames at chosen times are compared with golden
// pictures (set ZELT_UPDATE_GOLDEN=1 to write them again, and look at them before checking
// them in).
#include <gtest/gtest.h>

#include <cmath>

#include "fxtest.h"

using namespace fxtest;

namespace {

// 64 x 64: a colour wheel with rings and a bright cross, for the textured quads.
std::string WheelTexture() {
    // The palette cycles through hues with red, green and blue phase-shifted by thirds of a turn,
    // each within 0..254.
    std::vector<u8> pixels(64 * 64), palette(768);
    for (int i = 0; i < 256; i++) {
        const float h = float(i) / 256 * 6.2831853f;
        palette[size_t(i * 3)] = u8(127 + 127 * std::sin(h));
        palette[size_t(i * 3 + 1)] = u8(127 + 127 * std::sin(h + 2.094f));
        palette[size_t(i * 3 + 2)] = u8(127 + 127 * std::sin(h + 4.189f));
    }
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
            // The angle around the centre maps to indices 0..255.
            int v = int((std::atan2(dy, dx) + 3.1415927f) / 6.2831853f * 255);
            // On a 2-pixel ring every 8 pixels of radius, the index moves by half a turn.
            if (int(std::sqrt(dx * dx + dy * dy)) % 8 < 2) v = (v + 128) & 255;
            // A cross 3 pixels wide through the centre is set to index 0.
            if (std::abs(x - 32) < 2 || std::abs(y - 32) < 2) v = 0;
            pixels[size_t(y * 64 + x)] = u8(v);
        }
    return Pcx8(64, 64, pixels, palette);
}

// The font: the default character set, glyphs 6 x 8 painted from bits of their code, rows
// shaded from yellow to red; separators magenta on a black background.
std::string FontPicture() {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\"$%&/:()[]{}?\xDF\\\xC4\xD6\xDC#'*+~.,;-_<>| ";
    // Each glyph is 6 pixels wide and is followed by one separator column.
    const int w = 6, h = 8, width = int(text.size()) * (w + 1);
    std::vector<u8> pixels(size_t(width * h), 0), palette(768, 0);
    // Index 1 is magenta (255, 0, 255) and index 0 stays black.
    palette[3] = 255;
    palette[5] = 255;  // 1: magenta
    // Indices 2 to 9 colour rows 0 to 7: red stays 255, green falls by 30 per row, and blue is 40
    // on odd rows.
    for (int i = 0; i < 8; i++) {
        palette[size_t((2 + i) * 3)] = 255;
        palette[size_t((2 + i) * 3 + 1)] = u8(255 - 30 * i);
        palette[size_t((2 + i) * 3 + 2)] = u8(40 * (i % 2));
    }
    for (size_t c = 0; c < text.size(); c++) {
        const u32 bits = (u32((unsigned char)text[c]) * 2654435761u) ^ 0x5A5A5A5Au;
        const int x0 = int(c) * (w + 1);
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                const bool frame = y == 0 || y == h - 1 || x == 0 || x == w - 1;
                // Border pixels read bit (x + y) mod 32 and inner pixels read bit (4x + y) mod 32.
                // A space stays empty.
                const bool on = text[c] != ' ' && (frame ? (bits >> ((x + y) % 32) & 1) : (bits >> (x * 4 + y) % 32 & 1));
                pixels[size_t(y * width + x0 + x)] = on ? u8(2 + y) : 0;
            }
            // The column after each glyph is the magenta separator.
            pixels[size_t(y * width + x0 + w)] = 1;
        }
        if (text[c] != ' ') pixels[size_t(x0)] = 2;  // the first row never reads as a separator
    }
    return Pcx8(width, h, pixels, palette);
}

void AddDemoFiles(MemFiles& mem) {
    mem.files["textures\\wheel.PCX"] = WheelTexture();
    // The description file names the font picture, which is loaded below.
    mem.files["fonts\\demo.dsc"] = "font \"demofont\";\n";
    mem.files["Fonts\\demofont.PCX"] = FontPicture();
    // Each line is a text statement with its own size, alignment and motion.
    mem.files["texts\\crazy.txt"] =
        "text \"demo\" \"ZELT2 \";\n"
        "text \"demo\" \"BUMPS\" { size 2; align bottom; }\n"
        "text \"demo\" \" AND \" { align top; velocity (0, -30); accel (0, 60); }\n"
        "text \"demo\" \"fonts!\" { size 1.5; velocity (-20, 10); }\n";

    // Bumpscroller: a light spot, rolling ground, a scroller picture of bars.
    std::vector<u8> light(256 * 256), ground(320 * 200), scroll(320 * 1200, 0);
    // The light spot is 255 at the centre and falls by 2 per pixel of distance, reaching 0 from
    // radius 127.5 outward.
    for (int v = 0; v < 256; v++)
        for (int u = 0; u < 256; u++) {
            const float d = std::sqrt(float((u - 128) * (u - 128) + (v - 128) * (v - 128)));
            light[size_t(v * 256 + u)] = u8(std::max(0.0f, 255 - 2 * d));
        }
    // The ground waves between about 24 and 104.
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            ground[size_t(y * 320 + x)] = u8(64 + 40 * std::sin(x * 0.07f) * std::cos(y * 0.05f));
    // Bars 20 rows high alternate with gaps. Columns form groups of 24 with every third group
    // empty and a 20-pixel margin, and values run from 180 to 249.
    for (int y = 0; y < 1200; y++)
        for (int x = 0; x < 320; x++)
            if ((y / 20) % 2 == 0 && (x / 24) % 3 != 2 && x > 20 && x < 300) scroll[size_t(y * 320 + x)] = u8(180 + (x % 24) * 3);
    mem.files["pictures\\light.PCX"] = Pcx8(256, 256, light, GreyPalette());
    mem.files["pictures\\ground.PCX"] = Pcx8(320, 200, ground, GreyPalette());
    mem.files["pictures\\bars.PCX"] = Pcx8(320, 1200, scroll, GreyPalette());

    // Morph: a ring into a square frame.
    std::vector<u8> ring(256 * 256, 0), square(256 * 256, 0);
    // The ring lies between radius 90 and 100 on every third diagonal. The square frame lies
    // between 100 and 110 from the centre on points where x * y is a multiple of 4.
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const float d = std::sqrt(float((x - 128) * (x - 128) + (y - 128) * (y - 128)));
            if (d > 90 && d < 100 && (x + y) % 3 == 0) ring[size_t(y * 256 + x)] = u8(255 - int(d));
            if ((std::abs(x - 128) > 100 || std::abs(y - 128) > 100) && std::abs(x - 128) < 110 &&
                std::abs(y - 128) < 110 && (x * y) % 4 == 0)
                square[size_t(y * 256 + x)] = 250;
        }
    mem.files["morphs\\ring.PCX"] = Pcx8(256, 256, ring, GreyPalette());
    mem.files["morphs\\square.PCX"] = Pcx8(256, 256, square, GreyPalette());
}

// Eight seconds in four 2-second slots, each slot running one command from each of the Under and
// Over pipelines over the clear in Background.
const char* const kScript = R"(
texture "blobs", 64, 64;

pipeline Background { entry 0 : 8 : clear { buffer DDSsecondary; color (0, 0, 40) } }

pipeline Fields {
  entry 0 : 2 : blob {
    file "blobs"; sub linear 0.1 to 0.4;
    blob { position linear (0.2, 0.3) to (0.7, 0.6); multiply 4; }
    blob { position (0.6, 0.4); multiply linear 1 to 3; }
    blob { position interpolate linear { 0 : (0.3, 0.8), 2 : (0.5, 0.2) }; }
  }
}

pipeline Under {
  entry 0 : 2 : rotozoomer {
    file "wheel"; tint (1, 0.35, 0.4, 0.5); zoom linear 1 to 3; angle linear 0 to 90;
    blur backward 3 0.08; blur forward 2 0.05;
    filter bilinear; clamp mirror; transparency mixing; dither default;
  }
  entry 2 : 2 : wobble {
    file "wheel"; tint (1, 1, 1, 1); resolution (24, 18); filter bilinear;
    zoom 1.5; angle 20; tuadd linear 0 to 3; tumul 6; tvadd 0.5; tvmul 4; sumul 0.08; svmul 0.05;
    transparency mixing;
  }
  entry 4 : 2 : bumpscroller { buffer DDSsecondary; file "bars" "light" "ground"; }
  entry 6 : 2 : morph { buffer DDSsecondary; file "ring" "square"; frames softy 0 to 1; }
}

pipeline Over {
  entry 0 : 2 : sprite {
    file "blobs"; position (160, 120); tint (0.9, 1, 1, 1);
    size (96, 96); width 110; height 90; rotation linear 0 to 30;
    rotate X 20; rotate Y linear -30 to 30;
    distort 0.1, 0.05, 0.2; ymul 1.1; alphamul 1;
    vertex 1 : (100, 60); vertex add 3 : (10, 10);
    blur forward 2, 0.1; blur backward 2, 0.1;
    blur radial 2, 0.15 around (160, 120); blur gaussian 1, 4, 1;
    culling 0; filter point; transparency mixing; dither enabled;
  }
  entry 2 : 2 : logo_rot3d { file "wheel"; }
  entry 4 : 2 : scrolly { file "crazy"; speed 120; y 60; tint (1, 1, 1, 1); wave (8, 80, 0.5); }
  entry 6 : 2 : colorball { }
}

pipeline Text {
  entry 6 : 2 : scrolly {
    font "demo"; text "THE END..."; speed linear 60 to 160; y 200; tint (1, 0.5, 1, 0.5);
    wave (4, 60, 1); filter point; transparency additive;
  }
}

sequence Show { start 0; length 8; relative length 8; pipeline Background; pipeline Fields; pipeline Under; pipeline Over; pipeline Text; }
main ( ) { sequence Show; eod 8; }
)";

class FxDemo : public FxTest {};

TEST_F(FxDemo, EveryCommandRunsToTheEndAndDrawsItsGoldenFrames) {
    AddDemoFiles(mem);
    auto demo = Load(kScript);
    ASSERT_TRUE(demo) << Log();
    // These are the collectors the script's statements and the commands' files create.
    for (const char* collector : {"texture", "graypicture", "morph", "crazyfont", "scrolly"})
        EXPECT_TRUE(demo->FindCollector(collector)) << collector;
    const struct {
        long frame;
        const char* golden;
    } goldens[] = {{4, "rotozoomer_sprite_blob"}, {12, "wobble_logo"}, {20, "bumpscroller_scrolly"},
                   {28, "morph_colorball_scrolly"}};
    demo->Start();
    int frames = 0;
    while (demo->running) {
        // Every frame is expected to work; on failure the clock and the log are printed.
        ASSERT_EQ(demo->Work(), 1) << "at clock " << ticks.Seconds() << "\n" << Log();
        for (const auto& g : goldens)
            if (ticks.Frame() == g.frame && demo->running) ExpectGolden(*DDSprimary, g.golden);
        ticks.NextFrame();
        // The limit stops a demo that never ends.
        ASSERT_LT(++frames, 100);
    }
    EXPECT_EQ(ticks.Frame(), 33) << "eod 8 at 4 frames per second";
}

}  // namespace
