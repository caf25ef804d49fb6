/*
 * Builds a small scene in memory for a 3D performance test: a texture painted pixel by pixel, a
 * torus mesh using it through a Gouraud material, two omni lamps and a camera aimed at a target.
 * Start keeps every part in unique_ptrs held by the class, and Stop releases them in order.
 * Render3D turns the mesh to the given time, clears and draws the frame through the engine's
 * projector and drawer, then locks the secondary surface to write the frame rate and flips. The
 * rate is averaged over windows of at least one second.
 */
#include "gui/perftest3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine3d/engine3d.h"
#include "molt/moltddrw.h"
#include "view3d/camera3d.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kRing = 48, kTube = 24;  // torus segments around and across
constexpr int kTextureSize = 128;

_tMatrix Translate(float x, float y, float z) {
    _tMatrix m = MatrixIdentity();
    // The translation sits in the fourth column, so these matrices act on column vectors.
    m.m[0][3] = x, m.m[1][3] = y, m.m[2][3] = z;
    return m;
}

// Turned by a about the z axis, then by b about the x axis.
_tMatrix Turn(float a, float b) {
    _tMatrix z = MatrixIdentity(), x = MatrixIdentity();
    z.m[0][0] = std::cos(a), z.m[0][1] = -std::sin(a), z.m[1][0] = std::sin(a), z.m[1][1] = std::cos(a);
    x.m[1][1] = std::cos(b), x.m[1][2] = -std::sin(b), x.m[2][1] = std::sin(b), x.m[2][2] = std::cos(b);
    return MatrixMultiply(x, z);
}

// Tiles of warm and cool colour with soft rings, so both the filtering and the lighting show.
bool MakeTexturePicture(_tPicture& picture) {
    if (!picture.Create(kTextureSize, kTextureSize)) return false;
    picture.redBits = picture.greenBits = picture.blueBits = 8;
    for (int y = 0; y < kTextureSize; y++)
        for (int x = 0; x < kTextureSize; x++) {
            // Tiles alternate every 16 pixels in both directions, a checkerboard of 16 by 16
            // squares.
            const bool tile = ((x / 16) ^ (y / 16)) & 1;
            // Rings repeat every 32 pixels, centred at 15.5, between the two middle pixels of each
            // cell.
            const float dx = float(x % 32) - 15.5f, dy = float(y % 32) - 15.5f;
            // ring runs from 0 to 1 as a cosine of the distance from the cell centre.
            const float ring = 0.5f + 0.5f * std::cos(std::sqrt(dx * dx + dy * dy) * 0.8f);
            // Four bytes per pixel, rows packed at kTextureSize * 4 bytes.
            u8* p = &picture.pixels[(size_t(y) * kTextureSize + size_t(x)) * 4];
            p[0] = 255;
            p[1] = u8(tile ? 230 : 40 + 60 * ring);
            p[2] = u8(tile ? 140 + 60 * ring : 110 + 80 * ring);
            p[3] = u8(tile ? 40 : 220);
        }
    return true;
}

// A torus around the z axis with its mapping wrapped four times around the ring; the seams
// have vertices of their own so the mapping runs on across them.
void BuildTorus(c3Dmesh& mesh, cMaterial* material) {
    const float big = 2.0f, small = 0.8f;
    const int columns = kTube + 1;
    // (kRing + 1) * (kTube + 1) = 49 * 25 = 1225 vertices and two triangles per quad, 48 * 24 * 2
    // = 2304 faces.
    mesh.allocate(size_t((kRing + 1) * columns), size_t(kRing * kTube * 2));
    for (int i = 0; i <= kRing; i++)
        for (int j = 0; j <= kTube; j++) {
            // The modulo puts the last ring and column back on angle 0, over the first vertices,
            // while the texture coordinates below use i and j unwrapped and reach 4 and 1.
            const float a = 2 * kPi * float(i % kRing) / kRing, b = 2 * kPi * float(j % kTube) / kTube;
            const float r = big + small * std::cos(b);
            const size_t v = size_t(i * columns + j);
            // Radius r = big + small * cos(b) from the z axis at angle a, height small * sin(b).
            mesh.baseVertices[v] = {r * std::cos(a), r * std::sin(a), small * std::sin(b)};
            mesh.texCoords[v] = {4.0f * float(i) / kRing, float(j) / kTube};
        }
    mesh.vertices = mesh.baseVertices;
    size_t f = 0;
    for (int i = 0; i < kRing; i++)
        for (int j = 0; j < kTube; j++) {
            // Corners of one quad: a and d on ring i, b and c on ring i + 1, split along a to c.
            const i32 a = i * columns + j, b = (i + 1) * columns + j, c = b + 1, d = a + 1;
            for (const auto& tri : {std::array<i32, 3>{a, b, c}, std::array<i32, 3>{a, c, d}}) {
                for (int k = 0; k < 3; k++) mesh.faces[f].index[k] = mesh.faces[f].indexCopy[k] = tri[size_t(k)];
                mesh.faces[f].material = material;
                f++;
            }
        }
    // Normals come last, after every position and face is set.
    mesh.computeNormals();
}

}  // namespace

TPerformanceTest3D::TPerformanceTest3D() = default;

// Releases the scene and the texture even when Stop was not called.
TPerformanceTest3D::~TPerformanceTest3D() { Stop(); }

