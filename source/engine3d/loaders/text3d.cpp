/*
 * Loads text scene files. load guards the depth of nested loads and runs the scanner with
 * ParseScene as its callback. parseFile reads the `scene` header and hands the statements to
 * parseSceneBody. Objects are read recursively through parseObject and parseObjectBody. openNodes
 * lists the definitions still being read, so findObject can see their children, while `nesting`
 * and checkDepth bound the tree depth. A merge object copies another scene from the opener, adds a
 * suffix to its names and takes over its materials, cameras and lights. After a full parse the
 * tree is linked and shading flags are set, and on any failure the file is cleared.
 */
#include "engine3d/loaders/text3d.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine3d/draw/imports.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/nodes3ds.h"
#include "script/descriptors.h"
#include "script/scanner.h"

namespace {

// A scene merging a scene merging a scene...: each level is a load inside a load.
constexpr int kMaxMergeDepth = 16;
// Counts load calls currently running. It is a single counter shared by every cText3Dfile, so
// merges that load further scenes raise it level by level.
int loadsRunning = 0;

struct _tParsedScene {
    cText3Dfile* file;
    // load treats a file whose parser never ran as a failure.
    bool complete = false;  // an empty file never calls the parser
};

void ParseScene(cScanner&, void* userData) {
    auto& parsed = *static_cast<_tParsedScene*>(userData);
    parsed.file->parseFile();
    parsed.complete = true;
}

// Levels from node down to the deepest node of its child subtree (1 for a leaf); the sibling
// chain of node does not count.
int SubtreeHeight(const c3Dobject& node) {
    // Walks with an explicit stack instead of recursion. A child adds a level and a sibling keeps
    // the same level. Example: node → child A, A → child B, A's sibling C; then B is at level 3, C
    // at level 2, and the height is 3.
    int height = 1;
    std::vector<std::pair<const c3Dobject*, int>> pending;
    if (node.child) pending.push_back({node.child.get(), 2});
    while (!pending.empty()) {
        auto [at, level] = pending.back();
        pending.pop_back();
        if (level > height) height = level;
        if (at->next) pending.push_back({at->next.get(), level});
        if (at->child) pending.push_back({at->child.get(), level + 1});
    }
    return height;
}

// A chain appended below or beside a node gets that node's parent link at once, so that the
// depth of later attachments can be counted before the whole tree is linked.
void AdoptChain(c3Dobject& first, c3Dobject* parent) {
    // Sets the parent of `first` and of every node after it in its `next` chain.
    for (c3Dobject* node = &first; node; node = node->next.get()) node->parent = parent;
}

// Used by parseObjectBody, so a node carries only the tracks that its own `parameter` blocks set.
void DeleteTracks(c3Dobject& node) {
    node.positionTrack.reset();
    node.rotationTrack.reset();
    node.scaleTrack.reset();
    node.fovTrack.reset();
    node.rollTrack.reset();
    node.colorTrack.reset();
    node.hotspotTrack.reset();
    node.falloffTrack.reset();
    node.hideTrack.reset();
    node.morphTrack.reset();
}

}  // namespace

int cText3Dfile::load(const char* fileName) {
    // Clears first, so even a failed or rejected load leaves the file empty and not holding a
    // previous scene.
    clear();
    shapeVertices = 0;
    if (!fileName) return 0;
    // With 16 loads already running, the next one is refused. This stops merges that reach deeper
    // than that, cycles through the opener included.
    if (loadsRunning >= kMaxMergeDepth) {
        Log3D()("Could not load %s: scenes are merged more than %i levels deep!", fileName, kMaxMergeDepth);
        return 0;
    }
    cScanner fileScanner;
    // The scanner lives on this stack frame, so the member pointer is valid only until ParseFile
    // returns and is reset right after.
    scanner = &fileScanner;
    nesting = 0;
    openNodes.clear();
    _tParsedScene parsed{this};
    loadsRunning++;
    const bool ok = fileScanner.ParseFile(fileName, ParseScene, &parsed);
    loadsRunning--;
    scanner = nullptr;
    // Either a scanner error or a parser that never ran discards whatever was partly read.
    if (!ok || !parsed.complete) {
        clear();
        return 0;
    }
    if (root) {
        // The root gets no parent before linkTree runs over the whole tree.
        root->parent = nullptr;
        root->linkTree(this);
    }
    setShadingFlags();
    return 1;
}

std::unique_ptr<c3Dfile> cText3Dfile::clone() const {
    auto copy = std::make_unique<cText3Dfile>();
    if (!copyInto(*copy)) return nullptr;
    return copy;
}

