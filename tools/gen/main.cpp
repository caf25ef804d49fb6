// zgen: writes the generated data of the bundled demo or of the viewer's resource archive.
#include <cstdio>
#include <string>

#include "fonts.h"
#include "imagewrite.h"
#include "music.h"
#include "pictures.h"
#include "planets.h"
#include "scene3ds.h"

namespace {

// Writes files under one folder and records failures instead of stopping, so every file is still
// attempted and main can exit with 1 afterwards.
class Writer {
public:
    explicit Writer(std::string dir) : dir_(std::move(dir)) {}
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        if (!gen::WriteBytes(dir_ + "/" + name, bytes)) {
            std::fprintf(stderr, "zgen: cannot write %s/%s\n", dir_.c_str(), name.c_str());
            failed_ = true;
        }
    }
    // The text's bytes are written as they are, without a terminating zero.
    void Text(const std::string& name, const std::string& text) { Write(name, {text.begin(), text.end()}); }
    bool Failed() const { return failed_; }

private:
    std::string dir_;
    bool failed_ = false;
};

void Demo(Writer& out) {
    // The plasma carries its own palette; the other full-colour pictures are written as 24-bit
    // PCX.
    gen::PalettedImage plasma = gen::PlasmaPicture(640, 480);
    out.Write("pictures/plasma.pcx", gen::EncodePcx8(plasma.image, plasma.palette));
    out.Write("pictures/sunset.pcx", gen::EncodePcx24(gen::SunsetPicture(640, 480)));
    out.Write("pictures/stars.pcx", gen::EncodePcx24(gen::StarfieldPicture(640, 480)));
    out.Write("pictures/checker.pcx", gen::EncodePcx24(gen::CheckerPicture(320, 240)));
    out.Write("pictures/title.pcx", gen::EncodePcx24(gen::TitlePicture(640, 480)));
    out.Write("pictures/loading.pcx", gen::EncodePcx24(gen::LoadingPicture(320, 240)));

    // The identity grey ramp makes each index byte read as an intensity, for the bump, light and
    // morph maps.
    gen::Palette grey = gen::GreyPalette();
    out.Write("pictures/bumptext.pcx",
              gen::EncodePcx8(gen::BumpTextPicture(320,
                                                   "ZELT2\nSAMPLE DEMO\n\nPICTURES, FONTS\nAND MUSIC\nMADE BY "
                                                   "OUR OWN\nGENERATORS\n\nGREETINGS TO\nALL DEMO\nAUTHORS!"),
                              grey));
    out.Write("pictures/bumplight.pcx", gen::EncodePcx8(gen::LightMapPicture(256), grey));
    out.Write("pictures/bumpback.pcx", gen::EncodePcx8(gen::BumpBackgroundPicture(320, 200), grey));
    for (const char* shape : {"logo", "ring", "star"})
        out.Write(std::string("morphs/") + shape + ".pcx", gen::EncodePcx8(gen::MorphPicture(shape), grey));

    out.Write("textures/metal.pcx", gen::EncodePcx24(gen::MetalTexture(256)));
    out.Write("textures/marble.pcx", gen::EncodePcx24(gen::MarbleTexture(256)));
    out.Write("textures/wood.pcx", gen::EncodePcx24(gen::WoodTexture(256)));
    out.Write("textures/chrome.pcx", gen::EncodePcx24(gen::ChromeTexture(256)));
    out.Write("textures/lava.pcx", gen::EncodePcx24(gen::LavaTexture(256)));
    out.Write("textures/planet.pcx", gen::EncodePcx24(gen::PlanetTexture(256)));
    out.Write("textures/tiles.pcx", gen::EncodePcx24(gen::TileTexture(256)));
    out.Write("textures/emblem.tga", gen::EncodeTga32(gen::EmblemTexture(256)));
    out.Write("textures/particle.tga", gen::EncodeTga32(gen::ParticleTexture(64)));

    // FontStyle fields in order are scale, outline width, gradient top, middle and bottom, then
    // outline colour. Gold is drawn at 4 pixels per cell with a 2-pixel outline.
    const struct {
        const char* name;
        gen::FontStyle style;
    } fonts[] = {
        {"gold", {4, 2, {255, 250, 210, 255}, {255, 190, 40, 255}, {150, 70, 10, 255}, {40, 16, 4, 255}}},
        {"chrome", {3, 1, {150, 200, 255, 255}, {250, 252, 255, 255}, {50, 70, 140, 255}, {8, 12, 40, 255}}},
        {"small", {2, 1, {255, 255, 255, 255}, {200, 240, 255, 255}, {90, 170, 230, 255}, {0, 20, 50, 255}}},
    };
    for (const auto& font : fonts) {
        out.Write(std::string("fonts/") + font.name + ".pcx", gen::EncodePcx24(gen::DemoFontSheet(font.style)));
        // Each font sheet gets a .dsc text file naming it; fonts/gold.dsc holds font "gold";
        // followed by a newline.
        out.Text(std::string("fonts/") + font.name + ".dsc", std::string("font \"") + font.name + "\";\n");
    }

    out.Write("3ds/planets.3ds", gen::Encode3ds(gen::PlanetsScene()));

    out.Write("music/theme.mod", gen::ThemeModule());
    out.Write("samples/hit.wav", gen::HitSample());
}

void Resources(Writer& out) {
    // The GUI sheet's byte intensities become indices into the grey ramp.
    out.Write("fonts/Arial.PCX", gen::EncodePcx8(gen::GuiFontSheet(), gen::GreyPalette()));
    out.Write("pictures/menuback.pcx", gen::EncodePcx24(gen::MenuBackPicture(640, 480)));
    out.Write("pictures/Loading.pcx", gen::EncodePcx24(gen::LoadingPicture(640, 480)));
    for (int size : {8, 12, 16, 24, 32, 40, 48, 64}) {
        char bitmap[32], mask[32];
        // %02d pads to two digits, so size 8 gives mousebtmp08.pcx and mousemask08.pcx. The mask
        // is 1-bit and the bitmap 24-bit.
        std::snprintf(bitmap, sizeof bitmap, "mousebtmp%02d.pcx", size);
        std::snprintf(mask, sizeof mask, "mousemask%02d.pcx", size);
        out.Write(bitmap, gen::EncodePcx24(gen::PointerBitmap(size)));
        out.Write(mask, gen::EncodePcx1(gen::PointerMask(size)));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // argv[2] is only read once argc is 3, which the check on `what` guarantees; an empty `what`
    // falls through to the usage message.
    std::string what = argc == 3 ? argv[1] : "";
    if (what != "demo" && what != "resources") {
        std::fputs("usage: zgen demo DIR\n       zgen resources DIR\n", stderr);
        return 2;
    }
    Writer out(argv[2]);
    if (what == "demo")
        Demo(out);
    else
        Resources(out);
    // Any failed write becomes exit status 1.
    return out.Failed() ? 1 : 0;
}
