/*
 * Turns a demo script into a cZELTdemo: ParseDemoScript runs the scanner over the file and
 * StatementReader reads its top-level statements. It creates pipelines with their command entries,
 * sequences, handlers and buffers, and defines each name as a scanner symbol so that later
 * statements can refer to it. ReadDemoScript first puts a loading screen on both display surfaces,
 * and LoadDemo adds the loading picture around it. ReloadDemo reads into a fresh demo that borrows
 * unchanged collector items from the running one, then takes over its clock.
 */
#include "timeline/demoloader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/logbook.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"
#include "textures/blit2d.h"
#include "timeline/democollection.h"
#include "timeline/keytable.h"
#include "timeline/picturecollector.h"
#include "timeline/registry.h"
#include "timeline/texturecollector.h"

namespace {

// Declared buffers hold a screen-sized surface each; past this many the display layer is
// treated as out of memory, so a script cannot take memory without bound.
constexpr size_t kMaxDeclaredBuffers = 64;

// Each reading method is entered with its keyword as the current token and leaves the token after
// its statement current, so Run can dispatch on the next token.
class StatementReader {
public:
    StatementReader(cScanner& scanner, cZELTdemo& demo) : s(scanner), demo(demo) {}
    void Run();

private:
    void Predefine();
    void Pipeline();
    void Entry(cZELTpipeline& pipeline, float& lastStart, float& lastLength);
    void Sequence();
    void Handler();
    void Main();
    void Buffer();
    void Texture();
    void Loop(int& given, int& on, float& point, float& target);
    void SetNumber(const char* name, float value);
    std::string TakeName();
    // The object of the current identifier when its symbol is of the kind, else the error.
    void* Symbol(i32 kind, i32 code, const char* message);
    _tBuffer* AddBuffer(int temporary, render::Surface* surface);

