// The command registry and its registration rules.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "timeline/command.h"
#include "timeline/registry.h"

using ::testing::ElementsAre;

namespace {

class Registry : public ::testing::Test {
protected:
    // Emptying the registry after each test keeps entries from one test out of the next.
    void TearDown() override { ZELTfree(); }
};

std::vector<std::string> Keywords() {
    std::vector<std::string> keywords;
    for (const _tZELTcommandEntry* entry : ZELTcommands()) keywords.push_back(entry->keyword);
    return keywords;
}

TEST_F(Registry, TheCommandsOfThePlayerInTheirOrder) {
    // ZELTinit registers only nop.
    ASSERT_EQ(ZELTinit(), 1);
    EXPECT_THAT(Keywords(), ElementsAre("nop"));
    ASSERT_EQ(ZELT2extendedInit(), 1);
    EXPECT_THAT(Keywords(), ElementsAre("nop", "clear", "fade_to_color", "picture", "music_volume", "pixel_crossfade",
                                        "motion_blur", "copy", "scrolly", "sample", "bumpscroller", "slideshow", "morph",
                                        "logo_rot3d", "colorball", "view3D", "sprite", "grab_texture", "wobble",
                                        "rotozoomer", "blob"));
    std::vector<u32> ids;
    // Ids are shown as offsets from 0xFE000000: sprite, with offset 8, comes after view3D, with
    // offset 16, so list order follows the order of registration, not id order.
    for (const _tZELTcommandEntry* entry : ZELTcommands()) ids.push_back(entry->id - 0xFE000000u);
    EXPECT_THAT(ids, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 8, 17, 18, 19, 20));
    EXPECT_EQ(ZELTfindCommand("sprite")->id, 0xFE000008u);
    EXPECT_EQ(ZELTfindCommandId(0xFE000010u), ZELTfindCommand("view3D"));
    // Lookup by keyword is case-sensitive, and an unused id finds nothing.
    EXPECT_EQ(ZELTfindCommand("VIEW3D"), nullptr) << "keywords are exact";
    EXPECT_EQ(ZELTfindCommandId(0xFE000015u), nullptr);
    // Registering the set twice stops at its first entry.
    EXPECT_EQ(ZELT2extendedInit(), 0);
    EXPECT_EQ(ZELTcommands().size(), 21u);
    // Init starts over.
    ASSERT_EQ(ZELTinit(), 1);
    EXPECT_THAT(Keywords(), ElementsAre("nop"));
    // After ZELTfree nothing is registered, not even nop.
    ZELTfree();
    EXPECT_TRUE(ZELTcommands().empty());
    EXPECT_EQ(ZELTfindCommand("nop"), nullptr);
}

TEST_F(Registry, RegistrationRules) {
    ASSERT_EQ(ZELTinit(), 1);
    static const _tZELTcommandEntry upper = {"NOP", 0xFE000100, nullptr};
    static const _tZELTcommandEntry sameId = {"other", 0xFE000000, nullptr};
    static const _tZELTcommandEntry sameKeyword = {"nop", 0xFE000101, nullptr};
    static const _tZELTcommandEntry noKeyword = {nullptr, 0xFE000102, nullptr};
    struct Case {
        const _tZELTcommandEntry* entry;
        int result;
    } cases[] = {
        {nullptr, 0},
        {&upper, 1},  // differs only in letter case
        {&sameId, 0},
        {&sameKeyword, 0},
        {&noKeyword, 0},
        {&upper, 0},  // already there
    };
    // Rejected: a null entry, a duplicate id, an exact duplicate keyword, a null keyword, and an
    // entry already present; a keyword that differs only in letter case is accepted.
    for (const Case& c : cases) EXPECT_EQ(ZELTregister(c.entry), c.result);
    EXPECT_THAT(Keywords(), ElementsAre("nop", "NOP"));
}

TEST_F(Registry, NopIsTheBaseCommand) {
    ASSERT_EQ(ZELTinit(), 1);
    const _tZELTcommandEntry* nop = ZELTfindCommand("nop");
    ASSERT_TRUE(nop && nop->factory);
    // The nop factory is called with nullptr and returns a base command with zero times and no
    // condition, whose Work and Restore both return 1.
    std::unique_ptr<cZELTcommand> command = nop->factory(nullptr);
    EXPECT_EQ(command->start, 0);
    EXPECT_EQ(command->end, 0);
    EXPECT_EQ(command->length, 0);
    EXPECT_FALSE(command->condition);
    EXPECT_EQ(command->Work(1, 2, 3), 1);
    EXPECT_EQ(command->Restore(), 1);
}

}  // namespace
