// Test support for the rotozoomer, sprite, procedural and text commands: the headless
// display at a chosen size with the player's commands registered, files served from memory
// (generated PCX pictures among them), frame comparison with golden PNG files, and the
// pictures the effect tests draw with.
#pragma once
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "app/commands.h"
#include "base/random.h"
#include "molt/moltddrw.h"
#include "platform/capture.h"
#include "platform/clock.h"
#include "script/scriptrun.h"
#include "timeline/demo.h"
#include "timeline/democollection.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace fxtest {

// Run-length coded PCX (version 5) of one 8-bit plane with a palette.
inline std::string Pcx8(int width, int height, const std::vector<u8>& pixels, const std::vector<u8>& palette) {
    std::string file(128, '\0');
    auto put16 = [&](int at, int v) {
        file[size_t(at)] = char(v & 0xFF);
        file[size_t(at) + 1] = char(v >> 8 & 0xFF);
    };
    const int bytesPerLine = width + (width & 1);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    put16(8, width - 1);
    put16(10, height - 1);
    file[65] = 1;
    put16(66, bytesPerLine);
    for (int y = 0; y < height; y++) {
        std::vector<u8> line(size_t(bytesPerLine), 0);
        std::copy_n(pixels.begin() + long(y) * width, width, line.begin());
        for (size_t x = 0; x < line.size();) {
            size_t run = 1;
            while (x + run < line.size() && run < 63 && line[x + run] == line[x]) run++;
            if (run > 1 || line[x] >= 0xC0) file += char(0xC0 | run);
            file += char(line[x]);
            x += run;
        }
    }
    file += char(0x0C);
    std::vector<u8> p = palette;
    p.resize(768, 0);
    file.append(p.begin(), p.end());
    return file;
}

// Grey palette: entry i is (i, i, i).
inline std::vector<u8> GreyPalette() {
    std::vector<u8> p;
    for (int i = 0; i < 256; i++) p.insert(p.end(), {u8(i), u8(i), u8(i)});
    return p;
}

// The frame as 8-bit RGB read from a PNG file; empty when it cannot be read.
inline std::vector<u8> ReadPngRgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<u8> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = int(image.width);
    height = int(image.height);
    return rgb;
}

inline std::string GoldenPath(const std::string& name) {
    return std::string(ZELT_TEST_DATA) + "/golden/effects/" + name + ".png";
}

// Compares the frame with the golden file of the name; with ZELT_UPDATE_GOLDEN set in the
// environment the file is written instead.
inline void ExpectGolden(const render::Surface& frame, const std::string& name) {
    const std::string path = GoldenPath(name);
    if (std::getenv("ZELT_UPDATE_GOLDEN")) {
        ASSERT_TRUE(platform::WritePng(render::FrameOf(frame), path));
        return;
    }
    int width = 0, height = 0;
    const std::vector<u8> golden = ReadPngRgb(path, width, height);
    ASSERT_FALSE(golden.empty()) << "missing golden " << path;
    ASSERT_EQ(width, frame.Width());
    ASSERT_EQ(height, frame.Height());
    const std::vector<u8> now = platform::FrameToRgb24(render::FrameOf(frame));
    size_t differing = 0;
    for (size_t i = 0; i < now.size(); i++) differing += now[i] != golden[i];
    EXPECT_EQ(differing, 0u) << "frame differs from " << path;
}

// The player's commands, the headless display and a fixed-step clock; files from memory.
class FxTest : public ::testing::Test {
protected:
    void Open(int width, int height) {
        ASSERT_TRUE(ZELTinit());
        ASSERT_TRUE(ZELT2extendedInit());
        dd_requestedScreenWidth = width;
        dd_requestedScreenHeight = height;
        dd_fullscreen = false;
        ASSERT_TRUE(InitDD(NewDevice3D));
        platform::SetTickSource(&ticks);
        RandomSeed(1);
        mem.log.clear();
    }
    void SetUp() override { Open(320, 240); }
    void TearDown() override {
        platform::SetTickSource(nullptr);
        DDReleaseAll();
        ZELTfree();
    }

    std::unique_ptr<cZELTdemo> Load(const std::string& script) {
        mem.files["demo.zs"] = script;
        _tDemoDescriptor entry;
        entry.name = "test";
        entry.file = "demo.zs";
        return LoadDemo(&entry);
    }

    bool Logged(const std::string& text) const {
        for (std::string line : mem.log) {
            while (!line.empty() && line.back() == '\n') line.pop_back();
            if (line == text) return true;
        }
        return false;
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : mem.log) all += line + (line.empty() || line.back() != '\n' ? "\n" : "");
        return all;
    }

    // A script's pipeline with one entry of the command at 0 for `length` seconds, over a
    // cleared back buffer.
    static std::string OneCommand(const std::string& command, float length = 4) {
        const std::string l = std::to_string(length);
        return "pipeline P { entry 0 : " + l + " : clear { buffer DDSsecondary } }\n" +
               "pipeline Q { entry 0 : " + l + " : " + command + " }\n" +
               "sequence S { start 0; length " + l + "; relative length " + l + "; pipeline P; pipeline Q; }\n" +
               "main ( ) { sequence S; eod " + l + "; }\n";
    }

    MemFiles mem;
    platform::FixedStepTicks ticks{4, 1};
};

}  // namespace fxtest
