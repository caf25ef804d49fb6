/*
 * Tests loading a demo collection ini from in-memory files. The demo blocks become descriptors,
 * and the main block builds the ordered list, the default demo, the title and the resolution. The
 * fixture pins the local time source so date and time conditions always give the same result, and
 * it clears the source again after each test. Load writes the ini text into MemFiles and calls
 * LoadDC. Failures are checked through mem.log, where one line names the ini file and carries the
 * error code and message.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system.h"
#include "script/scriptrun.h"
#include "timeline/democollection.h"

using ::testing::ElementsAre;

namespace {

// Fixed local time that every date and time condition in these tests is checked against; as in
// std::tm, tm_year counts from 1900 and tm_mon from zero.
std::tm ChristmasEve() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 24;
    t.tm_hour = 10;
    t.tm_min = 30;
    t.tm_sec = 5;
    return t;
}

class DemoCollection : public ::testing::Test {
protected:
    // Installing the fixed source before each test and resetting it with nullptr afterwards keeps
    // the pinned clock from reaching other suites.
    void SetUp() override { platform::SetLocalTimeSource(ChristmasEve); }
    void TearDown() override { platform::SetLocalTimeSource(nullptr); }

    // Each call overwrites demo.ini, so one fixture can load several different texts in a loop.
    std::unique_ptr<_tDemoCollection> Load(const std::string& ini) {
        mem.files["demo.ini"] = ini;
        return LoadDC("demo.ini");
    }

    // In-memory files read by the loader, plus the log lines it writes.
    MemFiles mem;
};

// Shared demo blocks: first has a description, a loading image and a stray empty statement that
// must be accepted; second has neither optional field; third names a description file that no test
// creates.
const char* const kBlocks =
    "demo first { title \"First\"; file \"first.zs\"; desc \"first.txt\"; loading image \"load.pcx\"; ; }\n"
    "demo second { title \"Second\"; file \"second.zs\"; }\n"
    "demo third { title \"Third\"; file \"third.zs\"; desc \"missing.txt\"; }\n";

TEST_F(DemoCollection, ConditionsOnDateAndTwoDefaults) {
    mem.files["first.txt"] = "About the first demo.\n";
    // Under the fixed clock, the first condition on second is false, so that entry and its default
    // are dropped. Third's condition holds, and its later default replaces the one on first. The
    // combined date and time condition on second also holds, the lone ";" is skipped, and first is
    // listed a second time.
    auto dc = Load(std::string(kBlocks) +
                   "main ( ) {\n"
                   "  title \"Collection\";\n"
                   "  resolution 320 * 2, 480;\n"
                   "  demo first, default;\n"
                   "  demo second, default, condition date > 20261231;\n"  // not listed, its default ignored
                   "  demo third, condition date => 20261224, default;\n"  // listed; the later default wins
                   "  demo second, condition (date == 20261224) & (time == 103005);\n"
                   "  ;\n"
                   "  demo first;\n"
                   "}\n");
    ASSERT_TRUE(dc) << (mem.log.empty() ? "" : mem.log[0]);
    // The resolution takes expressions: 320 * 2 evaluates to 640.
    EXPECT_EQ(dc->width, 640);
    EXPECT_EQ(dc->height, 480);
    EXPECT_EQ(dc->title, "Collection");
    // descriptors holds the three defined blocks, while list holds four pointers into them, one of
    // them repeated.
    ASSERT_EQ(dc->descriptors.size(), 3u);
    std::vector<std::string> listed;
    // list holds pointers into descriptors, so names are read through them.
    for (const _tDemoDescriptor* d : dc->list) listed.push_back(d->name);
    EXPECT_THAT(listed, ElementsAre("first", "third", "second", "first"));
    ASSERT_TRUE(dc->defaultDemo);
    EXPECT_EQ(dc->defaultDemo->name, "third");

    const _tDemoDescriptor& first = *dc->descriptors[0];
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.file, "first.zs");
    EXPECT_EQ(first.description, "About the first demo.\n");
    EXPECT_EQ(first.loadingImage, "load.pcx");
    // second declared neither desc nor loading image, so both stay unset.
    EXPECT_FALSE(dc->descriptors[1]->description);
    EXPECT_FALSE(dc->descriptors[1]->loadingImage);
    EXPECT_FALSE(dc->descriptors[2]->description);  // a missing description file is ignored
}

// Without a default clause, the first listed entry becomes the default, even though first was
// defined earlier; title and width stay unset without their clauses.
TEST_F(DemoCollection, FirstListedIsTheDefaultWithoutOne) {
    auto dc = Load(std::string(kBlocks) + "main() { demo second; demo first; }");
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->defaultDemo->name, "second");
    EXPECT_FALSE(dc->title);
    EXPECT_EQ(dc->width, 0);
}

TEST_F(DemoCollection, SkippedEntryRunsToTheEndOfTheFile) {
    // The false condition makes the loader skip the rest of the entry, and with no closing token
    // that skip runs to the end of the file.
    auto dc = Load(std::string(kBlocks) + "main() { demo first; demo second, condition 0, default ");
    EXPECT_FALSE(dc);  // the skip ends at the end of the file, where } is missing
    ASSERT_EQ(mem.log.size(), 1u);
    EXPECT_EQ(mem.log[0].substr(0, 8), "demo.ini");
    EXPECT_NE(mem.log[0].find("Error 101 occured: Syntax error!"), std::string::npos) << mem.log[0];
}

TEST_F(DemoCollection, NothingListed) {
    // An empty main and a main whose only entry fails its condition give the same fatal error; the
    // log is cleared on each pass so each check sees only that pass.
    for (const char* main : {"main() { }", "main() { demo first, condition date < 20000101; }"}) {
        mem.log.clear();
        EXPECT_FALSE(Load(std::string(kBlocks) + main)) << main;
        EXPECT_THAT(mem.log, ElementsAre("(demo.ini) Fatal error: No demos enlisted!")) << main;
    }
    mem.log.clear();
    // A missing ini fails without writing any log line.
    EXPECT_FALSE(LoadDC("absent.ini"));
    EXPECT_TRUE(mem.log.empty());
}

struct ErrorCase {
    const char* ini;
    i32 code;
    const char* message;
};

TEST_F(DemoCollection, Errors) {
    // Each case must fail with exactly one log line that holds its code and message, so later
    // errors are not reported on top.
    const ErrorCase cases[] = {
        {"demo a { title \"A\"; }", 103, "File name not found!"},
        {"demo a { file \"a.zs\"; }", 102, "Title not found!"},
        {"demo a { title \"A\"; file \"a.zs\"; bogus; }", 101, "Syntax error!"},
        {"demo a { title A; }", 102, "'\"' expected!"},
        {";", 100, "Syntax error!"},
        {"demo a { title \"A\"; file \"a.zs\"; } main() { demo b; }", 300, "Demo expected!"},
        {"demo a { title \"A\"; file \"a.zs\"; } main() { demo a, loop; }", 301, "Demo descriptor expected!"},
        {"demo a { title \"A\"; file \"a.zs\"; } main() { music; }", 101, "Syntax error!"},
        {"demo a { title \"A\"; file \"a.zs\"; } demo a { }", 7, "a was already defined!"},
        {"demo a { title \"A\"; file \"a.zs\"; desc \"broken.txt\"; }", 310, "Error on reading from description file!"},
        {"demo a { title \"A\"; file \"a.zs\"; } main() { demo a, condition 1 / 0; }", 201, "Division by zero!"},
    };
    // A description file that has a size but yields nothing.
    struct Broken : TStream {
        // A nonzero Size with no readable data triggers error 310 when the description is read.
        int Size() override { return 10; }
    };
    // Only broken.txt gets a stream from this opener; other names get none from it.
    RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
        if (std::string(name) == "broken.txt") return std::make_unique<Broken>();
        return nullptr;
    });
    for (const ErrorCase& c : cases) {
        mem.log.clear();
        EXPECT_FALSE(Load(c.ini)) << c.ini;
        ASSERT_EQ(mem.log.size(), 1u) << c.ini;
        // The expected text ends in a newline, so the message must close the log line.
        std::string expected = "Error " + std::to_string(c.code) + " occured: " + c.message + "\n";
        EXPECT_NE(mem.log[0].find(expected), std::string::npos) << mem.log[0];
    }
}

}  // namespace
