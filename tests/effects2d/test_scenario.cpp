// The timeline's scenario drawn for real: two sequences with relative time, a hidden entry
// and eod, played on the fixed-step clock, each entry clearing the screen in its own colour.
// Every frame the front surface shows the colour of the command that drew last.
#include "effects2d/effects2dtest.h"
#include "platform/clock.h"
#include "timeline/democollection.h"

using namespace effects2dtest;
using picturetest::Rgb565;

TEST_F(Effects2D, ScenarioFramesShowTheCommandsOfTheirTime) {
    Open(320, 240, 320, 240);
    platform::FixedStepTicks ticks{4, 1};
    platform::SetTickSource(&ticks);
    files.Add("demo.zs",
              "pipeline base { entry 0 : 10 : clear { buffer DDSsecondary color (128, 128, 128) } }\n"
              "pipeline P1 {\n"
              "  entry 0 : 1 : clear { buffer DDSsecondary color (255, 0, 0) }\n"
              "  entry __LAST_END__ : 1 : clear { buffer DDSsecondary color (0, 255, 0) }"
              " hide interpolate { 0 : 0, 0.5 : 1 }\n"
              "}\n"
              "pipeline P2 { entry 0 : 0.5 : clear { buffer DDSsecondary color (0, 0, 255) } entry 0.5 : 0.5 : nop { } }\n"
              "sequence S0 { start 0; length 10; relative length 10; pipeline base; }\n"
              // demo time as it is
              "sequence S1 { start 0; length 2; relative start 0; relative length 2; pipeline P1; }\n"
              // from 1.25 to 1.75, its pipeline sees 0 to 1: twice as fast
              "sequence S2 { start 1.25; length 0.5; relative length 1; pipeline P2; }\n"
              "main ( ) { sequence S0; sequence S1; sequence S2; eod 2.5; }\n");
    _tDemoDescriptor entry;
    entry.file = "demo.zs";
    std::unique_ptr<cZELTdemo> played = LoadDemo(&entry);
    ASSERT_TRUE(played);
    played->Start();
    std::vector<u16> frames;
    for (int i = 0; i < 100 && played->running; i++) {
        ASSERT_EQ(played->Work(), 1);
        if (played->running) frames.push_back(Pixel(*DDSprimary, 160, 120));
        ticks.NextFrame();
    }
    platform::SetTickSource(nullptr);
    const u16 red = 0xF800, green = 0x07E0, blue = 0x001F, grey = Rgb565(128, 128, 128);
    EXPECT_EQ(frames, (std::vector<u16>{
                          red, red, red, red,  // 0 to 0.75: the first entry of P1
                          green,               // 1: P1's second entry, not hidden yet
                          blue,                // 1.25: P2's first entry, drawn after P1's
                          grey, grey,          // 1.5 and 1.75: P1's second entry hidden, P2 at nop
                          grey, grey,          // 2 and 2.25: only the base
                      }));
}
