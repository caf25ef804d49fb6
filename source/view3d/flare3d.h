// The `flare` subcommand of view3D: lens-flare sprites along the line from a node's screen
// point through the viewport centre, drawn when the node is in view and not covered.
#pragma once
#include <memory>
#include <vector>

#include "view3d/view3d.h"

class c3Dobject;
struct _tTexture;

struct _tFlareElement {
    _tTexture* texture = nullptr;  // the texture collector's
    std::unique_ptr<cView3Di_position> position;  // 0 at the viewport centre, 1 at the node
    std::unique_ptr<cView3Di_position> size;      // side in screen widths
    std::unique_ptr<cView3Di_position> color;     // r, g, b, a 0..1
    std::unique_ptr<cView3Di_enum> blend;         // transparency mode
};

class cZELT3Dflare : public cZELT3Dcommand {
public:
    using cZELT3Dcommand::cZELT3Dcommand;
    int Parse(cScanner& scanner) override;
    // After the scene is drawn: the node's point is tested against the picture by drawing
    // one depth-tested pixel into the render target and reading it back.
    int Execute(float t, float rel, float frac) override;

    c3Dobject* node = nullptr;
    std::vector<_tFlareElement> elements;

private:
    bool parseElement(cScanner& scanner, _tFlareElement& element);
    // 1 when the screen point shows; 0 hidden; -1 when the device fails.
    int visible(int x, int y, float depth, float rhw);
};

std::unique_ptr<cZELT3Dcommand> NewZELT3Dflare(cZELTview3D* view);
