/*
 * Parses each system's script body into shared fields (count, size range, texture, colour) and
 * per-type fields, and each endParse then calls emit to fill every particle record with random
 * start values. Each frame, update sets positions, alpha and the count of particles in play from
 * the time alone. draw then projects each live particle in the firstIndex..lastIndex range to one
 * screen triangle and sends them in batches of pre-transformed vertices. A process-wide atomic
 * counter, kept by setCount and the destructor, caps the particle records all systems hold
 * together.
 */
#include "engine3d/shapes/particle3d.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <string>

#include "base/random.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/imports.h"
#include "engine3d/draw/polygon3d.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/model/vertexstage.h"
#include "script/scanner.h"
#include "textures/texture.h"

using namespace render;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// 0..1 from the process-wide generator, so that a demo shows the same particles every run.
float Random01() { return float(RandomNext()) / 32767.0f; }

// `(` base `random` range `)`
void ReadRandomGroup(cScanner& s, float& base, float& range) {
    // The colour statement reads three of these groups, comma-separated, one per channel: `color
    // (r random dr), (g random dg), (b random db)`.
    s.Expect(kTokLParen);
    base = s.ReadFloat();
    ExpectSecondWord(s, "random");
    range = s.ReadFloat();
    s.Expect(kTokRParen);
}

// `time multiplyer` value, with the word `time` at the current token.
float ReadTimeMultiplier(cScanner& s) {
    // Steps past `time`; the second word must then be spelt exactly as here.
    s.NextToken();
    ExpectSecondWord(s, "multiplyer");
    return s.ReadFloat();
}

// Particle records held by every particle system of the process, against kMaxLiveParticles:
// many systems (or many copies of one) cannot take memory without end.
std::atomic<std::int64_t> liveParticles{0};

// For example, low 5, high 12.5 and a draw of 0.4 give 5 + 0.4 × 7.5 = 8.0.
float RandomBetween(float low, float high) { return low + Random01() * (high - low); }

// Each channel is drawn on its own: base 0 and range 255 give any value from 0 to 255 per channel.
void RandomColour(const float (&base)[3], const float (&range)[3], float (&colour)[3]) {
    for (int i = 0; i < 3; i++) colour[i] = base[i] + Random01() * range[i];
}

// Components rand01 - 0.5, as a unit vector.
_tVector RandomDirection() {
    const _tVector v = {Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f};
    const float length = Length(v);
    // A zero vector cannot be normalised, so a fixed diagonal unit vector stands in and no
    // division by zero happens.
    if (length > 0) return v * (1.0f / length);
    const float third = 1.0f / std::sqrt(3.0f);
    return {third, third, third};
}

// Brings z into [-1, 1] by steps of 2000, 200, 20 and 2. Far-off values are brought near
// first, so that no time makes the steps run long; NaN stays NaN and is not drawn.
float WrapUnit(float z) {
    // For example, 12345 becomes 345 here, and the steps then take it to 145, -55, -35, -15, 5, 3
    // and finally 1.
    if (std::fabs(z) > 3000.0f) z = std::fmod(z, 2000.0f);
    // Each pass folds by twice its step. For example, 25.3 goes to 5.3 at the 10 step, then to
    // 3.3, 1.3 and -0.7 at the 1 step.
    for (float step : {1000.0f, 100.0f, 10.0f, 1.0f}) {
        while (z > step) z -= 2 * step;
        while (z < -step) z += 2 * step;
    }
    return z;
}

}  // namespace

// draw writes positions and colours but never texture coordinates, so they are set once here.
// Vertex i takes corner i % 3, which lines up because batchCount always starts at 0 and advances
// by 3.
c3Dparticle_system::c3Dparticle_system() : batch(size_t(kBatchCapacity)) {
    objectType = k3DParticles;
    // Every triangle maps the texture the same way.
    static const float kCorners[3][2] = {{0, 0}, {1, 0}, {0.5f, 1}};
    for (size_t i = 0; i < batch.size(); i++) {
        batch[i].tu = kCorners[i % 3][0];
        batch[i].tv = kCorners[i % 3][1];
    }
}

// Returns this system's records to the shared budget, so the counter stays the sum over all live
// systems.
c3Dparticle_system::~c3Dparticle_system() { liveParticles -= std::int64_t(particles.size()); }

