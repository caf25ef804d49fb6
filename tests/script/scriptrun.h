// Test support for script parsing: files served from memory through OpenStream, the
// logbook lines captured, and a parse run with a lambda as the parse function.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/logbook.h"
#include "molt/lookup.h"
#include "script/scanner.h"

class MemFiles {
public:
    MemFiles() {
        RegisterOpener([this](const char* name, int) -> std::unique_ptr<TStream> {
            auto it = files.find(name);
            if (it == files.end()) return nullptr;
            return std::make_unique<TMemFile>(reinterpret_cast<u8*>(it->second.data()), i32(it->second.size()), true);
        });
        SetLogObserver([this](std::string_view line) { log.emplace_back(line); });
    }
    ~MemFiles() {
        ClearOpeners();
        SetLogObserver(nullptr);
    }
    MemFiles(const MemFiles&) = delete;
    MemFiles& operator=(const MemFiles&) = delete;

    std::map<std::string, std::string> files;
    std::vector<std::string> log;
};

struct ParseResult {
    bool ok;
    i32 code;
    std::string message;
    std::vector<std::string> log;
};

// Parses text as the file "t.zs" (plus any other files given) with body as parse function.
inline ParseResult ParseText(const std::string& text, const std::function<void(cScanner&)>& body,
                             const std::map<std::string, std::string>& others = {}) {
    MemFiles mem;
    mem.files = others;
    mem.files["t.zs"] = text;
    cScanner scanner;
    auto call = [](cScanner& s, void* user) { (*static_cast<const std::function<void(cScanner&)>*>(user))(s); };
    bool ok = scanner.ParseFile("t.zs", call, const_cast<std::function<void(cScanner&)>*>(&body));
    return {ok, scanner.ErrorCode, scanner.Message, mem.log};
}

// Every token up to the end of the text, as "id:NAME", "n:VALUE", "f:VALUE" or its name.
inline std::vector<std::string> Tokens(cScanner& s) {
    std::vector<std::string> out;
    while (s.Token != kTokEnd) {
        if (s.Token == kTokIdentifier)
            out.push_back(std::string("id:") + s.TokenText);
        else if (s.Token == kTokNumber)
            out.push_back("n:" + std::to_string(s.TokenInt));
        else if (s.Token == kTokFloat)
            out.push_back("f:" + std::to_string(s.TokenFloat));
        else
            out.push_back(cScanner::TokenName(s.Token));
        s.NextToken();
    }
    return out;
}