    cScanner& s;
    cZELTdemo& demo;
};

void StatementReader::Run() {
    // Predefine runs first so the display surfaces and command keywords are symbols before any
    // statement names them.
    Predefine();
    while (s.Token != kTokEnd) {
        switch (s.Token) {
        case kTokPipeline: Pipeline(); break;
        case kTokSequence: Sequence(); break;
        case kTokHandler: Handler(); break;
        case kTokMain: Main(); break;
        case kTokBuffer: Buffer(); break;
        default:
            // `texture` is not a scanner keyword; it is matched as an identifier, and only in
            // lower case.
            if (s.Token == kTokIdentifier && !std::strcmp(s.TokenText, "texture")) Texture();
            else s.Error(100, "Syntax error!");
        }
    }
}

_tBuffer* StatementReader::AddBuffer(int temporary, render::Surface* surface) {
    auto buffer = std::make_unique<_tBuffer>();
    buffer->temporary = temporary;
    buffer->surface = surface;
    demo.buffers.push_back(std::move(buffer));
    // The record lives on the heap, so the pointer handed to the scanner stays valid as
    // demo.buffers grows.
    return demo.buffers.back().get();
}

void StatementReader::Predefine() {
    // The three records for the display surfaces come first; Buffer counts them in its limit.
    s.Define("DDSprimary", kSymSurface, AddBuffer(0, DDSprimary));
    s.Define("DDSsecondary", kSymSurface, AddBuffer(0, DDSsecondary));
    s.Define("DDStemporary", kSymTempBuffer, AddBuffer(1, DDStemporary));
    for (const _tZELTcommandEntry* entry : ZELTcommands())
        s.Define(entry->keyword, kSymCommand, const_cast<_tZELTcommandEntry*>(entry));
}

void StatementReader::SetNumber(const char* name, float value) {
    char text[64];
    // `%f` writes six decimals, so 2.5 becomes the text 2.500000.
    std::snprintf(text, sizeof text, "%f", double(value));
    s.RedefineText(name, text);
}

std::string StatementReader::TakeName() {
    std::string name = s.TokenText;
    s.Expect(kTokIdentifier);
    return name;
}

void* StatementReader::Symbol(i32 kind, i32 code, const char* message) {
    if (s.Token != kTokIdentifier || !s.TokenDefine || s.TokenDefine->kind != kind) s.Error(code, "%s", message);
    void* value = s.TokenDefine->value;
    s.NextToken();
    return value;
}

void StatementReader::Pipeline() {
    s.NextToken();
    std::string name = TakeName();
    demo.pipelines.push_back(std::make_unique<cZELTpipeline>(&demo));
    cZELTpipeline& pipeline = *demo.pipelines.back();
    pipeline.name = name;
    s.Define(name.c_str(), kSymPipeline, &pipeline);
    // Reset at each pipeline, so its first entry sees 0 for the last entry's numbers instead of
    // another pipeline's.
    for (const char* macro : {"__START__", "__LENGTH__", "__END__", "__LAST_START__", "__LAST_LENGTH__", "__LAST_END__"})
        s.RedefineText(macro, "0");
    s.Expect(kTokLBrace);
    float lastStart = 0, lastLength = 0;
    // A pipeline body holds only `entry` statements and empty ones.
    while (s.Token != kTokRBrace) {
        if (s.Token == kTokSemicolon) s.NextToken();
        else if (s.Token == kTokEntry) Entry(pipeline, lastStart, lastLength);
        else s.Error(101, "Syntax error!");
    }
    s.NextToken();
}

void StatementReader::Entry(cZELTpipeline& pipeline, float& lastStart, float& lastLength) {
    s.NextToken();
    // An entry reads `START : LENGTH : COMMAND { body } [hide EXPR]`; the macros are set as the
    // numbers are read, so entry 2:3 gives __START__ 2.000000, __LENGTH__ 3.000000 and __END__
    // 5.000000 while its body is read.
    float start = s.ReadFloat();
    SetNumber("__START__", start);
    s.Expect(kTokColon);
    float length = s.ReadFloat();
    SetNumber("__LENGTH__", length);
    SetNumber("__END__", start + length);
    s.Expect(kTokColon);
    if (s.Token != kTokIdentifier || !s.TokenDefine || s.TokenDefine->kind != kSymCommand)
        s.Error(111, "Command expected");
    const auto* entry = static_cast<const _tZELTcommandEntry*>(s.TokenDefine->value);
    s.NextToken();
    s.Expect(kTokLBrace);
    if (!entry->factory) s.Error(113, "Internal error!");
    std::unique_ptr<cZELTcommand> command = entry->factory(&demo);
    // The keyword is set before Load, which uses it in the reason ReadStatement gives for a syntax
    // error.
    if (command) command->keyword = entry->keyword;
    // Named where the statement that failed inside the command's body begins.
    if (!command || !command->Load(start, length, s)) s.StatementError(114, "Error on loading command!");
    // Taken before the move, so `hide` can reach the command once the pipeline holds it.
    cZELTcommand* added = command.get();
    pipeline.Append(std::move(command));
    if (s.Token == kTokIdentifier && !std::strcmp(s.TokenText, "hide")) {
        s.NextToken();
        // The `hide` condition follows the closing brace and is read over the entry's length.
        added->condition = ParseIntInterpolator(s, length);
    }
    lastStart = start;
    lastLength = length;
    // The __LAST_*__ macros change only after the entry is done, so the next entry can start at
    // __LAST_END__.
    SetNumber("__LAST_START__", lastStart);
    SetNumber("__LAST_LENGTH__", lastLength);
    SetNumber("__LAST_END__", lastStart + lastLength);
}

void StatementReader::Sequence() {
    s.NextToken();
    std::string name = TakeName();
    demo.definedSequences.push_back(std::make_unique<cZELTsequence>(&demo));
    cZELTsequence& sequence = *demo.definedSequences.back();
    s.Define(name.c_str(), kSymSequence, &sequence);
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        switch (s.Token) {
        case kTokSemicolon: s.NextToken(); continue;
        case kTokStart:
            s.NextToken();
            sequence.start = s.ReadFloat();
            break;
        case kTokLength:
            s.NextToken();
            sequence.length = s.ReadFloat();
            break;
        case kTokRelative:
            s.NextToken();
            if (s.Token == kTokStart) {
                s.NextToken();
                sequence.relativeStart = s.ReadFloat();
            } else if (s.Token == kTokLength) {
                s.NextToken();
                sequence.relativeLength = s.ReadFloat();
            } else {
                s.Error(101, "Syntax error!");
            }
            break;
        case kTokPipeline:
            s.NextToken();
            // The pipeline must already be defined above; its object is stored, not its name.
            sequence.pipelines.push_back(static_cast<cZELTpipeline*>(Symbol(kSymPipeline, 104, "Pipeline expected!")));
            break;
        default: s.Error(101, "Syntax error!");
        }
        s.Expect(kTokSemicolon);
    }
    // The ends are derived after the body, so statement order does not matter: start 1 and length
    // 4 give end 5.
    sequence.end = sequence.start + sequence.length;
    sequence.relativeEnd = sequence.relativeStart + sequence.relativeLength;
    s.NextToken();
}

void StatementReader::Loop(int& given, int& on, float& point, float& target) {
    s.NextToken();
    // `loop disabled` turns looping off and leaves the point and target as they were.
    if (s.Token == kTokDisabled) {
        s.NextToken();
        given = 1;
        on = 0;
        return;
    }
    float at = s.ReadFloat();
    s.Expect(kTokTo);
    float back = s.ReadFloat();
    given = 1;
    on = 1;
    // `loop 10 to 4` gives point 10 and target 4: playing reaches 10 and goes on from 4.
    point = at;
    target = back;
}

