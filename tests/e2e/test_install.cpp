// The player as installed software: this build installed into a scratch prefix (as it is and
// stripped), the Debian package made of it, and the manual pages against the programs' usage.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "testutil.h"
#include "xvfb.h"

namespace fs = std::filesystem;
using testutil::HaveProgram;
using testutil::ReadFile;
using testutil::RunProgram;
using testutil::RunResult;

namespace {

const fs::path kBuild = ZELT_BIN_DIR;

// What the installation holds, relative to its prefix.
const char* const kInstalledFiles[] = {
    "bin/zelt2view",
    "bin/deriv",
    "share/man/man1/zelt2view.1",
    "share/man/man1/deriv.1",
    "share/doc/zelt2/authoring.md",
    "share/doc/zelt2/images/camera_auto.png",
    "share/zelt2/demo.dat",
    "share/applications/zelt2view.desktop",
};

std::string Describe(const RunResult& r) { return "status " + std::to_string(r.status) + "\n" + r.out + r.err; }

// The line of a text that starts with key, without the key.
std::string LineAfter(const std::string& text, const std::string& key) {
    size_t at = text.find("\n" + key);
    if (at == std::string::npos) return "";
    at += 1 + key.size();
    return text.substr(at, text.find('\n', at) - at);
}

// The sample demo played by an installed player for a few frames, from a folder that holds
// nothing of the player's; the logbook goes to standard error.
RunResult PlayInstalledSample(const fs::path& prefix) {
    testutil::TempDir elsewhere;
    return RunProgram({(prefix / "bin/zelt2view").string(), "--datafile", (prefix / "share/zelt2/demo.dat").string(),
                       "--headless", "--frames", "3", "--capture", "frames", "--log"},
                      elsewhere.path());
}

void ExpectSamplePlays(const fs::path& prefix) {
    RunResult run = PlayInstalledSample(prefix);
    EXPECT_EQ(run.status, 0) << Describe(run);
    // The resources are read from the executable itself, not from a file beside it.
    EXPECT_NE(run.err.find("chosen dxrunner.dat from DERIriv/EXE archive!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("LoadDemo() succeeded."), std::string::npos) << run.err;
}

}  // namespace

// Installed as it is built and stripped, the player works from any folder: the sample demo
// plays, the setup dialog (whose resources are appended to the executable, which installing
// and stripping rewrite) opens, and the desktop entry and manual pages name the prefix's files.
TEST(Install, PlainAndStrippedPlayersWorkFromAnyFolder) {
    for (bool strip : {false, true}) {
        SCOPED_TRACE(strip ? "stripped" : "as built");
        testutil::TempDir dir;
        const fs::path prefix = dir.path() / "prefix";
        std::vector<std::string> install{ZELT_CMAKE, "--install", kBuild.string(), "--prefix", prefix.string()};
        if (strip) install.push_back("--strip");
        RunResult installed = RunProgram(install, dir.path());
        ASSERT_EQ(installed.status, 0) << Describe(installed);
        for (const char* file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
        if (strip) {
            EXPECT_LT(fs::file_size(prefix / "bin/zelt2view"), fs::file_size(kBuild / "zelt2view")) << "not stripped";
        }

        ExpectSamplePlays(prefix);
        RunResult list = RunProgram({(prefix / "bin/deriv").string(), "list", (prefix / "share/zelt2/demo.dat").string()},
                                    dir.path());
        EXPECT_EQ(list.status, 0) << Describe(list);
        EXPECT_NE(list.out.find("demo.ini"), std::string::npos) << list.out;

        const std::string desktop = ReadFile(prefix / "share/applications/zelt2view.desktop");
        EXPECT_EQ(LineAfter(desktop, "Exec="),
                  (prefix / "bin/zelt2view").string() + " --datafile " + (prefix / "share/zelt2/demo.dat").string());
        const std::string page = ReadFile(prefix / "share/man/man1/zelt2view.1");
        EXPECT_NE(page.find((prefix / "share/zelt2/demo.dat").string()), std::string::npos);
        for (const char* file : {"share/man/man1/zelt2view.1", "share/man/man1/deriv.1", "share/applications/zelt2view.desktop"})
            EXPECT_EQ(ReadFile(prefix / file).find('@'), std::string::npos) << file << ": a placeholder is left";
        if (HaveProgram("desktop-file-validate")) {
            RunResult valid = RunProgram({"desktop-file-validate", (prefix / "share/applications/zelt2view.desktop").string()},
                                         dir.path());
            EXPECT_EQ(valid.status, 0) << Describe(valid);
            EXPECT_EQ(valid.out + valid.err, "");
        } else {
            std::printf("desktop-file-validate is not installed: the desktop entry is not validated\n");
        }

        if (!HaveXvfbTools()) {
            std::printf("Xvfb, xdotool or ImageMagick is not installed: the dialog is not tried\n");
            continue;
        }
        testutil::TempDir elsewhere;
        XvfbRun dialog = RunUnderXvfb(elsewhere.path(), "1024x768",
                                      "--datafile '" + (prefix / "share/zelt2/demo.dat").string() + "'",
                                      "loaded 1\nkey Escape\n", {}, (prefix / "bin/zelt2view").string());
        EXPECT_NE(dialog.log.find("GUI interface loaded"), std::string::npos) << dialog.log;
        EXPECT_EQ(dialog.status, "0\n") << dialog.log;
    }
}

// The package CPack makes of this build, without building again: its control fields, with the
// shared libraries' packages as dependencies, its files, and its stripped player playing the
// sample demo.
TEST(Install, DebianPackage) {
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps"})
        if (!HaveProgram(tool)) GTEST_SKIP() << tool << " is not installed (dpkg-dev)";
    testutil::TempDir dir;
    RunResult pack = RunProgram({ZELT_CPACK, "-G", "DEB", "--config", (kBuild / "CPackConfig.cmake").string(), "-B",
                                 dir.str()},
                                dir.path());
    ASSERT_EQ(pack.status, 0) << Describe(pack);
    fs::path found;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().extension() == ".deb") found = entry.path();
    ASSERT_FALSE(found.empty()) << pack.out;

    RunResult fields = RunProgram({"dpkg-deb", "-f", found.string()}, dir.path());
    ASSERT_EQ(fields.status, 0) << Describe(fields);
    const std::string control = "\n" + fields.out;
    EXPECT_EQ(LineAfter(control, "Package: "), "zelt2");
    EXPECT_EQ(LineAfter(control, "Version: "), ZELT_VERSION);
    std::string arch = RunProgram({"dpkg", "--print-architecture"}, dir.path()).out;
    EXPECT_EQ(LineAfter(control, "Architecture: ") + "\n", arch);
    EXPECT_EQ(found.filename(), "zelt2_" ZELT_VERSION "_" + LineAfter(control, "Architecture: ") + ".deb");
    EXPECT_NE(LineAfter(control, "Description: ").find("demo player"), std::string::npos) << control;
    const std::string depends = LineAfter(control, "Depends: ");
    for (const char* library : {"libc6 ", "libsdl2-2.0-0 ", "libopenmpt0 ", "libsndfile1 ", "libpng16-16 ", "zlib1g "})
        EXPECT_NE((depends + " ").find(library), std::string::npos) << library << " in " << depends;

    const fs::path root = dir.path() / "root";
    RunResult unpack = RunProgram({"dpkg-deb", "-x", found.string(), root.string()}, dir.path());
    ASSERT_EQ(unpack.status, 0) << Describe(unpack);
    for (const char* file : kInstalledFiles) EXPECT_TRUE(fs::is_regular_file(root / "usr" / file)) << file;
    EXPECT_EQ(LineAfter(ReadFile(root / "usr/share/applications/zelt2view.desktop"), "Exec="),
              "/usr/bin/zelt2view --datafile /usr/share/zelt2/demo.dat");
    ExpectSamplePlays(root / "usr");
}

// Every option and bare word the usage lists, and every deriv command, is in the manual page,
// and the pages format without a warning.
TEST(Install, ManualPagesCoverTheUsage) {
    const fs::path pages = ZELT_PACKAGING_DIR;
    struct Case {
        std::vector<std::string> command;
        const char* page;
        std::regex item;
    } cases[] = {
        {{testutil::BuiltProgram("zelt2view"), "--help"}, "zelt2view.1", std::regex(R"(--[a-z0-9-]+|\[([a-z]+)\])")},
        {{testutil::BuiltProgram("deriv")}, "deriv.1", std::regex(R"(--[a-z0-9-]+|deriv ([a-z-]+))")},
    };
    for (const Case& c : cases) {
        testutil::TempDir dir;
        RunResult usage = RunProgram(c.command, dir.path());
        std::string page = ReadFile(pages / c.page);
        // The page's source spells a dash \- and sets words in fonts with \f escapes.
        page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
        page = std::regex_replace(page, std::regex(R"(\\f[BIRP])"), "");
        std::set<std::string> items;
        const std::string text = usage.out + usage.err;
        for (std::sregex_iterator it(text.begin(), text.end(), c.item), end; it != end; ++it)
            items.insert((*it)[1].matched ? (*it)[1].str() : (*it)[0].str());
        EXPECT_GT(items.size(), 3u) << text;
        for (const std::string& item : items) EXPECT_NE(page.find(item), std::string::npos) << c.page << ": " << item;

        if (!HaveProgram("groff")) {
            std::printf("groff is not installed: %s is not formatted\n", c.page);
            continue;
        }
        RunResult format = RunProgram({"groff", "-man", "-t", "-ww", "-z", (pages / c.page).string()}, dir.path());
        EXPECT_EQ(format.status, 0);
        EXPECT_EQ(format.err, "") << c.page;
    }
}
