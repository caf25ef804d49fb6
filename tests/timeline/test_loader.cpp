// The demo script loader: statements, symbols, entry macros and every error it reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "timeline/keytable.h"
#include "timelinetest.h"

using ::testing::ElementsAre;

namespace {

class Loader : public TimelineTest {
protected:
    // Reads the script into a fresh demo that may hold collectors already.
    bool Read(cZELTdemo& demo, const std::string& script) {
        mem.files["demo.zs"] = script;
        return ReadDemoScript(demo, "demo.zs");
    }
    RecordingCommand* Command(cZELTdemo& demo, size_t pipeline, size_t entry) {
        // dynamic_cast yields nullptr for an entry that is not a RecordingCommand, such as nop,
        // and at() throws on an index out of range.
        return dynamic_cast<RecordingCommand*>(demo.pipelines.at(pipeline)->commands.at(entry).get());
    }
};

// A `texture` collector that records the keys it is asked for and refuses the name "bad".
class KeyRecorder : public cZELTdatacollector {
public:
    KeyRecorder() : cZELTdatacollector("Texture") {}
    // Every requested key is recorded before the decision, so refused keys show up in keys as
    // well.
    int LoadItem(_tCollectorItem& item) override {
        keys.push_back(item.key);
        // Returns 0 when "bad" appears anywhere in the key; the loader then reports that the
        // screen texture could not be created.
        return item.key.find("bad") == std::string::npos;
    }
    std::vector<std::string> keys;
};

TEST_F(Loader, ErrorsWithCodesAndMessages) {
    struct Case {
        const char* script;
        i32 code;
        const char* message;
    } cases[] = {
        {";", 100, "Syntax error!"},
        {"entry 0 : 1 : nop { }", 100, "Syntax error!"},
        {"pipeline p { nop }", 101, "Syntax error!"},
        {"pipeline p { entry 0 : 1 : undefined { } }", 111, "Command expected"},
        {"pipeline p { } pipeline q { entry 0 : 1 : p { } }", 111, "Command expected"},
        {"pipeline p { entry 0 : 1 : view3D { spin; } }", 201, "Syntax error!"},
        {"pipeline p { entry 0 : 1 : rec { \"x\" refuse } }", 114, "Error on loading command!"},
        {"pipeline p { entry 0 : 1 : rec { \"x\" into nothing } }", 202, "Buffer expected!"},
        {"pipeline p { } pipeline p { }", 7, "p was already defined!"},
        {"handler DDSprimary ( ) { }", 7, "DDSprimary was already defined!"},
        {"sequence s { pipeline q; }", 104, "Pipeline expected!"},
        {"sequence s { relative end 1; }", 101, "Syntax error!"},
        {"sequence s { end 1; }", 101, "Syntax error!"},
        {"pipeline p { } main ( ) { sequence p; }", 104, "Sequence expected!"},
        {"handler h ( ) { enable nothing; }", 115, "Handler expected!"},
        {"handler h ( ) { trigger DDSprimary; }", 115, "Handler expected!"},
        {"handler h ( ) { start 1; }", 101, "Syntax error!"},
        {"main ( ) { key SPACE is nothing; }", 105, "Handler expected!"},
        {"handler h ( ) { } main ( ) { key ESC is h; }", 116, "Unknown keycode \"ESC\"!"},
        {"handler h ( ) { } main ( ) { key start is h; }", 2, "Identifier expected, but found start!"},
        {"main ( ) { length 1; }", 101, "Syntax error!"},
        {"buffer DDSprimary;", 112, "Symbol already defined!"},
        {"pipeline p { } buffer p;", 112, "Symbol already defined!"},
        {"buffer b; buffer b;", 112, "Symbol already defined!"},
        {"texture \"sky\", -1, 4;", -1,
         "Width and height must be greater or equal to one pixel, or must be zero for default size"},
        {"main ( ) { music \"m.xm\" 64, 0; }", 2, ", expected, but found Number!"},
        {"pipeline p { entry 0 : 1 : nop { ", 2, "} expected, but found <end of file>!"},
        {"pipeline p { entry 0 : 1 : nop { } hide ; }", 200, "Integer expression expected!"},
    };
    // Each case uses a fresh demo, so symbols from one script never clash with the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        cZELTdemo demo;
        EXPECT_FALSE(Read(demo, c.script));
        ASSERT_FALSE(mem.log.empty());
        std::string line = LastLine();
        // A code of -1 marks messages printed without the "Error N occured:" prefix; those are
        // matched right after the ") " that closes the position.
        std::string expected = c.code == -1 ? std::string(") ") + c.message
                                            : " Error " + std::to_string(c.code) + " occured: " + c.message;
        EXPECT_NE(line.find(expected), std::string::npos) << line;
        // rfind from position 0 checks that the line starts with the script name and an opening
        // parenthesis.
        EXPECT_EQ(line.rfind("demo.zs(", 0), 0u) << line;
    }
}

