/*
 * Finds a scene by name at parse time; each frame makes it the view's current scene and clears the
 * deformed flag of every mesh in it.
 */
#include "view3d/use3d.h"

#include <string>

#include "engine3d/engine3d.h"
#include "script/scanner.h"
#include "view3d/collector3ds.h"

std::unique_ptr<cZELT3Dcommand> NewZELT3Duse(cZELTview3D* view) { return std::make_unique<cZELT3Duse>(view); }

int cZELT3Duse::Parse(cScanner& s) {
    const std::string name = s.ReadString();
    animation = GetDemoAnimation(view->demo, name.c_str());
    if (!animation) return 0;
    view->animation = animation;
    s.Expect(kTokSemicolon);
    return 1;
}

int cZELT3Duse::Execute(float, float, float) {
    view->animation = animation;
    // Only mesh nodes carry the flag; other node types are passed over.
    animation->forEachNode([](c3Dobject& node) {
        if (auto* mesh = dynamic_cast<c3Dmesh*>(&node)) mesh->deformed = 0;
    });
    return 1;
}
