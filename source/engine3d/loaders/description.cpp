#include "engine3d/loaders/description.h"

#include <string>
#include <string_view>

#include "base/strutil.h"
#include "engine3d/draw/imports.h"
#include "engine3d/loaders/file3ds.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/loaders/text3d.h"
#include "script/scanner.h"

namespace {

constexpr const char* kScenePrefix = "3ds\\";

// A 3DS scene or, with text3d, a Text3D one.
std::unique_ptr<c3Dfile> LoadModel(const char* path, bool text3d, const _t3Dopener& opener) {
    std::unique_ptr<c3Dfile> file;
    if (text3d) {
        auto text = std::make_unique<cText3Dfile>();
        // Only Text3D scenes take the opener; 3DS scenes are loaded without one.
        text->opener = opener;
        file = std::move(text);
    } else {
        file = std::make_unique<c3DSfile>();
    }
    // A failed load drops the half-built scene.
    if (!file->load(path)) return nullptr;
    return file;
}

struct _tDescription {
    std::unique_ptr<c3Dfile> scene;
    const _t3Dopener* opener;
};

void ParseDescription(cScanner& s, void* userData) {
    auto& description = *static_cast<_tDescription*>(userData);
    if (!IsScriptWord(s, "animation")) s.Error(100, "Syntax error!");
    s.NextToken();
    const bool is3ds = IsScriptWord(s, "a3ds");
    if (!is3ds && !IsScriptWord(s, "t3d")) s.Error(100, "Syntax error!");
    s.NextToken();
    // For a3ds with the name ship the path is 3ds\ship.3DS; for t3d it would end in .T3D.
    const std::string path = kScenePrefix + s.ReadString() + (is3ds ? ".3DS" : ".T3D");
    // The statement names the scene's kind, so a description never loads a description: however
    // the name reads, it cannot lead back to this file.
    std::unique_ptr<c3Dfile> file = LoadModel(path.c_str(), !is3ds, *description.opener);
    if (!file) {
        Log3D()("Could not load %s", path.c_str());
        // The scene stays null here, so ReadAnimationDescription returns null even when the parse
        // itself succeeds.
        return;
    }
    s.Expect(kTokLBrace);
    // Empty statements (lone semicolons) are skipped; any other statement must be a material.
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        if (s.Token == kTokSemicolon) {
            s.NextToken();
            continue;
        }
        if (!IsScriptWord(s, "material")) s.Error(101, "Syntax error!");
        s.NextToken();
        // A material that cannot be read stops the file through the scanner with its place.
        std::unique_ptr<cMaterial> material = ReadMaterial(s, float(file->frameCount));
        // The name is copied first because the material is moved into the scene on the next line.
        const std::string materialName = material->name;
        // A true result means a material of that name was replaced.
        if (file->putMaterial(std::move(material))) {
            Log3D()("replaced material \"%s\" in animation!", materialName.c_str());
        } else {
            Log3D()("Adding material");
            Log3D()("added material \"%s\" to animation!", materialName.c_str());
        }
    }
    s.NextToken();
    // Nodes that point at replaced materials find the replacements by serial.
    if (file->root) file->root->linkTree(file.get());
    file->setShadingFlags();
    description.scene = std::move(file);
}

// The comparison ignores case, so scene.DSC counts as a description.
bool HasSuffix(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() && StrIEq(path.substr(path.size() - suffix.size()), suffix);
}

}  // namespace

std::unique_ptr<c3Dfile> LoadScene(const char* path, const _t3Dopener& opener) {
    if (HasSuffix(path, ".dsc")) return ReadAnimationDescription(path, opener);
    // Any path without a .dsc or .T3D ending is loaded as a 3DS file.
    return LoadModel(path, HasSuffix(path, ".T3D"), opener);
}

std::unique_ptr<c3Dfile> ReadAnimationDescription(const char* path, const _t3Dopener& opener) {
    _tDescription description{nullptr, &opener};
    cScanner scanner;
    if (!scanner.ParseFile(path, ParseDescription, &description)) {
        Log3D()("Error on parsing animation description file \"%s\"!", path);
        return nullptr;
    }
    return std::move(description.scene);
}