TEST_F(Loader, ReportLineNamesFileLineAndColumn) {
    EXPECT_FALSE(Load("pipeline p {\n  entry 0 : 1 : nop { }\n  entry 1 : 1 : bogus { }\n}\n"));
    EXPECT_EQ(LastLine(), "demo.zs(3,22) Error 111 occured: Command expected");
}

// The script builds a buffer, a pipeline with a hide interpolation, a sequence, a self-triggering
// handler, key and music settings, and then ends in the middle of an interpolation list, so the
// load fails after all of these were created.
TEST_F(Loader, WhatAFailedLoadBuiltIsFreed) {
    // Under the sanitizer this checks that nothing leaks or is freed twice.
    EXPECT_FALSE(Load("buffer b;\n"
                      "pipeline p { entry 0 : 1 : rec { \"x\" } hide interpolate { 0 : 1 } }\n"
                      "sequence s { length 1; pipeline p; }\n"
                      "handler h ( ) { trigger h; }\n"
                      "main ( ) { sequence s; key F1 is h; music \"x.xm\", 1, 1; }\n"
                      "pipeline q { entry 0 : 1 : rec { \"y\" } hide interpolate { 0 : 1, "));
}

// Trace: a starts at the first __LAST_END__, 0, and ends at 2. b starts at 2 with length 2 * 2 = 4
// and ends at 6. c starts at 2 + 0.5, and its length is 6 - 2.5 = 3.5. In pipeline q the macros
// start again from zero, so d gets 0 + 0 and length 1.
TEST_F(Loader, EntryMacrosChainEntries) {
    cZELTdemo demo;
    ASSERT_TRUE(Read(demo,
                     "pipeline p {\n"
                     "  entry __LAST_END__ : 2 : rec { \"a\" }\n"
                     "  entry __LAST_END__ : __LAST_LENGTH__ * 2 : rec { \"b\" }\n"
                     "  entry __LAST_START__ + 0.5 : __END__ - __START__ : rec { \"c\" }\n"
                     "}\n"
                     "pipeline q { entry __LAST_END__ + __LAST_START__ : 1 : rec { \"d\" } }\n"))
        << LastLine();
    struct Expected {
        size_t pipeline, entry;
        float start, length;
    } expected[] = {{0, 0, 0, 2},
                    {0, 1, 2, 4},
                    {0, 2, 2.5f, 3.5f},  // __START__ is already 2.5, __END__ still the last entry's 6
                    {1, 0, 0, 1}};
    for (const Expected& e : expected) {
        RecordingCommand* command = Command(demo, e.pipeline, e.entry);
        ASSERT_TRUE(command);
        EXPECT_FLOAT_EQ(command->start, e.start) << command->label;
        EXPECT_FLOAT_EQ(command->length, e.length) << command->label;
        // end must always equal start plus length for every entry.
        EXPECT_FLOAT_EQ(command->end, e.start + e.length) << command->label;
    }
}