std::int64_t c3Dparticle_system::LiveParticles() { return liveParticles; }

bool c3Dparticle_system::setCount(i32 n) {
    // A negative n counts as 0. The budget is charged only for the change: with 1,999,000 live,
    // 500 held and n = 2000, the total would be 2,000,500, so the call is refused.
    const std::int64_t count = std::max(n, 0), held = std::int64_t(particles.size());
    if (liveParticles + count - held > kMaxLiveParticles) return false;
    particles.resize(size_t(count), _t3Dparticle{});
    liveParticles += count - held;
    particleCount = activeCount = i32(count);
    firstIndex = 0;
    // With count 0 this gives -1, an empty range for draw.
    lastIndex = i32(count) - 1;
    return true;
}

void c3Dparticle_system::copyParticlesTo(c3Dparticle_system& to) const {
    // Copies the base object's state before the particle fields.
    copyTo(to);
    // A copy beyond the budget shows no particles rather than failing the whole copy.
    if (to.setCount(i32(particles.size()))) {
        to.particles = particles;
        to.activeCount = activeCount;
        to.firstIndex = firstIndex;
        to.lastIndex = lastIndex;
        to.particleCount = particleCount;
    } else {
        Log3D()("Too many particles: the copy of \"%s\" shows none", name.c_str());
    }
    // These settings are copied even when the records were refused.
    for (int i = 0; i < 4; i++) to.tint[i] = tint[i];
    to.blendMode = blendMode;
    to.texture = texture;
    to.sizeMin = sizeMin;
    to.sizeMax = sizeMax;
    for (int i = 0; i < 3; i++) {
        to.colourBase[i] = colourBase[i];
        to.colourRange[i] = colourRange[i];
    }
}

bool c3Dparticle_system::parseShared(cScanner& s, c3Dscenereader& file) {
    if (IsScriptWord(s, "particle")) {
        s.NextToken();
        ExpectSecondWord(s, "count");
        const i32 n = s.ReadInt();
        // Because errors unwind, setCount only ever sees counts from 1 to kMaxParticles.
        if (n < 1) s.Error(-1, "Particle count must be 1 or greater!");
        if (n > kMaxParticles) s.Error(-1, "Particle count must be %d or less!", kMaxParticles);
        if (!setCount(n)) s.Error(-1, "Too many particles in all (at most %d)!", kMaxLiveParticles);
        return true;
    }
    if (IsScriptWord(s, "size")) {
        s.NextToken();
        sizeMin = s.ReadFloat();
        // Written as `size 5 to 12.5`; `to` is a token kind, not a script word.
        if (s.Token != kTokTo) s.CursorError(-1, "\"to\" expected!");
        s.NextToken();
        sizeMax = s.ReadFloat();
        return true;
    }
    if (s.Token == kTokFile) {
        s.NextToken();
        const std::string name = s.ReadString();
        // A texture that cannot be had leaves the particles untextured; the opener has
        // said why.
        texture = file.opener.texture ? file.opener.texture("particle texture", name, s.StatementPlace()) : nullptr;
        return true;
    }
    if (s.Token == kTokColor) {
        s.NextToken();
        for (int i = 0; i < 3; i++) {
            if (i) s.Expect(kTokComma);
            ReadRandomGroup(s, colourBase[i], colourRange[i]);
        }
        return true;
    }
    return false;
}

bool c3Dparticle_system::flush(Device3D& device) {
    // An empty batch has nothing to draw and counts as success.
    if (batchCount == 0) return true;
    const u32 count = u32(batchCount);
    // The count is cleared before the call, so a failed draw still leaves the batch empty.
    batchCount = 0;
    return device.DrawPrimitive(D3DPT_TRIANGLELIST, kVertexFormatTL2, batch.data(), count,
                                kDrawWait | kDrawNoExtents) == D3D_OK;
}

