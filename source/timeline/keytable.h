// The key names a demo script binds handlers to, with their Windows virtual-key codes.
#pragma once
#include <string_view>

// The code of a key name in any letter case, or -1 for an unknown name.
int KeyCodeByName(std::string_view name);