bool TPerformanceTest3D::Start() {
    // Start may be called again; the previous scene and texture go first.
    Stop();
    _tPicture picture;
    if (!D3Ddevice || !MakeTexturePicture(picture) || !CreateTexture(texture, picture, dd_hardware)) return false;
    scene = std::make_unique<c3Dfile>();
    auto material = std::make_unique<cMaterial>();
    material->textureMap = std::make_unique<cMap>();
    material->textureMap->texture = &texture;
    material->shading = kShadingGouraud;
    material->update(0);
    auto torus = std::make_unique<c3Dmesh>();
    // The raw pointer is taken before ownership moves into scene->root.
    mesh = torus.get();
    BuildTorus(*mesh, material.get());
    scene->defaultMaterial = material.get();
    // The scene owns the material; the mesh's faces and defaultMaterial only point at it.
    scene->materials.push_back(std::move(material));
    scene->root = std::move(torus);
    // Linking and shading flags follow once mesh and material are in place.
    scene->root->linkTree(scene.get());
    scene->setShadingFlags();

    const float colours[2][3] = {{1.0f, 0.95f, 0.85f}, {0.35f, 0.45f, 0.9f}};
    const float places[2][3] = {{3, -5, 4}, {-5, -2, -3}};
    for (int i = 0; i < 2; i++) {
        lamps[i] = std::make_unique<c3DSlight_omni>();
        lamps[i]->colorTrack->values.assign(colours[i], colours[i] + 3);
        lamps[i]->worldMatrix = Translate(places[i][0], places[i][1], places[i][2]);
        // The lamps stay owned by the test; scene->lights holds only pointers, which Stop clears
        // before resetting the scene.
        scene->lights.push_back(lamps[i].get());
    }
    camera = std::make_unique<c3DScamera>();
    target = std::make_unique<c3DStarget>();
    // The camera sits 7.5 units along -y and 1.5 up.
    camera->worldMatrix = Translate(0, -7.5f, 1.5f);
    camera->target.set(target.get());
    camera->fovTrack->values = {55};
    drawer = std::make_unique<c3Ddrawer>(16);
    projector = std::make_unique<c3Dprojector>(drawer.get());
    counted = 0;
    // A negative countStart makes the first Render3D call open the first counting window.
    countStart = -1;
    fps = 0;
    return true;
}

void TPerformanceTest3D::Stop() {
    // The projector goes before the drawer it was given.
    projector.reset();
    drawer.reset();
    if (scene) scene->lights.clear();
    scene.reset();
    mesh = nullptr;
    camera.reset();
    target.reset();
    for (auto& lamp : lamps) lamp.reset();
    ReleaseTexture(texture);
}

int TPerformanceTest3D::Render3D(double seconds, const _tGUIFont* font) {
    if (!scene || !D3Ddevice || !DDSsecondary) return 0;
    if (countStart < 0) countStart = seconds;
    // fps is frames over elapsed time: 62 frames in 1.03 s give about 60.2; the frame that opens
    // the new window counts into it.
    if (seconds - countStart >= 1.0) {
        fps = counted / (seconds - countStart);
        counted = 0;
        countStart = seconds;
    }
    counted++;

    const float t = float(seconds);
    mesh->worldMatrix = Turn(t * 0.9f, 0.6f + 0.5f * std::sin(t * 0.4f));
    // The inverse is recomputed with the world matrix on every frame.
    mesh->inverseWorld = MatrixAffineInverse(mesh->worldMatrix);
    mesh->frameMatrix = mesh->worldMatrix;
    ResetStateCache();
    const render::Rect window = DDOutputRect();
    if (D3Ddevice->Clear2(1, &window, render::D3DCLEAR_TARGET | render::D3DCLEAR_ZBUFFER, 0x00081020, 1.0f, 0) != D3D_OK)
        return 0;
    // Reset every frame so the scale below acts on a fresh matrix rather than compounding.
    projector->projection = MatrixIdentity();
    const _t3Dexport& engine = Engine3D();
    engine.viewScene(*scene, *camera, *projector);
    D3Ddevice->SetWFar(camera->farPlane + projector->focal);
    // One scale both ways, the one that keeps a 4:3 view's height: the torus stays whole on
    // wide screens, which see more on either side instead.
    float x, y;
    ScreenScales(vm_vwidth, vm_vheight, x, y);
    // The cap is half the width a 4:3 screen of this height would have: 720 rows give 720 * 0.5 *
    // 4 / 3 = 480, used whenever x is larger.
    const float scale = std::min(x, float(vm_vheight) * 0.5f * 4.0f / 3.0f);
    projector->projection.m[0][0] *= scale;
    projector->projection.m[1][1] *= scale;
    if (!engine.beginFrame(*drawer)) return 0;
    const int drawn = engine.drawScene(*scene, {}, *projector);
    // A frame in which nothing was drawn also returns 0.
    if (!engine.endFrame(*drawer) || !drawn) return 0;

    // The frame rate in the top left corner of the screen window.
    void* bits = nullptr;
    int pitch = 0;
    if (DDSsecondary->Lock(nullptr, &bits, &pitch) != DD_OK) return 0;
    _tGUIPicture screen;
    // The locked surface is viewed as a 16-bit picture with its own pitch.
    screen.View(bits, DDSsecondary->Width(), DDSsecondary->Height(), 16, pitch);
    char text[64];
    if (fps > 0) std::snprintf(text, sizeof text, "%.1f frames per second", fps);
    else std::snprintf(text, sizeof text, "Measuring...");
    _tGUITextColor white;
    white.Build(255, 255, 255);
    // The clip is the screen window, with vm_x1 and vm_y1 taken as one past its edge.
    const _tGUIRect clip{vm_x0, vm_y0, vm_x1 - 1, vm_y1 - 1};
    const int margin = font ? font->height / 2 : 0;
    DrawGUIText(screen, clip, vm_x0 + margin, vm_y0 + margin, font, text, white);
    DrawGUIText(screen, clip, vm_x0 + margin, vm_y0 + margin + (font ? font->height : 0), font, "Escape ends the test", white);
    // The surface is unlocked before the flip.
    DDSsecondary->Unlock();
    DDFlip();
    return 1;
}
