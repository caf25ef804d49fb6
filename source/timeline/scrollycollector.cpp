/*
 * Loads scroll texts for a demo: each item is a list of font-and-string lines with size,
 * alignment, velocity and acceleration. LoadItem takes fonts from ObtainFontCollector. It builds
 * the list straight from the key when the key starts with the byte 8, and otherwise parses
 * "texts\KEY.txt" with ParseScrollText. Statements there are `text "font" "string"` with an
 * optional brace block read by ReadParameters. GetDemoScrollText fetches an item through the
 * demo's "scrolly" collector.
 */
#include "timeline/scrollycollector.h"

#include <cstdio>
#include <memory>

#include "base/logbook.h"
#include "base/strutil.h"
#include "script/scanner.h"
#include "textures/font.h"
#include "timeline/crazyfontcollector.h"
#include "timeline/demo.h"

namespace {

// Symbol kinds of the item parameters.
enum : i32 {
    kSymSize = 20,
    kSymAlign = 21,
    kSymVelocity = 22,
    kSymAccel = 23,
};

struct ParseState {
    cZELTdatacollector* fonts;
    _tScrollText* text;
};

// Only an identifier bound by Define has a kind; anything else gives -1 and falls to the default
// case.
i32 SymbolKind(const cScanner& s) {
    return s.Token == kTokIdentifier && s.TokenDefine ? s.TokenDefine->kind : -1;
}

// ( x , y )
void ReadPair(cScanner& s, float& x, float& y) {
    s.Expect(kTokLParen);
    x = s.ReadFloat();
    s.Expect(kTokComma);
    y = s.ReadFloat();
    s.Expect(kTokRParen);
}

void ReadParameters(cScanner& s, _tScrollItem& item) {
    s.Expect(kTokLBrace);
    // Each parameter ends with a semicolon and bare semicolons are skipped; the NextToken after
    // the loop consumes the closing brace.
    while (s.Token != kTokRBrace) {
        switch (SymbolKind(s)) {
        case kSymSize:
            s.NextToken();
            item.size = s.ReadFloat();
            // Also refuses NaN.
            if (!(item.size > 0)) s.Error(-1, "Size must be positive float greater than zero!");
            break;
        case kSymAlign: {
            s.NextToken();
            // The word is matched in any letter case; a non-identifier gives an empty word and so
            // the syntax error.
            const std::string word = s.Token == kTokIdentifier ? s.TokenText : "";
            if (StrIEq(word, "top")) item.align = kAlignTop;
            else if (StrIEq(word, "center")) item.align = kAlignCenter;
            else if (StrIEq(word, "bottom")) item.align = kAlignBottom;
            else s.Error(201, "Syntax error!");
            s.NextToken();
            break;
        }
        case kSymVelocity:
            s.NextToken();
            ReadPair(s, item.velocityX, item.velocityY);
            break;
        case kSymAccel:
            s.NextToken();
            ReadPair(s, item.accelX, item.accelY);
            break;
        default:
            if (s.Token == kTokSemicolon) {
                s.NextToken();
                continue;
            }
            s.Error(201, "Syntax error!");
        }
        s.Expect(kTokSemicolon);
    }
    s.NextToken();
}

void ParseScrollText(cScanner& s, void* user) {
    auto& state = *static_cast<ParseState*>(user);
    // The parameter names are defined before the first statement, so SymbolKind recognises them
    // inside every brace block.
    s.Define("size", kSymSize, nullptr);
    s.Define("align", kSymAlign, nullptr);
    s.Define("velocity", kSymVelocity, nullptr);
    s.Define("accel", kSymAccel, nullptr);
    while (s.Token != kTokEnd) {
        if (s.Token == kTokSemicolon) {
            s.NextToken();
            continue;
        }
        // A statement starts with `text` in any letter case, then the font name and the string;
        // items are appended in script order.
        if (s.Token != kTokIdentifier || !StrIEq(s.TokenText, "text")) s.Error(201, "Syntax error!");
        s.NextToken();
        _tScrollItem item;
        const std::string fontName = s.ReadString();
        _tCollectorItem* font = state.fonts->Get(fontName.c_str());
        if (!font) s.Error(-1, "Crazy font \"%s\" coult not be loaded!", fontName.c_str());
        item.font = font->As<_tFont>();
        item.text = s.ReadString();
        if (s.Token == kTokLBrace) ReadParameters(s, item);
        state.text->items.push_back(std::move(item));
    }
}

}  // namespace

cZELTscrollycollector::~cZELTscrollycollector() { FreeAllItems(); }

void cZELTscrollycollector::FreeItem(_tCollectorItem& item) { item.object.reset(); }

int cZELTscrollycollector::LoadItem(_tCollectorItem& item) {
    cZELTdatacollector* fonts = ObtainFontCollector(demo);
    auto text = std::make_unique<_tScrollText>();
    bool ok = fonts != nullptr;
    // A key of the byte 8, "big", the byte 8, "HELLO" finds split 4, so the font is substr(1, 3) =
    // "big" and the text is "HELLO". With no second byte 8, the rest of the key is the font name
    // and the text stays as the item was constructed.
    if (ok && !item.key.empty() && item.key[0] == '\x08') {
        const size_t split = item.key.find('\x08', 1);
        const std::string fontName = item.key.substr(1, split == std::string::npos ? std::string::npos : split - 1);
        _tCollectorItem* font = fonts->Get(fontName.c_str());
        if (!font) LogWrite("Crazy font \"%s\" coult not be loaded!", fontName.c_str());
        ok = font != nullptr;
        if (ok) {
            _tScrollItem one;
            one.font = font->As<_tFont>();
            if (split != std::string::npos) one.text = item.key.substr(split + 1);
            text->items.push_back(std::move(one));
        }
    } else if (ok) {
        char path[512];
        std::snprintf(path, sizeof path, "texts\\%s.txt", item.key.c_str());
        ParseState state{fonts, text.get()};
        cScanner scanner;
        ok = scanner.ParseFile(path, ParseScrollText, &state);
    }
    // Every failure, including a missing font collector or a failed parse, ends in this one log
    // line with the key.
    if (!ok) {
        LogWrite("Could not load %s", item.key.c_str());
        return 0;
    }
    item.object = MakeCollectorObject(std::move(text));
    return 1;
}

int cZELTscrollycollector::RestoreItem(_tCollectorItem&) { return 1; }

_tScrollText* GetDemoScrollText(cZELTdemo* demo, const std::string& key) {
    if (!demo) return nullptr;
    cZELTdatacollector* texts =
        demo->ObtainCollector("scrolly", [] { return std::make_unique<cZELTscrollycollector>(); });
    if (!texts) return nullptr;
    _tCollectorItem* item = texts->Get(key.c_str());
    return item ? item->As<_tScrollText>() : nullptr;
}
