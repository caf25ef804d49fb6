// A fixture for the scene-file loaders: files served from memory (the small 3DS scene as
// 3ds\small.3DS) and the logbook's lines collected.
#pragma once
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/logbook.h"
#include "molt/moltddrw.h"
#include "textures/picturefiles.h"
#include "chunks.h"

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

}  // namespace scenefiles
