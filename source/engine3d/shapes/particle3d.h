// Particle systems: a fixed number of textured, camera-facing triangles placed by their own
// update (a splash of drops, fireworks, falling snow) and drawn by one shared batched routine.
#pragma once
#include <vector>

#include "engine3d/model/object3d.h"
#include "render/render3d.h"

class cScanner;
class c3Dscenereader;
struct _tTexture;

// One particle of a system (the 2D morph has particles of its own).
struct _t3Dparticle {
    i32 alive;
    float size;       // screen size factor
    float alpha;      // 0..255
    _tVector direction;
    float timeOffset;  // snow and fireworks: the z offset
    _tVector position;  // object space
    float colour[3];    // r, g, b 0..255
    i32 spare[3];
};

class c3Dparticle_system : public c3Dobject {
public:
    // The batch: 500 triangles per draw call.
    static constexpr i32 kBatchCapacity = 1500;
    // More would only cost memory and time: a scene asking for more is refused.
    static constexpr i32 kMaxParticles = 200000;
    // The particles of all systems together (128 MB of records).
    static constexpr i32 kMaxLiveParticles = 2000000;

    c3Dparticle_system();
    ~c3Dparticle_system() override;
    // The particle records all systems hold now.
    static std::int64_t LiveParticles();
    // Every living particle between firstIndex and lastIndex whose centre projects into the
    // viewport, as one triangle facing the camera, fogged by its depth when the drawer's fog
    // is on; 0 when a device call fails.
    int draw(c3Dprojector* projector) override;
    // Grows or shrinks the particle array (new records zeroed); all of them become active.
    // False, changing nothing, when all systems together would hold more than
    // kMaxLiveParticles.
    virtual bool setCount(i32 n);
    // Fills every record with its random start values.
    virtual void emit() = 0;

    i32 activeCount = 0;
    i32 firstIndex = 0;  // the range drawn
    i32 lastIndex = -1;
    i32 batchCapacity = kBatchCapacity;  // vertices per draw call, at most the batch's size
    i32 batchCount = 0;
    std::vector<render::TLVertex> batch;
    std::vector<_t3Dparticle> particles;
    i32 particleCount = 0;
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // alpha, red, green, blue
    i32 blendMode = 0;                         // 0 additive, 1 and 2 mixing
    _tTexture* texture = nullptr;               // from the texture collector; null: untextured
    // What emit draws sizes and colours from (each type has its own defaults): a size from
    // sizeMin to sizeMax, a colour channel from base to base + range.
    float sizeMin = 0.0f;
    float sizeMax = 0.0f;
    float colourBase[3] = {0, 0, 0};
    float colourRange[3] = {0, 0, 0};

protected:
    void copyParticlesTo(c3Dparticle_system& to) const;
    // The statements all three types share: `particle count`, `size` a `to` b, `file` and
    // `color`. False (nothing read) for any other word.
    bool parseShared(cScanner& scanner, c3Dscenereader& file);

private:
    // One triangle-list draw of the batch, emptied.
    bool flush(render::Device3D& device);
};

class c3Dp_splash : public c3Dparticle_system {
public:
    c3Dp_splash();
    int update(float time, float a, float b, float c) override;
    std::unique_ptr<c3Dobject> clone() const override;
    void emit() override;
    // One statement of this type in a scene script at the current word; false (nothing read)
    // when the word is not one of them. Errors unwind through the scanner.
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    // After the closing brace: the particles start from the values the body gave, in
    // whatever order it gave them.
    void endParse(cScanner& scanner, c3Dscenereader& file);

    float startTime = 0.0f;
    float gravity = 9.81f;
    float fadeFactor = 0.25f;
    float timeMultiplier = 1.0f;
    float innerRadius = 1.0f;
    float outerRadius = 1.0f;
    float intensity = 4.0f;
    float height = 2.0f;
    float heightRandom = 2.0f;
};

struct _tExplosion {
    float startTime;
    float flyingTime;
    float fadeFactor;
    _tVector burst;  // where the rocket bursts: flyingTime x velocity
    _tVector velocity;
};

// How a firework's particles fly apart, from the particle's size.
enum : i32 {
    kCreatorDefault = 0,      // random directions, speeds 0.5 to 1
    kCreatorScattered = 1,    // uniform in the unit ball
    kCreatorScatteredSB = 2,  // random directions, larger particles slower
};

class c3Dp_firework : public c3Dparticle_system {
public:
    // Explosions of one firework; a scene asking for more is refused.
    static constexpr i32 kMaxExplosions = 4096;

    c3Dp_firework();
    int update(float time, float a, float b, float c) override;
    std::unique_ptr<c3Dobject> clone() const override;
    void emit() override;
    // Keeps the explosions sorted by start time; one with a start time already present goes
    // after those.
    virtual void addExplosion(const _tExplosion& explosion);
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    void endParse(cScanner& scanner, c3Dscenereader& file);

    std::vector<_tExplosion> explosions;
    i32 explosionCount = 0;
    float gravity = 9.81f;
    float timeMultiplier = 1.0f;
    i32 creator = kCreatorDefault;

private:
    _tVector create(float size) const;
};

class c3Dp_weather_snow : public c3Dparticle_system {
public:
    c3Dp_weather_snow();
    int update(float time, float a, float b, float c) override;
    std::unique_ptr<c3Dobject> clone() const override;
    void emit() override;
    bool parseStatement(cScanner& scanner, c3Dscenereader& file);
    void endParse(cScanner& scanner, c3Dscenereader& file);

    float speed = 1.0f;  // time multiplier
    float xflatter = 0.05f;  // kept for the scene; the flakes fall straight
    float yflatter = 0.05f;
    float alphaBase = 128;
    float alphaRange = 127;
};
