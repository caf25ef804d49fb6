/*
 * The extended commands are registered in the table's order, then the 3D extensions.
 * InitCommandRegistries sets up nop and the view3D subcommands, and frees both registries on any
 * failure.
 */
#include "app/commands.h"

#include "effects2d/factories.h"
#include "sound/music_volume.h"
#include "sound/sample.h"
#include "timeline/registry.h"
#include "view3d/view3d.h"

namespace {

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
    {"view3D", 0xFE000010, NewZELTview3D},
    {"sprite", 0xFE000008, NewZELTsprite},
    {"grab_texture", 0xFE000011, NewZELTgrab_texture},
    {"wobble", 0xFE000012, NewZELTwobble},
    {"rotozoomer", 0xFE000013, NewZELTrotozoomer},
    {"blob", 0xFE000014, NewZELTblob},
};

}  // namespace

// Registration follows array order, not id order (sprite's id comes after view3D). A refusal stops
// here, and the entries before it stay registered.
int ZELT2extendedInit() {
    for (const _tZELTcommandEntry& entry : kExtended)
        if (!ZELTregister(&entry)) return 0;
    return Register3DExtended() ? 1 : 0;
}

int InitCommandRegistries() {
    // Init3DCommands runs only when ZELTinit succeeded; either failure frees both.
    if (ZELTinit() && Init3DCommands()) return 1;
    FreeCommandRegistries();
    return 0;
}

void FreeCommandRegistries() {
    // Teardown runs in reverse of set-up: the view3D subcommands before the main registry.
    Release3DCommands();
    ZELTfree();
}
