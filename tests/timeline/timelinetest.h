// Test support for the demo timeline: a recording command registered as `rec`, the display
// layer over the headless output, and demo scripts served from memory.
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backends.h"
#include "app/commands.h"
#include "molt/moltddrw.h"
#include "platform/clock.h"
#include "script/scanner.h"
#include "script/scriptrun.h"
#include "timeline/demo.h"
#include "timeline/democollection.h"
#include "timeline/demoloader.h"
#include "timeline/registry.h"

// What the recording commands saw, in call order: "A enter @1.000", "A work 1.250 0.250 0.250".
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

inline std::string Fmt(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// rec { "LABEL" [fail] [refuse] [into BUFFER] }: records its calls with the demo time;
// `fail` makes Work return 0, `refuse` makes Load return 0, `into` takes a buffer parameter.
class RecordingCommand : public cZELTcommand {
public:
    using cZELTcommand::cZELTcommand;

    int Load(float entryStart, float entryLength, cScanner& s) override {
        SetTimes(entryStart, entryLength);
        label = s.ReadString();
        bool refuse = false;
        while (s.Token != kTokRBrace) {
            std::string word = s.TokenText;
            s.Expect(kTokIdentifier);
            if (word == "fail") failWork = true;
            else if (word == "refuse") refuse = true;
            else if (word == "into") buffer = ReadBufferParameter(s);
            else s.Error(201, "Syntax error!");
        }
        s.Expect(kTokRBrace);
        return refuse ? 0 : 1;
    }
    void Enter() override { Record("enter"); }
    void Leave() override { Record("leave"); }
    void StateSet() override { Record("set"); }
    void StateCleared() override { Record("cleared"); }
    int Work(float t, float rel, float frac) override {
        Calls().push_back(label + Fmt(" work %.3f %.3f %.3f", t, rel, frac));
        return failWork ? 0 : 1;
    }

    std::string label;
    bool failWork = false;
    _tBuffer* buffer = nullptr;

private:
    void Record(const char* what) { Calls().push_back(label + " " + what + Fmt(" @%.3f", demo->time)); }
};

inline std::unique_ptr<cZELTcommand> NewRecordingCommand(cZELTdemo* demo) {
    return std::make_unique<RecordingCommand>(demo);
}

inline const _tZELTcommandEntry kRecEntry = {"rec", 0xFE00F000, NewRecordingCommand};

// The commands of the player plus `rec`, the headless display at 320x200, and a fixed-step
// clock at 4 frames per second.
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ZELTinit());
        ASSERT_TRUE(ZELT2extendedInit());
        ASSERT_TRUE(ZELTregister(&kRecEntry));
        dd_requestedScreenWidth = 320;
        dd_requestedScreenHeight = 200;
        dd_fullscreen = false;
        ASSERT_TRUE(InitDD(NewDevice3D));
        platform::SetTickSource(&ticks);
        Calls().clear();
        mem.log.clear();
    }
    void TearDown() override {
        platform::SetTickSource(nullptr);
        DDReleaseAll();
        ZELTfree();
    }

    // Loads the text as the demo's script; on failure returns null with the report in log.
    std::unique_ptr<cZELTdemo> Load(const std::string& script) {
        mem.files["demo.zs"] = script;
        _tDemoDescriptor entry;
        entry.name = "test";
        entry.file = "demo.zs";
        return LoadDemo(&entry);
    }

    // The last logbook line without its line end, before any reason that follows it.
    std::string LastLine() const {
        auto last = std::find_if(mem.log.rbegin(), mem.log.rend(),
                                 [](const std::string& l) { return !IsReasonLine(l); });
        if (last == mem.log.rend()) return "";
        std::string line = *last;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }

    // Frames from the current clock time while the demo runs, at most `frames`; each frame
    // first delivers the key presses due at its clock time.
    struct Press {
        double clock;
        int key;
    };
    void Run(cZELTdemo& demo, int frames, const std::vector<Press>& presses = {}) {
        for (int i = 0; i < frames && demo.running; i++) {
            for (const Press& press : presses)
                if (press.clock == ticks.Seconds()) demo.KeyPress(press.key);
            ASSERT_EQ(demo.Work(), 1) << "at clock " << ticks.Seconds();
            ticks.NextFrame();
        }
    }

    MemFiles mem;
    platform::FixedStepTicks ticks{4, 1};
};
