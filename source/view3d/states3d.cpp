/*
 * Per-frame render-state commands for view3D. Each Parse reads a track or an interpolator, and
 * each Execute evaluates it at rel and writes the result into the projector, the drawer or the
 * device. `fog` has three forms. `clearzbuffer` and `flush` take no arguments and act only when
 * executed.
 */
#include "view3d/states3d.h"

#include "base/numeric.h"
#include "engine3d/engine3d.h"
#include "molt/moltddrw.h"
#include "script/descriptors.h"
#include "script/scanner.h"

using namespace render;

std::unique_ptr<cZELT3Dcommand> NewZELT3Dalpha(cZELTview3D* view) { return std::make_unique<cZELT3Dalpha>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dtint(cZELTview3D* view) { return std::make_unique<cZELT3Dtint>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dwireframed(cZELTview3D* view) {
    return std::make_unique<cZELT3Dwireframed>(view);
}
std::unique_ptr<cZELT3Dcommand> NewZELT3Dculling(cZELTview3D* view) { return std::make_unique<cZELT3Dculling>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dfog(cZELTview3D* view) { return std::make_unique<cZELT3Dfog>(view); }
std::unique_ptr<cZELT3Dcommand> NewZELT3Dclearzbuffer(cZELTview3D* view) {
    return std::make_unique<cZELT3Dclearzbuffer>(view);
}
std::unique_ptr<cZELT3Dcommand> NewZELT3Dflush(cZELTview3D* view) { return std::make_unique<cZELT3Dflush>(view); }

int cZELT3Dalpha::Parse(cScanner& s) {
    alpha = ParseClampedTrack(s, 1, 1.0f);
    return 1;
}

int cZELT3Dalpha::Execute(float, float rel, float) {
    // Applies to everything the projector draws after this command.
    view->projector->alpha = ValuesAt(*alpha, rel)[0];
    return 1;
}

int cZELT3Dtint::Parse(cScanner& s) {
    tint = ParseNonNegativeTrack(s, 3);
    return 1;
}

int cZELT3Dtint::Execute(float, float rel, float) {
    const std::vector<float>& values = ValuesAt(*tint, rel);
    // One track value per channel, in order.
    for (int i = 0; i < 3; i++) view->projector->tint[i] = values[size_t(i)];
    return 1;
}

int cZELT3Dwireframed::Parse(cScanner& s) {
    // Built over the view's length; Evaluate at rel then updates value.
    wireframe = ParseIntInterpolator(s, view->length);
    return 1;
}

int cZELT3Dwireframed::Execute(float, float rel, float) {
    wireframe->Evaluate(rel);
    return view->drawer->setWireframe(wireframe->value);
}

int cZELT3Dculling::Parse(cScanner& s) {
    culling = ParseIntInterpolator(s, view->length);
    return 1;
}

int cZELT3Dculling::Execute(float, float rel, float) {
    culling->Evaluate(rel);
    // The projector and the drawer each hold a culling flag, so both are set to keep them alike.
    view->projector->cullBackfaces = culling->value;
    view->drawer->culling = culling->value;
    return 1;
}

int cZELT3Dfog::Parse(cScanner& s) {
    // `disabled` on its own turns fog off, and nothing is read after it.
    if (s.Token == kTokDisabled) {
        s.NextToken();
        enabled = 0;
        return 1;
    }
    color = ParseClampedTrack(s, 3, 1.0f);
    // With neither `ranged` nor `distance`, start and end stay null, so Execute uses 0 to 1.
    if (IsScriptWord(s, "ranged")) {
        s.NextToken();
        // `ranged start, end` gives fog values that are used as they are.
        start = ParseTrack(s, 1);
        s.Expect(kTokComma);
        end = ParseTrack(s, 1);
    } else if (IsScriptWord(s, "distance")) {
        s.NextToken();
        // `distance clear to full` gives distances, which Execute turns into fog values with
        // depthAt.
        clearTo = ParseTrack(s, 1);
        s.Expect(kTokTo);
        fullFrom = ParseTrack(s, 1);
    }
    return 1;
}

int cZELT3Dfog::Execute(float, float rel, float) {
    c3Ddrawer& drawer = *view->drawer;
    if (!D3Ddevice) return 0;
    if (!enabled) {
        drawer.fogEnabled = 0;
        return D3Ddevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0) == D3D_OK;
    }
    const std::vector<float>& rgb = ValuesAt(*color, rel);
    u32 argb = 0xFF000000u;
    // Each channel times 255 goes into its own byte, red highest: (1, 0.2, 0) gives 0xFFFF3300.
    for (int i = 0; i < 3; i++) argb += u32(FloatToInt(rgb[size_t(i)] * 255)) << (16 - 8 * i);
    if (clearTo) {
        const float clear = ValuesAt(*clearTo, rel)[0], full = ValuesAt(*fullFrom, rel)[0];
        drawer.fogStart = view->projector->depthAt(clear);
        // When full is not beyond clear, end equals start, so the fog is at full strength right
        // past clear.
        drawer.fogEnd = full > clear ? view->projector->depthAt(full) : drawer.fogStart;
    } else {
        drawer.fogStart = start ? ValuesAt(*start, rel)[0] : 0.0f;
        drawer.fogEnd = end ? ValuesAt(*end, rel)[0] : 1.0f;
    }
    drawer.fogEnabled = 1;
    return D3Ddevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, 1) == D3D_OK &&
           D3Ddevice->SetRenderState(D3DRENDERSTATE_FOGCOLOR, argb) == D3D_OK;
}

int cZELT3Dclearzbuffer::Execute(float, float, float) {
    if (!D3Ddevice) return 0;
    const Viewport& viewport = D3Ddevice->GetViewport();
    const Rect rect = {viewport.x, viewport.y, viewport.x + viewport.width, viewport.y + viewport.height};
    // Only depth is reset, to 1.0 across the viewport, so later drawing lands on top of the
    // picture already there.
    return D3Ddevice->Clear2(1, &rect, D3DCLEAR_ZBUFFER, 0, 1.0f, 0) == D3D_OK;
}

// Draws the polygons queued as transparent so far.
int cZELT3Dflush::Execute(float, float, float) { return view->drawer->flushTransparent(); }
