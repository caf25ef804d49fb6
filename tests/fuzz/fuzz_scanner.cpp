// Arbitrary bytes as a script: through the scanner and preprocessor, the expression
// evaluators, the interpolation descriptors with the tracks they build, and the demo
// collection reader. The text is also served as "inc.zs" and "desc.txt" so that includes
// and description files are exercised.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "molt/lookup.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "timeline/democollection.h"

namespace {

// Each of the three names the opener accepts is served these same bytes, so includes and
// description files read the current input.
std::string g_text;

// Five entries. The count in kTable must stay equal to this array's length.
const _tSymbol kSymbols[] = {
    {0, kTokIdentifier, "additive"}, {1, kTokIdentifier, "mixing"}, {2, kTokIdentifier, "subtractive"},
    {3, kTokIdentifier, "filter"},   {4, kTokLoop, "loop"},
};
const _tSymbolTable kTable = {5, kSymbols};

// Extremes, both infinities and NaN push Evaluate far outside the keys.
const float kTimes[] = {-1e30f, -3.5f, 0, 0.25f, 1, 2.5f, 7, 1e9f, INFINITY, -INFINITY, NAN};

void Exercise(cView3Dinterpolator* track) {
    // A parse that failed gives a null track, which is skipped.
    if (!track) return;
    for (float t : kTimes) track->Evaluate(t);
    // The clone is evaluated too, so copying is exercised as well.
    auto copy = track->Clone();
    copy->Evaluate(1.5f);
}

void Parse(cScanner& s, void*) {
    // The final else advances past any other token, so the loop can move on.
    while (s.Token != kTokEnd) {
        if (s.Token == kTokQuote) {
            s.ReadString();
        } else if (s.Token == kTokNumber || s.Token == kTokNot) {
            s.ReadInt();
        } else if (s.Token == kTokFloat || s.Token == kTokLParen || s.Token == kTokMinus) {
            s.ReadFloat();
        } else if (s.Token == kTokInterpolate) {
            Exercise(ParseInterpolator(s, 2, 5).get());
        } else if (s.Token == kTokIdentifier) {
            char word[cScanner::kTokenSize];
            // The word is copied because NextToken replaces TokenText.
            std::strcpy(word, s.TokenText);
            s.NextToken();
            // The word read before decides which descriptor reads the tokens that follow it.
            if (!std::strcmp(word, "vec")) Exercise(ParseInterpolator(s, 3, 10).get());
            else if (!std::strcmp(word, "num")) Exercise(ParseInterpolator(s, 1, 4).get());
            else if (!std::strcmp(word, "rot")) Exercise(ParseRotationInterpolator(s, 8).get());
            else if (!std::strcmp(word, "blend")) Exercise(ParseEnumInterpolator(s, &kTable, 2).get());
            else if (!std::strcmp(word, "int")) Exercise(ParseIntInterpolator(s, 3).get());
            else if (!std::strcmp(word, "sym")) LookupSymbol(s, &kTable);
        } else {
            s.NextToken();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static initializer registers the opener only once, on the first input.
    static const bool registered = [] {
        RegisterOpener([](const char* name, int) -> std::unique_ptr<TStream> {
            if (std::strcmp(name, "fuzz.zs") && std::strcmp(name, "inc.zs") && std::strcmp(name, "desc.txt"))
                return nullptr;
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(g_text.data()), i32(g_text.size()), true);
        });
        return true;
    }();
    (void)registered;
    g_text.assign(reinterpret_cast<const char*>(data), size);
    cScanner scanner;
    scanner.ParseFile("fuzz.zs", Parse, nullptr);
    // The same bytes are read again as a demo collection, and the result is dropped.
    LoadDC("fuzz.zs");
    return 0;
}