int c3Dparticle_system::draw(c3Dprojector* projector) {
    if (!projector) return 0;
    // A zero tint alpha draws nothing and reports success.
    if (tint[0] == 0 || activeCount <= 0) return 1;
    c3Ddrawer* drawer = projector->drawer;
    Device3D* device = drawer ? drawer->device : nullptr;
    if (!device) return 0;

    const Surface* handle = texture ? texture->handle.get() : nullptr;
    // blendMode 0 adds to what is already on screen; any other value blends over it by source
    // alpha.
    const u32 destination = blendMode == 0 ? D3DBLEND_ONE : D3DBLEND_INVSRCALPHA;
    // The chain stops at the first failing call. With ok false the loop below never runs, but z
    // writes are still turned back on at the end.
    bool ok = device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA) == D3D_OK &&
              device->SetRenderState(D3DRENDERSTATE_DESTBLEND, destination) == D3D_OK &&
              device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT) == D3D_OK &&
              device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE) == D3D_OK &&
              device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0) == D3D_OK && device->SetTexture(handle) == D3D_OK;
    // The materials drawn next must set their states again.
    ResetStateCache();

    // The centre is transformed and projected as a mesh vertex is.
    const _tScreenMapping mapping = projector->screenMapping();
    const Viewport& viewport = drawer->viewport();
    const float halfWidth = float(viewport.width) * 0.5f, halfHeight = float(viewport.height) * 0.5f;
    // For example, a viewport 600 pixels tall gives halfHeight 300 and limitY 400, so centres up
    // to 100 pixels above or below the viewport are still drawn.
    const float limitY = halfHeight * 4.0f / 3.0f;
    // The triangle's corners about its centre, at unit size and depth.
    float cornerX[3], cornerY[3];
    for (int i = 0; i < 3; i++) {
        // The angles are 60°, 180° and 300°, giving corners (0.433, 0.25), (0, -0.5) and (-0.433,
        // 0.25) before the p00/p11 scaling. Corner k receives the texture corner k set in the
        // constructor.
        const float angle = float(i) * 2.0f * kPi / 3.0f + kPi / 3.0f;
        cornerX[i] = mapping.p00 * std::sin(angle) * 0.5f;
        cornerY[i] = mapping.p11 * std::cos(angle) * 0.5f;
    }
    // How far corners lie from the centre per unit of scale, at most: a corner that would
    // land beyond the float range leaves its particle out.
    const float reach = std::fabs(mapping.p00) + std::fabs(mapping.p11);
    // Fog as on meshes: by depth. (The specular alpha is the device's fog factor, so copying
    // the particle's alpha there would fog faint particles near the camera.)
    const bool fog = mapping.fog;
    // Flushes while fewer than three slots remain. With capacity 1500 the limit is 1497: a count
    // of 1497 still fits one more triangle, and 1500 flushes first. The min guards a batchCapacity
    // larger than the vector.
    const i32 room = std::min(batchCapacity, i32(batch.size())) - 3;
    // Clamps the range into the array, so a stale firstIndex or lastIndex never reads outside it.
    const i32 first = std::max(firstIndex, 0);
    const i32 last = std::min(lastIndex, i32(particles.size()) - 1);
    for (i32 i = first; ok && i <= last; i++) {
        const _t3Dparticle& q = particles[size_t(i)];
        if (!q.alive) continue;
        const _tVector camera = ToCamera(viewMatrix, q.position);
        _tCentredPoint centre;
        // Particles the projection rejects are skipped.
        if (!ProjectCentred(mapping, camera, centre)) continue;
        // Whole particles only: one whose centre lies outside is left out. (Written so that
        // NaN fails every test.)
        if (!(std::fabs(centre.x) <= halfWidth) || !(std::fabs(centre.y) <= limitY)) continue;
        const float sz = ProjectedDepth(mapping, camera.z, centre.rhw);
        // Only depths in [0, 1) are drawn; the negated test also drops NaN.
        if (!(sz >= 0.0f && sz < 1.0f)) continue;
        // The on-screen size shrinks with distance, as rhw does.
        const float scale = q.size * centre.rhw;
        if (!std::isfinite(scale * reach)) continue;
        // Flushing in the middle of the loop keeps the batch within capacity; a failed flush stops
        // the drawing.
        if (batchCount > room && !flush(*device)) {
            ok = false;
            break;
        }
        // The particle's channels are scaled by the tint's red, green and blue, its alpha by the
        // tint alpha, and packed as ARGB.
        const u32 rgb = ByteOf(q.colour[0] * tint[1]) << 16 | ByteOf(q.colour[1] * tint[2]) << 8 |
                        ByteOf(q.colour[2] * tint[3]);
        const u32 colour = ByteOf(q.alpha * tint[0]) << 24 | rgb;
        // With fog off the specular colour repeats the diffuse colour. With fog on, its alpha byte
        // carries the fog factor for this depth.
        const u32 specular = fog ? FogFactor(sz, mapping.fogStart, mapping.fogEnd) << 24 | rgb : colour;
        TLVertex* out = &batch[size_t(batchCount)];
        for (int k = 0; k < 3; k++) {
            out[k].sx = centre.x + mapping.centreX + cornerX[k] * scale;
            out[k].sy = centre.y + mapping.centreY + cornerY[k] * scale;
            out[k].sz = sz;
            out[k].rhw = centre.rhw;
            out[k].diffuse = colour;
            out[k].specular = specular;
        }
        batchCount += 3;
    }
    // Sends whatever is left; the count is zeroed even if an earlier step failed.
    ok = ok && flush(*device);
    batchCount = 0;
    // Z writes are restored whatever happened; the result is true only if both the drawing and
    // this call succeed.
    return device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1) == D3D_OK && ok;
}

