/*
 * Reads interpolation descriptors from a script and builds the keyframe track each one describes.
 * A descriptor is one of three forms: a constant, a two-key `linear`/`softy` ramp from one value
 * `to` another over length, or an `interpolate` block that names a kbspline, linear or softy track
 * and is followed by an optional mode and a braced key list. ParseInterpolator handles n float
 * components and ParseRotationInterpolator handles (angle, axis) rotations. ParseSteps backs the
 * enum and integer tracks, whose keys take no descriptor name. Every read goes through the
 * cScanner, whose Expect and error calls stop the parse on bad input, and a keyed track is given
 * Prepare once all its keys are added.
 */
#include "script/descriptors.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/strutil.h"
#include "script/scanner.h"

namespace {

// Optional `loop` (mode 1) and `repeat` (mode 2, exact case) before the key list.
void ReadMode(cScanner& s, cView3Dinterpolator& track) {
    // Each word is optional and each branch consumes its own word, so `loop repeat` ends with
    // kModeRepeat.
    if (s.Token == kTokLoop) {
        track.mode = kModeLoop;
        s.Expect(kTokLoop);
    }
    // `repeat` is not in the keyword table, so it arrives as an identifier token and is compared
    // by its text.
    if (s.Token == kTokIdentifier && std::strcmp(s.TokenText, "repeat") == 0) {
        track.mode = kModeRepeat;
        s.Expect(kTokIdentifier);
    }
}

// `{` [,] time `:` value { `,` time `:` value } `}`; addKey reads the value and adds the key.
// Keys are kept in the order written, since the tracks search them from the first; a time that
// does not ascend is warned about at its key, as the track then plays wrongly.
template <typename AddKey>
void ReadKeys(cScanner& s, float length, AddKey addKey) {
    s.Expect(kTokLBrace);
    bool first = true;
    float last = 0;
    do {
        // Only a leading comma, or the comma that kept the loop going, is consumed here; a key
        // follows each one.
        if (s.Token == kTokComma) s.Expect(kTokComma);
        float time;
        if (s.Token == kTokRelative) {
            s.Expect(kTokRelative);
            // Example: `relative 0.5` with length 8 gives time 4.
            time = s.ReadFloat() * length;
        } else {
            time = s.ReadFloat();
        }
        // !(time > last) also catches equal times and NaN: keys at 2 then 2 warn, keys at 1 then 3
        // do not. The first key has nothing to compare with.
        if (!first && !(time > last)) s.Warning("Key times must ascend: %g after %g", double(time), double(last));
        first = false;
        last = time;
        s.Expect(kTokColon);
        // addKey reads the value after the colon itself, so each track type decides how many
        // numbers one key holds.
        addKey(time);
    } while (s.Active() && s.Token == kTokComma);
    s.Expect(kTokRBrace);
}

// One component is a bare number; two or more are a parenthesised, comma-separated list, e.g. n =
// 3 reads `(1, 2, 3)`.
void ReadVector(cScanner& s, i32 n, float* out) {
    if (n == 1) {
        out[0] = s.ReadFloat();
        return;
    }
    s.Expect(kTokLParen);
    for (i32 c = 0; c < n; c++) {
        if (c > 0) s.Expect(kTokComma);
        out[c] = s.ReadFloat();
    }
    s.Expect(kTokRParen);
}

// (angle, x, y, z) with the axis made unit length; a zero axis stays zero (no rotation).
void ReadRotation(cScanner& s, float* out) {
    s.Expect(kTokLParen);
    for (int c = 0; c < 4; c++) {
        if (c > 0) s.Expect(kTokComma);
        out[c] = s.ReadFloat();
    }
    s.Expect(kTokRParen);
    // Example: (90, 0, 0, 2) has length 2 and becomes (90, 0, 0, 1); the angle in out[0] is kept
    // as written.
    float length = std::sqrt(out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
    // A zero or infinite length leaves the axis as it was read.
    if (length > 0 && std::isfinite(length))
        for (int c = 1; c < 4; c++) out[c] /= length;
}

// The ramp words are not keywords, so they arrive as identifier tokens.
bool IsRamp(const cScanner& s, const char* name) {
    return s.Token == kTokIdentifier && StrIEq(s.TokenText, name);
}

// The descriptor name after `interpolate`: 0 kbspline, 1 linear, 2 softy.
int ReadDescriptorName(cScanner& s) {
    s.Expect(kTokInterpolate);
    // Code -1 makes ParseFile log the message alone, without an error number, at the cursor place.
    if (s.Token != kTokIdentifier) s.CursorError(-1, "Interpolation descriptor expected!");
    // Maps the name to the kinds listed above; any other name gives -1.
    int kind = StrIEq(s.TokenText, "kbspline") ? 0 : StrIEq(s.TokenText, "linear") ? 1 : StrIEq(s.TokenText, "softy") ? 2 : -1;
    if (kind < 0) s.CursorError(-1, "Unknown interpolation descriptor: \"%s\"", s.TokenText);
    // Passes the name, so the mode word or `{` is current for the caller.
    s.NextToken();
    return kind;
}

}  // namespace

// The current token picks the form: `interpolate` with a descriptor, a `linear`/`softy` ramp, or a
// plain value that becomes a constant cView3Di_position.
std::unique_ptr<cView3Di_position> ParseInterpolator(cScanner& s, i32 n, float length) {
    if (!s.Active()) return nullptr;
    // n below 1 is raised to 1, so v and the track always hold at least one component.
    if (n < 1) n = 1;
    // v is one scratch key reused for every key; AddKey receives its pointer each time.
    std::vector<float> v(size_t(n), 0.0f);
    if (s.Token == kTokInterpolate) {
        int kind = ReadDescriptorName(s);
        // kbspline keys take five more arguments, all passed as zero here.
        if (kind == 0) {
            auto track = std::make_unique<cView3Di_kbsplines>(n);
            ReadMode(s, *track);
            ReadKeys(s, length, [&](float time) {
                ReadVector(s, n, v.data());
                track->AddKey(time, v.data(), 0, 0, 0, 0, 0);
            });
            track->Prepare();
            return track;
        }
        // Any kind other than 1 builds a softy track.
        auto track = kind == 1 ? std::make_unique<cView3Di_linear>(n) : std::make_unique<cView3Di_softy>(n);
        ReadMode(s, *track);
        ReadKeys(s, length, [&](float time) {
            ReadVector(s, n, v.data());
            track->AddKey(time, v.data());
        });
        track->Prepare();
        return track;
    }
    // A ramp `linear a to b` keys a at time 0 and b at length, e.g. length 10 gives keys at 0 and
    // 10.
    bool linear = IsRamp(s, "linear");
    if (linear || IsRamp(s, "softy")) {
        auto track = linear ? std::make_unique<cView3Di_linear>(n) : std::make_unique<cView3Di_softy>(n);
        s.NextToken();
        ReadVector(s, n, v.data());
        track->AddKey(0, v.data());
        s.Expect(kTokTo);
        ReadVector(s, n, v.data());
        track->AddKey(length, v.data());
        track->Prepare();
        return track;
    }
    // A bare value is read straight into the constant track's values, and no Prepare call is made.
    auto track = std::make_unique<cView3Di_position>(n);
    ReadVector(s, n, track->values.data());
    return track;
}

// Takes the same three forms as ParseInterpolator with four-number rotations; even a bare rotation
// becomes a one-key linear quaternion track, prepared like the others.
std::unique_ptr<cView3Di_rotation> ParseRotationInterpolator(cScanner& s, float length) {
    if (!s.Active()) return nullptr;
    float v[4];
    if (s.Token == kTokInterpolate) {
        int kind = ReadDescriptorName(s);
        if (kind == 0) {
            auto track = std::make_unique<cView3Di_kbsplines_quat>();
            ReadMode(s, *track);
            ReadKeys(s, length, [&](float time) {
                ReadRotation(s, v);
                track->AddKey(time, v, 0, 0, 0, 0, 0);
            });
            track->Prepare();
            return track;
        }
        auto track = kind == 1 ? std::make_unique<cView3Di_linear_quat>() : std::make_unique<cView3Di_softy_quat>();
        ReadMode(s, *track);
        ReadKeys(s, length, [&](float time) {
            ReadRotation(s, v);
            track->AddKey(time, v);
        });
        track->Prepare();
        return track;
    }
    bool linear = IsRamp(s, "linear");
    if (linear || IsRamp(s, "softy")) {
        auto track = linear ? std::make_unique<cView3Di_linear_quat>() : std::make_unique<cView3Di_softy_quat>();
        s.NextToken();
        ReadRotation(s, v);
        track->AddKey(0, v);
        s.Expect(kTokTo);
        ReadRotation(s, v);
        track->AddKey(length, v);
        track->Prepare();
        return track;
    }
    auto track = std::make_unique<cView3Di_linear_quat>();
    ReadRotation(s, v);
    track->AddKey(0, v);
    track->Prepare();
    return track;
}

namespace {

// readValue parses one value, used either for the bare value or once for each key.
template <typename ReadValue>
std::unique_ptr<cView3Di_enum> ParseSteps(cScanner& s, float length, ReadValue readValue) {
    if (!s.Active()) return nullptr;
    auto track = std::make_unique<cView3Di_enum>();
    if (s.Token == kTokInterpolate) {
        // An enum track always steps, so no descriptor name follows.
        s.Expect(kTokInterpolate);
        ReadMode(s, *track);
        ReadKeys(s, length, [&](float time) { track->AddKey(time, readValue()); });
        track->Prepare();
    } else {
        // A bare value is stored directly, with no keys and no Prepare.
        track->value = readValue();
    }
    return track;
}

}  // namespace

std::unique_ptr<cView3Di_enum> ParseEnumInterpolator(cScanner& s, const _tSymbolTable* table, float length) {
    return ParseSteps(s, length, [&] { return LookupSymbol(s, table); });
}

std::unique_ptr<cView3Di_enum> ParseIntInterpolator(cScanner& s, float length) {
    return ParseSteps(s, length, [&] { return s.ReadInt(); });
}

// Entries match by token kind, and identifier entries also by exact name, so a keyword entry such
// as `enable` matches on kind alone. The first match in table order wins.
i32 LookupSymbol(cScanner& s, const _tSymbolTable* table) {
    // A null table and a word with no entry both report through the scanner and yield 0.
    if (!table) {
        s.Error(-1, "Internal error: Symbolic Spline Definition is NULL!");
        return 0;
    }
    for (i32 i = 0; i < table->count; i++) {
        const _tSymbol& e = table->entries[i];
        if (e.kind != s.Token) continue;
        if (e.kind == kTokIdentifier && std::strcmp(e.name, s.TokenText) != 0) continue;
        // The token is passed only on a match, so a refused word is still current for the messages
        // below.
        s.NextToken();
        return e.value;
    }
    // The reason is stored first, so that ParseFile logs it after the error line that follows.
    s.Reason("%s is not a word for this value; it takes one of: %s", TokenShown(s).c_str(),
             SymbolNames(*table).c_str());
    s.CursorError(-1, "Symbolic Spline Definition expected!");
    return 0;
}

// Example: an identifier entry `add` followed by a keyword entry of kind 58 gives "add, alpha".
std::string SymbolNames(const _tSymbolTable& table) {
    std::string words;
    for (i32 i = 0; i < table.count; i++) {
        const _tSymbol& e = table.entries[i];
        words += i ? ", " : "";
        words += e.kind == kTokIdentifier ? e.name : cScanner::TokenName(e.kind);
    }
    return words;
}

std::string TokenShown(const cScanner& s) {
    // An identifier is shown by its text and any other token by its kind's name, e.g. "{" or
    // "Number".
    return std::string("\"") + (s.Token == kTokIdentifier ? s.TokenText : cScanner::TokenName(s.Token)) + "\"";
}
