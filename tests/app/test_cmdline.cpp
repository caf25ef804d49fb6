// Command-line splitting, quoting and option matching.
#include <gtest/gtest.h>

#include "app/cmdline.h"
#include "app/options.h"

using Args = std::vector<std::string>;

// Only blanks split; quotes group blanks, a doubled quote inside quotes yields one quote, an empty
// pair yields an empty argument, an unterminated quote runs to the end, and a quote inside a bare
// word stays literal.
TEST(CommandLine, SplitTable) {
    struct Case {
        const char* line;
        Args args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"debugmode  windowed ", {"debugmode", "windowed"}},
        {"\"wind\"\"owed\"", {"wind\"owed"}},
        {"\"two words\" x", {"two words", "x"}},
        {"\"\" x", {"", "x"}},
        {"\"unterminated", {"unterminated"}},
        {"a\"b c", {"a\"b", "c"}},
        {"tab\there", {"tab\there"}},  // only the blank separates
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, JoinRoundTrips) {
    for (const Args& args : {Args{}, Args{"debugmode", "windowed"}, Args{"two words", "", "q\"uote", "\"lead"}}) {
        // Joining quotes whatever splitting would break or lose (blanks, empty strings, inner or
        // leading quotes), so each list survives the round trip; plain words stay bare.
        EXPECT_EQ(SplitCommandLine(JoinCommandLine(args)), args);
    }
    EXPECT_EQ(JoinCommandLine({"debugmode", "a b"}), "debugmode \"a b\"");
}

TEST(CommandLine, OptionsMatchWholeWordsIgnoringCase) {
    struct Case {
        const char* arg;
        bool debug;
    } cases[] = {
        {"debugmode", true}, {"DEBUGMODE", true}, {"DebugMode", true}, {"-debugmode", false},
        {"debugmode=1", false}, {"debug", false}, {"wind\"owed", false},
    };
    // Only the whole argument counts, in any case: a leading dash, an attached value or a shorter
    // word is a different word.
    for (const Case& c : cases) EXPECT_EQ(HasOption({c.arg}, "debugmode"), c.debug) << c.arg;
    // Splitting yields wind"owed, which is not the option word.
    EXPECT_FALSE(HasOption(SplitCommandLine("\"wind\"\"owed\""), "windowed"));
}

// A program name goes first, at argv[0]; the parser does not count it among the arguments, as the
// 14 below show.
static bool Parse(Args args, ViewerOptions& o, std::string& error) {
    std::vector<const char*> argv{"zelt2view"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseViewerOptions(int(argv.size()), argv.data(), o, error);
}

TEST(ViewerOptions, ValuesAreNeverBareWords) {
    ViewerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--datafile", "debugmode", "windowed", "--fps", "60000/1001", "--press", "1.5:space",
                       "--press", "2:F1", "--seconds", "3", "--scale", "fit", "--headless"},
                      o, error))
        << error;
    // A value goes with its option even when it looks like an option word: debugmode here is the
    // data file, so windowed is the only bare word.
    EXPECT_EQ(o.bareWords, Args{"windowed"});
    EXPECT_EQ(o.datafile, "debugmode");
    EXPECT_EQ(o.fpsNum, 60000);
    EXPECT_EQ(o.fpsDen, 1001);
    ASSERT_EQ(o.presses.size(), 2u);
    EXPECT_EQ(o.presses[0].key, "space");
    EXPECT_DOUBLE_EQ(o.presses[0].time, 1.5);
    EXPECT_EQ(o.presses[1].key, "F1");
    EXPECT_DOUBLE_EQ(*o.seconds, 3.0);
    EXPECT_TRUE(o.scaleFit);
    EXPECT_TRUE(o.headless);
    // Fourteen strings were passed after the program name, and all fourteen are kept, options and
    // values alike.
    EXPECT_EQ(o.arguments.size(), 14u);
    EXPECT_FALSE(o.start);
    EXPECT_FALSE(o.author);
    EXPECT_FALSE(o.watch);

    // A start before the demo's bod is the player's to refuse, once it knows the demo.
    ViewerOptions a;
    ASSERT_TRUE(Parse({"--watch", "--start", "-2.5", "--author"}, a, error)) << error;
    EXPECT_DOUBLE_EQ(*a.start, -2.5);
    EXPECT_TRUE(a.author);
    EXPECT_TRUE(a.watch);
}

TEST(ViewerOptions, BadCommandLines) {
    // Each is refused with a message: an unknown option, a missing or unreadable value, a zero,
    // negative, NaN or infinite number, a press the parser rejects, a value on a flag, and
    // --strict on its own.
    for (const Args& args : {Args{"--bogus"}, Args{"--fps"}, Args{"--fps", "0"}, Args{"--fps", "x"},
                             Args{"--fps", "30/0"}, Args{"--frames", "-1"}, Args{"--seconds", "nan"},
                             Args{"--press", "space"}, Args{"--press", "1:"}, Args{"--press", "1:ESC"}, Args{"--scale", "0"},
                             Args{"--start"}, Args{"--start", "x"}, Args{"--start", "inf"}, Args{"--author=1"},
                             Args{"--wav-limit", "0"}, Args{"--strict"}}) {
        ViewerOptions o;
        std::string error;
        EXPECT_FALSE(Parse(args, o, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(ViewerOptions, RenderingToFilesIsHeadless) {
    // Writing frames, video or sound to files turns headless on by itself; --check and --strict
    // leave it off.
    for (const Args& args : {Args{"--capture", "d"}, Args{"--video", "v.mp4"}, Args{"--wav", "w.wav"}}) {
        ViewerOptions o;
        std::string error;
        ASSERT_TRUE(Parse(args, o, error)) << error;
        EXPECT_TRUE(o.headless) << args[0];
    }
    ViewerOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--check", "--strict", "windowed"}, o, error)) << error;
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.strict);
}

// `view FILE`: the first bare word, any case; the file is the one other bare word that is no
// bare-word option, wherever the options stand; anything for a demo alone is refused.
TEST(ViewerOptions, ViewTakesOneFile) {
    struct Case {
        Args args;
        const char* file;  // null: refused
    } cases[] = {
        {{"view", "ship.3DS"}, "ship.3DS"},
        {{"--headless", "View", "--fps", "30", "windowed", "a/b.T3D", "NOSOUND"}, "a/b.T3D"},
        {{"--capture", "view", "x.3DS"}, ""},  // a value is no bare word: a demo run
        {{"windowed", "view", "x.3DS"}, ""},   // `view` must come first
        {{"view"}, nullptr},
        {{"view", "a.3DS", "b.3DS"}, nullptr},
        {{"view", "a.3DS", "--check"}, nullptr},
        {{"view", "a.3DS", "--demo", "d"}, nullptr},
        {{"view", "a.3DS", "--start", "1"}, nullptr},
    };
    for (const Case& c : cases) {
        ViewerOptions o;
        std::string error;
        // Refused cases must leave a message; accepted demo runs leave viewFile empty.
        EXPECT_EQ(Parse(c.args, o, error), c.file != nullptr) << c.args.back();
        if (c.file) EXPECT_EQ(o.viewFile, c.file) << error;
        else EXPECT_FALSE(error.empty());
    }
}