// ---- splash ----

c3Dp_splash::c3Dp_splash() {
    // Blue drops by default, with red and green each drawn at random from 0 to 127.
    sizeMin = 5.0f;
    sizeMax = 12.5f;
    colourBase[2] = 255;
    colourRange[0] = colourRange[1] = 127;
}

int c3Dp_splash::update(float time, float a, float b, float c) {
    const int ok = c3Dobject::update(time, a, b, c);
    // alpha fades as 255·exp(-t²·fadeFactor): for example, t = 2 and fade 0.25 give 255·e⁻¹ ≈ 94.
    const float t = (time - startTime) * timeMultiplier;
    const float alpha = 255.0f * std::exp(-t * t * fadeFactor);
    activeCount = 0;
    for (_t3Dparticle& p : particles) {
        // Height above the start: once at or below it, the drop is gone for the rest of the
        // splash.
        const float z = p.direction.z * t - gravity * t * t;
        p.alive = z > 0;
        if (!p.alive) continue;
        // Only the horizontal motion is shifted by timeOffset, so drops spread out from a ring
        // rather than from a point.
        const float s = t + p.timeOffset;
        p.position = {p.direction.x * s, p.direction.y * s, z};
        p.alpha = alpha;
        activeCount++;
    }
    return ok;
}

// The randomly drawn records are copied, not drawn again, so the copy looks the same as the
// original.
std::unique_ptr<c3Dobject> c3Dp_splash::clone() const {
    auto copy = std::make_unique<c3Dp_splash>();
    copyParticlesTo(*copy);
    copy->startTime = startTime;
    copy->gravity = gravity;
    copy->fadeFactor = fadeFactor;
    copy->timeMultiplier = timeMultiplier;
    copy->innerRadius = innerRadius;
    copy->outerRadius = outerRadius;
    copy->intensity = intensity;
    copy->height = height;
    copy->heightRandom = heightRandom;
    return copy;
}

void c3Dp_splash::emit() {
    for (_t3Dparticle& p : particles) {
        // The direction is a unit circle point plus a vertical h, normalised and then scaled to
        // length intensity. For example, h = 3 and intensity 4 give l ≈ 0.79 and a direction of
        // about (1.26 horizontal, 3.79 up), whose length is 4.
        const float angle = Random01() * 2.0f * kPi;
        const float s = std::sin(angle), c = std::cos(angle);
        const float h = height + Random01() * heightRandom;
        const float l = std::sqrt(s * s + c * c + h * h) / intensity;
        p.direction = {s / l, c / l, h / l};
        // The horizontal speed is 1/l, so at t = 0 a drop lies at radius innerRadius +
        // outerRadius·(r − 0.5). The defaults 1 and 1 give radii from 0.5 to 1.5.
        p.timeOffset = l * (innerRadius + outerRadius * (Random01() - 0.5f));
        // Without intensity the drops stay where they start.
        if (!std::isfinite(p.timeOffset)) p.timeOffset = 0;
        p.alive = 1;
        p.size = RandomBetween(sizeMin, sizeMax);
        RandomColour(colourBase, colourRange, p.colour);
    }
}