void cText3Dfile::parseFile() {
    cScanner& s = *scanner;
    if (!IsScriptWord(s, "scene")) s.CursorError(-1, "\"scene\" expected!");
    s.NextToken();
    frameCount = s.ReadInt();
    s.Expect(kTokLBrace);
    // An allocation failure inside the body becomes a scanner error, so it is reported like a
    // syntax error.
    try {
        parseSceneBody();
    } catch (const std::bad_alloc&) {
        s.Error(-1, "Error on loading Text3D scene!");
    }
    s.Expect(kTokRBrace);
    // The tree is logged only after the closing brace has been read.
    Log3D()("%s", "");
    Log3D()("Object tree:");
    traceTree();
    Log3D()("%s", "");
}

void cText3Dfile::parseSceneBody() {
    cScanner& s = *scanner;
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        if (s.Token == kTokSemicolon) {
            s.NextToken();
        } else if (IsScriptWord(s, "material")) {
            s.NextToken();
            std::unique_ptr<cMaterial> material = ReadMaterial(s, float(frameCount));
            // The name is copied because the material is moved into putMaterial. A true result
            // means an existing material was replaced.
            const std::string materialName = material->name;
            if (putMaterial(std::move(material)))
                Log3D()("replaced material \"%s\"", materialName.c_str());
            else
                Log3D()("added material \"%s\"", materialName.c_str());
        } else if (IsScriptWord(s, "object")) {
            s.NextToken();
            std::unique_ptr<c3Dobject> node = parseObject();
            // A null parent means depth 0, so only the new subtree's own height is checked.
            checkDepth(nullptr, *node);
            // The first object becomes the root, and each later top-level object joins the root's
            // sibling chain.
            if (root)
                appendSibling(*root, std::move(node));
            else
                root = std::move(node);
        } else if (IsScriptWord(s, "attach")) {
            s.NextToken();
            if (s.Token != kTokTo) s.CursorError(-1, "\"to\" expected!");
            s.NextToken();
            const std::string parentName = s.ReadString();
            c3Dobject* parent = findObject(parentName.c_str());
            // The dereference of parent below relies on Error not returning.
            if (!parent) s.Error(-1, "Object \"%s\" not found!", parentName.c_str());
            s.Expect(kTokColon);
            std::unique_ptr<c3Dobject> node = parseObject();
            checkDepth(parent, *node);
            // Attached objects go after any children the parent already has.
            if (parent->child) {
                appendSibling(*parent->child, std::move(node));
            } else {
                AdoptChain(*node, parent);
                parent->child = std::move(node);
            }
        } else {
            s.Error(100, "Syntax error!");
        }
    }
}

void cText3Dfile::checkDepth(const c3Dobject* parent, const c3Dobject& subtree) {
    int depth = 0;  // levels above the subtree
    // Counts parent itself and each ancestor up to the top. The count stops once it passes
    // kMaxNodeDepth, so a long parent chain is not walked to its end.
    for (const c3Dobject* above = parent; above && depth <= kMaxNodeDepth; above = above->parent) depth++;
    int height = 0;
    // The subtree may be a chain of siblings, so its height is the greatest height of any node in
    // the chain. Example: a parent with one ancestor gives depth 2, and a subtree of height 3 then
    // needs 5 levels.
    for (const c3Dobject* node = &subtree; node; node = node->next.get()) {
        const int h = SubtreeHeight(*node);
        if (h > height) height = h;
    }
    if (depth + height > kMaxNodeDepth)
        scanner->Error(-1, "Objects are nested more than %i levels deep!", kMaxNodeDepth);
}

void cText3Dfile::appendSibling(c3Dobject& first, std::unique_ptr<c3Dobject> node) {
    // The parent is set before the append, so checkDepth can count the new nodes' ancestors later.
    AdoptChain(*node, first.parent);
    first.appendSibling(std::move(node));
}

std::unique_ptr<c3Dobject> cText3Dfile::parseObject() {
    using Parse = std::unique_ptr<c3Dobject> (cText3Dfile::*)();
    static const struct {
        const char* word;
        Parse parse;
    } kTypes[] = {
        {"temporary", &cText3Dfile::parseTemporary},
        {"timemapper", &cText3Dfile::parseTimeMapper},
        {"merge", &cText3Dfile::parseMerge},
    };
    // The three special types are checked before the shape table. The type word is passed before
    // the type's reader runs.
    for (const auto& type : kTypes) {
        if (!IsScriptWord(*scanner, type.word)) continue;
        scanner->NextToken();
        return (this->*type.parse)();
    }
    for (const _tShapeType& type : ShapeTypes()) {
        if (!IsScriptWord(*scanner, type.word)) continue;
        scanner->NextToken();
        return parseShape(type.word);
    }
    scanner->CursorError(-1, "Object type expected!");
    return nullptr;
}

