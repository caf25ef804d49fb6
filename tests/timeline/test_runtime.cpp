// A loaded demo played on the fixed-step clock: which command calls happen, when, with
// which times.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "timelinetest.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

class Runtime : public TimelineTest {};

// The key code bound to SPACE in the key table.
constexpr int kSpace = 0x20;

TEST_F(Runtime, TwoSequencesRelativeTimeHideAndEod) {
    // The default clock advances 0.25 s per frame. Each logged work line holds the demo time, the
    // time inside the entry, and that time as a fraction of the entry's length.
    auto demo = Load(
        "pipeline P1 {\n"
        "  entry 0 : 1 : rec { \"A\" }\n"
        "  entry __LAST_END__ : 1 : rec { \"B\" } hide interpolate { 0 : 0, 0.5 : 1 }\n"
        "}\n"
        "pipeline P2 { entry 0 : 2 : rec { \"C\" } }\n"
        "pipeline P3 { entry 0 : 10 : rec { \"never\" } }\n"
        // demo time as it is
        "sequence S1 { start 0; length 2; relative start 0; relative length 2; pipeline P1; }\n"
        // from 1 to 2, its pipeline sees 0 to 2: twice as fast
        "sequence S2 { start 1; length 1; relative length 2; pipeline P2; }\n"
        "sequence unused { start 0; length 10; relative length 10; pipeline P3; }\n"
        "main ( ) { sequence S1; sequence S2; eod 3; }\n");
    ASSERT_TRUE(demo) << LastLine();
    dd_flips = 0;
    demo->Start();
    // Run stops once the demo ends: frames at clock 0, 0.25, …, 3 make 13.
    Run(*demo, 100);
    EXPECT_EQ(ticks.Frame(), 13) << "the frame at demo time 3 ends the demo";
    EXPECT_EQ(dd_flips, 12) << "the last frame draws nothing";
    // Work returns 0 after the demo has ended.
    EXPECT_EQ(demo->Work(), 0) << "an ended demo does no more work";
    // At demo time 1.25, S2 maps its one second onto two relative seconds, so C sees 0.5, and 0.5
    // of its length 2 is 0.25.
    EXPECT_THAT(Calls(), ElementsAreArray<std::string>({
                             "A enter @0.000", "A set @0.000", "A work 0.000 0.000 0.000",  //
                             "A work 0.250 0.250 0.250",                                    //
                             "A work 0.500 0.500 0.500",                                    //
                             "A work 0.750 0.750 0.750",                                    //
                             // t = 1: B's condition is 0 right after entering, which clears.
                             "A cleared @1.000", "A leave @1.000", "B enter @1.000", "B cleared @1.000",
                             "B work 1.000 0.000 0.000",  //
                             "C enter @1.000", "C set @1.000", "C work 0.000 0.000 0.000",
                             // t = 1.25
                             "B work 1.250 0.250 0.250", "C work 0.500 0.500 0.250",
                             // t = 1.5: B hidden from now on, but still current
                             "B set @1.500", "C work 1.000 1.000 0.500",
                             // t = 1.75
                             "C work 1.500 1.500 0.750",
                             // t = 2: both windows end; leaving a sequence does not clear state
                             "B leave @2.000", "C leave @2.000",
                         }));
}