// Each branch points value at the one float still to be read; the final ReadFloat reads it. `time`
// reads its own value and returns early.
bool c3Dp_splash::parseStatement(cScanner& s, c3Dscenereader& file) {
    if (parseShared(s, file)) return true;
    float* value = nullptr;
    if (IsScriptWord(s, "starting")) {
        s.NextToken();
        ExpectSecondWord(s, "time");
        value = &startTime;
    } else if (IsScriptWord(s, "time")) {
        timeMultiplier = ReadTimeMultiplier(s);
        return true;
    } else if (IsScriptWord(s, "fade")) {
        s.NextToken();
        ExpectSecondWord(s, "factor");
        value = &fadeFactor;
    } else if (IsScriptWord(s, "gravity")) {
        s.NextToken();
        value = &gravity;
    } else if (IsScriptWord(s, "inner")) {
        s.NextToken();
        ExpectSecondWord(s, "radius");
        value = &innerRadius;
    } else if (IsScriptWord(s, "outer")) {
        s.NextToken();
        ExpectSecondWord(s, "radius");
        value = &outerRadius;
    } else if (IsScriptWord(s, "intensity")) {
        s.NextToken();
        value = &intensity;
    } else if (IsScriptWord(s, "height")) {
        s.NextToken();
        // Written as `height base random range`: the base is read here, and the range by the
        // shared read at the end.
        height = s.ReadFloat();
        ExpectSecondWord(s, "random");
        value = &heightRandom;
    } else {
        // Nothing has been consumed, so the caller can try other statements.
        return false;
    }
    *value = s.ReadFloat();
    return true;
}

void c3Dp_splash::endParse(cScanner&, c3Dscenereader&) { emit(); }

// ---- firework ----

c3Dp_firework::c3Dp_firework() {
    sizeMin = 5.0f;
    sizeMax = 12.5f;
    // Any colour by default: each channel is drawn from 0 to 255.
    for (int i = 0; i < 3; i++) colourBase[i] = 0, colourRange[i] = 255;
}

// The burst point is computed here. upper_bound on the start time places a new explosion after any
// with the same start: adding start 2 to 1, 2, 2, 5 puts it at index 3.
void c3Dp_firework::addExplosion(const _tExplosion& explosion) {
    _tExplosion added = explosion;
    added.burst = added.velocity * added.flyingTime;
    const auto after = std::upper_bound(explosions.begin(), explosions.end(), added.startTime,
                                        [](float time, const _tExplosion& e) { return time < e.startTime; });
    explosions.insert(after, added);
    explosionCount = i32(explosions.size());
}

_tVector c3Dp_firework::create(float size) const {
    switch (creator) {
    case kCreatorScattered:
        // Uniform in the unit ball by rejection; the bound only guards a generator that
        // never lands inside.
        for (int tries = 0; tries < 64; tries++) {
            const _tVector v = {Random01() * 2 - 1, Random01() * 2 - 1, Random01() * 2 - 1};
            if (Dot(v, v) <= 1) return v;
        }
        return RandomDirection();
    case kCreatorScatteredSB: {
        const _tVector v = RandomDirection();
        // Speed falls linearly with size. With sizes 5 to 12.5, a size of 8 gives k = 0.4 and
        // speed 0.6. When sizeMin equals sizeMax, k is random instead.
        const float k = sizeMax != sizeMin ? (size - sizeMin) / (sizeMax - sizeMin) : Random01();
        return v * (1 - k);
    }
    default: {
        const _tVector v = RandomDirection();
        // Speeds are uniform from 0.5 to 1.
        return v * (Random01() * 0.5f + 0.5f);
    }
    }
}

void c3Dp_firework::emit() {
    // Explosions placed directly in the public vector also get their burst points here.
    for (_tExplosion& e : explosions) e.burst = e.velocity * e.flyingTime;
    // Used for the sag below. With sizes 5 and 12.5 the sum is 17.5, so a size-10 spark gets an
    // offset of -10/87.5 ≈ -0.114.
    const float sizes = sizeMin + sizeMax;
    for (_t3Dparticle& p : particles) {
        p.alive = 1;
        p.size = RandomBetween(sizeMin, sizeMax);
        RandomColour(colourBase, colourRange, p.colour);
        p.direction = create(p.size);
        // Larger sparks hang a little lower.
        p.timeOffset = sizes != 0 ? -p.size / (sizes * 5) : 0.0f;
    }
}