std::unique_ptr<c3Dobject> cText3Dfile::parseShape(const char* typeWord) {
    // The shape table is searched again by word. For the matching type: make the node, read its
    // body with the type's own statements, then let the type finish the node.
    for (const _tShapeType& type : ShapeTypes()) {
        if (std::strcmp(type.word, typeWord) != 0) continue;
        std::unique_ptr<c3Dobject> node = type.make();
        parseObjectBody(*node, [&](cScanner& s) { return type.statement(*node, s, *this); });
        type.end(*node, *scanner, *this);
        return node;
    }
    scanner->CursorError(-1, "Object type expected!");
    return nullptr;
}

c3Dobject* cText3Dfile::findObject(const char* objectName) const {
    // The linked tree is searched first, then the children already read inside each open
    // definition, outermost first.
    if (c3Dobject* found = c3Dfile::findObject(objectName)) return found;
    for (c3Dobject* open : openNodes)
        if (c3Dobject* found = findObjectIn(open->child.get(), objectName)) return found;
    return nullptr;
}

void cText3Dfile::parseObjectBody(c3Dobject& node, const std::function<bool(cScanner&)>& typeStatement) {
    cScanner& s = *scanner;
    // Pushed before the name is read, so objects defined inside this one can find its earlier
    // children.
    openNodes.push_back(&node);
    // Popped also when an error unwinds the parse.
    struct OpenNode {
        std::vector<c3Dobject*>& nodes;
        ~OpenNode() { nodes.pop_back(); }
    } open{openNodes};
    DeleteTracks(node);
    node.owner = this;
    node.name = s.ReadString();
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        if (s.Token == kTokSemicolon) {
            s.NextToken();
        } else if (IsScriptWord(s, "object")) {
            // Each level of definitions is a level of this parser's recursion.
            if (nesting >= kMaxNodeDepth - 1)
                s.Error(-1, "Objects are nested more than %i levels deep!", kMaxNodeDepth);
            s.NextToken();
            nesting++;
            std::unique_ptr<c3Dobject> child = parseObject();
            nesting--;
            // Children keep the order in which they are written.
            if (node.child) {
                appendSibling(*node.child, std::move(child));
            } else {
                AdoptChain(*child, &node);
                node.child = std::move(child);
            }
        } else if (IsScriptWord(s, "parameter")) {
            s.NextToken();
            parseTracks(node);
        } else if (!typeStatement || !typeStatement(s)) {
            s.Error(100, "Syntax error!");
        }
    }
    // Passes the object's closing brace.
    s.NextToken();
}

void cText3Dfile::parseTracks(c3Dobject& node) {
    cScanner& s = *scanner;
    const float length = float(frameCount);
    // Vector tracks by their word (or keyword) and component count.
    static const struct {
        // For keyword tokens, the keyword alone decides. For kTokIdentifier the word must also
        // match.
        i32 keyword;  // kTokIdentifier: the word decides
        const char* word;
        std::unique_ptr<cView3Di_position> c3Dobject::*track;
        i32 components;
    } kVectorTracks[] = {
        {kTokPosition, nullptr, &c3Dobject::positionTrack, 3},
        {kTokColor, nullptr, &c3Dobject::colorTrack, 3},
        {kTokIdentifier, "scale", &c3Dobject::scaleTrack, 3},
        {kTokIdentifier, "FOV", &c3Dobject::fovTrack, 1},
        {kTokIdentifier, "roll", &c3Dobject::rollTrack, 1},
        {kTokIdentifier, "hotspot", &c3Dobject::hotspotTrack, 1},
        {kTokIdentifier, "fall", &c3Dobject::falloffTrack, 1},
    };
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        s.MarkStatement();
        if (s.Token == kTokSemicolon) {
            s.NextToken();
            continue;
        }
        // Rotation and hide have their own interpolator kinds, so they are matched before the
        // vector table.
        if (IsScriptWord(s, "rotation")) {
            s.NextToken();
            node.rotationTrack = ParseRotationInterpolator(s, length);
            continue;
        }
        if (IsScriptWord(s, "hide")) {
            s.NextToken();
            node.hideTrack = ParseIntInterpolator(s, length);
            continue;
        }
        bool found = false;
        for (const auto& entry : kVectorTracks) {
            if (entry.keyword != s.Token || (entry.word && !IsScriptWord(s, entry.word))) continue;
            s.NextToken();
            // A repeated track statement replaces the earlier track.
            node.*entry.track = ParseInterpolator(s, entry.components, length);
            found = true;
            break;
        }
        if (!found) s.Error(100, "Syntax error!");
    }
    s.NextToken();
}

