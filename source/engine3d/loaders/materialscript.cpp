/*
 * Reads the script forms of materials and maps. Each reader checks for a leading `interpolated`
 * word, builds the plain object or its interpolated subclass, and then reads statements up to the
 * closing brace. The value words are matched through small tables of member pointers. In the
 * interpolated form each value is read as a keyframe track over `length`. Otherwise it is read as
 * a plain number or colour. ReadMaterial calls ReadMap for its three maps and finishes the
 * material after its brace, and any unknown word stops the read through the scanner's error call.
 */
#include "engine3d/loaders/materialscript.h"

#include <cstring>

#include "script/descriptors.h"
#include "script/scanner.h"

namespace {

// The symbol ids are what LookupSymbol and ParseEnumInterpolator give back for each word.
const _tSymbol kTransparencyModes[] = {
    {kTransparencyAdditive, kTokIdentifier, "additive"},
    {kTransparencyMixing, kTokIdentifier, "mixing"},
    {kTransparencySubtractive, kTokIdentifier, "subtractive"},
    {kTransparencyFilter, kTokIdentifier, "filter"},
};

}  // namespace

// The count 4 must match the length of kTransparencyModes, or lookups run past the array or miss
// entries.
const _tSymbolTable kTransparencyModeTable = {4, kTransparencyModes};

namespace {

const _tSymbol kShadings[] = {
    {kShadingFlat, kTokIdentifier, "flat"},
    {kShadingGouraud, kTokIdentifier, "gouraud"},
    {kShadingPhong, kTokIdentifier, "phong"},
    {kShadingMetal, kTokIdentifier, "metal"},
};
// Same count rule as the transparency table: 4 entries in kShadings.
const _tSymbolTable kShadingTable = {4, kShadings};

// Passes the identifier word, or stops with the syntax error.
void ExpectWord(cScanner& s, const char* word) {
    if (!IsScriptWord(s, word)) s.Error(101, "Syntax error!");
    s.NextToken();
}

// Reads `( r , g , b )` as three floats, with no range check on the values.
void ReadColor(cScanner& s, float (&color)[3]) {
    s.Expect(kTokLParen);
    color[0] = s.ReadFloat();
    s.Expect(kTokComma);
    color[1] = s.ReadFloat();
    s.Expect(kTokComma);
    color[2] = s.ReadFloat();
    s.Expect(kTokRParen);
}

// A colour track has three components, and both of its ends are marked clamped with bounds 0.0 and
// 1.0.
std::unique_ptr<cView3Di_position> ReadColorTrack(cScanner& s, float length) {
    std::unique_ptr<cView3Di_position> track = ParseInterpolator(s, 3, length);
    track->clampMin = track->clampMax = 1;
    track->minValue = 0.0f;
    track->maxValue = 1.0f;
    return track;
}

// The map's values: the word, the plain field and the track of the interpolated form.
struct MapValue {
    const char* word;
    float cMap::*field;
    std::unique_ptr<cView3Di_position> cIMap::*track;
};
const MapValue kMapValues[] = {
    {"uadd", &cMap::uOffset, &cIMap::uOffsetTrack}, {"umul", &cMap::uScale, &cIMap::uScaleTrack},
    {"vadd", &cMap::vOffset, &cIMap::vOffsetTrack}, {"vmul", &cMap::vScale, &cIMap::vScaleTrack},
    {"amount", &cMap::amount, &cIMap::amountTrack},
};

struct MaterialColor {
    const char* word;
    float (cMaterial::*field)[3];
    std::unique_ptr<cView3Di_position> cIMaterial::*track;
};
const MaterialColor kMaterialColors[] = {
    {"ambient", &cMaterial::ambient, &cIMaterial::ambientTrack},
    {"diffuse", &cMaterial::diffuse, &cIMaterial::diffuseTrack},
    {"specular", &cMaterial::specular, &cIMaterial::specularTrack},
};

// Linear scan in table order; returns the first row whose word is the current identifier, or null
// when none matches.
template <class Entry, size_t N>
const Entry* FindWord(const cScanner& s, const Entry (&table)[N]) {
    for (const Entry& entry : table)
        if (IsScriptWord(s, entry.word)) return &entry;
    return nullptr;
}

}  // namespace

bool IsScriptWord(const cScanner& s, const char* word) {
    // Only identifier tokens match, and the case must be exact: `Diffuse` does not match
    // `diffuse`.
    return s.Token == kTokIdentifier && std::strcmp(s.TokenText, word) == 0;
}

void ExpectSecondWord(cScanner& s, const char* word) {
    if (!IsScriptWord(s, word)) s.CursorError(-1, "\"%s\" expected!", word);
    s.NextToken();
}

