// Test support for the 2D commands: the headless display, the registered commands, demo
// scripts and pictures served from memory, pixel access, and golden frames.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "app/commands.h"
#include "base/logbook.h"
#include "base/random.h"
#include "molt/moltddrw.h"
#include "platform/capture.h"
#include "textures/picturefiles.h"
#include "timeline/demo.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

namespace effects2dtest {

using picturetest::MemoryFiles;

// Compares the frame with tests/data/golden/NAME.png; with ZELT_UPDATE_GOLDEN=1 in the
// environment writes it instead (look at it before checking it in).
inline void ExpectGolden(const render::Surface& frame, const std::string& name) {
    const std::string path = std::string(ZELT_TEST_DATA) + "/golden/" + name + ".png";
    const char* update = std::getenv("ZELT_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(platform::WritePng(render::FrameOf(frame), path));
        return;
    }
    testutil::RgbImage want;
    ASSERT_TRUE(testutil::ReadPng(path, want)) << path;
    ASSERT_EQ(want.width, frame.Width());
    ASSERT_EQ(want.height, frame.Height());
    const std::vector<u8> got = platform::FrameToRgb24(render::FrameOf(frame));
    ASSERT_EQ(got.size(), want.rgb.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(got[i], want.rgb[i]) << name << ": pixel " << i / 3 % size_t(want.width) << "," << i / 3 / size_t(want.width);
}

inline u16 Pixel(render::Surface& s, int x, int y) {
    void* bits;
    int pitch;
    EXPECT_EQ(s.Lock(nullptr, &bits, &pitch), DD_OK);
    u16 v;
    std::memcpy(&v, static_cast<u8*>(bits) + y * pitch + x * 2, 2);
    s.Unlock();
    return v;
}

// Fills a surface with a pattern that differs per pixel and per seed.
inline void FillPattern(render::Surface& s, u32 seed) {
    void* bits;
    int pitch;
    ASSERT_EQ(s.Lock(nullptr, &bits, &pitch), DD_OK);
    for (int y = 0; y < s.Height(); y++)
        for (int x = 0; x < s.Width(); x++) {
            const u16 v = u16((x * 2654435761u + y * 40503u + seed * 97u) >> 7);
            std::memcpy(static_cast<u8*>(bits) + y * pitch + x * 2, &v, 2);
        }
    s.Unlock();
}

// The headless display with the window `width` x `height` inside a mode of `modeWidth` x
// `modeHeight`, the player's commands registered, and the log captured.
class Effects2D : public ::testing::Test {
protected:
    void Open(int modeWidth, int modeHeight, int width, int height, bool rgb555 = false) {
        dd_fullscreen = false;
        dd_rgb555 = rgb555;
        dd_requestedScreenWidth = modeWidth;
        dd_requestedScreenHeight = modeHeight;
        ASSERT_TRUE(InitDD(NewDevice3D));
        dd_requestedWindowWidth = width;
        dd_requestedWindowHeight = height;
        ASSERT_TRUE(DDChangeMode(-1, -1));
        ASSERT_EQ(vm_vwidth, width);
        ASSERT_EQ(vm_vheight, height);
    }
    void SetUp() override {
        SetLogObserver([this](std::string_view line) { log.emplace_back(line); });
        ASSERT_TRUE(ZELTinit());
        ASSERT_TRUE(ZELT2extendedInit());
        RandomSeed(1);
    }
    void TearDown() override {
        demo.reset();
        DDReleaseAll();
        ZELTfree();
        SetLogObserver({});
        dd_rgb555 = false;
    }
    // Reads the script into a fresh demo; false on a load error.
    bool Load(const std::string& script) {
        files.Add("test.dem", script);
        demo = std::make_unique<cZELTdemo>();
        return ReadDemoScript(*demo, "test.dem");
    }
    cZELTcommand& Command(size_t index, size_t pipeline = 0) { return *demo->pipelines[pipeline]->commands[index]; }
    // The surface of a buffer the script declared, by its order among the demo's buffers.
    render::Surface& Buffer(size_t index) { return *demo->buffers[index]->surface; }
    bool Logged(const std::string& text) const {
        for (const std::string& line : log)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // The screen window of the back buffer as a surface of its own.
    std::unique_ptr<render::Surface> Window() {
        auto copy = render::Surface::Create(vm_vwidth, vm_vheight, DDSsecondary->Format());
        const render::Rect window = DDOutputRect();
        EXPECT_EQ(copy->Blt(nullptr, *DDSsecondary, &window), DD_OK);
        return copy;
    }

    MemoryFiles files;
    std::unique_ptr<cZELTdemo> demo;
    std::vector<std::string> log;
};

}  // namespace effects2dtest
