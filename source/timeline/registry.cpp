/*
 * Keeps the process-wide list of command entries as pointers it does not own. Registration rejects
 * clashes, and lookups scan the list in registration order.
 */
#include "timeline/registry.h"

#include <cstring>

#include "timeline/command.h"

namespace {

std::vector<const _tZELTcommandEntry*> g_commands;

std::unique_ptr<cZELTcommand> NewNop(cZELTdemo* demo) { return std::make_unique<cZELTcommand>(demo); }

const _tZELTcommandEntry kNop = {"nop", 0xFE000000, NewNop};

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
    // Clearing first lets ZELTinit run again without ZELTregister refusing nop as a duplicate.
    g_commands.clear();
    // The built-in view3D subcommands are registered here once the 3D engine is built.
    if (!ZELTregister(&kNop)) {
        ZELTfree();
        return 0;
    }
    return 1;
}

void ZELTfree() {
    g_commands.clear();
    g_commands.shrink_to_fit();
}
