// Interpolation descriptors: a constant, a two-key ramp or a keyframe track, read from a
// script into a new keyframe track that the calling command owns.
#pragma once
#include <memory>
#include <string>

#include "anim/interpolators.h"
#include "base/types.h"

class cScanner;

// A word a script may use for a value, e.g. a blend mode.
struct _tSymbol {
    i32 value;
    i32 kind;  // token kind; for Identifier (79) the name decides
    const char* name;
};

struct _tSymbolTable {
    i32 count;
    const _tSymbol* entries;
};

// n float components (n >= 1). Times may be given relative to length.
std::unique_ptr<cView3Di_position> ParseInterpolator(cScanner& scanner, i32 n, float length);
// (angle, x, y, z) rotations; the track is a cView3Di_linear_quat, cView3Di_softy_quat or
// cView3Di_kbsplines_quat.
std::unique_ptr<cView3Di_rotation> ParseRotationInterpolator(cScanner& scanner, float length);
std::unique_ptr<cView3Di_enum> ParseEnumInterpolator(cScanner& scanner, const _tSymbolTable* table, float length);
std::unique_ptr<cView3Di_enum> ParseIntInterpolator(cScanner& scanner, float length);

// The value of the table entry matching the current token, which is then passed.
i32 LookupSymbol(cScanner& scanner, const _tSymbolTable* table);
// The table's words in order, comma separated; keywords by their own names.
std::string SymbolNames(const _tSymbolTable& table);
// The current token as a refusal names it: "word", or the token kind's name.
std::string TokenShown(const cScanner& scanner);
