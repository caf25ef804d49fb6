/*
 * Reads the demo collection file with the scanner. Each `demo` block fills a descriptor owned by
 * the collection and defines its name as a symbol, and the `main` block lists such names, in
 * order, as the demos offered, along with the title, resolution and default. Because a list entry
 * needs the symbol, a demo can be listed only after its block. LoadDC runs the parse and rejects a
 * collection that lists nothing.
 */
#include "timeline/democollection.h"

#include <cstdio>
#include <new>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "platform/system.h"
#include "script/scanner.h"

namespace {

// A description is a few lines of text for the setup dialog.
constexpr size_t kMaxDescriptionBytes = 1u << 20;

// The whole description file; none when it cannot be opened.
std::optional<std::string> ReadDescription(cScanner& s, const std::string& name) {
    // A file that cannot be opened leaves the descriptor's description unset rather than failing
    // the parse.
    std::unique_ptr<TStream> stream = OpenStream(name.c_str(), 0);
    if (!stream) return std::nullopt;
    std::vector<u8> bytes;
    std::string error;
    // At most kMaxDescriptionBytes are taken; a failed read is scanner error 310.
    if (!ReadWholeStream(*stream, kMaxDescriptionBytes, bytes, error))
        s.Error(310, "Error on reading from description file!");
    return std::string(bytes.begin(), bytes.end());
}

void ReadDemoBlock(cScanner& s, _tDemoCollection& dc) {
    s.Expect(kTokDemo);
    // The name is copied before Expect moves past the identifier.
    std::string name = s.TokenText;
    s.Expect(kTokIdentifier);
    _tDemoDescriptor* demo = nullptr;
    try {
        dc.descriptors.push_back(std::make_unique<_tDemoDescriptor>());
        demo = dc.descriptors.back().get();
    } catch (const std::bad_alloc&) {
        s.Error(-1, "Could not realloc demo list!");
        return;
    }
    demo->name = name;
    // The symbol's value is the descriptor that dc.descriptors owns, which `main` later lists.
    s.Define(name.c_str(), kSymDemo, demo);
    bool hasTitle = false, hasFile = false;
    s.Expect(kTokLBrace);
    // Statements may repeat; a later title, file, desc or loading image replaces the earlier one.
    while (s.Active() && s.Token != kTokRBrace) {
        switch (s.Token) {
        case kTokTitle:
            s.Expect(kTokTitle);
            demo->title = s.ReadString();
            hasTitle = true;
            s.Expect(kTokSemicolon);
            break;
        case kTokFile:
            s.Expect(kTokFile);
            demo->file = s.ReadString();
            hasFile = true;
            s.Expect(kTokSemicolon);
            break;
        case kTokDesc: {
            s.Expect(kTokDesc);
            std::string file = s.ReadString();
            if (std::optional<std::string> text = ReadDescription(s, file)) demo->description = std::move(*text);
            s.Expect(kTokSemicolon);
            break;
        }
        case kTokLoading:
            s.Expect(kTokLoading);
            s.Expect(kTokImage);
            demo->loadingImage = s.ReadString();
            s.Expect(kTokSemicolon);
            break;
        case kTokSemicolon:
            s.Expect(kTokSemicolon);
            break;
        default:
            s.Error(101, "Syntax error!");
        }
    }
    // Title and file are checked only once the block's statements are read, before its closing
    // brace.
    if (!hasTitle) s.Error(102, "Title not found!");
    if (!hasFile) s.Error(103, "File name not found!");
    s.Expect(kTokRBrace);
}

// `demo NAME [, default] [, condition EXPR]... ;` inside main.
void ReadListEntry(cScanner& s, _tDemoCollection& dc) {
    s.Expect(kTokDemo);
    // Anything but the name of an earlier demo block is error 300.
    if (s.Token != kTokIdentifier || !s.TokenDefine || s.TokenDefine->kind != kSymDemo)
        s.Error(300, "Demo expected!");
    auto* demo = static_cast<_tDemoDescriptor*>(s.TokenDefine->value);
    s.NextToken();
    bool markedDefault = false;
    while (s.Active() && s.Token == kTokComma) {
        s.Expect(kTokComma);
        if (s.Token == kTokDefault) {
            s.NextToken();
            markedDefault = true;
        } else if (s.Token == kTokCondition) {
            s.NextToken();
            // A condition reading 0 drops the entry: `demo intro, condition 0, default;` neither
            // lists intro nor makes it the default.
            if (s.ReadInt() == 0) {
                // Not listed: the rest of the statement is passed over, a default with it.
                while (s.Active() && s.Token != kTokSemicolon && s.Token != kTokEnd) s.NextToken();
                if (s.Token == kTokSemicolon) s.NextToken();
                return;
            }
        } else {
            s.Error(301, "Demo descriptor expected!");
        }
    }
    try {
        // There is no duplicate check: a demo named twice is offered twice.
        dc.list.push_back(demo);
    } catch (const std::bad_alloc&) {
        s.Error(-1, "Could not realloc demo list!");
    }
    // When several entries are marked default, the last one read wins.
    if (markedDefault) dc.defaultDemo = demo;
    s.Expect(kTokSemicolon);
}

void ReadMainBlock(cScanner& s, _tDemoCollection& dc) {
    s.Expect(kTokMain);
    s.Expect(kTokLParen);
    s.Expect(kTokRParen);
    s.Expect(kTokLBrace);
    while (s.Active() && s.Token != kTokRBrace) {
        switch (s.Token) {
        case kTokTitle:
            s.Expect(kTokTitle);
            dc.title = s.ReadString();
            s.Expect(kTokSemicolon);
            break;
        case kTokResolution:
            s.Expect(kTokResolution);
            // `resolution W, H;` sets both; without it they stay 0.
            dc.width = s.ReadInt();
            s.Expect(kTokComma);
            dc.height = s.ReadInt();
            s.Expect(kTokSemicolon);
            break;
        case kTokDemo:
            ReadListEntry(s, dc);
            break;
        case kTokSemicolon:
            s.Expect(kTokSemicolon);
            break;
        default:
            s.Error(101, "Syntax error!");
        }
    }
    s.Expect(kTokRBrace);
}

void ReadCollection(cScanner& s, void* userData) {
    _tDemoCollection& dc = *static_cast<_tDemoCollection*>(userData);
    std::tm now = platform::LocalTimeNow();
    char date[32], time[32];
    // Zero-padded numbers, year, month and day as eight digits and hour, minute and second as six
    // (9:05:03 gives 090503), defined as the text symbols `date` and `time` for the file to use.
    std::snprintf(date, sizeof date, "%04d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    std::snprintf(time, sizeof time, "%02d%02d%02d", now.tm_hour, now.tm_min, now.tm_sec);
    s.DefineText("date", date);
    s.DefineText("time", time);
    // Only `demo` and `main` blocks may stand at the top level, in any number and order.
    while (s.Active() && s.Token != kTokEnd) {
        switch (s.Token) {
        case kTokDemo: ReadDemoBlock(s, dc); break;
        case kTokMain: ReadMainBlock(s, dc); break;
        default: s.Error(100, "Syntax error!");
        }
    }
}

}  // namespace

std::unique_ptr<_tDemoCollection> LoadDC(const char* fileName) {
    auto dc = std::make_unique<_tDemoCollection>();
    bool ok;
    {
        cScanner scanner;
        ok = scanner.ParseFile(fileName, ReadCollection, dc.get());
    }
    // A parse that succeeded but listed no demo is still a failure, logged with the file name.
    if (ok && dc->list.empty()) {
        LogWrite("(%s) Fatal error: No demos enlisted!", fileName);
        ok = false;
    }
    if (!ok) return nullptr;
    // Without an entry marked default, the first listed demo is the default.
    if (!dc->defaultDemo) dc->defaultDemo = dc->list.front();
    return dc;
}