std::unique_ptr<c3Dobject> cText3Dfile::parseTemporary() {
    // A temporary node has no statements of its own, only `object` and `parameter`.
    auto node = std::make_unique<c3DStemp>();
    parseObjectBody(*node, nullptr);
    return node;
}

std::unique_ptr<c3Dobject> cText3Dfile::parseTimeMapper() {
    auto node = std::make_unique<c3Dtime_mapper>();
    // `mapper` reads a one-component track over the scene's length in frames.
    parseObjectBody(*node, [&](cScanner& s) {
        if (!IsScriptWord(s, "mapper")) return false;
        s.NextToken();
        node->mapperTrack = ParseInterpolator(s, 1, float(frameCount));
        return true;
    });
    return node;
}

std::unique_ptr<c3Dobject> cText3Dfile::parseMerge() {
    cScanner& s = *scanner;
    std::string sceneName;
    bool named = false;
    std::string suffix;
    // The default suffix is built after the loop, since `file` may come after `suffix`. With `file
    // "intro"` it becomes `.intro`.
    bool defaultSuffix = false;  // "." and the scene's name, which may still follow
    s.Expect(kTokLBrace);
    while (s.Token != kTokRBrace) {
        if (s.Token == kTokSemicolon) {
            s.NextToken();
        } else if (s.Token == kTokFile) {
            s.NextToken();
            sceneName = s.ReadString();
            named = true;
        } else if (IsScriptWord(s, "suffix")) {
            s.NextToken();
            defaultSuffix = s.Token == kTokDefault;
            if (defaultSuffix || IsScriptWord(s, "none")) {
                s.NextToken();
                suffix.clear();
            } else {
                suffix = s.ReadString();
            }
        } else {
            s.Error(100, "Syntax error!");
        }
    }
    // A merge without `file` is an error even if it sets a suffix.
    if (!named) s.CursorError(-1, "\"file\" expected!");
    // The scene is copied before the closing brace is passed, so the scanner's place still points
    // into the merge block.
    std::unique_ptr<c3Dfile> merged = copyMergedScene(sceneName);
    s.NextToken();
    if (defaultSuffix) suffix = "." + sceneName;
    // Materials, cameras and lights join this file's lists; everything merged is this file's.
    for (auto& material : merged->materials) {
        material->name += suffix;
        materials.push_back(std::move(material));
    }
    cameras.insert(cameras.end(), merged->cameras.begin(), merged->cameras.end());
    lights.insert(lights.end(), merged->lights.begin(), merged->lights.end());
    merged->forEachNode([&](c3Dobject& node) {
        node.name += suffix;
        node.owner = this;
    });
    std::unique_ptr<c3Dobject> result = std::move(merged->root);
    // The merged file is emptied before it is destroyed on return, so it keeps no entries for what
    // this file now holds.
    merged->materials.clear();
    merged->cameras.clear();
    merged->lights.clear();
    merged->defaultMaterial = nullptr;
    return result;
}

std::unique_ptr<c3Dfile> cText3Dfile::copyMergedScene(const std::string& sceneName) {
    cScanner& s = *scanner;
    // The opener decides whether the named scene is one still being loaded. If so, merging it
    // would be a cycle.
    if (opener.sceneLoading && opener.sceneLoading(sceneName.c_str()))
        s.Error(-1, "Scene \"%s\" merges itself!", sceneName.c_str());
    const c3Dfile* scene = opener.scene ? opener.scene(sceneName.c_str()) : nullptr;
    if (!scene) s.Error(-1, "Could not load scene \"%s\"!", sceneName.c_str());
    auto merged = std::make_unique<c3Dfile>();
    // The copy is only attempted when the scene has a root. copyRenumbered gives the copy new
    // serials.
    const bool copied = scene->root && scene->copyRenumbered(*merged);
    const bool empty = !scene->root;
    // The copy is this file's own: the collector may let go of the loaded scene.
    if (opener.releaseScene) opener.releaseScene(scene);
    // An empty scene is reported before a failed copy, because an empty scene is never copied.
    if (empty) s.Error(-1, "Scene \"%s\" contains no objects!", sceneName.c_str());
    if (!copied) s.Error(-1, "Error on loading Text3D scene!");
    return merged;
}
