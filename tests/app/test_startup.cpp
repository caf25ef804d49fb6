// Start-up up to the file lookup: logbook, data-file search, viewer archives, openers.
#include <gtest/gtest.h>

#include "app/appstate.h"
#include "app/startup.h"
#include "base/logbook.h"
#include "deriv/derivwriter.h"
#include "molt/lookup.h"
#include "molt/moltddrw.h"
#include "platform/system.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::WriteFile;

namespace {

// Fixed local time handed to the platform's time source in SetUp, so the logbook's launch-time
// line is the same on every run; the weekday is set by hand because the expected line prints it.
std::tm FixedTime() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_wday = 6;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}

// Packs each (name, text) pair as a member through DerivWriter and writes the finished archive
// bytes to path, relative to the test's temporary working directory.
void WriteArchive(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members) {
    DerivWriter writer;
    for (const auto& [name, text] : members) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    std::vector<u8> bytes = writer.Finish();
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string Contents(const char* name) {
    auto stream = OpenStream(name, 0);
    if (!stream) return "<none>";
    std::string text(size_t(stream->Size()), '\0');
    stream->Read(text.data(), 1, int(text.size()));
    return text;
}

// Each test runs with a fresh temporary directory as its working directory; SetUp and TearDown
// both reset the global AppState, debug mode, openers and time source, so no test sees state left
// by another.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        cwd = std::make_unique<testutil::ScopedCwd>(dir.path());
        g_app = AppState{};
        SetDebugMode(false);
        ClearOpeners();
        platform::SetLocalTimeSource(FixedTime);
    }
    void TearDown() override {
        ClearOpeners();
        g_app = AppState{};
        SetDebugMode(false);
        platform::SetLocalTimeSource(nullptr);
    }
    // Runs start-up to the opener chain; false when a step failed.
    bool Start(std::vector<const char*> args) {
        // The program name goes first as argv[0]; the logbook and the stderr message in NoDataFile
        // are built from it.
        args.insert(args.begin(), "zelt2view");
        int status = 0;
        // The status StartOptions fills in is not checked here; only its bool result decides.
        if (!StartOptions(int(args.size()), args.data(), status)) return false;
        if (!FindDataFiles()) return false;
        OpenViewerArchives();
        RegisterFileOpeners();
        return true;
    }

    testutil::TempDir dir;
    // Declared after dir, so it is created after the temporary directory exists and destroyed
    // before it is removed, restoring the old working directory first.
    std::unique_ptr<testutil::ScopedCwd> cwd;
};

}  // namespace

TEST_F(Startup, DebugModeWritesTheLogbook) {
    WriteArchive("demo.dat", {{"demo.ini", "x"}});
    // The expected Parameters line shows the arguments rejoined inside one pair of quotes, with
    // each quote inside them doubled.
    ASSERT_TRUE(Start({"DebugMode", "\"quoted\" word", "windowed", "nosound", "zbuffer", "wbuffer", "directlaunch"}));
    std::string expected =
        " ZELT2 Win32 Viewer - Error Logbook\n"
        "------------------------------------\n"
        "\n"
        "Launch time: Sat Dec  5 09:07:03 2026\n"
        "\n"
        "Parameters: \"DebugMode \"\"\"quoted\"\" word\" windowed nosound zbuffer wbuffer directlaunch\"\n"
        "  debugging mode (creation of error.txt) enabled!\n"
        "  directlaunch (no GUI) enabled!\n"
        "  windowed mode enabled!\n"
        "  sound/music disabled by default!\n"
        "  w-buffer disabled!\n"
        "  w-buffer enabled (if avaible)!\n"
        "Module filename: " +
        platform::ModuleFileName() +
        "\n"
        "Seeking for datafiles...\n"
        "  Found datafile demo.dat\n"
        "Using datafile demo.dat\n";
    EXPECT_EQ(ReadFile("error.txt"), expected);
    // The logbook reports both buffer options in argument order, and the flag ends true because
    // wbuffer follows zbuffer.
    EXPECT_TRUE(dd_wBufferAllowed) << "wbuffer is tested after zbuffer";
    EXPECT_FALSE(g_app.fullscreen);
    EXPECT_TRUE(g_app.soundDisabledByDefault);
    EXPECT_TRUE(g_app.directLaunch);
}

