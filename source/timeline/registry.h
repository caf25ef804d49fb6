// The command registry: every script keyword with its command id and the factory that
// creates the command. Process-wide; the entries are static records that are never freed.
#pragma once
#include <memory>
#include <vector>

#include "base/types.h"

class cZELTcommand;
class cZELTdemo;

struct _tZELTcommandEntry {
    const char* keyword;
    u32 id;  // 0xFE000000 plus a small number
    // Null while the command's module is not part of the player: a script naming it fails.
    std::unique_ptr<cZELTcommand> (*factory)(cZELTdemo* demo);
};

// Appends the entry; 0 for null, or for a keyword (exact case) or id already registered.
int ZELTregister(const _tZELTcommandEntry* entry);
const _tZELTcommandEntry* ZELTfindCommand(const char* keyword);
const _tZELTcommandEntry* ZELTfindCommandId(u32 id);
// In registration order.
const std::vector<const _tZELTcommandEntry*>& ZELTcommands();

// Empties the registry and registers `nop`; 0 (registry freed) on failure.
int ZELTinit();
void ZELTfree();