void StatementReader::Handler() {
    s.NextToken();
    std::string name = TakeName();
    demo.handlers.push_back(std::make_unique<_tHandler>());
    _tHandler& handler = *demo.handlers.back();
    // Defined before its body, so a handler can enable, disable or trigger itself.
    s.Define(name.c_str(), kSymHandler, &handler);
    s.Expect(kTokLParen);
    s.Expect(kTokRParen);
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        switch (s.Token) {
        case kTokSemicolon: s.NextToken(); continue;
        case kTokLoop: Loop(handler.loopGiven, handler.loopOn, handler.loopPoint, handler.loopTarget); break;
        case kTokJump:
            s.NextToken();
            handler.jumpTime = s.ReadFloat();
            handler.jumpGiven = 1;
            break;
        case kTokEnable:
        case kTokDisable:
        case kTokTrigger: {
            std::vector<_tHandler*>& list = s.Token == kTokEnable    ? handler.enableList
                                            : s.Token == kTokDisable ? handler.disableList
                                                                    : handler.triggerList;
            s.NextToken();
            list.push_back(static_cast<_tHandler*>(Symbol(kSymHandler, 115, "Handler expected!")));
            break;
        }
        default: s.Error(101, "Syntax error!");
        }
        s.Expect(kTokSemicolon);
    }
    s.NextToken();
}

void StatementReader::Main() {
    s.NextToken();
    s.Expect(kTokLParen);
    s.Expect(kTokRParen);
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        switch (s.Token) {
        case kTokSemicolon: s.NextToken(); continue;
        case kTokSequence:
            s.NextToken();
            demo.sequences.push_back(static_cast<cZELTsequence*>(Symbol(kSymSequence, 104, "Sequence expected!")));
            break;
        case kTokKey: {
            s.NextToken();
            // Key names are case-free; `end` in lower case reads as the scanner's keyword.
            if (s.Token != kTokEndWord) s.Check(kTokIdentifier);
            int code = KeyCodeByName(s.TokenText);
            // An unknown key name is error 116, with the name shown.
            if (code < 0) s.Error(116, "Unknown keycode \"%s\"!", s.TokenText);
            s.NextToken();
            s.Expect(kTokIs);
            demo.keys.push_back({code, static_cast<_tHandler*>(Symbol(kSymHandler, 105, "Handler expected!"))});
            break;
        }
        case kTokLoop: {
            // Main's loop writes the demo's own settings directly; the given flag only matters for
            // handlers and is dropped.
            int given = 0;
            Loop(given, demo.loop, demo.loopPoint, demo.loopTarget);
            continue;  // the `;` is optional here: a lone one is skipped
        }
        case kTokMusic: {
            s.NextToken();
            std::string file = s.ReadString();
            s.Expect(kTokComma);
            int volume = s.ReadInt();
            s.Expect(kTokComma);
            int loop = s.ReadInt();
            demo.musicFile = file;
            demo.musicPlace = s.StatementPlace();
            // Kept on its 0 to 64 scale, so the conversion to the player's scale cannot overflow.
            demo.musicVolume = volume < 0 ? 0 : volume > 64 ? 64 : volume;
            demo.musicLoop = loop;
            break;
        }
        case kTokBod:
            s.NextToken();
            // bod is where Start places demo time; eod is where Work stops it when looping is off.
            demo.bod = s.ReadFloat();
            break;
        case kTokEod:
            s.NextToken();
            demo.eod = s.ReadFloat();
            break;
        default: s.Error(101, "Syntax error!");
        }
        s.Expect(kTokSemicolon);
    }
    s.NextToken();
}

void StatementReader::Buffer() {
    s.NextToken();
    s.Check(kTokIdentifier);
    // A buffer name may not reuse any symbol, including the predefined surfaces and command
    // keywords.
    if (s.TokenDefine) s.Error(112, "Symbol already defined!");
    std::string name = TakeName();
    std::unique_ptr<render::Surface> surface;
    // With the three display records the cap is 67 records: the 65th declared buffer gets no
    // surface and fails with error 120.
    if (demo.buffers.size() < 3 + kMaxDeclaredBuffers) surface = DDCreateTemporarySurface();
    if (!surface) s.Error(120, "Error on allocating new temporary surface!");
    _tBuffer* buffer = AddBuffer(1, surface.get());
    buffer->owned = std::move(surface);
    s.Define(name.c_str(), kSymTempBuffer, buffer);
    s.Expect(kTokSemicolon);
}

