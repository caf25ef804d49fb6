// The directory watcher reports files written or moved into a watched directory, and nothing
// for files only read, or written elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/filewatch.h"
#include "testutil.h"

namespace fs = std::filesystem;
using platform::DirectoryWatcher;
using testutil::WriteFile;

TEST(DirectoryWatcher, ReportsWritesAndMovesIn) {
    testutil::TempDir dir;
    fs::create_directories(dir.path() / "watched");
    fs::create_directories(dir.path() / "other");
    const std::string watched = (dir.path() / "watched").string();
    WriteFile(dir.path() / "watched" / "read.zs", "x");

    DirectoryWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    EXPECT_TRUE(watcher.Watch(watched));
    EXPECT_TRUE(watcher.Watch(watched)) << "again: nothing new";
    EXPECT_FALSE(watcher.Watch((dir.path() / "missing").string()));
    EXPECT_TRUE(watcher.Changes().empty());

    testutil::ReadFile(dir.path() / "watched" / "read.zs");       // read only
    WriteFile(dir.path() / "other" / "elsewhere.zs", "x");         // not watched
    WriteFile(dir.path() / "watched" / "written.zs", "x");         // closed after writing
    WriteFile(dir.path() / "other" / "saved.tmp", "x");
    fs::rename(dir.path() / "other" / "saved.tmp", dir.path() / "watched" / "saved.zs");  // moved in
    EXPECT_EQ(watcher.Changes(), (std::vector<std::string>{watched + "/written.zs", watched + "/saved.zs"}));
    EXPECT_TRUE(watcher.Changes().empty()) << "each change once";
}
