#include "view3d/animation3d.h"

#include <cstdio>
#include <string>

#include "base/logbook.h"
#include "engine3d/file3ds.h"
#include "engine3d/materialscript.h"
#include "engine3d/text3d.h"
#include "molt/lookup.h"
#include "script/scanner.h"
#include "textures/texture.h"
#include "timeline/demo.h"
#include "timeline/texturecollector.h"
#include "view3d/collector3ds.h"

namespace {

constexpr const char* kScenePrefix = "3ds\\";

struct _tDescription {
    std::unique_ptr<c3Dfile> scene;
    cZELTdemo* demo;
};

void ParseDescription(cScanner& s, void* userData) {
    auto& description = *static_cast<_tDescription*>(userData);
    if (!IsScriptWord(s, "animation")) s.Error(100, "Syntax error!");
    s.NextToken();
    const bool is3ds = IsScriptWord(s, "a3ds");
    if (!is3ds && !IsScriptWord(s, "t3d")) s.Error(100, "Syntax error!");
    s.NextToken();
    const std::string name = s.ReadString();
    char path[512];
    std::snprintf(path, sizeof path, is3ds ? "%s%s.3DS" : "%s%s.T3D", kScenePrefix, name.c_str());
    std::unique_ptr<c3Dfile> file;
    if (is3ds) {
        file = std::make_unique<c3DSfile>();
    } else {
        auto text = std::make_unique<cText3Dfile>();
        text->opener = DemoOpener(description.demo);
        file = std::move(text);
    }
    if (!file->load(path)) {
        LogWrite("Could not load %s", path);
        return;
    }
    s.Expect(kTokLBrace);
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
        const std::string materialName = material->name;
        if (file->putMaterial(std::move(material))) {
            LogWrite("replaced material \"%s\" in animation!", materialName.c_str());
        } else {
            LogWrite("Adding material");
            LogWrite("added material \"%s\" to animation!", materialName.c_str());
        }
    }
    s.NextToken();
    // Nodes that point at replaced materials find the replacements by serial.
    if (file->root) file->root->linkTree(file.get());
    file->setShadingFlags();
    description.scene = std::move(file);
}

// Resolves the map through the texture collector; when it cannot, the message, and the map
// noted in the demo's missing textures.
void ResolveMap(cMap& map, cZELTdemo& demo, const char* what, const std::string& where, const char* animation,
                int index, const char* format) {
    map.texture = GetDemoTexture(&demo, map.name.c_str());
    if (map.texture) return;
    LogWrite(format, animation, index, map.name.c_str());
    demo.missingTextures.push_back({what, map.name, where});
}

}  // namespace

std::unique_ptr<c3Dfile> ReadAnimationDescription(const char* path, cZELTdemo* demo) {
    _tDescription description{nullptr, demo};
    cScanner scanner;
    if (!scanner.ParseFile(path, ParseDescription, &description)) {
        LogWrite("Error on parsing animation description file \"%s\"!", path);
        return nullptr;
    }
    return std::move(description.scene);
}

std::unique_ptr<c3Dfile> Load3DAnimation(const char* name, cZELTdemo* demo) {
    LogWrite("Loading 3D animation %s", name);
    char path[512];
    std::snprintf(path, sizeof path, "%s%s.dsc", kScenePrefix, name);
    std::unique_ptr<c3Dfile> scene;
    if (OpenStream(path, 0)) {
        scene = ReadAnimationDescription(path, demo);
        if (!scene) return nullptr;
    } else {
        std::snprintf(path, sizeof path, "%s%s.3DS", kScenePrefix, name);
        scene = std::make_unique<c3DSfile>();
        if (!scene->load(path)) {
            LogWrite("Could not load %s (compatibility call)", path);
            return nullptr;
        }
    }
    for (size_t i = 0; i < scene->materials.size(); i++) {
        cMaterial& material = *scene->materials[i];
        if (!material.textureMap && !material.environmentMap) continue;
        if (!demo) break;
        const std::string where = std::string(path) + ", material \"" + material.name + "\"";
        if (material.textureMap)
            ResolveMap(*material.textureMap, *demo, "texture map", where, name, int(i),
                       "%s: could not load texture #%i (%s)");
        if (material.textureHasAlpha()) material.transparent = 1;
        if (material.environmentMap)
            ResolveMap(*material.environmentMap, *demo, "environment map", where, name, int(i),
                       "%s: could not load environment map #%i (%s)");
    }
    return scene;
}
