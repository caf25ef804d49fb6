// A fixture for the scene-file loaders: files served from memory (the small 3DS scene as
// 3ds\small.3DS) and the logbook's lines collected.
#pragma once
#include <algorithm>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logbook.h"
#include "chunks.h"
#include "engine3d/loaders/text3d.h"
#include "molt/moltddrw.h"
#include "textures/picturefiles.h"
#include "timeline/demo.h"
#include "view3d/collector3ds.h"

namespace scenefiles {

class SceneFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Report lines end in a line break of their own.
        SetLogObserver([this](std::string_view line) {
            if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
            log.emplace_back(line);
        });
        files["3ds\\small.3DS"] = chunks::SmallFile();
    }
    void TearDown() override {
        SetLogObserver({});
        DDReleaseAll();
    }
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "|";
        return all;
    }

    picturetest::MemoryFiles memory;
    std::map<std::string, std::string>& files = memory.files;
    std::vector<std::string> log;
};

// The same with Text3D scenes loaded from text.
class Text3DTest : public SceneFilesTest {
protected:
    // The scene text as 3ds\test.T3D, loaded with the test's demo; null when the load fails.
    std::unique_ptr<cText3Dfile> Load(const std::string& text) {
        files["3ds\\test.T3D"] = text;
        log.clear();
        auto file = std::make_unique<cText3Dfile>();
        file->opener = DemoOpener(&demo);
        if (!file->load("3ds\\test.T3D")) return nullptr;
        return file;
    }

    cZELTdemo demo;
};

}  // namespace scenefiles