TEST_F(Loader, NopSkipsItsBodyAndAlwaysWorks) {
    cZELTdemo demo;
    // The nop body is skipped token by token up to its closing brace, whatever it holds, and a
    // stray ";" between entries is accepted.
    ASSERT_TRUE(Read(demo, "pipeline p {\n"
                           "  entry 0 : 1 : nop { anything 1 2.5 \"text\" ; ( , }\n"
                           "  ;\n"
                           "  entry 1 : 1 : nop { }\n"
                           "  entry 2 : 1 : rec { \"after\" }\n"
                           "}\n"))
        << LastLine();
    ASSERT_EQ(demo.pipelines[0]->commands.size(), 3u);
    cZELTcommand& nop = *demo.pipelines[0]->commands[0];
    // nop builds a plain cZELTcommand, and its Work returns 1.
    EXPECT_EQ(typeid(nop), typeid(cZELTcommand));
    EXPECT_EQ(nop.Work(0, 0, 0), 1);
    EXPECT_EQ(Command(demo, 0, 2)->label, "after");
    // The skipped body and the stray statement leave the later entry's own start time unchanged.
    EXPECT_FLOAT_EQ(Command(demo, 0, 2)->start, 2);
}

TEST_F(Loader, SymbolsAndTheDemoSettings) {
    cZELTdemo demo;
    ASSERT_TRUE(Read(demo, "buffer work;\n"
                           "pipeline p { entry 0 : 1 : rec { \"a\" into work } entry 1 : 1 : rec { \"b\" into DDSprimary } }\n"
                           "sequence s { start 1; length 2; relative start 3; relative length 4; pipeline p; pipeline p; }\n"
                           "sequence unlisted { }\n"
                           "handler g ( ) { loop disabled; }\n"
                           "handler h ( ) { loop 9 to 4; jump 2.5; enable h; disable g; trigger h; }\n"
                           "main ( ) { ; sequence s; key escape is h; key F24 is g; key Escape is g;\n"
                           "  music \"song.xm\", 80, 1; music \"tune.mod\", 32 + 8, 1 - 1; bod 1.5; eod 2 * 30; loop 12 to 2 }\n"))
        << LastLine();
    // Three built-in buffers come first: the primary, the secondary and a temporary one. The
    // declared buffer "work" follows as the fourth, and only the last two are flagged temporary.
    ASSERT_EQ(demo.buffers.size(), 4u);
    EXPECT_EQ(demo.buffers[0]->surface, DDSprimary);
    EXPECT_EQ(demo.buffers[1]->surface, DDSsecondary);
    EXPECT_EQ(demo.buffers[2]->surface, DDStemporary);
    EXPECT_THAT((std::vector<int>{demo.buffers[0]->temporary, demo.buffers[1]->temporary, demo.buffers[2]->temporary,
                                  demo.buffers[3]->temporary}),
                ElementsAre(0, 0, 1, 1));
    ASSERT_TRUE(demo.buffers[3]->surface);
    // A declared buffer gets its own surface the size of the screen window.
    EXPECT_EQ(demo.buffers[3]->surface->Width(), vm_vwidth);
    EXPECT_EQ(demo.buffers[3]->surface->Height(), vm_vheight);
    // "into" binds a command to a buffer by name, whether declared or built in.
    EXPECT_EQ(Command(demo, 0, 0)->buffer, demo.buffers[3].get());
    EXPECT_EQ(Command(demo, 0, 1)->buffer, demo.buffers[0].get());

    // Both defined sequences are kept, but only the one named in main is placed in sequences.
    ASSERT_EQ(demo.definedSequences.size(), 2u);
    const cZELTsequence& s = *demo.definedSequences[0];
    EXPECT_EQ(s.start, 1);
    // end and relativeEnd are start plus length: 1 + 2 = 3 and 3 + 4 = 7.
    EXPECT_EQ(s.end, 3);
    EXPECT_EQ(s.relativeStart, 3);
    EXPECT_EQ(s.relativeEnd, 7);
    EXPECT_THAT(s.pipelines, ElementsAre(demo.pipelines[0].get(), demo.pipelines[0].get()));
    EXPECT_THAT(demo.sequences, ElementsAre(&s));

    ASSERT_EQ(demo.handlers.size(), 2u);
    _tHandler* g = demo.handlers[0].get();
    _tHandler* h = demo.handlers[1].get();
    // "loop 9 to 4" sets both loopGiven and loopOn, while "loop disabled" sets loopGiven with
    // loopOn left 0.
    EXPECT_EQ(h->loopGiven, 1);
    EXPECT_EQ(h->loopOn, 1);
    EXPECT_EQ(h->loopPoint, 9);
    EXPECT_EQ(h->loopTarget, 4);
    EXPECT_EQ(h->jumpGiven, 1);
    EXPECT_EQ(h->jumpTime, 2.5f);
    EXPECT_THAT(h->enableList, ElementsAre(h));
    EXPECT_THAT(h->disableList, ElementsAre(g));
    EXPECT_THAT(h->triggerList, ElementsAre(h));
    EXPECT_EQ(g->loopGiven, 1);
    EXPECT_EQ(g->loopOn, 0);
    EXPECT_EQ(g->jumpGiven, 0);
    // escape and Escape map to the same code and both bindings are kept, so key names ignore case
    // and duplicates are not merged.
    ASSERT_EQ(demo.keys.size(), 3u);
    EXPECT_EQ(demo.keys[0].key, 0x1B);
    EXPECT_EQ(demo.keys[0].handler, h);
    EXPECT_EQ(demo.keys[1].key, 0x87);
    EXPECT_EQ(demo.keys[2].key, 0x1B);

    EXPECT_EQ(demo.musicFile, "tune.mod") << "the later clause replaces the earlier";
    // Volume and loop flag are expressions: 32 + 8 = 40 and 1 - 1 = 0.
    EXPECT_EQ(demo.musicVolume, 40);
    EXPECT_EQ(demo.musicLoop, 0);
    EXPECT_EQ(demo.bod, 1.5f);
    // eod 2 * 30 evaluates to 60; the last "loop 12 to 2" is accepted without a semicolon before
    // the brace.
    EXPECT_EQ(demo.eod, 60);
    EXPECT_EQ(demo.loop, 1);
    EXPECT_EQ(demo.loopPoint, 12);
    EXPECT_EQ(demo.loopTarget, 2);
}

