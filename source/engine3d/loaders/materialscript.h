// The script forms of materials and maps, as animation description files write them: plain
// values, or with `interpolated` keyframe tracks over a length in frames.
#pragma once
#include <memory>

#include "engine3d/draw/material.h"

class cScanner;
struct _tSymbolTable;

// `additive`, `mixing`, `subtractive`, `filter`: the transparency modes, also the flares'
// blend modes.
extern const _tSymbolTable kTransparencyModeTable;

// Whether the current token is the identifier word (exact case).
bool IsScriptWord(const cScanner& scanner, const char* word);
// Passes the second word of a two-word statement of a scene script (`time multiplyer`), or
// stops with `"WORD" expected!`.
void ExpectSecondWord(cScanner& scanner, const char* word);
// Reads `[interpolated] "name" { statements }` (the word `material` already passed). Errors
// unwind through the scanner.
std::unique_ptr<cMaterial> ReadMaterial(cScanner& scanner, float length);
// Reads `[interpolated] { statements }`.
std::unique_ptr<cMap> ReadMap(cScanner& scanner, float length);