int c3Dp_firework::update(float time, float a, float b, float c) {
    const int ok = c3Dobject::update(time, a, b, c);
    activeCount = 0;
    // The explosion under way: the last one started by now.
    const auto next = std::upper_bound(explosions.begin(), explosions.end(), time,
                                       [](float t, const _tExplosion& e) { return t < e.startTime; });
    // Only the latest explosion that has started is shown; an earlier one vanishes as soon as the
    // next one starts. Before the first start, nothing shows.
    if (next != explosions.begin()) {
        const _tExplosion& e = *(next - 1);
        const float t = (time - e.startTime) * timeMultiplier;
        if (t >= 0 && t < e.flyingTime) {
            // The rocket: a few particles together, dimmed.
            const i32 count = i32(particles.size());
            // Fewer than 64 particles: all of them. Otherwise max(64, count/64): 1000 gives 64,
            // 10000 gives 156. They share one point, apart from their z offsets.
            const i32 n = count < 64 ? count : std::max(64, count / 64);
            const _tVector at = e.velocity * t;
            for (i32 i = 0; i < n; i++) {
                _t3Dparticle& p = particles[size_t(i)];
                p.position = {at.x, at.y, at.z + p.timeOffset};
                // The rocket's alpha stays fixed while it flies.
                p.alpha = 63;
            }
            activeCount = n;
        } else if (t >= e.flyingTime) {
            const float burst = t - e.flyingTime;
            // For example, with fade 0.25 the alpha falls below 1 once burst exceeds about 4.7,
            // and from then on nothing is drawn.
            const float alpha = 255.0f * std::exp(-burst * burst * e.fadeFactor);
            if (alpha >= 1) {
                // After the burst the centre keeps the rocket's velocity; the fall grows as
                // gravity × burst².
                const _tVector centre = e.burst + e.velocity * burst;
                const float fall = gravity * burst * burst;
                for (_t3Dparticle& p : particles) {
                    p.position = p.direction * burst + centre;
                    p.position.z += p.timeOffset - fall;
                    p.alpha = alpha;
                }
                activeCount = i32(particles.size());
            }
        }
    }
    // The draw range covers the leading active records: the first n for the rocket, all of them
    // after the burst. The alive flags come from emit only.
    firstIndex = 0;
    lastIndex = activeCount - 1;
    return ok;
}

std::unique_ptr<c3Dobject> c3Dp_firework::clone() const {
    auto copy = std::make_unique<c3Dp_firework>();
    copyParticlesTo(*copy);
    copy->explosions = explosions;
    copy->explosionCount = explosionCount;
    copy->gravity = gravity;
    copy->timeMultiplier = timeMultiplier;
    copy->creator = creator;
    return copy;
}

bool c3Dp_firework::parseStatement(cScanner& s, c3Dscenereader& file) {
    if (parseShared(s, file)) return true;
    if (IsScriptWord(s, "creator")) {
        s.NextToken();
        // `default` is a token kind, while the other two names are script words.
        if (s.Token == kTokDefault)
            creator = kCreatorDefault;
        else if (IsScriptWord(s, "Scattered"))
            creator = kCreatorScattered;
        else if (IsScriptWord(s, "ScatteredSB"))
            creator = kCreatorScatteredSB;
        else
            s.CursorError(-1, "Creator expected (default, Scattered or ScatteredSB)!");
        s.NextToken();
    } else if (IsScriptWord(s, "time")) {
        timeMultiplier = ReadTimeMultiplier(s);
    } else if (IsScriptWord(s, "gravity")) {
        s.NextToken();
        gravity = s.ReadFloat();
    } else if (IsScriptWord(s, "explosion")) {
        s.NextToken();
        // The defaults are start 0, flying time 0 (bursting at once), fade 0.25, and zero velocity
        // and burst.
        _tExplosion e = {0.0f, 0.0f, 0.25f, {0, 0, 0}, {0, 0, 0}};
        s.Expect(kTokLBrace);
        // Reads words until `}`. Semicolons are skipped, and any other word is a syntax error.
        while (s.Token != kTokRBrace) {
            if (s.Token == kTokSemicolon) {
                s.NextToken();
            } else if (IsScriptWord(s, "starting")) {
                s.NextToken();
                ExpectSecondWord(s, "time");
                e.startTime = s.ReadFloat();
            } else if (IsScriptWord(s, "flying")) {
                s.NextToken();
                ExpectSecondWord(s, "time");
                e.flyingTime = s.ReadFloat();
            } else if (IsScriptWord(s, "fade")) {
                s.NextToken();
                ExpectSecondWord(s, "factor");
                e.fadeFactor = s.ReadFloat();
            } else if (IsScriptWord(s, "velocity")) {
                s.NextToken();
                s.Expect(kTokLParen);
                e.velocity.x = s.ReadFloat();
                s.Expect(kTokComma);
                e.velocity.y = s.ReadFloat();
                s.Expect(kTokComma);
                e.velocity.z = s.ReadFloat();
                s.Expect(kTokRParen);
            } else {
                s.Error(100, "Syntax error!");
            }
        }
        s.NextToken();
        // Checked before adding, so the list never grows past kMaxExplosions.
        if (explosionCount >= kMaxExplosions) s.Error(-1, "Too many explosions (at most %d)!", kMaxExplosions);
        addExplosion(e);
    } else {
        return false;
    }
    return true;
}

