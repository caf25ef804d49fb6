/*
 * Maps key names from demo scripts to key codes. A table built on first use holds the fixed names
 * plus generated digit, letter, numpad and function-key names, and KeyCodeByName scans it without
 * regard to letter case.
 */
#include "timeline/keytable.h"

#include <vector>
#include <string>

#include "base/strutil.h"

namespace {

struct KeyName {
    std::string name;
    int code;
};

std::vector<KeyName> BuildTable() {
    std::vector<KeyName> table = {
        {"ESCAPE", 0x1B},   {"BACKSPACE", 0x08}, {"TABULATOR", 0x09}, {"RETURN", 0x0D},  {"SHIFT", 0x10},
        {"CONTROL", 0x11},  {"ALT", 0x12},       {"PAUSE", 0x13},     {"CAPSLOCK", 0x14}, {"SPACE", 0x20},
        {"PAGEUP", 0x21},   {"PAGEDOWN", 0x22},  {"END", 0x23},       {"HOME", 0x24},    {"LEFT", 0x25},
        {"UP", 0x26},       {"RIGHT", 0x27},     {"DOWN", 0x28},      {"SELECT", 0x29},  {"PRINT", 0x2A},
        {"EXECUTE", 0x2B},  {"SNAPSHOT", 0x2C},  {"INSERT", 0x2D},    {"DELETE", 0x2E},  {"HELP", 0x2F},
        {"LEFTWIN", 0x5B},  {"RIGHTWIN", 0x5C},  {"CONTEXTMENU", 0x5D}, {"MULTIPLY", 0x6A}, {"ADD", 0x6B},
        {"SEPERATOR", 0x6C}, {"SUBTRACT", 0x6D}, {"COMMA", 0x6E},     {"DIVIDE", 0x6F},  {"NUMLOCK", 0x90},
        {"SCROLLLOCK", 0x91},
    };
    // Generated runs: KEY_0 to KEY_9 get 0x30 to 0x39, KEY_A to KEY_Z get 0x41 to 0x5A, and
    // NUMPAD0 to NUMPAD9 get 0x60 to 0x69. F1 to F24 start at 0x70, so F12 gets 0x7B.
    for (int i = 0; i <= 9; i++) table.push_back({"KEY_" + std::to_string(i), 0x30 + i});
    for (int i = 0; i < 26; i++) table.push_back({std::string("KEY_") + char('A' + i), 0x41 + i});
    for (int i = 0; i <= 9; i++) table.push_back({"NUMPAD" + std::to_string(i), 0x60 + i});
    for (int i = 1; i <= 24; i++) table.push_back({"F" + std::to_string(i), 0x70 + i - 1});
    return table;
}

}  // namespace

int KeyCodeByName(std::string_view name) {
    // The table is a function-local static, so it is built on the first call only; the scan is
    // linear and the first matching name wins.
    static const std::vector<KeyName> table = BuildTable();
    for (const KeyName& key : table)
        if (StrIEq(key.name, name)) return key.code;
    return -1;
}
