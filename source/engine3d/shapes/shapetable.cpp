/*
 * Registers the procedural shape types a scene script can name. Each entry pairs a script word
 * with a factory and two callbacks that forward to that node type's own parseStatement and
 * endParse. TypeOf builds the entry for one type, and ShapeTypes exposes the fixed table as a
 * span.
 */
#include "engine3d/model/shapetable.h"

#include "engine3d/shapes/bezier3d.h"
#include "engine3d/shapes/lightray3d.h"
#include "engine3d/shapes/particle3d.h"
#include "engine3d/shapes/spike3d.h"
#include "engine3d/shapes/water3d.h"
#include "engine3d/shapes/wobbler3d.h"

namespace {

template <typename Node>
constexpr _tShapeType TypeOf(const char* word) {
    return {word, []() -> std::unique_ptr<c3Dobject> { return std::make_unique<Node>(); },
            [](c3Dobject& node, cScanner& s, c3Dscenereader& file) {
                // The static_cast is only valid for a node that this same entry's factory made, so
                // a callback must never be handed a node of another type.
                return static_cast<Node&>(node).parseStatement(s, file);
            },
            [](c3Dobject& node, cScanner& s, c3Dscenereader& file) { static_cast<Node&>(node).endParse(s, file); }};
}

const _tShapeType kShapeTypes[] = {
    TypeOf<c3Dbeziersurface>("beziersurface"),
    TypeOf<c3Dspike>("spike"),
    TypeOf<c3Dwatersurface>("watersurface"),
    TypeOf<c3Dp_splash>("particle_splash"),
    TypeOf<c3Dp_firework>("particle_firework"),
    TypeOf<c3Dp_weather_snow>("particle_weather_snow"),
    TypeOf<c3Dlightray>("lightray"),
    TypeOf<c3Dwobbler>("wobbler"),
};

}  // namespace

std::span<const _tShapeType> ShapeTypes() { return kShapeTypes; }