TEST_F(Startup, WithoutDebugModeNoLogbookSameDecisions) {
    WriteFile("error.txt", "old");
    WriteArchive("demo.dat", {{"demo.ini", "x"}});
    // Here "debugmode" is read as the value of --datafile, not as the option, so no logbook is
    // written and start-up fails because no such data file exists.
    ASSERT_TRUE(Start({"windowed", "--datafile", "debugmode"}) == false) << "the value names a missing data file";
    EXPECT_EQ(ReadFile("error.txt"), "old");
    // The first Start changed the global state, so it is reset before the second run.
    g_app = AppState{};
    ASSERT_TRUE(Start({"windowed"}));
    EXPECT_EQ(ReadFile("error.txt"), "old");
    EXPECT_FALSE(g_app.fullscreen);
    // The member of demo.dat is reachable through the openers even though no data file was named.
    EXPECT_EQ(Contents("demo.ini"), "x");
}

TEST_F(Startup, DataFileSearch) {
    std::vector<std::string> lines;
    SetLogObserver([&](std::string_view line) { lines.emplace_back(line); });
    WriteArchive("one.dat", {{"demo.ini", "one"}});
    WriteArchive("two.dat", {{"demo.ini", "two"}});
    // broken.dat, notes.txt and the folder.dat directory must not show up among the found data
    // files; only one.dat and two.dat do.
    WriteFile("broken.dat", "DERIriv\x1A garbage");
    WriteFile("notes.txt", "text");
    fs::create_directory("folder.dat");
    ASSERT_TRUE(Start({}));
    SetLogObserver({});

    std::vector<std::string> found;
    // The expected order is taken from the platform's own enumeration rather than assumed
    // alphabetical, since the first file enumerated is the one used.
    for (const std::string& name : platform::ListRegularFiles(""))
        if (name == "one.dat" || name == "two.dat") found.push_back(name);
    std::vector<std::string> expected{"Seeking for datafiles...", "  Found datafile " + found[0],
                                      "  Found datafile " + found[1], "Using datafile " + found[0]};
    // Only the lines from the search heading on are compared; earlier log lines are ignored.
    std::vector<std::string> search(std::find(lines.begin(), lines.end(), expected[0]), lines.end());
    EXPECT_EQ(search, expected) << "both are found, the first enumerated is used";
    EXPECT_EQ(Contents("demo.ini"), found[0] == "one.dat" ? "one" : "two");
}

TEST_F(Startup, NoDataFile) {
    WriteFile("broken.dat", "DERIriv\x1A garbage");
    testing::internal::CaptureStderr();
    // Start fails at the data-file search and reports it on stderr, prefixed with argv[0].
    EXPECT_FALSE(Start({}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zelt2view: No datafile found!\n");
}

TEST_F(Startup, OpenerOrder) {
    WriteArchive("demo.dat", {{"a.txt", "datafile"}});
    WriteArchive("dxrunner.dat", {{"a.txt", "viewer"}, {"b.txt", "viewer"}, {"c.txt", "viewer"}});
    WriteFile("data/a.txt", "data dir");
    WriteFile("data/b.txt", "data dir");
    WriteFile("a.txt", "disk");
    WriteFile("b.txt", "disk");
    WriteFile("c.txt", "disk");
    WriteFile("d.txt", "disk");
    // The lookup order follows from the contents: the named data file first, then the data
    // directory, then the viewer archive dxrunner.dat, then loose files on disk.
    ASSERT_TRUE(Start({"--datafile", "demo.dat"}));
    EXPECT_EQ(Contents("a.txt"), "datafile");
    EXPECT_EQ(Contents("b.txt"), "data dir");
    EXPECT_EQ(Contents("c.txt"), "viewer");
    EXPECT_EQ(Contents("d.txt"), "disk");
    EXPECT_EQ(Contents("e.txt"), "<none>");
}
