/*
 * Turns object names or `all` from a script into node lists and acts on them. ParseObjectList
 * fills a list at parse time. `show` and `hide` write their flag into extra[0] of the listed
 * nodes, and `draw` passes its list to the engine. An empty list stands for the whole tree in
 * these commands.
 */
#include "view3d/objects3d.h"

#include <string>

#include "engine3d/engine3d.h"
#include "script/scanner.h"

namespace {

// Drawing order: a node, its child subtree, then the rest of its sibling chain.
void CollectTree(c3Dobject* first, bool meshesOnly, std::vector<c3Dobject*>& list, int depth = 0) {
    // Nodes at kMaxNodeDepth or deeper are left out rather than followed.
    if (depth >= kMaxNodeDepth) return;
    for (c3Dobject* node = first; node; node = node->next.get()) {
        if (!meshesOnly || dynamic_cast<c3Dmesh*>(node)) list.push_back(node);
        if (node->child) CollectTree(node->child.get(), meshesOnly, list, depth + 1);
    }
}

}  // namespace

bool ParseObjectList(cScanner& s, const c3Dfile* scene, ObjectListKind kind, std::vector<c3Dobject*>& list) {
    if (!scene) {
        s.Error(-1, "3DS animation must be specified before refering to its objects!");
        return false;
    }
    if (IsScriptWord(s, "all")) {
        // Consumes the `all` word itself.
        s.Expect(kTokIdentifier);
        // For Marked the list stays empty, which `show` and `hide` read as every node.
        if (kind != ObjectListKind::Marked) CollectTree(scene->root.get(), kind == ObjectListKind::Meshes, list);
        return true;
    }
    // Names are read while a comma follows each one, and the nodes are appended to whatever the
    // list already holds.
    for (;;) {
        const std::string name = s.ReadString();
        c3Dobject* node = scene->findObject(name.c_str());
        if (!node) {
            s.Error(-1, "Object \"%s\" does not exists in 3DS animation!", name.c_str());
            return false;
        }
        if (kind == ObjectListKind::Meshes && !dynamic_cast<c3Dmesh*>(node)) {
            s.Error(-1, "Object \"%s\" is no mesh!", name.c_str());
            return false;
        }
        list.push_back(node);
        if (s.Token != kTokComma) return true;
        s.NextToken();
    }
}

std::unique_ptr<cZELT3Dcommand> NewZELT3Dshow(cZELTview3D* view) { return std::make_unique<cZELT3Dshow>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dhide(cZELTview3D* view) { return std::make_unique<cZELT3Dhide>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Ddraw(cZELTview3D* view) { return std::make_unique<cZELT3Ddraw>(view); }

int cZELT3Dshow::Parse(cScanner& s) {
    if (!NeedAnimation(s, word())) return 0;
    return ParseObjectList(s, view->animation, ObjectListKind::Marked, objects) ? 1 : 0;
}

int cZELT3Dshow::Execute(float, float, float) {
    if (!view->animation) return 1;
    const i32 flag = shown();
    // An empty list marks every node in the tree, and the loop below then has nothing to do.
    if (objects.empty()) view->animation->forEachNode([flag](c3Dobject& node) { node.extra[0] = flag; });
    for (c3Dobject* node : objects) node->extra[0] = flag;
    return 1;
}

int cZELT3Ddraw::Parse(cScanner& s) {
    if (!NeedAnimation(s, "draw")) return 0;
    return ParseObjectList(s, view->animation, ObjectListKind::Nodes, objects) ? 1 : 0;
}

int cZELT3Ddraw::Execute(float, float, float) {
    c3Dprojector* projector = view->projector.get();
    projector->prepareLines();
    if (c3Dfile* scene = view->animation) return Engine3D().drawScene(*scene, objects, *projector);
    // Without a scene, only the queued transparent polygons are drawn.
    return view->drawer->flushTransparent();
}