std::unique_ptr<cMap> ReadMap(cScanner& s, float length) {
    const bool interpolated = IsScriptWord(s, "interpolated");
    if (interpolated) s.NextToken();
    std::unique_ptr<cMap> map = interpolated ? std::make_unique<cIMap>() : std::make_unique<cMap>();
    // Non-null only in the interpolated form. The cast holds only because the object was created
    // as a cIMap just above.
    auto* tracks = static_cast<cIMap*>(interpolated ? map.get() : nullptr);
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        // Empty statements (stray semicolons) are skipped.
        if (s.Token == kTokSemicolon) {
            s.NextToken();
        } else if (s.Token == kTokFile) {
            s.NextToken();
            map->setName(s.ReadString().c_str());
        } else if (const MapValue* value = FindWord(s, kMapValues)) {
            s.NextToken();
            // A repeated word replaces the earlier value or track.
            if (tracks)
                tracks->*value->track = ParseInterpolator(s, 1, length);
            else
                map.get()->*value->field = s.ReadFloat();
        } else {
            s.Error(101, "Syntax error!");
        }
    }
    // Passes the closing brace so the caller continues after the map.
    s.NextToken();
    return map;
}

std::unique_ptr<cMaterial> ReadMaterial(cScanner& s, float length) {
    const bool interpolated = IsScriptWord(s, "interpolated");
    if (interpolated) s.NextToken();
    std::unique_ptr<cMaterial> material =
        interpolated ? std::make_unique<cIMaterial>() : std::make_unique<cMaterial>();
    auto* tracks = static_cast<cIMaterial*>(interpolated ? material.get() : nullptr);
    // The quoted name comes before the opening brace, after the optional `interpolated`.
    material->name = s.ReadString();
    // Reads one scalar statement: a one-component track in the interpolated form, else a plain
    // float into `field`.
    auto value = [&](float& field, std::unique_ptr<cView3Di_position> cIMaterial::*track) {
        if (tracks)
            tracks->*track = ParseInterpolator(s, 1, length);
        else
            field = s.ReadFloat();
    };
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        if (s.Token == kTokSemicolon) {
            s.NextToken();
        } else if (const MaterialColor* color = FindWord(s, kMaterialColors)) {
            s.NextToken();
            if (tracks)
                tracks->*color->track = ReadColorTrack(s, length);
            else
                ReadColor(s, material.get()->*color->field);
        } else if (IsScriptWord(s, "self")) {
            s.NextToken();
            ExpectWord(s, "illumination");
            value(material->selfIllumination, &cIMaterial::selfIlluminationTrack);
        } else if (IsScriptWord(s, "transparency")) {
            s.NextToken();
            // `transparency mode WORD` picks a blend mode, while a bare `transparency` is followed
            // by its amount.
            if (IsScriptWord(s, "mode")) {
                s.NextToken();
                if (tracks)
                    tracks->transparencyModeTrack = ParseEnumInterpolator(s, &kTransparencyModeTable, length);
                else
                    material->transparencyMode = LookupSymbol(s, &kTransparencyModeTable);
            } else {
                value(material->transparency, &cIMaterial::transparencyTrack);
            }
        } else if (IsScriptWord(s, "shading")) {
            s.NextToken();
            // Shading has no track form, so it is read as a single symbol even in an interpolated
            // material.
            material->shading = LookupSymbol(s, &kShadingTable);
        } else if (IsScriptWord(s, "two")) {
            s.NextToken();
            ExpectWord(s, "sided");
            // The value after `two sided` is optional. With `two sided;` the next token is a
            // semicolon, so twoSided becomes 1, and with `two sided 0;` it becomes 0.
            const bool valueFollows =
                s.Token != kTokSemicolon && s.Token != kTokRBrace && s.Token != kTokIdentifier;
            material->twoSided = valueFollows ? s.ReadInt() : 1;
        } else if (IsScriptWord(s, "texture")) {
            s.NextToken();
            // A second `texture` block replaces the first map. The same holds for `environment`
            // and `bumpmap`.
            material->textureMap = ReadMap(s, length);
        } else if (IsScriptWord(s, "environment")) {
            s.NextToken();
            material->environmentMap = ReadMap(s, length);
        } else if (IsScriptWord(s, "bumpmap")) {
            s.NextToken();
            material->bumpMap = ReadMap(s, length);
        } else {
            s.Error(101, "Syntax error!");
        }
    }
    s.NextToken();
    // Runs only after the closing brace, once every statement has been applied.
    material->finishDefinition();
    return material;
}
