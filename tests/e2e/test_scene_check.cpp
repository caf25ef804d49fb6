// --check over demos that show 3D scenes through view3D's `use`: good scenes pass, a damaged
// scene or description file fails with status 2 and the loader's and the scanner's lines.
#include <gtest/gtest.h>

#include <map>

#include "deriv/derivwriter.h"
#include "engine3d/chunks.h"
#include "testutil.h"

namespace {

const std::string kViewer = testutil::BuiltProgram("zelt2view");

std::string Script(const std::string& scenes) {
    return "pipeline p { entry 0 : 1 : view3D { " + scenes + " } }\n"
           "sequence s { length 1; relative length 1; pipeline p; }\n"
           "main ( ) { sequence s; eod 1; }\n";
}

testutil::RunResult Check(const std::map<std::string, std::string>& members) {
    testutil::TempDir dir;
    std::map<std::string, std::string> all = members;
    all["demo.ini"] = "demo one { title \"One\"; file \"one.zs\"; }\nmain ( ) { resolution 320, 200; demo one; }\n";
    DerivWriter writer;
    for (const auto& [name, text] : all) writer.Add(name, std::vector<u8>(text.begin(), text.end()), 11);
    std::vector<u8> bytes = writer.Finish();
    testutil::WriteFile(dir.path() / "demo.dat", std::string(bytes.begin(), bytes.end()));
    return testutil::RunProgram({kViewer, "--check"}, dir.path());
}

}  // namespace

TEST(SceneCheck, ADemoUsingScenesPasses) {
    auto result = Check({{"one.zs", Script("use \"small\"; use \"described\";")},
                         {"3ds\\small.3DS", chunks::SmallFile()},
                         {"3ds\\described.dsc", "animation a3ds \"small\" { material \"Wood\" { diffuse (1, 0, 0) } }"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST(SceneCheck, ADamagedSceneFailsWithTheLoaderAndReportLines) {
    struct Case {
        std::map<std::string, std::string> members;
        std::string err;
    } cases[] = {
        {{{"one.zs", Script("use \"small\";")}, {"3ds\\small.3DS", chunks::SmallFile().substr(0, 100)}},
         "Could not load 3ds\\small.3DS (compatibility call)\n"
         "one.zs(1,49) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"gone\";")}}, "Could not load 3ds\\gone.3DS (compatibility call)\n"
                                                  "one.zs(1,48) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"scene\";")},
          {"3ds\\scene.dsc", "animation a3ds \"small\" { material \"x\" { glow } }"},
          {"3ds\\small.3DS", chunks::SmallFile()}},
         "3ds\\scene.dsc(1,45) Error 101 occured: Syntax error!\n"
         "Error on parsing animation description file \"3ds\\scene.dsc\"!\n"
         "one.zs(1,49) Error 114 occured: Error on loading command!\n"},
        {{{"one.zs", Script("use \"scene\";")}, {"3ds\\scene.dsc", "animation a3ds \"broken\" { }"}},
         "Could not load 3ds\\broken.3DS\n"
         "one.zs(1,49) Error 114 occured: Error on loading command!\n"},
    };
    for (const Case& c : cases) {
        auto result = Check(c.members);
        EXPECT_EQ(result.status, 2) << c.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("zelt2view: demo one: LoadDemo() failed!\n"), std::string::npos) << result.err;
    }
}
