// zelt2view's start-up as a user runs it.
#include <gtest/gtest.h>

#include "deriv/derivwriter.h"
#include "testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::WriteFile;

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");
const std::string kDeriv = testutil::BuiltProgram("deriv");

// Splits on '\n' without keeping the separators. A final newline adds no empty element, an empty
// line in the middle yields "", and empty text yields no lines. For example, "a\n\nb\n" gives
// {"a", "", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The archive holds only a one-byte demo.ini, which is enough to be found as a data file but fails
// to parse as a demo collection.
void WriteDataFile(const fs::path& path) {
    DerivWriter writer;
    writer.Add("demo.ini", {'x'}, 11);
    std::vector<u8> bytes = writer.Finish();
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

// An unknown option fails with status 1 and the usage text on stderr. --help prints to stdout with
// status 0.
TEST(ViewerStartup, CommandLineErrorsAndHelp) {
    testutil::TempDir dir;
    auto bogus = RunProgram({kViewer, "--bogus"}, dir.path());
    EXPECT_EQ(bogus.status, 1);
    EXPECT_NE(bogus.err.find("zelt2view: unknown option --bogus\nusage: zelt2view"), std::string::npos) << bogus.err;
    auto help = RunProgram({kViewer, "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--datafile NAME"), std::string::npos);
    EXPECT_EQ(RunProgram({kViewer, "--version"}, dir.path()).status, 0);
}

// Only an unrelated file is present, so the search for data files finds nothing. With debugmode
// the same message, without the program prefix, is the last line of error.txt.
TEST(ViewerStartup, NoDataFileIsAFatalLine) {
    testutil::TempDir dir;
    WriteFile(dir.path() / "other.txt", "x");
    auto result = RunProgram({kViewer, "debugmode"}, dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "zelt2view: No datafile found!\n");
    auto lines = Lines(ReadFile(dir.path() / "error.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "No datafile found!");
}

// The viewer copy lives in bin/ with the archive appended, so the "DERIriv/EXE archive found!"
// line comes from the executable itself.
TEST(ViewerStartup, LogbookUpToTheOpenerChain) {
    testutil::TempDir dir;
    WriteDataFile(dir.path() / "demo.dat");
    // A copy of the viewer with its resource archive appended, as the build ships it.
    DerivWriter resources;
    resources.Add("fonts\\Arial.PCX", std::vector<u8>(300, 7), 11);
    std::vector<u8> bytes = resources.Finish();
    WriteFile(dir.path() / "res" / "dxrunner.dat", std::string(bytes.begin(), bytes.end()));
    fs::path viewer = dir.path() / "bin" / "zelt2view";
    fs::create_directories(viewer.parent_path());
    fs::copy_file(kViewer, viewer);
    ASSERT_EQ(RunProgram({kDeriv, "append-exe", viewer.string(), (dir.path() / "res" / "dxrunner.dat").string()}, dir.path())
                  .status,
              0);

    // The copy is run by its own path from the temporary directory, where demo.dat is found.
    auto result = RunProgram({viewer.string(), "debugmode", "windowed"}, dir.path());
    EXPECT_EQ(result.status, 1) << "LoadDC() fails";
    EXPECT_NE(result.err.find("zelt2view: "), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path() / "stdout")) << "nothing else is written";

    auto lines = Lines(ReadFile(dir.path() / "error.txt"));
    // This keeps the header indexing and the slice below in range. The exact number of lines is
    // checked by the comparison at the end.
    ASSERT_GE(lines.size(), 16u);
    EXPECT_EQ(lines[0], " ZELT2 Win32 Viewer - Error Logbook");
    EXPECT_EQ(lines[1], std::string(36, '-'));
    EXPECT_EQ(lines[2], "");
    // rfind at position 0 tests for the prefix only, since the launch time differs from run to
    // run.
    EXPECT_EQ(lines[3].rfind("Launch time: ", 0), 0u);
    EXPECT_EQ(lines[4], "");
    // This skips the five header lines and drops the last line, so the tail of the logbook after
    // the parse error is not compared.
    std::vector<std::string> rest(lines.begin() + 5, lines.end() - 1);
    std::vector<std::string> expected{"Parameters: \"debugmode windowed\"",
                                      "  debugging mode (creation of error.txt) enabled!",
                                      "  windowed mode enabled!",
                                      "Module filename: " + fs::canonical(viewer).string(),
                                      "Seeking for datafiles...",
                                      "  Found datafile demo.dat",
                                      "Using datafile demo.dat",
                                      "DERIriv/EXE archive found!",
                                      "    dxrunner.dat (" + std::to_string(bytes.size()) + " bytes)",
                                      "  1 file found",
                                      "  chosen dxrunner.dat from DERIriv/EXE archive!",
                                      // the placeholder demo.ini is no demo collection
                                      "demo.ini(1,2) Error 100 occured: Syntax error!",
                                      ""};
    // The archive size is the appended archive's byte count, so changing its members changes that
    // expected line.
    EXPECT_EQ(rest, expected);
}