TEST_F(Runtime, KeysJumpAndHandlersDisableEachOther) {
    auto demo = Load(
        "pipeline P { entry 0 : 1 : rec { \"A\" } entry 1 : 1 : rec { \"B\" } }\n"
        "sequence S { start 0; length 2; relative length 2; pipeline P; }\n"
        "handler back ( ) { jump 0.5; }\n"
        "handler lock ( ) { disable back; }\n"
        "handler unlock ( ) { enable back; }\n"
        "main ( ) { sequence S; key SPACE is back; key KEY_L is lock; key key_u is unlock; eod 2; }\n");
    ASSERT_TRUE(demo) << LastLine();
    demo->Start();
    // Keys are queued by clock time; two keys at the same clock are handled in the order given.
    Run(*demo, 100,
        {{1.25, kSpace},  // back to 0.5
         {1.75, 'L'},     // back is disabled ...
         {2.0, kSpace},   // ... so this does nothing
         {2.25, 'U'},     // enabled again
         {2.25, kSpace}});
    // Each jump to 0.5 moves demo time back: the first, at clock 1.25, sets it back by 0.75 and
    // the second, at clock 2.25, by another 0.75, so eod 2 is reached at clock 2 + 1.5 = 3.75,
    // which is frame 16.
    EXPECT_EQ(ticks.Frame(), 16) << "demo time reaches eod 2 at clock 3.75";
    EXPECT_THAT(Calls(), ElementsAreArray<std::string>({
                             "A enter @0.000", "A set @0.000", "A work 0.000 0.000 0.000",  //
                             "A work 0.250 0.250 0.250", "A work 0.500 0.500 0.500", "A work 0.750 0.750 0.750",
                             "A cleared @1.000", "A leave @1.000", "B enter @1.000", "B set @1.000",
                             "B work 1.000 0.000 0.000",
                             // clock 1.25: jump to 0.5
                             "B cleared @0.500", "B leave @0.500", "A enter @0.500", "A set @0.500",
                             "A work 0.500 0.500 0.500",  //
                             "A work 0.750 0.750 0.750",  //
                             "A cleared @1.000", "A leave @1.000", "B enter @1.000", "B set @1.000",
                             "B work 1.000 0.000 0.000",
                             // clock 2.0: the disabled handler ignored its key
                             "B work 1.250 0.250 0.250",
                             // clock 2.25: enabled and fired again
                             "B cleared @0.500", "B leave @0.500", "A enter @0.500", "A set @0.500",
                             "A work 0.500 0.500 0.500",  //
                             "A work 0.750 0.750 0.750",  //
                             "A cleared @1.000", "A leave @1.000", "B enter @1.000", "B set @1.000",
                             "B work 1.000 0.000 0.000",  //
                             "B work 1.250 0.250 0.250", "B work 1.500 0.500 0.500", "B work 1.750 0.750 0.750",
                             // demo time 2 = eod: the demo ends before the sequence could leave B
                         }));
}

TEST_F(Runtime, LoopingSetsTheClockBackAndEntersAgain) {
    // FixedStepTicks(10, 7) advances 0.7 s per frame, so frame 28 is clock 19.6 and frame 29 is
    // 20.3.
    platform::FixedStepTicks slow(10, 7);  // 0.7 s per frame: frame 29 is clock 20.3
    platform::SetTickSource(&slow);
    auto demo = Load(
        "pipeline P { entry 5 : 1 : rec { \"A\" } entry 19 : 2 : rec { \"Z\" } }\n"
        "sequence S { start 0; length 100; relative length 100; pipeline P; }\n"
        "main ( ) { sequence S; loop 20 to 5 }\n");  // no eod: while looping it is not looked at
    ASSERT_TRUE(demo) << LastLine();
    EXPECT_EQ(demo->loop, 1);
    demo->Start();
    for (int frame = 0; frame < 30; frame++) {
        // Clearing at frame 28 keeps only the last two frames in the log.
        if (frame == 28) Calls().clear();
        ASSERT_EQ(demo->Work(), 1);
        slow.NextFrame();
    }
    // At clock 20.3 demo time has passed the loop point 20, so it is set back by 15 to 5.3, and
    // startTick becomes 20.3 - 5.3 = 15.
    EXPECT_NEAR(demo->time, 5.3f, 1e-4);
    EXPECT_FLOAT_EQ(demo->startTick, 15.0f);
    // Z was entered at 19.6; the loop clears and leaves it, and A is entered at the new time 5.3,
    // which lies inside its window 5 to 6.
    EXPECT_THAT(Calls(), ElementsAre("Z enter @19.600", "Z set @19.600", "Z work 19.600 0.600 0.300", "Z cleared @5.300", "Z leave @5.300",
                                     "A enter @5.300", "A set @5.300", "A work 5.300 0.300 0.300"));
    // While looping, eod is not checked, so the demo keeps running.
    EXPECT_EQ(demo->running, 1);
}

TEST_F(Runtime, AHiddenCommandIsEnteredButDoesNoWork) {
    auto demo = Load("pipeline P { entry 0 : 1 : rec { \"H\" } hide interpolate { 0 : 1, 0.5 : 0 }\n"
                     "             entry 1 : 1 : rec { \"K\" } hide 7 }\n"
                     "sequence S { length 2; relative length 2; pipeline P; }\n"
                     "main ( ) { sequence S; eod 2; }\n");
    ASSERT_TRUE(demo) << LastLine();
    demo->Start();
    Run(*demo, 100);
    // A nonzero hide value reports "set" and no work is done; when the value drops to 0, "cleared"
    // is reported and work resumes. With "hide 7" K stays hidden for its whole window.
    EXPECT_THAT(Calls(), ElementsAreArray<std::string>({
                             "H enter @0.000", "H set @0.000",  // hidden: no work
                             "H cleared @0.500", "H work 0.500 0.500 0.500",  //
                             "H work 0.750 0.750 0.750",                      //
                             "H leave @1.000",                  // state 0: nothing to clear on leaving
                             "K enter @1.000", "K set @1.000",      // hidden for good
                         }));
}

