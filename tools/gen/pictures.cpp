/*
 * Procedurally paints full-screen pictures, tileable material textures, grey-level maps for bump,
 * light and morph effects, and a mouse pointer. Colours pass through float helpers that clamp and
 * round to bytes, so intermediate values may go outside 0..255. Most patterns come from periodic
 * value noise summed over octaves with fixed seeds, so every run gives the same pixels. Text comes
 * from TextMask glyph masks, which Halo widens into outline and glow masks, and Stamp and
 * Lettering draw them onto images. Each public function builds a fresh image and shares no state
 * with the others.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "pixelfont.h"

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;

// Clamps, then adds 0.5 before truncating, so 127.6 becomes 128, -3 becomes 0 and 300 becomes 255.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

RGBA Rgb(float r, float g, float b, float a = 255) { return RGBA{Byte(r), Byte(g), Byte(b), Byte(a)}; }

// t is clamped, so callers may pass ratios beyond 0..1 such as distances; alpha is blended too.
RGBA Mix(RGBA a, RGBA b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto m = [t](uint8_t x, uint8_t y) { return float(x) + (float(y) - float(x)) * t; };
    return Rgb(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

// Alpha is kept; channels pushed past 255 clamp, so 220 scaled by 1.3 gives 255.
RGBA Scale(RGBA c, float k) { return Rgb(c.r * k, c.g * k, c.b * k, c.a); }

RGBA Add(RGBA c, float r, float g, float b) { return Rgb(c.r + r, c.g + g, c.b + b, c.a); }

// Smoothstep: maps 0, 0.5 and 1 to themselves with zero slope at both ends, so noise shows no
// creases at cell borders.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Deterministic pseudo-random numbers, independent of the C library.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    // Linear congruential step; the low 8 bits, which repeat with the shortest periods, are
    // dropped.
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Uses 16 bits, so 0 and 1 can both occur.
    float Unit() { return float(Next() & 0xFFFF) / 65535.0f; }

private:
    uint32_t state_;
};

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Wraps coordinates into the period before hashing, with the double modulo handling negatives: x =
// -1 with period 4 gives 3. This wrap is what makes the noise tile; periods must be positive.
float Lattice(int x, int y, int periodX, int periodY, uint32_t seed) {
    x = ((x % periodX) + periodX) % periodX;
    y = ((y % periodY) + periodY) % periodY;
    return float(Hash(x, y, seed) & 0xFFFF) / 65535.0f;
}

// Value noise in 0..1 that repeats every periodX by periodY lattice cells.
float Noise(float x, float y, int periodX, int periodY, uint32_t seed) {
    // Bilinear blend of the four surrounding lattice values, weighted by smoothstep.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = Smooth(x - float(x0)), fy = Smooth(y - float(y0));
    float a = Lattice(x0, y0, periodX, periodY, seed), b = Lattice(x0 + 1, y0, periodX, periodY, seed);
    float c = Lattice(x0, y0 + 1, periodX, periodY, seed), d = Lattice(x0 + 1, y0 + 1, periodX, periodY, seed);
    float top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

// Fractal sum of octaves; u, v in 0..1 over one tile, which holds cellsX by cellsY cells of
// the first octave; result about 0..1.
float Fbm(float u, float v, int cellsX, int cellsY, int octaves, uint32_t seed) {
    // Each octave doubles the cell counts and halves the amplitude, so every octave still tiles
    // over 0..1; dividing by total normalizes, e.g. three octaves weigh 0.5, 0.25 and 0.125 out of
    // 0.875. The seed changes per octave so octaves differ.
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * Noise(u * float(cellsX), v * float(cellsY), cellsX, cellsY, seed + uint32_t(i) * 101u);
        total += amplitude;
        amplitude *= 0.5f;
        cellsX *= 2;
        cellsY *= 2;
    }
    return sum / total;
}

float Fbm(float u, float v, int cells, int octaves, uint32_t seed) { return Fbm(u, v, cells, cells, octaves, seed); }

// Draws a mask scaled to fit (nearest) with a fill function of the mask coordinates.
template <typename Fill>
void Stamp(Image& image, const IndexImage& mask, int x0, int y0, Fill fill) {
    // Places the mask unscaled with its corner at (x0, y0), skips pixels outside the image and
    // calls fill only for non-zero mask pixels.
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            if (mask.at(x, y)) image.at(px, py) = fill(x, y, image.at(px, py));
        }
}

// Pixels within `radius` of the mask, for outlines and glows (0..255 falloff).
IndexImage Halo(const IndexImage& mask, int radius) {
    // The output is radius larger on every side, so callers shift it by -radius to line it up.
    // Each set pixel stamps a disc falling from 255 at its centre; max keeps the strongest value.
    // With radius 2 a pixel at distance 1 gets 255 * (1 - 1/3) = 170.
    IndexImage out(mask.width + 2 * radius, mask.height + 2 * radius);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x) {
            if (!mask.at(x, y)) continue;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    float d = std::sqrt(float(dx * dx + dy * dy));
                    if (d > float(radius)) continue;
                    uint8_t v = Byte(255.0f * (1.0f - d / float(radius + 1)));
                    uint8_t& o = out.at(x + dx + radius, y + dy + radius);
                    o = std::max(o, v);
                }
        }
    return out;
}

// Golden lettering with a dark outline and a soft glow, centred at (cx, top).
void Lettering(Image& image, const std::string& text, int scale, int cx, int top, RGBA hi, RGBA lo, RGBA glow) {
    IndexImage mask = TextMask(text, scale);
    // Centres the mask width minus one scale unit on cx.
    int x0 = cx - (mask.width - scale) / 2;
    // Outline is a third of the scale but at least one pixel; the glow reaches twice the scale.
    int outline = std::max(1, scale / 3);
    int glowRadius = scale * 2;
    IndexImage halo = Halo(mask, glowRadius);
    // Glow first, then the outline, then the letters, each layer painting over the one before.
    for (int y = 0; y < halo.height; ++y)
        for (int x = 0; x < halo.width; ++x) {
            int px = x0 + x - glowRadius, py = top + y - glowRadius;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height || !halo.at(x, y)) continue;
            float t = float(halo.at(x, y)) / 255.0f;
            // Squaring the falloff and capping it at 0.8 keeps the glow faint away from the
            // strokes.
            image.at(px, py) = Mix(image.at(px, py), glow, t * t * 0.8f);
        }
    IndexImage edge = Halo(mask, outline);
    for (int y = 0; y < edge.height; ++y)
        for (int x = 0; x < edge.width; ++x) {
            int px = x0 + x - outline, py = top + y - outline;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height || !edge.at(x, y)) continue;
            image.at(px, py) = Rgb(20, 10, 30);
        }
    // The vertical gradient spans the cap height of the scaled font: white to hi over the first 45
    // percent, then hi to lo, with a brightened band from 45 to 50 percent.
    const float capTop = float(kCapTop * scale), capBottom = float((kBaseRow + 1) * scale);
    Stamp(image, mask, x0, top, [&](int x, int y, RGBA) {
        float t = (float(y) - capTop) / (capBottom - capTop);
        RGBA c = t < 0.45f ? Mix(RGBA{255, 255, 255, 255}, hi, t / 0.45f) : Mix(hi, lo, (t - 0.45f) / 0.55f);
        if (t > 0.45f && t < 0.5f) c = Mix(c, RGBA{255, 255, 255, 255}, 0.5f);  // a bright band
        // A pixel is on an upper edge when the pixel half a font cell above is empty or outside
        // the mask; with scale 1 the offset is 0 and no rim appears.
        bool upperEdge = y < scale / 2 || !mask.at(x, y - scale / 2);
        return upperEdge ? Mix(c, RGBA{255, 255, 255, 255}, 0.5f) : c;
    });
}

// Distance is normalized per axis, so the corners are scaled by 1 - strength and the middles of
// the edges by 1 - strength / 2.
void Vignette(Image& image, float strength) {
    float cx = float(image.width) / 2, cy = float(image.height) / 2;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            float dx = (float(x) - cx) / cx, dy = (float(y) - cy) / cy;
            float k = 1.0f - strength * std::min(1.0f, (dx * dx + dy * dy) * 0.5f);
            image.at(x, y) = Scale(image.at(x, y), k);
        }
}

}  // namespace

PalettedImage PlasmaPicture(int width, int height) {
    PalettedImage out{IndexImage(width, height), Palette(256)};
    // Dark blue through violet and orange to pale yellow and back, so the index can wrap.
    const RGBA keys[] = {Rgb(6, 8, 40), Rgb(60, 20, 120), Rgb(200, 40, 140), Rgb(255, 140, 60), Rgb(255, 240, 190)};
    for (int i = 0; i < 256; ++i) {
        // t rises from 0 at index 0 to 1 at 128 and falls back, so the palette is symmetric and
        // cycling the index wraps without a seam.
        float t = 1.0f - std::fabs(float(i) / 128.0f - 1.0f);
        float k = t * 4;
        // k runs 0..4; the cap makes t = 1 use the last key pair at full weight. Index 64 gives k
        // = 2, which is exactly keys[2].
        int key = std::min(3, int(k));
        out.palette[size_t(i)] = Mix(keys[key], keys[key + 1], k - float(key));
    }
    // Coordinates are scaled to a 640-wide reference, so the pattern looks the same at any width.
    float k = 640.0f / float(width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = float(x) * k, fy = float(y) * k;
            float dx = fx - 420, dy = fy - 180;
            float v = std::sin(fx / 41.0f) + std::sin(fy / 29.0f) + std::sin((fx + fy) / 53.0f) +
                      std::sin(std::sqrt(dx * dx + dy * dy) / 23.0f);
            // The four sines sum to -4..4, which maps to 0..512; the mask wraps it twice through
            // the palette, and v = 0 gives 256, i.e. index 0.
            out.image.at(x, y) = uint8_t(int((v + 4.0f) * 64.0f) & 255);
        }
    return out;
}

Image SunsetPicture(int width, int height) {
    Image img(width, height);
    // Horizon at 62 percent of the height; the sun's centre is 20 percent of the height above it
    // with the same radius, so its lower edge touches the horizon.
    const int horizon = height * 62 / 100;
    const float sunX = float(width) * 0.5f, sunY = float(horizon) - float(height) * 0.2f;
    const float sunR = float(height) * 0.2f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            RGBA c;
            if (y < horizon) {
                float t = float(y) / float(horizon);
                c = t < 0.6f ? Mix(Rgb(12, 4, 40), Rgb(120, 20, 110), t / 0.6f)
                             : Mix(Rgb(120, 20, 110), Rgb(255, 110, 90), (t - 0.6f) / 0.4f);
                float dx = float(x) - sunX, dy = float(y) - sunY;
                float d = std::sqrt(dx * dx + dy * dy);
                if (d < sunR) {
                    // s runs from 0 at the top of the sun to 1 at its bottom.
                    float s = (float(y) - (sunY - sunR)) / (2 * sunR);
                    // In the lower half, rows are cut into stripes of max(4, sunR/5) rows with
                    // gaps widening to sunR/8 at the bottom; a 480-high image gives 19.2-row
                    // stripes with gaps up to 12 rows.
                    bool gap = s > 0.5f && std::fmod(float(y), std::max(4.0f, sunR / 5)) < (s - 0.5f) * sunR / 4;
                    if (!gap) c = Mix(Rgb(255, 240, 120), Rgb(255, 60, 140), s);
                } else {
                    // Glow around the sun fading with a 30-pixel falloff.
                    c = Add(c, 60 * std::exp(-(d - sunR) / 30), 20 * std::exp(-(d - sunR) / 30),
                            20 * std::exp(-(d - sunR) / 30));
                }
                // Mountains in front of the sun.
                float ridge =
                    float(horizon) - float(height) * (0.05f + 0.09f * Fbm(float(x) / float(width), 0.3f, 4, 4, 7));
                // Mountain colour ramps over 40 pixels below the ridge.
                if (float(y) > ridge) c = Mix(Rgb(30, 8, 50), Rgb(70, 20, 90), (float(y) - ridge) / 40);
            } else {
                // A glowing grid on a dark floor, seen in perspective.
                float z = float(height) * 0.4f / (float(y - horizon) + 1);
                float wx = (float(x) - sunX) * z / float(height) * 2.2f;
                // Distances to the nearest integer grid line across and along the floor.
                float gx = std::fabs(wx - std::round(wx)), gz = std::fabs(z - std::round(z));
                // Line widths grow with depth so distant lines remain visible; fog takes over
                // fully once z reaches 12.
                float line = std::max(std::exp(-gx * gx / (0.0004f * z * z + 0.0003f)),
                                      std::exp(-gz * gz / (0.00004f * z * z * z + 0.0002f)));
                float fog = std::min(1.0f, z / 12);
                c = Mix(Rgb(255, 60, 200), Rgb(40, 10, 60), 1 - line);
                c = Mix(c, Rgb(120, 30, 110), fog);
            }
            img.at(x, y) = c;
        }
    return img;
}

Image StarfieldPicture(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = float(x) / float(width), v = float(y) / float(height);
            // Two noise fields with different seeds and cell counts give two overlapping cloud
            // layers; values below 0.35 and 0.45 leave dark sky.
            float n = Fbm(u * 1.3f, v, 3, 6, 11);
            float m = Fbm(u * 1.3f + 0.3f, v + 0.2f, 4, 5, 23);
            float cloud = std::pow(std::max(0.0f, n - 0.35f) * 2.2f, 2.0f);
            float cloud2 = std::pow(std::max(0.0f, m - 0.45f) * 2.5f, 2.0f);
            img.at(x, y) =
                Rgb(4 + 120 * cloud + 20 * cloud2, 4 + 30 * cloud + 70 * cloud2, 14 + 150 * cloud + 110 * cloud2);
        }
    Random rnd(1234);
    // One star per 300 pixels, e.g. 1024 stars at 640 by 480; width and height must be positive
    // for the modulo.
    int stars = width * height / 300;
    for (int i = 0; i < stars; ++i) {
        int x = int(rnd.Next() % uint32_t(width)), y = int(rnd.Next() % uint32_t(height));
        float b = rnd.Unit();
        // Cubing makes most stars faint.
        b = b * b * b;
        RGBA tint = Mix(Rgb(180, 200, 255), Rgb(255, 230, 190), rnd.Unit());
        img.at(x, y) = Mix(img.at(x, y), tint, 0.3f + 0.7f * b);
        if (b > 0.5f) {  // bright stars get a small cross of light
            // Stars brighter than 0.5 get arms of 6 to 10 pixels, fading toward their tips and
            // clipped at the image border.
            int arm = 2 + int(b * 8);
            for (int d = 1; d <= arm; ++d) {
                float k = (1 - float(d) / float(arm + 1)) * b;
                for (auto [px, py] : {std::pair{x - d, y}, {x + d, y}, {x, y - d}, {x, y + d}})
                    if (px >= 0 && py >= 0 && px < width && py < height) img.at(px, py) = Mix(img.at(px, py), tint, k);
            }
        }
    }
    return img;
}

Image CheckerPicture(int width, int height) {
    Image img(width, height);
    // Horizon at 42 percent of the height.
    const float horizon = float(height) * 0.42f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0;
            for (int s = 0; s < 4; ++s) {  // 2 x 2 samples against moire
                // Four sub-pixel samples at quarter offsets are averaged, softening the distant
                // checks.
                float sx = float(x) + 0.25f + 0.5f * float(s & 1), sy = float(y) + 0.25f + 0.5f * float(s >> 1);
                RGBA c;
                if (sy < horizon) {
                    c = Mix(Rgb(10, 20, 70), Rgb(120, 200, 255), sy / horizon);
                } else {
                    // Depth equals the image height just below the horizon and falls toward the
                    // bottom; the checker parity comes from the floored world x plus floored
                    // depth.
                    float z = float(height) * 0.5f / (sy - horizon + 0.5f);
                    float wx = (sx - float(width) / 2) * z / float(height) * 1.6f;
                    int cell = (int(std::floor(wx)) + int(std::floor(z * 1.5f))) & 1;
                    c = cell ? Rgb(240, 240, 250) : Rgb(20, 90, 140);
                    // Distant squares blend into the sky colour, fully at depth 18.
                    c = Mix(c, Rgb(120, 200, 255), std::min(1.0f, z / 18));
                }
                r += c.r;
                g += c.g;
                b += c.b;
            }
            img.at(x, y) = Rgb(r / 4, g / 4, b / 4);
        }
    return img;
}

Image TitlePicture(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float dx = float(x) / float(width) - 0.5f, dy = float(y) / float(height) - 0.45f;
            float angle = std::atan2(dy, dx);
            // Twelve light rays around a point at 45 percent of the height, fading with distance.
            float ray = 0.5f + 0.5f * std::sin(angle * 12);
            float d = std::sqrt(dx * dx + dy * dy);
            RGBA c = Mix(Rgb(40, 10, 70), Rgb(5, 5, 20), d * 1.6f);
            img.at(x, y) = Add(c, 30 * ray * (1 - d), 12 * ray * (1 - d), 40 * ray * (1 - d));
        }
    // The title scale is width / 40 (16 at 640 wide) and the subtitle width / 160 (4), each at
    // least its minimum.
    int scale = std::max(2, width / 40);
    Lettering(img, "ZELT2", scale, width / 2, height * 20 / 100, Rgb(255, 200, 60), Rgb(170, 70, 10),
              Rgb(255, 120, 40));
    int small = std::max(1, width / 160);
    Lettering(img, "SAMPLE DEMO", small, width / 2, height * 68 / 100, Rgb(150, 220, 255), Rgb(40, 90, 200),
              Rgb(80, 160, 255));
    return img;
}

Image LoadingPicture(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float v = float(y) / float(height);
            float n = Fbm(float(x) / float(width) * 1.5f, v, 4, 4, 5);
            img.at(x, y) = Mix(Rgb(8, 12, 40), Rgb(40, 20, 70), v * 0.6f + n * 0.4f);
        }
    // A ring of segments around the word, like a progress dial.
    float cx = float(width) / 2, cy = float(height) / 2, radius = float(height) * 0.3f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float dx = float(x) - cx, dy = float(y) - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            float band = std::fabs(d - radius);
            if (band > float(height) * 0.02f) continue;
            // a runs 0..1 around the ring; 24 segments each light 70 percent of their arc and
            // leave 30 percent dark, coloured by angle.
            float a = std::atan2(dy, dx) / (2 * kPi) + 0.5f;
            if (std::fmod(a * 24, 1.0f) > 0.7f) continue;
            img.at(x, y) = Mix(Rgb(60, 200, 255), Rgb(255, 80, 200), a);
        }
    int scale = std::max(1, width / 100);
    // Lifts the lettering by 55 percent of its glyph height so it sits around the middle of the
    // ring.
    Lettering(img, "LOADING", scale, width / 2, height / 2 - kGlyphRows * scale * 55 / 100, Rgb(200, 240, 255),
              Rgb(60, 120, 220), Rgb(60, 120, 255));
    return img;
}

Image MetalTexture(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            // Many cells along y and few along x make the streaks run horizontally.
            float streak = Fbm(u, v, 2, 64, 3, 3) * 0.7f + Fbm(u, v, 8, 128, 2, 9) * 0.3f;  // brushed along x
            float spots = Fbm(u, v, 4, 5, 17);
            float g = 120 + 70 * streak + 40 * (spots - 0.5f);
            RGBA c = Rgb(g * 0.95f, g, g * 1.08f);
            // Panel seams and rivets at the tile's border.
            int ex = std::min(x, size - 1 - x), ey = std::min(y, size - 1 - y);
            int edge = std::min(ex, ey);
            if (edge < 2)
                c = Scale(c, 0.45f);
            else if (edge < 5)
                c = Scale(c, (ey == y || ex == x) && x < size - 5 && y < size - 5 ? 1.3f : 0.7f);
            // Four rivets sit size/16 in from each corner with heads of half that radius and a
            // dark ring out to 0.62 of it; light falls from the upper left, and values above 1 are
            // clamped by Rgb.
            float rivet = float(size) / 16;
            for (float ry : {rivet, float(size) - rivet})
                for (float rx : {rivet, float(size) - rivet}) {
                    float dx = float(x) - rx, dy = float(y) - ry;
                    float d = std::sqrt(dx * dx + dy * dy);
                    if (d < rivet * 0.5f) {
                        float light = 1.0f - (dx + dy) / (rivet * 0.7f);
                        c = Rgb(110 + 80 * light, 112 + 80 * light, 118 + 80 * light);
                    } else if (d < rivet * 0.62f) {
                        c = Scale(c, 0.55f);
                    }
                }
            img.at(x, y) = c;
        }
    return img;
}

Image MarbleTexture(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float turbulence = Fbm(u, v, 4, 6, 31);
            // Integer coefficients on u and v keep the veins periodic over the tile; the power of
            // 0.35 pushes most values toward 1, leaving thin dark veins where the sine crosses
            // zero.
            float vein = std::fabs(std::sin(2 * kPi * (u * 2 + v + turbulence * 2.5f)));
            vein = std::pow(vein, 0.35f);
            float cloud = Fbm(u, v, 8, 4, 47);
            RGBA base = Mix(Rgb(235, 232, 222), Rgb(205, 210, 200), cloud);
            img.at(x, y) = Mix(Rgb(60, 90, 80), base, vein);
        }
    return img;
}

Image WoodTexture(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float warp = Fbm(u, v, 2, 4, 59);
            float rings = (v * 12 + warp * 3.0f);
            // Fractional part of the ring coordinate, cubed, gives rings with a sharp dark edge.
            float r = rings - std::floor(rings);
            r = std::pow(r, 3.0f);
            float grain = Fbm(u, v, 4, 64, 2, 61);
            RGBA c = Mix(Rgb(190, 125, 70), Rgb(110, 60, 28), r * 0.8f + grain * 0.3f);
            // Plank joints.
            int plank = size / 4;
            if (y % plank == 0) c = Scale(c, 0.5f);
            img.at(x, y) = c;
        }
    return img;
}

Image ChromeTexture(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // A reflection map: the sky above, a bright horizon, dark ground below.
            float nx = (float(x) + 0.5f) / float(size) * 2 - 1, ny = (float(y) + 0.5f) / float(size) * 2 - 1;
            float r2 = std::min(1.0f, nx * nx + ny * ny);
            float nz = std::sqrt(1 - r2);
            float ry = std::clamp(-ny * (1 - 0.3f * nz), -1.0f, 1.0f);  // height of the reflected ray
            RGBA c;
            // Positive ry shows sky fading to blue; negative shows ground fading to dark.
            if (ry > 0)
                c = Mix(Rgb(250, 250, 255), Rgb(60, 110, 200), std::pow(ry, 0.6f));
            else
                c = Mix(Rgb(200, 170, 140), Rgb(40, 30, 25), std::pow(-ry, 0.5f));
            // A specular highlight toward the upper left.
            float spot = std::exp(-((nx + 0.35f) * (nx + 0.35f) + (ny + 0.4f) * (ny + 0.4f)) * 25);
            img.at(x, y) = Add(c, 255 * spot, 255 * spot, 255 * spot);
        }
    return img;
}

Image PlanetTexture(int size) {
    // A gas giant's cloud bands across the rows, stirred by noise that repeats along the rows
    // so that the picture wraps round a sphere; a darker storm in one band.
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float swirl = Fbm(u, v, 6, 3, 5, 131);
            // Seven bands down the tile, bent by noise that repeats across the width.
            float band = 0.5f + 0.5f * std::sin(2 * kPi * (v * 7 + swirl * 0.8f));
            float detail = Fbm(u, v, 16, 8, 3, 137);
            RGBA c = Mix(Rgb(120, 60, 30), Rgb(240, 215, 170), band * 0.8f + detail * 0.3f);
            // Horizontal distance to the storm at u = 0.3 is measured around the wrap: u = 0.95
            // lies 0.35 away, not 0.65.
            float du = std::min(std::fabs(u - 0.3f), 1 - std::fabs(u - 0.3f)) * 4, dv = (v - 0.62f) * 10;
            float storm = std::exp(-(du * du + dv * dv) * 3);
            img.at(x, y) = Mix(c, Rgb(170, 50, 25), storm * 0.8f);
        }
    return img;
}

Image LavaTexture(int size) {
    Image img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float u = float(x) / float(size), v = float(y) / float(size);
            float warp = Fbm(u, v, 4, 4, 83);
            float n = Fbm(u, v, 4, 6, 89);
            // The product of the two sines is zero along a warped grid, where the crust term
            // vanishes and the lava glows hottest.
            float crack = std::fabs(std::sin(2 * kPi * (u * 3 + warp * 2)) * std::sin(2 * kPi * (v * 3 - warp * 2)));
            float heat = std::clamp(1.2f * n - 0.6f * std::pow(crack, 0.3f) + 0.35f, 0.0f, 1.0f);
            // Heat 0..0.5 runs dark to red, 0.5..1 red to yellow.
            RGBA c = heat < 0.5f ? Mix(Rgb(20, 4, 2), Rgb(200, 30, 0), heat * 2)
                                 : Mix(Rgb(200, 30, 0), Rgb(255, 220, 80), (heat - 0.5f) * 2);
            img.at(x, y) = c;
        }
    return img;
}

Image TileTexture(int size) {
    Image img(size, size);
    // 4 by 4 tiles; size must be at least 4 so that cell is not zero.
    const int cells = 4, cell = size / cells;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int cx = x / cell, cy = y / cell;
            // u and v run from -0.5 to 0.5 across each tile, centred on it.
            float u = (float(x % cell) + 0.5f) / float(cell) - 0.5f, v = (float(y % cell) + 0.5f) / float(cell) - 0.5f;
            // Each tile: a bevelled square with a diamond, in two alternating colour schemes.
            bool odd = (cx + cy) & 1;
            RGBA base = odd ? Rgb(30, 60, 160) : Rgb(240, 170, 40);
            RGBA inset = odd ? Rgb(120, 200, 255) : Rgb(200, 40, 90);
            float edge = 0.5f - std::max(std::fabs(u), std::fabs(v));
            RGBA c = std::fabs(u) + std::fabs(v) < 0.32f ? inset : base;
            // The 6 percent border is brightened on the upper-left half and darkened on the lower
            // right.
            if (edge < 0.06f) c = Scale(c, u + v < 0 ? 1.3f : 0.6f);  // lit from the upper left
            float shine = std::exp(-((u + 0.1f) * (u + 0.1f) + (v + 0.1f) * (v + 0.1f)) * 30);
            img.at(x, y) = Add(c, 60 * shine, 60 * shine, 60 * shine);
        }
    return img;
}

Image EmblemTexture(int size) {
    // Starts fully transparent; only pixels inside the outer circle get colour.
    Image img(size, size, RGBA{0, 0, 0, 0});
    const float c = float(size) / 2, outer = float(size) * 0.48f, inner = float(size) * 0.40f;
    int scale = 1;
    while (scale * 2 <= size / 24) scale *= 2;  // powers of two keep the letters' diagonals smooth
    IndexImage letters = TextMask("Z2", scale);
    const int rim = std::max(1, scale / 3);
    IndexImage outline = Halo(letters, rim);
    const int lx = int(c) - (letters.width - scale) / 2, ly = int(c) - letters.height * 55 / 100;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            float d = std::sqrt(dx * dx + dy * dy);
            // Coverage fades over one pixel at the outer radius, anti-aliasing the rim through
            // alpha.
            float coverage = std::clamp(outer - d + 0.5f, 0.0f, 1.0f);
            if (coverage <= 0) continue;
            float light = 0.5f - 0.5f * (dx + dy) / (outer * 1.4f);
            RGBA px;
            if (d > inner) {  // a bevelled golden ring
                // The ring spans 40 to 48 percent of the size, with a bevel peaking mid-ring.
                float bevel = std::sin((d - inner) / (outer - inner) * kPi);
                px = Mix(Rgb(120, 70, 10), Rgb(255, 220, 120), light * 0.6f + bevel * 0.4f);
            } else if (d > inner - 3) {
                px = Rgb(40, 20, 0);
            } else {  // a translucent blue disc with a star
                float a = std::atan2(dy, dx);
                // Five star points reaching between 0.2 and 0.9 of the inner radius, after the 0.9
                // factor; outside the star the disc has alpha 150.
                float star = inner * (0.55f + 0.35f * std::cos(5 * a));
                bool inStar = d < star * 0.9f;
                px = inStar ? Mix(Rgb(160, 210, 255), Rgb(30, 80, 200), d / inner) : Rgb(20, 40, 120, 150);
            }
            // Letters are drawn over everything, and their outline only where no letter pixel
            // lies; the halo index is shifted by rim to match its larger frame.
            int mx = x - lx, my = y - ly;
            if (mx >= 0 && my >= 0 && mx < letters.width && my < letters.height && letters.at(mx, my))
                px = Mix(Rgb(255, 250, 230), Rgb(255, 170, 40), float(my) / float(letters.height));
            else if (mx + rim >= 0 && my + rim >= 0 && mx + rim < outline.width && my + rim < outline.height &&
                     outline.at(mx + rim, my + rim))
                px = Rgb(30, 15, 5);
            px.a = Byte(float(px.a) * coverage);
            img.at(x, y) = px;
        }
    return img;
}

Image ParticleTexture(int size) {
    Image img(size, size);
    const float c = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
            float d2 = dx * dx + dy * dy;
            // The glow factor 1 - d squared reaches zero exactly on the inscribed circle; the core
            // whitens the centre.
            float glow = std::exp(-d2 * 5) * (1 - std::min(1.0f, d2));
            float core = std::exp(-d2 * 40);
            img.at(x, y) = Rgb(255, 200 + 55 * core, 140 + 115 * core, 255 * glow);
        }
    return img;
}

IndexImage BumpTextPicture(int width, const std::string& lines) {
    const int scale = 3, lineHeight = kGlyphRows * scale + 6;
    std::vector<std::string> rows;
    size_t start = 0;
    // Uses <= so a trailing newline adds an empty last row and an empty string gives one empty
    // row.
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        rows.push_back(lines.substr(start, end - start));
        start = end + 1;
    }
    // Each row is 3 * kGlyphRows + 6 pixels tall, and glyphs start 3 pixels down.
    IndexImage height(width, int(rows.size()) * lineHeight);
    for (size_t i = 0; i < rows.size(); ++i) {
        IndexImage mask = TextMask(rows[i], scale);
        // Centres the mask width minus one scale unit; columns falling outside the width are
        // dropped.
        int x0 = (width - mask.width + scale) / 2;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x)
                if (mask.at(x, y) && x0 + x >= 0 && x0 + x < width) height.at(x0 + x, int(i) * lineHeight + y + 3) = 1;
    }
    // Rounded letters: distance to the edge, so strokes rise to a ridge.
    IndexImage out(height.width, height.height);
    for (int y = 0; y < height.height; ++y)
        for (int x = 0; x < height.width; ++x) {
            if (!height.at(x, y)) continue;
            // Searches squares of radius 1 to 3 for an empty or out-of-image pixel; d is the first
            // radius that finds one, or 4 deeper inside. Heights become 153, 186, 219 or 252, and
            // the background stays 0.
            int d = 4;
            for (int r = 1; r < 4 && d == 4; ++r)
                for (int dy = -r; dy <= r && d == 4; ++dy)
                    for (int dx = -r; dx <= r; ++dx) {
                        int px = x + dx, py = y + dy;
                        if (px < 0 || py < 0 || px >= height.width || py >= height.height || !height.at(px, py)) {
                            d = r;
                            break;
                        }
                    }
            out.at(x, y) = uint8_t(120 + d * 33);
        }
    return out;
}

IndexImage LightMapPicture(int size) {
    IndexImage img(size, size);
    const float c = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (float(x) + 0.5f - c) / c, dy = (float(y) + 0.5f - c) / c;
            float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy));
            // 255 at the centre falling to 0 at the inscribed circle and beyond; d = 0.5 gives 255
            // * 0.5^1.6, about 84.
            img.at(x, y) = Byte(255 * std::pow(1 - d, 1.6f));
        }
    return img;
}

IndexImage BumpBackgroundPicture(int width, int height) {
    IndexImage img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = float(x) / float(width), v = float(y) / float(height);
            // Round studs on a rough plate.
            float sx = std::fmod(float(x), 20.0f) - 10, sy = std::fmod(float(y), 20.0f) - 10;
            float stud = std::max(0.0f, 1 - (sx * sx + sy * sy) / 36);
            float rough = Fbm(u * 1.6f, v, 8, 4, 71);
            img.at(x, y) = Byte(20 + 50 * rough + 60 * std::sqrt(stud));
        }
    return img;
}

IndexImage MorphPicture(const std::string& shape) {
    IndexImage img(256, 256);
    auto plot = [&img](int x, int y, float value) {
        // Plotted values are clamped to at least 1, so every plotted point differs from the empty
        // 0 background.
        if (x >= 0 && y >= 0 && x < 256 && y < 256) img.at(x, y) = uint8_t(std::clamp(value, 1.0f, 255.0f));
    };
    if (shape == "logo") {
        IndexImage mask = TextMask("ZELT2", 8);
        int x0 = (256 - mask.width + 8) / 2, y0 = (256 - mask.height) / 2;
        // Samples every second row, and every second column alternating by row pair, for a sparse
        // dot grid.
        for (int y = 0; y < mask.height; y += 2)
            for (int x = (y / 2) & 1; x < mask.width; x += 2)
                if (mask.at(x, y)) plot(x0 + x, y0 + y, 140 + 115 * float(y) / float(mask.height));
    } else if (shape == "ring") {
        // Two wavy circles of radius 96 and 110 with eight wobbles of 6 pixels, plotted at 1800
        // angles.
        for (int i = 0; i < 1800; ++i) {
            float a = 2 * kPi * float(i) / 1800;
            for (int k = 0; k < 2; ++k) {
                float r = 96 + 14 * float(k) + 6 * std::sin(a * 8);
                plot(128 + int(std::cos(a) * r), 128 + int(std::sin(a) * r), 255 - 80 * float(k));
            }
        }
    } else {  // star
        for (int y = 0; y < 256; y += 2)
            for (int x = (y / 2) & 1; x < 256; x += 2) {
                float dx = float(x) - 128, dy = float(y) - 128;
                // The quarter-turn offset points one of the five tips straight up; the edge radius
                // varies between 55 and 110.
                float a = std::atan2(dy, dx) + kPi / 2;
                float edge = 110 * (0.5f + 0.5f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f));
                float d = std::sqrt(dx * dx + dy * dy);
                if (d < edge) plot(x, y, 255 - 150 * d / 110);
            }
    }
    return img;
}

Image MenuBackPicture(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float u = float(x) / float(width), v = float(y) / float(height);
            RGBA c = Mix(Rgb(8, 16, 48), Rgb(2, 4, 16), v);
            float n = Fbm(u * 1.33f, v, 3, 5, 91);
            c = Add(c, 30 * n * n, 10 * n * n, 50 * n * n);
            // Thin diagonal lines and a soft glow in the upper left.
            if ((x + y) % 8 == 0) c = Add(c, 6, 8, 14);
            float g = std::exp(-((u - 0.2f) * (u - 0.2f) + (v - 0.15f) * (v - 0.15f)) * 8);
            img.at(x, y) = Add(c, 20 * g, 40 * g, 80 * g);
        }
    Vignette(img, 0.5f);
    // A faint watermark in the lower right, below anything the dialog draws brightly.
    int scale = 1;
    while (scale * 2 <= width / 80) scale *= 2;
    IndexImage mark = TextMask("ZELT2", scale);
    // Inset width / 40 from the right; the font's baseline sits height / 30 above the bottom.
    int x0 = width - mark.width - width / 40, y0 = height - (kBaseRow + 1) * scale - height / 30;
    Stamp(img, mark, x0, y0, [](int, int, RGBA c) { return Add(c, 10, 14, 28); });
    return img;
}

namespace {

struct Point {
    float x, y;
};

// The arrow, in units of the pointer size.
const Point kArrow[] = {{0.00f, 0.00f}, {0.00f, 0.78f}, {0.18f, 0.62f}, {0.32f, 0.90f},
                        {0.43f, 0.85f}, {0.30f, 0.57f}, {0.54f, 0.56f}};

// Signed distance in pixels to the arrow outline, negative inside.
float ArrowDistance(float px, float py, float size) {
    const int n = int(sizeof(kArrow) / sizeof(kArrow[0]));
    bool inside = false;
    float best = 1e9f;
    // Walks every edge of the closed polygon (j trails i). The even-odd test flips inside for each
    // edge crossed by a horizontal ray to the right of the point; distance uses the projection
    // onto the edge clamped to its ends.
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // Vertices shift by half a pixel to match the callers' pixel-centre sampling, so the tip
        // lies on the centre of pixel 0.
        Point a{kArrow[i].x * size + 0.5f, kArrow[i].y * size + 0.5f};
        Point b{kArrow[j].x * size + 0.5f, kArrow[j].y * size + 0.5f};
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
        float ex = b.x - a.x, ey = b.y - a.y;
        float t = std::clamp(((px - a.x) * ex + (py - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float dx = px - a.x - t * ex, dy = py - a.y - t * ey;
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    return inside ? -best : best;
}

// Outline width is size / 14, at least one pixel: 32 gives about 2.3.
float PointerOutline(int size) { return std::max(1.0f, float(size) / 14); }

}  // namespace

Image PointerBitmap(int size) {
    // Opaque black background; pixels more than half a pixel outside the arrow stay black.
    Image img(size, size, RGBA{0, 0, 0, 255});
    const float outline = PointerOutline(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float d = ArrowDistance(float(x) + 0.5f, float(y) + 0.5f, float(size));
            if (d > 0.5f) continue;
            RGBA fill = Mix(Rgb(255, 255, 255), Rgb(150, 200, 255), float(y) / float(size));
            RGBA edge = Rgb(16, 24, 56);
            // Deeper than the outline width the pixel gets the gradient fill; across the band it
            // blends to the edge colour, fully at the boundary. With outline 2, d = -1 mixes half
            // and half.
            img.at(x, y) = d < -outline ? fill : Mix(fill, edge, std::min(1.0f, (d + outline) / outline));
        }
    return img;
}

IndexImage PointerMask(int size) {
    IndexImage mask(size, size);
    // The mask is the arrow offset down and right by size / 12 (at least one pixel) and grown by
    // one pixel, a wider threshold than the bitmap's 0.5.
    const float shift = std::max(1.0f, float(size) / 12);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (ArrowDistance(float(x) + 0.5f - shift, float(y) + 0.5f - shift, float(size)) < 1.0f) mask.at(x, y) = 1;
    return mask;
}

}  // namespace gen