void c3Dp_firework::endParse(cScanner&, c3Dscenereader&) { emit(); }

// ---- snow ----

c3Dp_weather_snow::c3Dp_weather_snow() {
    sizeMin = 2.5f;
    sizeMax = 7.5f;
    // White flakes with no colour spread by default.
    for (int i = 0; i < 3; i++) colourBase[i] = 255, colourRange[i] = 0;
}

void c3Dp_weather_snow::emit() {
    for (_t3Dparticle& p : particles) {
        p.alive = 1;
        p.size = RandomBetween(sizeMin, sizeMax);
        RandomColour(colourBase, colourRange, p.colour);
        // With the defaults, alpha runs from 128 to 255.
        p.alpha = alphaBase + Random01() * alphaRange;
        // Flakes start anywhere in the cube from -1 to 1. x and y stay fixed; only z falls and
        // wraps.
        p.direction.x = Random01() * 2 - 1;
        p.direction.y = Random01() * 2 - 1;
        p.direction.z = Random01() * 2 - 1;
        p.timeOffset = 0;
    }
    // Every flake is in play; setCount has already set the range to the whole array.
    activeCount = i32(particles.size());
}

int c3Dp_weather_snow::update(float time, float a, float b, float c) {
    const int ok = c3Dobject::update(time, a, b, c);
    // The fall depends on absolute time, with no start time. For example, z 0.3 with fall 1.5
    // gives -1.2, which wraps to 0.8, so a flake leaving the bottom comes back at the top.
    const float fall = time * speed;
    for (_t3Dparticle& p : particles)
        p.position = {p.direction.x, p.direction.y, WrapUnit(p.direction.z - fall)};
    return ok;
}

std::unique_ptr<c3Dobject> c3Dp_weather_snow::clone() const {
    auto copy = std::make_unique<c3Dp_weather_snow>();
    copyParticlesTo(*copy);
    copy->speed = speed;
    copy->xflatter = xflatter;
    copy->yflatter = yflatter;
    copy->alphaBase = alphaBase;
    copy->alphaRange = alphaRange;
    return copy;
}

bool c3Dp_weather_snow::parseStatement(cScanner& s, c3Dscenereader& file) {
    if (parseShared(s, file)) return true;
    if (IsScriptWord(s, "time")) {
        // For snow, `time multiplyer` sets the falling speed.
        speed = ReadTimeMultiplier(s);
    } else if (IsScriptWord(s, "xflatter")) {
        s.NextToken();
        xflatter = s.ReadFloat();
    } else if (IsScriptWord(s, "yflatter")) {
        s.NextToken();
        yflatter = s.ReadFloat();
    } else if (s.Token == kTokAlpha) {
        s.NextToken();
        ReadRandomGroup(s, alphaBase, alphaRange);
    } else {
        return false;
    }
    return true;
}

void c3Dp_weather_snow::endParse(cScanner&, c3Dscenereader&) { emit(); }
