// view3D bodies: what each subcommand refuses, with its place in the script (where the
// subcommand begins), and the subcommand registry as the player fills it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "view3dtest.h"

using view3dtest::View3DTest;

namespace {

class View3DParse : public View3DTest {};

// Each body below must be refused at load, with a report that names the file and a (line, column)
// place. Refusals of a known word point at where that word starts, such as (2,1) after a `use`
// line. Syntax errors point just past the unknown word: "spin" is four letters, so the report says
// column 5.
TEST_F(View3DParse, EveryRefusalNamesItsPlace) {
    // Only the "glow" texture exists, so in the flare case the first element loads and the second,
    // "dim", is the one that fails.
    memory.files["textures\\glow.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    const struct {
        const char* body;
        const char* report;
    } cases[] = {
        {"show \"Root\"; }", "body.zs(1,1) An animation must be specified before the show command can be used!"},
        {"hide all; }", "body.zs(1,1) An animation must be specified before the hide command can be used!"},
        {"draw all; }", "body.zs(1,1) An animation must be specified before the draw command can be used!"},
        {"magnet \"Magnet\" at all; }", "body.zs(1,1) An animation must be specified before the magnet command can be used!"},
        {"frames 0; }", "body.zs(1,1) An animation must be specified before the frames command can be used!"},
        {"camera \"Cam\"; }", "body.zs(1,1) An animation must be specified before the camera command can be used!"},
        {"flare \"Root\" { }", "body.zs(1,1) An animation must be used first!"},
        {"use \"scene\";\nshow \"Root\", \"Nope\"; }", "body.zs(2,1) Object \"Nope\" does not exists in 3DS animation!"},
        {"use \"scene\";\ndraw \"Nope\"; }", "body.zs(2,1) Object \"Nope\" does not exists in 3DS animation!"},
        {"use \"scene\";\nmagnet \"Nope\" at all; }", "body.zs(2,1) Could not find magnet object named \"Nope\"!"},
        {"use \"scene\";\nmagnet \"Magnet\" at \"Ball\", \"Root\"; }", "body.zs(2,1) Object \"Root\" is no mesh!"},
        {"use \"scene\";\ncamera \"Nope\"; }", "body.zs(2,1) Could not find camera named \"Nope\"!"},
        {"use \"scene\";\ncamera \"Root\"; }", "body.zs(2,1) Object \"Root\" must be camera object!"},
        {"use \"scene\";\ncamera \"Cam\" at \"Nope\"; }", "body.zs(2,1) Could not find target named \"Nope\"!"},
        {"use \"scene\";\ncamera \"Cam\" at \"Cam\"; }", "body.zs(2,1) Camera cannot be same object as target!"},
        {"use \"scene\";\nflare \"Nope\" { }", "body.zs(2,1) Could not find object \"Nope\" in animation!"},
        {"use \"scene\";\nflare \"Root\" {\n \"glow\", 0, 0.1, (1, 1, 1, 1), additive;\n \"dim\", 0, 0.1, (1, 1, 1, 1), mixing; }",
         "body.zs(4,2) Could not load flare texture \"dim\"!"},
        {"use \"scene\";\nspin; }", "body.zs(2,5) Error 201 occured: Syntax error!"},
        {"use \"scene\";\nFog disabled; }", "body.zs(2,4) Error 201 occured: Syntax error!"},
    };
    // Each case gets a fresh view and an empty log, so the report it looks for can only come from
    // that body.
    for (const auto& c : cases) {
        cZELTview3D view(demo.get());
        log.clear();
        EXPECT_EQ(Load(view, c.body), -1) << c.body;
        EXPECT_TRUE(Logged(c.report)) << c.body << "\n" << Log();
        // The refused subcommand is never kept: a body that began with `use` holds just that one,
        // and the others hold none.
        EXPECT_TRUE(view.subcommands.size() <= 1u) << c.body;
    }
}

// Every word appears here in its longest form, and the test checks which registry entry each
// parsed subcommand came from, in body order.
TEST_F(View3DParse, EverySubcommandReadsItsFullForm) {
    memory.files["textures\\glow.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    auto view = View(
        "use \"scene\";\n"
        "frames linear 0 to 200, 1;\n"
        "camera \"Cam\" at \"Tgt\", 1 to linear 100 to 500;\n"
        "camera_stretch 1, softy 1 to 2;\n"
        "alpha 0.5; tint (1, 0.5, 0.25); wireframed 0; culling interpolate { 0 : 1, 0.5 : 0 };\n"
        "fog (1, 0, 0) ranged 0, 1; fog disabled;\n"
        "magnet \"Magnet\" at all radius 2; magnet \"Rock\" at \"Ball\", \"Rock\";\n"
        "show all; hide \"Inner\", \"Cam\"; draw all; draw \"Ball\";\n"
        "clearzbuffer; flush;\n"
        "flare \"Root\" {\n"
        "  \"glow\", 0, 0.1, (1, 1, 1, 1), additive;\n"
        "  \"glow\", interpolate linear { 0 : 0.5, 1 : 1 }, 0.2, (1, 0, 0, 0.5), interpolate { 0 : mixing, 0.5 : filter };\n"
        "}\n"
        "fade_to_color (128, 0, 0, 0);\n"
        "}");
    std::vector<u32> ids;
    // A subcommand does not store its ID, so the matching entry is found by building a fresh
    // object with each entry's factory and comparing dynamic types.
    for (const auto& sub : view->subcommands) {
        // Every subcommand comes from the entry of its word.
        for (const _tZELT3Dcommand* entry : Registered3DCommands()) {
            // Entries without a factory are skipped, because they can produce no object to
            // compare.
            if (entry->factory && typeid(*entry->factory(view.get())) == typeid(*sub)) {
                ids.push_back(entry->id);
                break;
            }
        }
    }
    // The IDs follow the body word by word, with `use` first. A word used twice adds its ID twice:
    // fog twice (0xFE000004), magnet twice (0xFE00000D) and draw twice (0xFE000003).
    EXPECT_EQ(ids, (std::vector<u32>{0xFE000000, 0xFE000007, 0xFE00000B, 0xFE00000E, 0xFE000009, 0xFE00000A,
                                     0xFE000005, 0xFE000006, 0xFE00000D, 0xFE00000D, 0xFE000004, 0xFE000004,
                                     0xFE000001, 0xFE000002, 0xFE000003, 0xFE000003, 0xFE000008, 0xFE00000C,
                                     0xFE000300, 0xFE000400}));
}

// The extended set brings the registry to 17 entries. Making views, or starting the player again,
// must not add them a second time. A new entry is refused if its word is already taken or if its
// ID is.
TEST_F(View3DParse, TheExtendedSetAddsFlareAndFadeOnceHoweverOftenViewsAreMade) {
    ASSERT_EQ(Registered3DCommands().size(), 17u);
    EXPECT_STREQ(Find3DCommandId(0xFE000300)->name, "flare");
    EXPECT_STREQ(Find3DCommandId(0xFE000400)->name, "fade_to_color");
    for (int i = 0; i < 3; i++) {
        std::unique_ptr<cZELTcommand> view = NewZELTview3D(demo.get());
        ASSERT_TRUE(view);
        memory.files["body.zs"] = "use \"scene\"; }";
        EXPECT_EQ(Load(static_cast<cZELTview3D&>(*view), "use \"scene\"; }"), 1);
    }
    // The player's start again (the commands start over, the subcommands stay).
    ASSERT_TRUE(ZELTinit());
    ASSERT_TRUE(ZELT2extendedInit());
    EXPECT_EQ(Registered3DCommands().size(), 17u);

    log.clear();
    // This entry reuses the word "flare" with a new ID, while the next one reuses fade_to_color's
    // ID under a new word. Each is refused by a different check, and that check's message is
    // logged.
    const _tZELT3Dcommand otherFlare{"flare", kTokIdentifier, 0xFE000301, nullptr};
    const _tZELT3Dcommand otherFade{"fade", kTokIdentifier, 0xFE000400, nullptr};
    EXPECT_FALSE(Register3DCommand(&otherFlare));
    EXPECT_FALSE(Register3DCommand(&otherFade));
    EXPECT_EQ(log, (std::vector<std::string>{"Register3DCommand(): token/command already in use!",
                                             "Register3DCommand(): ID already in use! (0xFE000400)"}));
    // A word registered without a factory names no subcommand.
    const _tZELT3Dcommand spin{"spin", kTokIdentifier, 0xFE000500, nullptr};
    // The registration succeeds, which is why the count reaches 18 below. The failed load
    // afterwards does not remove the entry.
    ASSERT_TRUE(Register3DCommand(&spin));
    cZELTview3D view(demo.get());
    EXPECT_EQ(Load(view, "spin; }"), -1);
    EXPECT_TRUE(Logged("body.zs(1,5) Error 201 occured: Syntax error!")) << Log();
    EXPECT_EQ(Registered3DCommands().size(), 18u);
}

}  // namespace

