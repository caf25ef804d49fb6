// Procedural pictures and textures of the bundled demo and of the viewer's resources.
#pragma once
#include <string>

#include "imagewrite.h"

namespace gen {

struct PalettedImage {
    IndexImage image;
    Palette palette;
};

// Backgrounds for the screen (any size; the demo draws them scaled to the screen).
PalettedImage PlasmaPicture(int width, int height);
Image SunsetPicture(int width, int height);
Image StarfieldPicture(int width, int height);
Image CheckerPicture(int width, int height);
Image TitlePicture(int width, int height);
Image LoadingPicture(int width, int height);

// Square textures that tile.
Image MetalTexture(int size);
Image MarbleTexture(int size);
Image WoodTexture(int size);
Image ChromeTexture(int size);
Image LavaTexture(int size);
Image PlanetTexture(int size);  // wraps along the rows round a sphere
Image TileTexture(int size);
Image EmblemTexture(int size);    // with alpha
Image ParticleTexture(int size);  // with alpha

// Intensity pictures for the bump scroller: lettering, light map, background relief.
IndexImage BumpTextPicture(int width, const std::string& lines);
IndexImage LightMapPicture(int size);
IndexImage BumpBackgroundPicture(int width, int height);

// Particle morph shapes, 256 x 256 intensities: "logo", "ring", "star".
IndexImage MorphPicture(const std::string& shape);

// The setup dialog: background, pointer bitmap (colour 0 transparent) and its shadow mask.
Image MenuBackPicture(int width, int height);
Image PointerBitmap(int size);
IndexImage PointerMask(int size);

}  // namespace gen
