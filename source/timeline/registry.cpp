#include "timeline/registry.h"

#include <cstring>

#include "effects2d/factories.h"
#include "sound/music_volume.h"
#include "sound/sample.h"
#include "timeline/command.h"

namespace {

std::vector<const _tZELTcommandEntry*> g_commands;

std::unique_ptr<cZELTcommand> NewNop(cZELTdemo* demo) { return std::make_unique<cZELTcommand>(demo); }

const _tZELTcommandEntry kNop = {"nop", 0xFE000000, NewNop};

// Registration order of the extended set. Commands without a factory belong to modules that
// the player does not have yet.
const _tZELTcommandEntry kExtended[] = {
    {"clear", 0xFE000001, NewZELTclear},
    {"fade_to_color", 0xFE000002, NewZELTfade_to_color},
    {"picture", 0xFE000003, NewZELTpicture},
    {"music_volume", 0xFE000004, NewZELTmusic_volume},
    {"pixel_crossfade", 0xFE000005, NewZELTpixel_crossfade},
    {"motion_blur", 0xFE000006, NewZELTmotion_blur},
    {"copy", 0xFE000007, NewZELTcopy},
    {"scrolly", 0xFE000009, NewZELTscrolly},
    {"sample", 0xFE00000A, NewZELTsample},
    {"bumpscroller", 0xFE00000B, NewZELTbumpscroller},
    {"slideshow", 0xFE00000C, NewZELTslideshow},
    {"morph", 0xFE00000D, NewZELTmorph},
    {"logo_rot3d", 0xFE00000E, NewZELTlogo_rot3d},
    {"colorball", 0xFE00000F, NewZELTcolorball},
    {"view3D", 0xFE000010, nullptr},
    {"sprite", 0xFE000008, NewZELTsprite},
    {"grab_texture", 0xFE000011, NewZELTgrab_texture},
    {"wobble", 0xFE000012, NewZELTwobble},
    {"rotozoomer", 0xFE000013, NewZELTrotozoomer},
    {"blob", 0xFE000014, NewZELTblob},
};

}  // namespace

int ZELTregister(const _tZELTcommandEntry* entry) {
    if (!entry || !entry->keyword) return 0;
    for (const _tZELTcommandEntry* known : g_commands)
        if (!std::strcmp(known->keyword, entry->keyword) || known->id == entry->id) return 0;
    g_commands.push_back(entry);
    return 1;
}

const _tZELTcommandEntry* ZELTfindCommand(const char* keyword) {
    if (!keyword) return nullptr;
    for (const _tZELTcommandEntry* entry : g_commands)
        if (!std::strcmp(entry->keyword, keyword)) return entry;
    return nullptr;
}

const _tZELTcommandEntry* ZELTfindCommandId(u32 id) {
    for (const _tZELTcommandEntry* entry : g_commands)
        if (entry->id == id) return entry;
    return nullptr;
}

const std::vector<const _tZELTcommandEntry*>& ZELTcommands() { return g_commands; }

int ZELTinit() {
    g_commands.clear();
    // The built-in view3D subcommands are registered here once the 3D engine is built.
    if (!ZELTregister(&kNop)) {
        ZELTfree();
        return 0;
    }
    return 1;
}

int ZELT2extendedInit() {
    for (const _tZELTcommandEntry& entry : kExtended)
        if (!ZELTregister(&entry)) return 0;
    // The view3D subcommands `flare` and `fade_to_color` join them with the 3D engine.
    return 1;
}

void ZELTfree() {
    g_commands.clear();
    g_commands.shrink_to_fit();
}