// `end` is a keyword of the scanner in lower case and an identifier in any other case.
TEST_F(Loader, TheEndKeyInAnyCase) {
    cZELTdemo demo;
    // The three spellings exercise both sides of the scanner rule above: keyword in lower case,
    // identifier otherwise.
    ASSERT_TRUE(Read(demo, "handler h ( ) { }\nmain ( ) { key end is h; key END is h; key End is h; }")) << LastLine();
    ASSERT_EQ(demo.keys.size(), 3u);
    for (const auto& key : demo.keys) {
        EXPECT_EQ(key.key, 0x23);
        EXPECT_EQ(key.handler, demo.handlers[0].get());
    }
}

TEST_F(Loader, MusicVolumeStaysOnItsScale) {
    // The volume is clamped to 0..64: 80 and the largest i32 become 64, and -5 becomes 0.
    for (auto [written, kept] : {std::pair{80, 64}, {-5, 0}, {2147483647, 64}, {64, 64}, {0, 0}}) {
        cZELTdemo demo;
        ASSERT_TRUE(Read(demo, "main ( ) { music \"m.xm\", " + std::to_string(written) + ", 1; }")) << LastLine();
        EXPECT_EQ(demo.musicVolume, kept) << written;
    }
}

TEST_F(Loader, EveryCommandKeywordIsASymbol) {
    // A script can name each registered command; those without a factory fail with 113.
    for (const _tZELTcommandEntry* entry : ZELTcommands()) {
        SCOPED_TRACE(entry->keyword);
        cZELTdemo demo;
        // Every keyword is given the same one-string body, whatever parameters its command
        // expects.
        bool ok = Read(demo, std::string("pipeline p { entry 0 : 1 : ") + entry->keyword + " { \"x\" } }");
        // Commands with a factory read their own parameters and may refuse the string.
        if (!entry->factory) {
            EXPECT_FALSE(ok);
            EXPECT_NE(LastLine().find("Error 113 occured: Internal error!"), std::string::npos);
        } else if (!ok) {
            // Failing commands with a factory may refuse the body, but never with a loader error
            // in the 11x range.
            EXPECT_EQ(LastLine().find("Error 11"), std::string::npos) << LastLine();
        }
    }
}