TEST_F(Runtime, HandlersSwitchLoopingOnAndOff) {
    auto demo = Load(
        "handler on ( ) { loop 2 to 1; }\n"
        "handler off ( ) { loop disabled; }\n"
        "main ( ) { loop 7 to 3; loop disabled; key F1 is on; key F2 is off; eod 4; }\n");
    ASSERT_TRUE(demo) << LastLine();
    // Of the two loop clauses in main, the later one decides, so looping starts off.
    EXPECT_EQ(demo->loop, 0) << "the later clause wins";
    demo->Start();
    // 0x70 and 0x71 are the codes bound to F1 and F2.
    demo->KeyPress(0x70);
    EXPECT_EQ(demo->loop, 1);
    EXPECT_EQ(demo->loopPoint, 2.0f);
    EXPECT_EQ(demo->loopTarget, 1.0f);
    demo->KeyPress(0x71);
    EXPECT_EQ(demo->loop, 0);
    // The off handler replaces the loop point as well as the flag, resetting it to 0.
    EXPECT_EQ(demo->loopPoint, 0.0f) << "a handler's loop setting is copied whole";
}

TEST_F(Runtime, WithoutEodTheFirstFrameEndsTheDemo) {
    auto demo = Load("pipeline P { entry 0 : 1 : rec { \"A\" } }\n"
                     "sequence S { length 1; relative length 1; pipeline P; }\n"
                     "main ( ) { sequence S; }\n");
    ASSERT_TRUE(demo) << LastLine();
    dd_flips = 0;
    demo->Start();
    // With eod left at 0, the first Work returns 1 but stops the demo without drawing or calling
    // any command.
    EXPECT_EQ(demo->Work(), 1);
    EXPECT_EQ(demo->running, 0);
    EXPECT_EQ(dd_flips, 0);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(Runtime, BodStartsTheClockLater) {
    auto demo = Load("main ( ) { bod 10; eod 20; }\n");
    ASSERT_TRUE(demo) << LastLine();
    ticks.NextFrame();  // clock 0.25
    demo->Start();
    // Start sets startTick to clock minus bod: 0.25 - 10 = -9.75.
    EXPECT_FLOAT_EQ(demo->startTick, -9.75f);
    demo->Work();
    // Work reads demo time as clock minus startTick: 0.25 - (-9.75) = 10.
    EXPECT_FLOAT_EQ(demo->time, 10.0f);
}

TEST_F(Runtime, OverlappingEntriesAndASequenceListedTwice) {
    auto demo = Load("pipeline P { entry 0 : 2 : rec { \"A\" } entry 1 : 2 : rec { \"B\" } }\n"
                     "sequence S { length 3; relative length 3; pipeline P; }\n"
                     "main ( ) { sequence S; sequence S; eod 5; }\n");
    ASSERT_TRUE(demo) << LastLine();
    // FixedStepTicks(2, 1) gives frames 0.5 s apart.
    ticks = platform::FixedStepTicks(2, 1);
    demo->Start();
    Run(*demo, 5);  // clock 0, 0.5, ..., 2
    // Listing S twice doubles each work call, while enter, set, cleared and leave appear once. B
    // is not entered at time 1, when it already covers the time, but only once A's window ends at
    // 2; its times then count from its own start at 1.
    EXPECT_THAT(Calls(), ElementsAreArray<std::string>({
                             "A enter @0.000", "A set @0.000", "A work 0.000 0.000 0.000", "A work 0.000 0.000 0.000",
                             "A work 0.500 0.500 0.250", "A work 0.500 0.500 0.250",  //
                             "A work 1.000 1.000 0.500", "A work 1.000 1.000 0.500",  // B covers 1 too
                             "A work 1.500 1.500 0.750", "A work 1.500 1.500 0.750",  //
                             "A cleared @2.000", "A leave @2.000", "B enter @2.000", "B set @2.000",
                             "B work 2.000 1.000 0.500", "B work 2.000 1.000 0.500",
                         }));
    // Listing a sequence twice does not create a second definition.
    EXPECT_EQ(demo->definedSequences.size(), 1u);
}

TEST_F(Runtime, AFailingCommandStopsTheDemoWithItsPlace) {
    auto demo = Load("pipeline ok { entry 0 : 5 : rec { \"A\" } }\n"
                     "pipeline bad { entry 1 : 1 : rec { \"F\" fail } }\n"
                     "sequence S { start 0; length 5; relative start 0.5; relative length 5; pipeline ok; pipeline bad; }\n"
                     "main ( ) { sequence S; sequence S; eod 5; }\n");
    ASSERT_TRUE(demo) << LastLine();
    // 0.5 s per frame; relative start 0.5 maps clock 0 to relative time 0.5 and clock 0.5 to 1.0.
    ticks = platform::FixedStepTicks(2, 1);
    demo->Start();
    EXPECT_EQ(demo->Work(), 1);  // relative 0.5
    ticks.NextFrame();
    mem.log.clear();
    // F's Work fails at relative 1.0, so Work returns 0 and the log names the pipeline index
    // within the sequence and the sequence index.
    EXPECT_EQ(demo->Work(), 0);  // relative 1.0: F fails
    // The first pass over the sequence already fails, so its second listing adds no log lines.
    EXPECT_THAT(mem.log, ElementsAre("Pipeline 1 failed at 0.500000 (relative: 1.000000) seconds!",
                                     "Sequence 0 failed at 0.500000 seconds!"));
    EXPECT_EQ(Calls().back(), "F work 1.000 0.000 0.000");
}

TEST_F(Runtime, TriggersRunDepthFirstAndACycleIsCut) {
    auto demo = Load("handler target ( ) { }\n"
                     "handler second ( ) { enable target; }\n"
                     "handler first ( ) { trigger second; disable target; }\n"
                     "handler both ( ) { enable target; disable target; }\n"
                     "handler ping ( ) { jump 7; }\n"
                     "handler pong ( ) { trigger ping; }\n"
                     "handler ping2 ( ) { trigger pong; trigger ping2; }\n"
                     "handler twice ( ) { trigger twice; trigger twice; }\n"
                     "main ( ) { key KEY_1 is first; key KEY_2 is both; key KEY_3 is ping2; key KEY_3 is ping2;\n"
                     "           key KEY_4 is twice; }\n");
    ASSERT_TRUE(demo) << LastLine();
    _tHandler* target = demo->handlers[0].get();
    demo->Start();
    demo->KeyPress('1');
    // first disables target and only then runs second, which enables it again, so target ends up
    // enabled.
    EXPECT_EQ(target->enabled, 1) << "the own lists are applied before the triggered handlers";
    demo->KeyPress('2');
    // both applies its enable list before its disable list, so target ends up disabled.
    EXPECT_EQ(target->enabled, 0) << "enable list first, then disable list";
    mem.log.clear();
    ticks.NextFrame();
    // ping2 triggers itself at every level until the depth limit cuts it, once per binding, giving
    // two cut messages.
    demo->KeyPress('3');  // a self-triggering handler, bound twice
    const std::string cut = "Handler triggers cut: deeper than 64 or more than 4096 handlers!";
    EXPECT_THAT(mem.log, ElementsAre(cut, cut));
    // Before the cut, the trigger chain reaches ping through pong, so its jump to 7 sets startTick
    // to 0.25 - 7.
    EXPECT_FLOAT_EQ(demo->startTick, 0.25f - 7.0f);
    // Twice per level would double the work at every level: the count limit ends it.
    mem.log.clear();
    // twice triggers itself twice per level, so the handler count limit stops it before depth
    // does, with a single message.
    demo->KeyPress('4');
    EXPECT_THAT(mem.log, ElementsAre(cut));
}

TEST_F(Runtime, RestoreBringsBackBuffersAndCollectorItems) {
    class Fragile : public cZELTdatacollector {
    public:
        Fragile() : cZELTdatacollector("fragile") {}
        int RestoreItem(_tCollectorItem& item) override {
            restored.push_back(item.key);
            return item.key != "broken";
        }
        std::vector<std::string> restored;
    };
    auto demo = Load("buffer work;\n"
                     "pipeline P { entry 0 : 1 : rec { \"A\" into work } }\n");
    ASSERT_TRUE(demo) << LastLine();
    auto owned = std::make_unique<Fragile>();
    Fragile* fragile = owned.get();
    ASSERT_TRUE(demo->AddCollector(std::move(owned)));
    fragile->Get("one");
    fragile->Get("two");
    DDLoseAll();
    // All surfaces are lost, and the declared buffer is marked lost again for the case where it is
    // not among them.
    demo->buffers[3]->surface->MarkLost();
    // Restore brings back every buffer surface and then restores the collector items in the order
    // they were created.
    EXPECT_EQ(demo->Restore(), 1);
    for (const auto& buffer : demo->buffers) EXPECT_FALSE(buffer->surface->IsLost());
    EXPECT_THAT(fragile->restored, ElementsAre("one", "two"));

    fragile->restored.clear();
    fragile->Get("broken");
    fragile->Get("after");
    // Restoring stops at the first item that fails: "after" is never restored and Restore returns
    // 0.
    EXPECT_EQ(demo->Restore(), 0);
    EXPECT_THAT(fragile->restored, ElementsAre("one", "two", "broken"));
}

}  // namespace