namespace {

// A subcommand of a module outside the player: it fails every frame.
class Failing : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    // A return of 0 reports failure for the frame.
    int Execute(float, float, float) override { return 0; }
};

std::unique_ptr<cZELT3Dcommand> NewFailing(cZELTview3D* view) { return std::make_unique<Failing>(view); }

TEST_F(View3DParse, ARegisteredSubcommandRunsInItsPlaceAndItsFailureEndsTheFrame) {
    const _tZELT3Dcommand failing{"fail", kTokIdentifier, 0xFE000600, NewFailing};
    ASSERT_TRUE(Register3DCommand(&failing));
    cZELTview3D view(demo.get());
    // The subcommands are numbered from 0: use is #0, show #1 and fail #2, the number the log
    // names.
    ASSERT_EQ(Load(view, "use \"scene\"; show all; fail; hide all; }"), 1) << Log();
    // Root's show flag starts at 7. After the frame, 1 means "show all" ran, while 0 would mean
    // the later "hide all" ran as well.
    Node("Root")->extra[0] = 7;
    log.clear();
    EXPECT_EQ(view.Work(0, 0, 0), 0);
    EXPECT_EQ(log, std::vector<std::string>{"view3D command #2 failed!"});
    EXPECT_EQ(Node("Root")->extra[0], 1) << "the subcommands before it ran, those after did not";
    // The frame's scene was closed: the next one opens.
    EXPECT_EQ(D3Ddevice->BeginScene(), D3D_OK);
    EXPECT_EQ(D3Ddevice->EndScene(), D3D_OK);
}

}  // namespace