TEST_F(Loader, ScreenTexturesThroughTheTextureCollector) {
    cZELTdemo demo;
    auto owned = std::make_unique<KeyRecorder>();
    KeyRecorder* textures = owned.get();
    // The demo takes ownership, and the raw pointer is kept to inspect the keys; the collector
    // named "Texture" is the one that receives texture statements.
    ASSERT_TRUE(demo.AddCollector(std::move(owned)));
    ASSERT_TRUE(Read(demo, "texture \"sky\";\n"
                           "texture \"big\", 640, 480;\n"
                           "texture \"default\", 0, 0;\n"
                           "texture \"odd\", 12345, 7;\n"))
        << LastLine();
    // Keys come from ScreenTextureKey: without sizes the short form is used, and with sizes, even
    // 0, 0, the long form holds four-digit width and height. For 12345, 7 only the last four
    // digits 2345 and the padded 0007 are kept.
    EXPECT_THAT(textures->keys, ElementsAre("\x08sky", "\x08\x08" "06400480big", "\x08\x08" "00000000default",
                                            "\x08\x08" "23450007odd"));
    EXPECT_EQ(textures->Count(), 4);

    struct Case {
        const char* script;
        const char* line;
    } failures[] = {
        {"texture \"w\", -1, 5;",
         "demo.zs(1,1) Width and height must be greater or equal to one pixel, or must be zero for default size"},
        {"texture \"h\", 5, -1;",
         "demo.zs(1,1) Width and height must be greater or equal to one pixel, or must be zero for default size"},
        {"texture \"bad\";", "demo.zs(1,1) Error on creating new screen texture!"},
        {"texture sky;", "demo.zs(1,12) Error 102 occured: '\"' expected!"},
    };
    // The same demo is reused, so each failure here comes on top of the four textures already
    // loaded.
    for (const Case& c : failures) {
        EXPECT_FALSE(Read(demo, c.script));
        EXPECT_EQ(LastLine(), c.line);
    }
    // A texture that is refused or rejected does not add an item to the collector.
    EXPECT_EQ(textures->Count(), 4) << "a refused texture leaves no item";
}

TEST_F(Loader, ScreenTextureKeys) {
    EXPECT_EQ(ScreenTextureKey("a", false, 5, 5), "\x08" "a");
    EXPECT_EQ(ScreenTextureKey("a", true, 1, 2), "\x08\x08" "00010002a");
    // Sizes over four digits keep their last four digits: 99999 becomes 9999 and 10000 becomes
    // 0000; an empty name is allowed.
    EXPECT_EQ(ScreenTextureKey("", true, 99999, 10000), "\x08\x08" "99990000");
}

TEST_F(Loader, ABufferNeedsATemporarySurface) {
    int width = vm_vwidth;
    // vm_vwidth is restored before the check, and since no ASSERT runs in between, the restore
    // always happens.
    vm_vwidth = 0;  // no screen window: the display layer cannot make one
    EXPECT_FALSE(Load("buffer b;"));
    vm_vwidth = width;
    EXPECT_EQ(LastLine(), "demo.zs(1,10) Error 120 occured: Error on allocating new temporary surface!");
}

TEST_F(Loader, DeclaredBuffersAreLimited) {
    std::string script;
    for (int i = 0; i < 64; i++) script += "buffer b" + std::to_string(i) + ";\n";
    cZELTdemo demo;
    ASSERT_TRUE(Read(demo, script)) << LastLine();
    // 64 declared buffers plus the three built-in ones make 67.
    EXPECT_EQ(demo.buffers.size(), 67u);
    cZELTdemo more;
    EXPECT_FALSE(Read(more, script + "buffer onemore;\n"));
    EXPECT_EQ(LastLine(), "demo.zs(66,0) Error 120 occured: Error on allocating new temporary surface!");
}

