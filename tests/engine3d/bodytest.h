// Reads the statements of one scripted node from text, as a scene script's object body would
// hand them over (without the name and braces), then ends its parse.
#pragma once
#include <string>

#include "engine3d/loaders/text3d.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"

namespace bodytest {

struct Result {
    bool ok = false;
    i32 code = 0;
    std::string message;
};

template <typename Node>
Result ParseBody(cText3Dfile& file, Node& node, const std::string& text) {
    picturetest::MemoryFiles files;
    files.Add("body.t3d", text);
    struct Parse {
        cText3Dfile* file;
        Node* node;
    } parse{&file, &node};
    cScanner scanner;
    file.scanner = &scanner;
    Result result;
    result.ok = scanner.ParseFile(
        "body.t3d",
        [](cScanner& s, void* data) {
            auto* p = static_cast<Parse*>(data);
            while (s.Token != kTokEnd) {
                if (s.Token == kTokSemicolon) {
                    s.NextToken();
                    continue;
                }
                if (!p->node->parseStatement(s, *p->file)) s.Error(100, "Syntax error!");
            }
            p->node->endParse(s, *p->file);
        },
        &parse);
    file.scanner = nullptr;
    result.code = scanner.ErrorCode;
    result.message = scanner.Message;
    return result;
}

// A node of the class read from the statements and appended to the file's chain (which must
// have a root), linked; null when the parse failed (result says why).
template <typename Node>
Node* AddParsed(cText3Dfile& file, const char* name, const std::string& text, Result& result) {
    auto node = std::make_unique<Node>();
    node->name = name;
    result = ParseBody(file, *node, text);
    if (!result.ok) return nullptr;
    Node* added = node.get();
    file.root->appendSibling(std::move(node));
    file.root->linkTree(&file);
    return added;
}

}  // namespace bodytest