void StatementReader::Texture() {
    s.NextToken();
    std::string name = s.ReadString();
    cZELTdatacollector* textures =
        demo.ObtainCollector("texture", [] { return std::make_unique<cZELTtexturecollector>(); });
    // The texture collector is made on first use and shared with the rest of the demo.
    if (!textures) s.Error(-1, "Error on creating texture collector!");
    bool sized = false;
    int width = 0, height = 0;
    if (s.Token == kTokComma) {
        s.NextToken();
        width = s.ReadInt();
        s.Expect(kTokComma);
        height = s.ReadInt();
        // Zero means the default size, so only negative sizes are refused.
        if (width < 0 || height < 0)
            s.Error(-1, "Width and height must be greater or equal to one pixel, or must be zero for default size");
        sized = true;
    }
    // Get loads the screen texture now and counts a reference, so the texture exists before any
    // command uses it.
    if (!textures->Get(ScreenTextureKey(name, sized, width, height).c_str()))
        s.Error(-1, "Error on creating new screen texture!");
    s.Expect(kTokSemicolon);
}

}  // namespace

std::string ScreenTextureKey(const std::string& name, bool sized, int width, int height) {
    // The key is a marker byte, a second marker when sized, the width and height as four digits
    // each, then the name: "sky" at 640 by 480 gives marker, marker, 0640, 0480, sky.
    std::string key(1, '\x08');
    if (sized) {
        key += '\x08';
        for (int value : {width, height})
            for (int unit : {1000, 100, 10, 1}) key += char('0' + value / unit % 10);
    }
    return key + name;
}

bool ReadDemoScript(cZELTdemo& demo, const char* fileName) {
    // The loading screen: the back surface cleared, shown, and copied back so that both
    // surfaces hold it while the script is read.
    if (DDSsecondary) DDSsecondary->Fill(nullptr, 0);
    if (demo.loadingPicture && DDSsecondary) {
        const render::Rect output = DDOutputRect();
        void* bits = nullptr;
        int pitch = 0;
        // If the back surface cannot be locked, the script is not read at all.
        if (DDSsecondary->Lock(&output, &bits, &pitch) != DD_OK) {
            LogWrite("Lock() failed!");
            return false;
        }
        DrawBitmap(bits, pitch, output.Width(), output.Height(), *demo.loadingPicture, 0, 0);
        DDSsecondary->Unlock();
    }
    DDFlip();
    if (DDSprimary && DDSsecondary) {
        render::Rect output = DDOutputRect();
        DDSsecondary->Blt(&output, *DDSprimary, &output);
    }
    return ParseDemoScript(demo, fileName);
}

bool ParseDemoScript(cZELTdemo& demo, const char* fileName) {
    cScanner scanner;
    // The lambda captures nothing; the demo reaches it through the user pointer that ParseFile
    // passes back.
    auto read = [](cScanner& s, void* user) { StatementReader(s, *static_cast<cZELTdemo*>(user)).Run(); };
    return scanner.ParseFile(fileName, read, &demo);
}

std::unique_ptr<cZELTdemo> ReloadDemo(const char* fileName, cZELTdemo& running,
                                      std::function<bool(const _tCollectorItem& item)> unchanged) {
    auto demo = std::make_unique<cZELTdemo>();
    // lender and lendable are set only while the script is read, so collectors borrow from the
    // running demo during the parse and the new demo keeps no link to it afterwards.
    demo->lender = &running;
    demo->lendable = std::move(unchanged);
    const bool read = ParseDemoScript(*demo, fileName);
    demo->lender = nullptr;
    demo->lendable = nullptr;
    // A failed demo goes with its lent items untouched.
    if (!read) return nullptr;
    // Only a read that succeeded takes over its lent items, making them the new demo's own.
    for (auto& collector : demo->collectors) collector->KeepLentItems();
    // The clock and running state are copied, so playback goes on at the same demo time.
    demo->startTick = running.startTick;
    demo->running = running.running;
    return demo;
}

std::unique_ptr<cZELTdemo> LoadDemo(const _tDemoDescriptor* entry) {
    if (!entry) return nullptr;
    auto demo = std::make_unique<cZELTdemo>();
    if (entry->loadingImage) {
        // The picture is fetched through the demo's picture collector; failing to get it fails the
        // load before the script is read.
        demo->loadingPicture = GetDemoPicture(demo.get(), entry->loadingImage->c_str());
        if (!demo->loadingPicture) return nullptr;
    }
    const bool read = ReadDemoScript(*demo, entry->file.c_str());
    if (demo->loadingPicture) {
        // The loading picture is released whether or not the script was read.
        demo->FindCollector("picture")->ReleaseObject(demo->loadingPicture);
        demo->loadingPicture = nullptr;
    }
    if (!read) return nullptr;
    return demo;
}