// Both surfaces start with nonzero pixels, so a 0 in the first pixel after loading shows they were
// cleared.
TEST_F(Loader, TheLoadingScreen) {
    // The back surface is cleared and shown, and the front copied back over the screen window.
    DDSsecondary->Fill(nullptr, 0x1234);
    DDSprimary->Fill(nullptr, 0x4321);
    dd_flips = 0;
    ASSERT_TRUE(Load("main ( ) { }"));
    // Loading shows the cleared back surface with exactly one flip.
    EXPECT_EQ(dd_flips, 1);
    for (render::Surface* surface : {DDSprimary, DDSsecondary}) {
        void* bits;
        int pitch;
        ASSERT_EQ(surface->Lock(nullptr, &bits, &pitch), DD_OK);
        EXPECT_EQ(static_cast<u16*>(bits)[0], 0);
        surface->Unlock();
    }
}

// LoadDemo fails for a null entry or a missing script; a loading image needs the picture
// collector, which this demo lacks, so that load fails too.
TEST_F(Loader, NoEntryNoScriptOrALoadingPictureFail) {
    EXPECT_FALSE(LoadDemo(nullptr));
    _tDemoDescriptor entry;
    entry.file = "missing.zs";
    EXPECT_FALSE(LoadDemo(&entry));
    mem.files["demo.zs"] = "main ( ) { }";
    entry.file = "demo.zs";
    EXPECT_TRUE(LoadDemo(&entry));
    entry.loadingImage = "loading";  // needs the picture collector
    EXPECT_FALSE(LoadDemo(&entry));
}

// An empty script loads into a demo with no pipelines and eod left at 0.
TEST_F(Loader, AnEmptyScriptIsAnEmptyDemo) {
    auto demo = Load("");
    ASSERT_TRUE(demo);
    EXPECT_TRUE(demo->pipelines.empty());
    EXPECT_EQ(demo->eod, 0);
}

// Key names ignore case, but otherwise must match exactly: ESC, F25, F0, KEY_ alone, KEY_10,
// NUMPAD alone, the empty name and the spelling SEPARATOR all give -1.
TEST(KeyTable, NamesInAnyCase) {
    struct Case {
        const char* name;
        int code;
    } cases[] = {
        {"ESCAPE", 0x1B},   {"escape", 0x1B},  {"BackSpace", 0x08}, {"TABULATOR", 0x09},  {"RETURN", 0x0D},
        {"SHIFT", 0x10},    {"CONTROL", 0x11}, {"ALT", 0x12},       {"PAUSE", 0x13},      {"CAPSLOCK", 0x14},
        {"SPACE", 0x20},    {"PAGEUP", 0x21},  {"DOWN", 0x28},      {"SELECT", 0x29},     {"HELP", 0x2F},
        {"KEY_0", 0x30},    {"key_9", 0x39},   {"KEY_A", 0x41},     {"Key_z", 0x5A},      {"LEFTWIN", 0x5B},
        {"CONTEXTMENU", 0x5D}, {"NUMPAD0", 0x60}, {"numpad9", 0x69}, {"MULTIPLY", 0x6A},  {"SEPERATOR", 0x6C},
        {"COMMA", 0x6E},    {"DIVIDE", 0x6F},  {"F1", 0x70},        {"f12", 0x7B},        {"F24", 0x87},
        {"NUMLOCK", 0x90},  {"SCROLLLOCK", 0x91},
        {"ESC", -1},        {"F25", -1},       {"F0", -1},          {"KEY_", -1},         {"SEPARATOR", -1},
        {"", -1},           {"KEY_10", -1},    {"NUMPAD", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(KeyCodeByName(c.name), c.code) << c.name;
}

}  // namespace
