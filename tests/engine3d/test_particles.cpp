// Particle systems: their scene statements and messages, the splash, firework and snow motion,
// and the shared drawing as the calls it makes on the device.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/backends.h"
#include "base/logbook.h"
#include "base/random.h"
#include "drawtest.h"
#include "engine3d/draw/drawer3d.h"
#include "engine3d/draw/material.h"
#include "engine3d/draw/projector3d.h"
#include "engine3d/loaders/text3d.h"
#include "engine3d/model/nodes3ds.h"
#include "engine3d/shapes/particle3d.h"
#include "render/display.h"
#include "scenefiles.h"
#include "scenetest.h"
#include "script/scanner.h"
#include "textures/picturefiles.h"
#include "textures/texture.h"
#include "timeline/collector.h"
#include "timeline/demo.h"
#include "view3d/collector3ds.h"

using namespace render;
using drawtest::DeviceScope;
using drawtest::RecordingDevice;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads the statements of one particle object's body (what lies between its braces) the way
// the scene grammar hands them over, then finishes it.
class ParticleParse : public ::testing::Test {
protected:
    // Every log line is captured into `log` with one trailing newline removed, so reports can be
    // compared as exact strings. The random generator is seeded with 1 so each test's emitted
    // particles come out the same on every run.
    void SetUp() override {
        SetLogObserver([this](std::string_view line) {
            if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
            log.emplace_back(line);
        });
        RandomSeed(1);
    }
    // The observer lambda captures `this`, so it is cleared here; otherwise later log lines would
    // be written into the vector of a fixture that no longer exists.
    void TearDown() override { SetLogObserver({}); }

    // Stores the body as the in-memory file "body.t3d" and parses it with a fresh node and text
    // file. Semicolons between statements are skipped, and a statement the node does not accept is
    // reported as error 100. The node is finished with endParse only after the last token. The
    // caller gets the node only when ParseFile reports success, and nullptr otherwise, so tests
    // can assert directly on the result.
    template <typename Node>
    std::unique_ptr<Node> Parse(const std::string& body) {
        memory.files["body.t3d"] = body;
        // The callback gets node and file only through the void* data argument, so both pointers
        // travel together in this struct.
        struct Work {
            Node* node;
            cText3Dfile* file;
        };
        auto node = std::make_unique<Node>();
        cText3Dfile file;
        Work work{node.get(), &file};
        // Cleared before each parse so that Log() and log.back() show only this body's reports.
        log.clear();
        cScanner scanner;
        const bool parsed = scanner.ParseFile(
            "body.t3d",
            [](cScanner& s, void* data) {
                auto* w = static_cast<Work*>(data);
                // A refused statement reports "Syntax error!" at the scanner's current place, as
                // the error-100 cases in BrokenStatementsSayWhatIsWrongWhereItIs expect.
                while (s.Token != kTokEnd) {
                    if (s.Token == kTokSemicolon)
                        s.NextToken();
                    else if (!w->node->parseStatement(s, *w->file))
                        s.Error(100, "Syntax error!");
                }
                // Runs once, after every statement has been read. This is why settings written
                // after "particle count" still reach the particles, as
                // ParticlesStartFromTheFinalValuesWhateverTheirOrder checks.
                w->node->endParse(s, *w->file);
            },
            &work);
        return parsed ? std::move(node) : nullptr;
    }
    // Joins the captured lines with a "|" after each one, so a single report reads "text|". This
    // form is used both in failure messages and in the exact comparison of the clone's budget
    // warning.
    std::string Log() const {
        std::string all;
        for (const std::string& line : log) all += line + "|";
        return all;
    }

    // Holds "body.t3d"; Parse overwrites that entry before every parse.
    picturetest::MemoryFiles memory;
    std::vector<std::string> log;
};

// Each statement sets its own field. "color (a random b)" gives the channel base a and range b.
// The third range is written "2 * 30" and arrives as 60. "particle count 6" also sizes the
// particle array to 6. With no "file" statement there is no texture.
TEST_F(ParticleParse, SplashStatementsSetTheirValues) {
    auto splash = Parse<c3Dp_splash>(
        "particle count 6; starting time 2.5; time multiplyer 0.5; fade factor 0.125; gravity 3;"
        " inner radius 0.75; outer radius 1.5; intensity 2; height 1 random 0.5; size 1 to 3;"
        " color (10 random 20), (30 random 40), (50 random 2 * 30)");
    ASSERT_TRUE(splash) << Log();
    EXPECT_EQ(splash->particleCount, 6);
    EXPECT_EQ(splash->particles.size(), 6u);
    EXPECT_EQ(splash->startTime, 2.5f);
    EXPECT_EQ(splash->timeMultiplier, 0.5f);
    EXPECT_EQ(splash->fadeFactor, 0.125f);
    EXPECT_EQ(splash->gravity, 3.0f);
    EXPECT_EQ(splash->innerRadius, 0.75f);
    EXPECT_EQ(splash->outerRadius, 1.5f);
    EXPECT_EQ(splash->intensity, 2.0f);
    EXPECT_EQ(splash->height, 1.0f);
    EXPECT_EQ(splash->heightRandom, 0.5f);
    EXPECT_EQ(splash->sizeMin, 1.0f);
    EXPECT_EQ(splash->sizeMax, 3.0f);
    const float base[3] = {10, 30, 50}, range[3] = {20, 40, 60};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(splash->colourBase[i], base[i]);
        EXPECT_EQ(splash->colourRange[i], range[i]);
    }
    EXPECT_EQ(splash->texture, nullptr);
}

// Shows the values a system starts with when only its count is given. Each type has its own
// defaults: splash falls at 9.81 and fades at 0.25; snow alpha is 128 plus up to 127.
TEST_F(ParticleParse, DefaultsOfEachType) {
    auto splash = Parse<c3Dp_splash>("particle count 1");
    ASSERT_TRUE(splash) << Log();
    EXPECT_EQ(splash->gravity, 9.81f);
    EXPECT_EQ(splash->fadeFactor, 0.25f);
    EXPECT_EQ(splash->intensity, 4.0f);
    EXPECT_EQ(splash->sizeMin, 5.0f);
    EXPECT_EQ(splash->sizeMax, 12.5f);
    EXPECT_EQ(splash->colourBase[2], 255.0f);
    EXPECT_EQ(splash->colourRange[0], 127.0f);
    EXPECT_EQ(splash->colourRange[2], 0.0f);
    auto firework = Parse<c3Dp_firework>("particle count 1");
    ASSERT_TRUE(firework) << Log();
    EXPECT_EQ(firework->creator, kCreatorDefault);
    EXPECT_EQ(firework->colourRange[1], 255.0f);
    auto snow = Parse<c3Dp_weather_snow>("particle count 1");
    ASSERT_TRUE(snow) << Log();
    EXPECT_EQ(snow->sizeMin, 2.5f);
    EXPECT_EQ(snow->sizeMax, 7.5f);
    EXPECT_EQ(snow->alphaBase, 128.0f);
    EXPECT_EQ(snow->alphaRange, 127.0f);
    EXPECT_EQ(snow->colourBase[0], 255.0f);
    // All three are viewed through the common base class so one loop can check the fields they
    // share.
    for (const auto* system : {static_cast<c3Dparticle_system*>(splash.get()), static_cast<c3Dparticle_system*>(firework.get()),
                               static_cast<c3Dparticle_system*>(snow.get())}) {
        EXPECT_EQ(system->objectType, k3DParticles);
        EXPECT_EQ(system->blendMode, 0);
        EXPECT_EQ(system->tint[0], 1.0f);
        // 1500 vertices is the batch size; FiveHundredTrianglesADrawCall shows it filled with 3
        // vertices per particle before each flush.
        EXPECT_EQ(system->batch.size(), 1500u);
    }
}

// The creator words are matched as written here, including their capitals. Explosions are kept
// sorted by starting time, and ties keep their written order. The written order (10, 1), (5, 2),
// (10, 3) therefore ends up as starts 5, 10, 10 with flights 2, 1, 3.
TEST_F(ParticleParse, FireworkCreatorsAndExplosionsInStartOrder) {
    struct Case {
        const char* word;
        i32 creator;
    } cases[] = {{"default", kCreatorDefault}, {"Scattered", kCreatorScattered}, {"ScatteredSB", kCreatorScatteredSB}};
    for (const Case& c : cases) {
        auto firework = Parse<c3Dp_firework>(std::string("creator ") + c.word + "; particle count 2");
        ASSERT_TRUE(firework) << c.word << Log();
        EXPECT_EQ(firework->creator, c.creator) << c.word;
    }
    // The third starts at the same time as the first and goes after it.
    auto firework = Parse<c3Dp_firework>(
        "time multiplyer 0.5; gravity 2; size 1 to 2;"
        " explosion { starting time 10; flying time 1; fade factor 0.5; velocity (1, 2, 3) }"
        " explosion { flying time 2; starting time 5 }"
        " explosion { starting time 10; flying time 3; velocity (0, 0, -1); } particle count 3");
    ASSERT_TRUE(firework) << Log();
    EXPECT_EQ(firework->timeMultiplier, 0.5f);
    EXPECT_EQ(firework->gravity, 2.0f);
    ASSERT_EQ(firework->explosionCount, 3);
    const float starts[3] = {5, 10, 10}, flights[3] = {2, 1, 3};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(firework->explosions[size_t(i)].startTime, starts[i]);
        EXPECT_EQ(firework->explosions[size_t(i)].flyingTime, flights[i]);
    }
    // The explosion written first in the text sits at index 1 after sorting.
    const _tExplosion& first = firework->explosions[1];
    EXPECT_EQ(first.fadeFactor, 0.5f);
    EXPECT_EQ(first.burst.x, 1.0f);
    EXPECT_EQ(first.burst.y, 2.0f);
    EXPECT_EQ(first.burst.z, 3.0f);
    // The stored burst is the velocity times the flying time: (0, 0, -1) x 3 gives z -3, while the
    // first explosion's flight of 1 leaves (1, 2, 3) as written.
    EXPECT_EQ(firework->explosions[2].burst.z, -3.0f);
    EXPECT_EQ(firework->explosions[0].fadeFactor, 0.25f);  // the default
}

// For snow, "time multiplyer" sets `speed`, and every flake is active as soon as the count is set.
TEST_F(ParticleParse, SnowStatementsSetTheirValues) {
    auto snow = Parse<c3Dp_weather_snow>(
        "time multiplyer 0.25; particle count 4; xflatter 0.5; yflatter 0.75; size 1 to 2;"
        " color (1 random 2), (3 random 4), (5 random 6) alpha (7 random 8)");
    ASSERT_TRUE(snow) << Log();
    EXPECT_EQ(snow->speed, 0.25f);
    EXPECT_EQ(snow->xflatter, 0.5f);
    EXPECT_EQ(snow->yflatter, 0.75f);
    EXPECT_EQ(snow->colourBase[2], 5.0f);
    EXPECT_EQ(snow->colourRange[2], 6.0f);
    EXPECT_EQ(snow->alphaBase, 7.0f);
    EXPECT_EQ(snow->alphaRange, 8.0f);
    EXPECT_EQ(snow->activeCount, 4);
}

// Each body must fail, and the last log line must name the file, the line and a column. Count
// checks report at the start of the statement, (1,1). Other reports give the column just past the
// token read instead of the expected one: in "particle 5" the 5 is in column 10, and the report
// says 11. An unclosed explosion reports past the last token. Snow has no gravity statement, so
// "gravity 1" is a plain syntax error.
TEST_F(ParticleParse, BrokenStatementsSayWhatIsWrongWhereItIs) {
    struct Case {
        int type;  // 0 splash, 1 firework, 2 snow
        const char* body;
        const char* report;
    } cases[] = {
        {0, "particle 5", "body.t3d(1,11) \"count\" expected!"},
        {0, "particle count 0", "body.t3d(1,1) Particle count must be 1 or greater!"},
        {2, "particle count -3", "body.t3d(1,1) Particle count must be 1 or greater!"},
        {0, "particle count 200001", "body.t3d(1,1) Particle count must be 200000 or less!"},
        {1, "particle count 1000000000", "body.t3d(1,1) Particle count must be 200000 or less!"},
        {0, "starting 1", "body.t3d(1,11) \"time\" expected!"},
        {0, "time 1", "body.t3d(1,7) \"multiplyer\" expected!"},
        {2, "time factor 1", "body.t3d(1,12) \"multiplyer\" expected!"},
        {0, "fade 1", "body.t3d(1,7) \"factor\" expected!"},
        {0, "inner 1", "body.t3d(1,8) \"radius\" expected!"},
        {0, "outer space", "body.t3d(1,12) \"radius\" expected!"},
        {0, "height 1 2", "body.t3d(1,11) \"random\" expected!"},
        {0, "size 1 2", "body.t3d(1,9) \"to\" expected!"},
        {1, "color (1 random 2), (3 4)", "body.t3d(1,25) \"random\" expected!"},
        {2, "alpha (1, 2)", "body.t3d(1,10) \"random\" expected!"},
        {1, "creator fancy", "body.t3d(1,14) Creator expected (default, Scattered or ScatteredSB)!"},
        {1, "explosion { flying 2 }", "body.t3d(1,21) \"time\" expected!"},
        {1, "explosion { bang }", "body.t3d(1,17) Error 100 occured: Syntax error!"},
        {1, "explosion { starting time 1", "body.t3d(1,28) Error 100 occured: Syntax error!"},
        {2, "gravity 1", "body.t3d(1,8) Error 100 occured: Syntax error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The case's type picks which node class parses the body, and only whether a node came
        // back is kept.
        const bool parsed = c.type == 0   ? Parse<c3Dp_splash>(c.body) != nullptr
                            : c.type == 1 ? Parse<c3Dp_firework>(c.body) != nullptr
                                          : Parse<c3Dp_weather_snow>(c.body) != nullptr;
        EXPECT_FALSE(parsed);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), c.report);
    }
}

TEST_F(ParticleParse, AFireworkOfTooManyExplosionsIsRefused) {
    std::string body;
    // Writes one explosion more than the limit; empty explosion bodies are accepted and take
    // default values.
    for (int i = 0; i <= c3Dp_firework::kMaxExplosions; i++) body += "explosion{}";
    EXPECT_FALSE(Parse<c3Dp_firework>(body));
    // Searched for as a substring because the refused body may log more than one line; substr
    // keeps a failure message short.
    EXPECT_NE(Log().find("Too many explosions (at most 4096)!"), std::string::npos) << Log().substr(0, 200);
    // With exactly kMaxExplosions explosions the body parses and every one of them is kept.
    body.resize(body.size() - std::string("explosion{}").size());
    auto firework = Parse<c3Dp_firework>(body);
    ASSERT_TRUE(firework);
    EXPECT_EQ(firework->explosionCount, c3Dp_firework::kMaxExplosions);
}

// Live particles are counted across all systems against kMaxLiveParticles, which is 2000000 per
// the report. A system that would pass the limit gets nothing. A refused parse reports at (1,1). A
// clone over the budget keeps no particles and logs the source's name. Shrinking a system frees
// room for the others, and destroying systems gives their particles back.
TEST_F(ParticleParse, AllSystemsTogetherStayWithinTheirBudget) {
    // Particles of systems alive outside this test are counted in `before`, so `big` takes exactly
    // what remains.
    const std::int64_t before = c3Dparticle_system::LiveParticles();
    {
        c3Dp_weather_snow big;
        big.name = "Big";
        // The remaining budget is a 64-bit count, cast to the i32 that setCount takes.
        ASSERT_TRUE(big.setCount(i32(c3Dparticle_system::kMaxLiveParticles - before)));
        c3Dp_splash small;
        // A refused setCount leaves the system with no particle records at all.
        EXPECT_FALSE(small.setCount(1));
        EXPECT_TRUE(small.particles.empty());
        EXPECT_FALSE(Parse<c3Dp_splash>("particle count 5"));
        EXPECT_EQ(log.back(), "body.t3d(1,1) Too many particles in all (at most 2000000)!");
        // A copy beyond the budget shows nothing, and says so.
        log.clear();
        std::unique_ptr<c3Dobject> copy = big.clone();
        EXPECT_TRUE(static_cast<c3Dparticle_system&>(*copy).particles.empty());
        EXPECT_EQ(static_cast<c3Dparticle_system&>(*copy).activeCount, 0);
        EXPECT_EQ(Log(), "Too many particles: the copy of \"Big\" shows none|");
        // What a system gives back is there for the others.
        EXPECT_TRUE(big.setCount(10));
        EXPECT_TRUE(small.setCount(1000));
    }
    // Leaving the block destroys big, small and the copy, and the live count returns exactly to
    // its value before the test.
    EXPECT_EQ(c3Dparticle_system::LiveParticles(), before);
}

// One body sets the count before the size and colour, the other after them; both give every
// particle size 2 and colour (1, 2, 3), since each range is 0.
TEST_F(ParticleParse, ParticlesStartFromTheFinalValuesWhateverTheirOrder) {
    auto early = Parse<c3Dp_splash>("particle count 20; size 2 to 2; color (1 random 0), (2 random 0), (3 random 0)");
    auto late = Parse<c3Dp_splash>("size 2 to 2; color (1 random 0), (2 random 0), (3 random 0); particle count 20");
    ASSERT_TRUE(early && late) << Log();
    for (const auto* splash : {early.get(), late.get()})
        for (const _t3Dparticle& p : splash->particles) {
            EXPECT_EQ(p.size, 2.0f);
            EXPECT_EQ(p.colour[0], 1.0f);
            EXPECT_EQ(p.colour[2], 3.0f);
        }
}

// Emission's random draws follow RandomSeed, so reseeding with 7 before each parse repeats sizes,
// directions and colours particle for particle.
TEST_F(ParticleParse, TheSameSeedGivesTheSameParticles) {
    const char* body = "creator Scattered; particle count 50";
    RandomSeed(7);
    auto a = Parse<c3Dp_firework>(body);
    RandomSeed(7);
    auto b = Parse<c3Dp_firework>(body);
    ASSERT_TRUE(a && b);
    for (size_t i = 0; i < 50; i++) {
        EXPECT_EQ(a->particles[i].size, b->particles[i].size);
        EXPECT_EQ(a->particles[i].direction.x, b->particles[i].direction.x);
        EXPECT_EQ(a->particles[i].colour[1], b->particles[i].colour[1]);
    }
}

// Whole scene files with particle systems, loaded with a demo whose texture collector serves
// their textures.
class ParticleScene : public scenefiles::SceneFilesTest {
protected:
    // Sets up a windowed 320x240 display before anything loads.
    void SetUp() override {
        SceneFilesTest::SetUp();
        dd_fullscreen = false;
        dd_requestedScreenWidth = 320;
        dd_requestedScreenHeight = 240;
        ASSERT_TRUE(InitDD(NewDevice3D));  // textures are made for the display's device
        // The scene's `file "flake"` is served from this in-memory picture; "absent" has no entry.
        files["textures\\flake.TGA"] = picturetest::TgaHeader(10, 2, 1, 32) + "\x81\x10\x20\x30\x40";
    }
    // Writes the scene text as 3ds\sparks.T3D and loads it through the demo's opener, so textures
    // pass through the demo's texture collector. Returns nullptr when the load fails, and clears
    // the log first so Logged() sees only this load.
    std::unique_ptr<cText3Dfile> Load(const std::string& text) {
        files["3ds\\sparks.T3D"] = text;
        log.clear();
        auto file = std::make_unique<cText3Dfile>();
        file->opener = DemoOpener(&demo);
        if (!file->load("3ds\\sparks.T3D")) return nullptr;
        return file;
    }

    cZELTdemo demo;
};

// Three kinds of particle object share one scene. "attach to" makes the rockets a child of the
// snow. A texture that cannot be loaded logs a line but does not stop the load. The whole file
// then clones into independent objects.
TEST_F(ParticleScene, EachTypeLoadsPlacedAndTexturedAndCopies) {
    auto file = Load(
        "scene 100 {\n"
        "  object particle_weather_snow \"Snow\" {\n"
        "    particle count 20; file \"flake\"; time multiplyer 0.5\n"
        "    parameter { scale (10, 10, 5) }\n"
        "  }\n"
        "  object particle_splash \"Splash\" { particle count 5; starting time 10 }\n"
        "  attach to \"Snow\" : particle_firework \"Rockets\" {\n"
        "    creator ScatteredSB; particle count 8; file \"absent\"\n"
        "    explosion { starting time 5; flying time 2; velocity (0, 0, 1) }\n"
        "  }\n"
        "}\n");
    ASSERT_TRUE(file) << Log();
    auto* snow = dynamic_cast<c3Dp_weather_snow*>(file->findObject("Snow"));
    auto* splash = dynamic_cast<c3Dp_splash*>(file->findObject("Splash"));
    auto* rockets = dynamic_cast<c3Dp_firework*>(file->findObject("Rockets"));
    ASSERT_TRUE(snow && splash && rockets);
    EXPECT_EQ(rockets->parent, snow);
    EXPECT_EQ(snow->particleCount, 20);
    EXPECT_EQ(snow->speed, 0.5f);
    EXPECT_EQ(rockets->creator, kCreatorScatteredSB);
    EXPECT_EQ(rockets->explosionCount, 1);
    EXPECT_EQ(splash->startTime, 10.0f);
    // The texture is the collector's item; one that cannot be loaded leaves the particles
    // untextured after the collector's line.
    _tCollectorItem* flake = demo.FindCollector("texture")->Get("flake");
    ASSERT_TRUE(flake) << Log();
    EXPECT_EQ(snow->texture, flake->As<_tTexture>());
    EXPECT_EQ(rockets->texture, nullptr);
    EXPECT_TRUE(Logged("Could not load texture!")) << Log();

    // The snow box is placed by the node's tracks like any node.
    ASSERT_EQ(file->root->updateTree(8, 0, 0, 0), 1);
    // The scale track (10, 10, 5) reaches the world matrix like any node's track: its z scale
    // shows as 5.
    EXPECT_EQ(snow->worldMatrix.m[2][2], 5.0f);
    EXPECT_EQ(rockets->activeCount, 8);  // burst a frame ago
    // The copy has its own objects but shares the collector's texture with the original.
    std::unique_ptr<c3Dfile> copy = file->clone();
    ASSERT_TRUE(copy);
    auto* snowCopy = dynamic_cast<c3Dp_weather_snow*>(copy->findObject("Snow"));
    ASSERT_TRUE(snowCopy);
    EXPECT_NE(snowCopy, snow);
    EXPECT_EQ(snowCopy->texture, snow->texture);
    // The copy is moved to time 9 while the original stays at 8. Each flake keeps the same
    // direction, but its falling z differs by the extra frame.
    copy->root->updateTree(9, 0, 0, 0);
    for (size_t i = 0; i < 20; i++) {
        EXPECT_EQ(snowCopy->particles[i].direction.z, snow->particles[i].direction.z);
        EXPECT_NE(snowCopy->particles[i].position.z, snow->particles[i].position.z);
    }
}

// Errors inside a particle body stop the whole scene load and are reported with columns on the
// scene file's line. For example, "particle count 0" starts in column 41, where the count report
// points.
TEST_F(ParticleScene, BrokenParticleStatementsStopTheLoadAtTheirPlace) {
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"scene 10 { object particle_splash \"s\" { particle count 0 } }",
         "3ds\\sparks.T3D(1,41) Particle count must be 1 or greater!"},
        {"scene 10 { object particle_weather_snow \"s\" { gravity 1 } }",
         "3ds\\sparks.T3D(1,54) Error 100 occured: Syntax error!"},
        {"scene 10 { object particle_firework \"f\" { creator { } } }",
         "3ds\\sparks.T3D(1,52) Creator expected (default, Scattered or ScatteredSB)!"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.text)) << c.text;
        EXPECT_TRUE(Logged(c.line)) << Log();
    }
}

// ---- motion ----

_t3Dparticle Drop(float dx, float dy, float dz, float offset) {
    // Zero-initialized, then made alive with a fixed direction and offset, so motion tests can
    // place particles without emitting them.
    _t3Dparticle p{};
    p.alive = 1;
    p.direction = {dx, dy, dz};
    p.timeOffset = offset;
    return p;
}

// Splash motion runs on T = (time - startTime) x timeMultiplier. Horizontal position is direction
// x (T + timeOffset); height is dz T - gravity T^2, without the offset; alpha is 255
// e^(-fadeFactor T^2). With start 1 and multiplier 2, time 1.5 gives T = 1, so x = 0.5 x 1.5 =
// 0.75.
TEST(Splash, DropsFlyOutAndFade) {
    c3Dp_splash splash;
    splash.setCount(1);
    splash.particles[0] = Drop(0.5f, 0.25f, 3, 0.5f);
    splash.startTime = 1;
    splash.timeMultiplier = 2;
    splash.gravity = 1;
    splash.fadeFactor = 0;
    ASSERT_EQ(splash.update(1.5f, 0, 0, 0), 1);  // T = 1: height 3 - 1, along 1 + 0.5
    const _t3Dparticle& p = splash.particles[0];
    EXPECT_EQ(p.alive, 1);
    EXPECT_EQ(p.position.x, 0.75f);
    EXPECT_EQ(p.position.y, 0.375f);
    EXPECT_EQ(p.position.z, 2.0f);
    EXPECT_EQ(p.alpha, 255.0f);
    EXPECT_EQ(splash.activeCount, 1);

    splash.fadeFactor = 0.25f;
    splash.update(2, 0, 0, 0);  // T = 2: height 6 - 4, along 2.5, alpha 255 e^-1
    EXPECT_EQ(p.position.x, 1.25f);
    EXPECT_EQ(p.position.y, 0.625f);
    EXPECT_EQ(p.position.z, 2.0f);
    EXPECT_FLOAT_EQ(p.alpha, 255.0f * std::exp(-1.0f));
}

// A drop lives while 0 < T < dz / gravity, its height dz T - T^2 being positive. The first drop
// dies at T = 3, the second at 6. Times at or below 0, past the landing, or NaN leave the drops
// dead, and activeCount counts only the living ones.
TEST(Splash, ADropThatFellToItsStartIsGoneForGood) {
    c3Dp_splash splash;
    splash.setCount(2);
    splash.particles[0] = Drop(0, 1, 3, 0);  // above its start while 0 < T < 3
    splash.particles[1] = Drop(1, 0, 6, 0);  // while 0 < T < 6
    splash.gravity = 1;
    struct Case {
        float time;
        i32 first, second, active;
    } cases[] = {
        {-1, 0, 0, 0}, {0, 0, 0, 0}, {0.5f, 1, 1, 2}, {2.9f, 1, 1, 2}, {3, 0, 1, 1},
        {4, 0, 1, 1},  {6, 0, 0, 0}, {7, 0, 0, 0},    {1000, 0, 0, 0}, {kNaN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        splash.update(c.time, 0, 0, 0);
        EXPECT_EQ(splash.particles[0].alive, c.first);
        EXPECT_EQ(splash.particles[1].alive, c.second);
        EXPECT_EQ(splash.activeCount, c.active);
    }
}

// Uses inner radius 1 and outer 0.5 with a seeded draw. Each drop's rise over its spread lies
// between height 1 and height + heightRandom 1.5. Colours come from the defaults: red within 0 to
// 127, blue fixed at 255.
TEST(Splash, EmittedDropsFollowTheSettings) {
    RandomSeed(3);
    c3Dp_splash splash;
    splash.intensity = 2;
    splash.height = 1;
    splash.heightRandom = 0.5f;
    splash.innerRadius = 1;
    splash.outerRadius = 0.5f;
    splash.sizeMin = 4, splash.sizeMax = 6;
    splash.setCount(200);
    splash.emit();
    for (const _t3Dparticle& p : splash.particles) {
        EXPECT_EQ(p.alive, 1);
        // The direction is intensity long; its rise over its spread is the height drawn.
        EXPECT_NEAR(Length(p.direction), 2.0f, 1e-5f);
        const float rise = p.direction.z / std::hypot(p.direction.x, p.direction.y);
        EXPECT_GE(rise, 1.0f - 1e-5f);
        EXPECT_LE(rise, 1.5f + 1e-5f);
        // The offset is the length over intensity times inner + outer x (r - 0.5).
        const float l = std::sqrt(1 + rise * rise) / 2;
        EXPECT_GE(p.timeOffset, l * 0.75f - 1e-5f);
        EXPECT_LE(p.timeOffset, l * 1.25f + 1e-5f);
        EXPECT_GE(p.size, 4.0f);
        EXPECT_LE(p.size, 6.0f);
        EXPECT_GE(p.colour[0], 0.0f);
        EXPECT_LE(p.colour[0], 127.0f);
        EXPECT_EQ(p.colour[2], 255.0f);
    }
    // Without intensity the drops keep still instead of going to infinity.
    splash.intensity = 0;
    splash.gravity = -1;
    splash.emit();
    splash.update(1, 0, 0, 0);
    for (const _t3Dparticle& p : splash.particles) {
        EXPECT_EQ(p.timeOffset, 0.0f);
        EXPECT_EQ(p.position.x, 0.0f);
        EXPECT_TRUE(std::isfinite(p.position.z));
    }
}

// A firework of count particles whose rocket starts at frame 10, flies 4 frames at (1, 2, 3)
// and bursts.
std::unique_ptr<c3Dp_firework> Rocket(i32 count) {
    // Sizes 1 to 3 give offsets of -size / 20. Gravity 0.5 makes the fallen distance 0.5 B^2 after
    // the burst. The explosion starts at 10, flies 4 frames with fade 0.25, and bursts at 4 x (1,
    // 2, 3) = (4, 8, 12).
    auto firework = std::make_unique<c3Dp_firework>();
    firework->sizeMin = 1, firework->sizeMax = 3;
    firework->gravity = 0.5f;
    firework->addExplosion({10, 4, 0.25f, {}, {1, 2, 3}});
    firework->setCount(count);
    // Seeded after setCount and just before emit, so every Rocket with the same count gets the
    // same particles.
    RandomSeed(5);
    firework->emit();
    return firework;
}

// Before the first explosion's start nothing is active, and lastIndex -1 marks an empty index
// range. NaN times count as before the start.
TEST(Firework, NothingBeforeTheFirstExplosion) {
    auto firework = Rocket(10);
    for (float time : {-5.0f, 0.0f, 9.99f, kNaN}) {
        firework->update(time, 0, 0, 0);
        EXPECT_EQ(firework->activeCount, 0) << time;
        EXPECT_EQ(firework->lastIndex, -1) << time;
    }
    // A negative time multiplier turns the time since the start negative: nothing either.
    firework->timeMultiplier = -1;
    firework->update(12, 0, 0, 0);
    EXPECT_EQ(firework->activeCount, 0);
}

// During the flight the first min(count, max(64, count / 64)) particles are shown, all at the
// rocket's place. For example, 10000 / 64 = 156.25 gives 156, and 100 particles show 64. At T = 2
// that place is velocity x 2 = (2, 4, 6), with each particle's own offset added to z, at a fixed
// alpha of 63.
TEST(Firework, TheRocketShowsAFewParticlesTogether) {
    struct Case {
        i32 count, shown;
    } cases[] = {{1, 1}, {10, 10}, {63, 63}, {64, 64}, {100, 64}, {4096, 64}, {8192, 128}, {10000, 156}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        auto firework = Rocket(c.count);
        firework->update(12, 0, 0, 0);  // T = 2 of a 4-frame flight
        EXPECT_EQ(firework->activeCount, c.shown);
        EXPECT_EQ(firework->firstIndex, 0);
        EXPECT_EQ(firework->lastIndex, c.shown - 1);
        for (i32 i = 0; i < c.shown; i++) {
            const _t3Dparticle& p = firework->particles[size_t(i)];
            EXPECT_EQ(p.position.x, 2.0f);
            EXPECT_EQ(p.position.y, 4.0f);
            EXPECT_EQ(p.position.z, 6.0f + p.timeOffset);
            EXPECT_EQ(p.alpha, 63.0f);
        }
    }
}

// Time 16 is B = 16 - 14 after the burst. Every particle becomes active, and lastIndex covers all
// 100.
TEST(Firework, TheBurstSpreadsFallsAndFades) {
    auto firework = Rocket(100);
    firework->update(16, 0, 0, 0);  // B = 2 after the burst at (4, 8, 12)
    EXPECT_EQ(firework->activeCount, 100);
    EXPECT_EQ(firework->lastIndex, 99);
    for (const _t3Dparticle& p : firework->particles) {
        // Spread by the direction, carried on at the rocket's velocity, fallen 0.5 x 2^2.
        EXPECT_FLOAT_EQ(p.position.x, p.direction.x * 2 + 4 + 2);
        EXPECT_FLOAT_EQ(p.position.y, p.direction.y * 2 + 8 + 4);
        EXPECT_FLOAT_EQ(p.position.z, p.direction.z * 2 + 12 + 6 - 2 + p.timeOffset);
        EXPECT_FLOAT_EQ(p.alpha, 255.0f * std::exp(-1.0f));
        // Larger sparks hang lower: size over five times the sum of the size limits.
        EXPECT_FLOAT_EQ(p.timeOffset, -p.size / 20);
    }
    // Gone once the alpha would fall below 1: 255 e^(-B^2 / 4) < 1 from B = 4.71.
    firework->update(14 + 4.7f, 0, 0, 0);
    EXPECT_EQ(firework->activeCount, 100);
    firework->update(14 + 4.8f, 0, 0, 0);
    EXPECT_EQ(firework->activeCount, 0);
    // Once every particle has faded out, the index range is empty again.
    EXPECT_EQ(firework->lastIndex, -1);
}

// Explosions added out of start order still work: at each time the one that started last before it
// drives all particles. At 20.5, half way through the one starting at 20, the z is -10 x 0.5 = -5.
// At 30.5 the one starting at 30 gives +5.
TEST(Firework, TheLastStartedExplosionIsShown) {
    auto firework = Rocket(4);
    firework->addExplosion({30, 1, 0.25f, {}, {0, 0, 10}});
    firework->addExplosion({20, 1, 0.25f, {}, {0, 0, -10}});
    struct Case {
        float time, z;
    } cases[] = {{12, 6}, {20.5f, -5}, {21, -10}, {30.5f, 5}};
    for (const Case& c : cases) {
        firework->update(c.time, 0, 0, 0);
        ASSERT_GT(firework->activeCount, 0) << c.time;
        const _t3Dparticle& p = firework->particles[0];
        EXPECT_FLOAT_EQ(p.position.z - p.timeOffset, c.z) << c.time;
    }
}

// The creator picks how burst speeds are drawn: default between 0.5 and 1, the other two between 0
// and 1. Scattered is allowed a wider reach of 0.3 to its limits. For ScatteredSB the speed is 1 -
// (size - sizeMin) / (sizeMax - sizeMin): size 2 flies at 1 and size 4 stands still.
TEST(Firework, CreatorsSpreadTheSparks) {
    struct Case {
        i32 creator;
        float shortest, longest;  // the limits of the speeds
        float reach;              // how near the sparks come to both
    } cases[] = {{kCreatorDefault, 0.5f, 1.0f, 0.05f}, {kCreatorScattered, 0.0f, 1.0f, 0.3f}, {kCreatorScatteredSB, 0.0f, 1.0f, 0.05f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.creator);
        RandomSeed(11);
        c3Dp_firework firework;
        firework.creator = c.creator;
        firework.sizeMin = 2, firework.sizeMax = 4;
        firework.setCount(500);
        firework.emit();
        float shortest = 2, longest = 0;
        for (const _t3Dparticle& p : firework.particles) {
            const float length = Length(p.direction);
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            // ScatteredSB: the largest sparks stand still, the smallest fly at full speed.
            if (c.creator == kCreatorScatteredSB) {
                EXPECT_NEAR(length, 1 - (p.size - 2) / 2, 1e-5f);
            }
        }
        EXPECT_GE(shortest, c.shortest - 1e-5f);
        EXPECT_LE(longest, c.longest + 1e-5f);
        // The range is used, not one corner of it.
        EXPECT_LT(shortest, c.shortest + c.reach);
        EXPECT_GT(longest, c.longest - c.reach);
    }
    // One size for all: each spark's speed is drawn instead.
    c3Dp_firework even;
    even.creator = kCreatorScatteredSB;
    even.sizeMin = even.sizeMax = 3;
    even.setCount(100);
    even.emit();
    float slowest = 2, fastest = 0;
    for (const _t3Dparticle& p : even.particles) {
        slowest = std::min(slowest, Length(p.direction));
        fastest = std::max(fastest, Length(p.direction));
        EXPECT_EQ(p.timeOffset, -3.0f / 30);
    }
    EXPECT_LT(slowest, 0.2f);
    EXPECT_GT(fastest, 0.8f);
    // Sizes that add up to 0 give no offset rather than NaN.
    even.sizeMin = -1, even.sizeMax = 1;
    even.emit();
    for (const _t3Dparticle& p : even.particles) EXPECT_EQ(p.timeOffset, 0.0f);
}

// A flake's z is dz - time x speed, wrapped into the box from -1 up to but not including 1. At
// time 1.75 the z is 0.5 - 1.75 = -1.25, and +2 gives 0.75. Exactly -1 stays -1. x and y stay at
// the direction's values.
TEST(Snow, FlakesFallAndWrapToTheTopOfTheBox) {
    c3Dp_weather_snow snow;
    snow.setCount(1);
    snow.particles[0] = Drop(0.25f, -0.5f, 0.5f, 0);
    struct Case {
        float time, z;
    } cases[] = {
        {0, 0.5f},       {0.25f, 0.25f}, {1.5f, -1.0f}, {1.75f, 0.75f}, {2.5f, 0.0f},
        {3.25f, -0.75f}, {-0.75f, -0.75f}, {-1.0f, -0.5f}, {1000.5f, 0.0f}, {24.5f, 0.0f},
    };
    for (const Case& c : cases) {
        snow.update(c.time, 0, 0, 0);
        const _t3Dparticle& p = snow.particles[0];
        EXPECT_EQ(p.position.z, c.z) << c.time;
        EXPECT_EQ(p.position.x, 0.25f);
        EXPECT_EQ(p.position.y, -0.5f);
    }
    // At half speed, time 4 gives 0.5 - 2 = -1.5, which wraps to 0.5.
    snow.speed = 0.5f;
    snow.update(4, 0, 0, 0);
    EXPECT_EQ(snow.particles[0].position.z, 0.5f);
    // Any time at all ends inside the box at once.
    for (float time : {1e9f, -3e38f, 123456.7f}) {
        snow.update(time, 0, 0, 0);
        EXPECT_LE(std::fabs(snow.particles[0].position.z), 1.0f) << time;
    }
}

// Each coordinate of an emitted flake's direction is drawn over -1 to 1 so the flakes fill the
// box, and alpha stays within base to base + range. Every flake is active right after emit.
TEST(Snow, EmittedFlakesFillTheBox) {
    RandomSeed(2);
    c3Dp_weather_snow snow;
    snow.alphaBase = 100, snow.alphaRange = 50;
    snow.setCount(300);
    snow.emit();
    EXPECT_EQ(snow.activeCount, 300);
    float low = 1, high = -1;
    for (const _t3Dparticle& p : snow.particles) {
        for (float v : {p.direction.x, p.direction.y, p.direction.z}) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_GE(p.alpha, 100.0f);
        EXPECT_LE(p.alpha, 150.0f);
        EXPECT_EQ(p.colour[1], 255.0f);
        EXPECT_GE(p.size, 2.5f);
        EXPECT_LE(p.size, 7.5f);
    }
    EXPECT_LT(low, -0.95f);
    EXPECT_GT(high, 0.95f);
}

// A clone keeps type, serial, tint, blend mode, sizes and batch size. Updated to the same times,
// it moves exactly like the source. The position track's z of 3 shows in world matrix row 2,
// column 3. Changing the clone's count leaves the source's 30 particles untouched, and a
// firework's clone keeps its explosion and gravity.
TEST(ParticleSystems, AClonePlaysTheSameAndOnItsOwn) {
    RandomSeed(4);
    std::vector<std::unique_ptr<c3Dparticle_system>> systems;
    systems.push_back(std::make_unique<c3Dp_splash>());
    systems.push_back(Rocket(30));
    systems.push_back(std::make_unique<c3Dp_weather_snow>());
    for (auto& system : systems) {
        SCOPED_TRACE(system->objectType);
        system->name = "Sparks";
        system->positionTrack = scenetest::Constant({1, 2, 3});
        system->tint[2] = 0.5f;
        system->blendMode = 2;
        system->sizeMin = 1.5f;
        // Splash and snow start with no particles, while Rocket already has 30; only the empty
        // systems are filled here.
        if (system->particleCount == 0) {
            system->setCount(30);
            system->emit();
        }
        std::unique_ptr<c3Dobject> copy = system->clone();
        auto* twin = dynamic_cast<c3Dparticle_system*>(copy.get());
        ASSERT_TRUE(twin);
        EXPECT_EQ(typeid(*twin), typeid(*system));
        EXPECT_EQ(twin->serial, system->serial);
        EXPECT_EQ(twin->tint[2], 0.5f);
        EXPECT_EQ(twin->blendMode, 2);
        EXPECT_EQ(twin->sizeMin, 1.5f);
        EXPECT_EQ(twin->batch.size(), 1500u);
        for (float time : {0.5f, 13.0f, 20.0f}) {
            system->update(time, 0, 0, 0);
            twin->update(time, 0, 0, 0);
            EXPECT_EQ(twin->activeCount, system->activeCount);
            EXPECT_EQ(twin->worldMatrix.m[2][3], 3.0f);
            for (size_t i = 0; i < system->particles.size(); i++) {
                EXPECT_EQ(twin->particles[i].position.x, system->particles[i].position.x);
                EXPECT_EQ(twin->particles[i].position.z, system->particles[i].position.z);
            }
        }
        twin->setCount(2);
        EXPECT_EQ(system->particles.size(), 30u);
    }
    auto* rocket = static_cast<c3Dp_firework*>(systems[1].get());
    auto twin = rocket->clone();
    EXPECT_EQ(static_cast<c3Dp_firework&>(*twin).explosionCount, 1);
    EXPECT_EQ(static_cast<c3Dp_firework&>(*twin).gravity, 0.5f);
}

// setCount keeps existing records and zero-fills new ones, so the fifth is dead with size 0. For
// snow it makes every particle active and resets the range to 0 through count - 1. Shrinking drops
// the records at the end.
TEST(ParticleSystems, SetCountKeepsRecordsAndZeroesNewOnes) {
    c3Dp_weather_snow snow;
    snow.setCount(3);
    snow.particles[1].size = 7;
    snow.firstIndex = 1;
    snow.setCount(5);
    EXPECT_EQ(snow.particles[1].size, 7.0f);
    EXPECT_EQ(snow.particles[4].size, 0.0f);
    EXPECT_EQ(snow.particles[4].alive, 0);
    EXPECT_EQ(snow.particleCount, 5);
    EXPECT_EQ(snow.activeCount, 5);
    EXPECT_EQ(snow.firstIndex, 0);
    EXPECT_EQ(snow.lastIndex, 4);
    snow.setCount(2);
    EXPECT_EQ(snow.particles.size(), 2u);
    EXPECT_EQ(snow.lastIndex, 1);
}

// ---- drawing ----

// A 640x480 viewport seen through a 90 degree camera at the origin looking along +z, as the
// camera subcommand scales it: x by 320, y by -320; depth 0 at z 1, 1 at z 101.
class ParticleDraw : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared so each test records the full set of device states it sends, whatever an earlier
        // test left cached.
        ResetStateCache();
        projector.projection = {};
        projector.projection.m[0][0] = 320;
        projector.projection.m[1][1] = -320;
        // Depth is (1.01 z - 1.01) / z: 0 at z 1, and (102.01 - 1.01) / 101 = 1 at z 101. Row 3
        // makes w equal to z.
        projector.projection.m[2][2] = 101.0f / 100;
        projector.projection.m[2][3] = -101.0f / 100;
        projector.projection.m[3][2] = 1;
        // Each test starts with no particles and adds them one at a time.
        snow.setCount(0);
    }
    // One particle of the system at object position p.
    _t3Dparticle& Add(float x, float y, float z, float size = 2) {
        snow.setCount(snow.particleCount + 1);
        _t3Dparticle& p = snow.particles.back();
        p.alive = 1;
        p.position = {x, y, z};
        p.size = size;
        p.alpha = 200;
        p.colour[0] = 10, p.colour[1] = 20, p.colour[2] = 30;
        return p;
    }
    // Joins the vertices of every recorded draw call in call order.
    std::vector<TLVertex> Vertices() const {
        std::vector<TLVertex> all;
        for (const drawtest::Call& call : device.draws()) all.insert(all.end(), call.vertices.begin(), call.vertices.end());
        return all;
    }

    RecordingDevice device;
    // Declared after the device and before the drawer, so the recording device is current while
    // those are built and used, and it outlives the scope.
    DeviceScope scope{&device};
    c3Ddrawer drawer{16};
    c3Dprojector projector{&drawer};
    c3Dp_weather_snow snow;
};

// At x 1, z 10 the centre is 320 + 320 x 1 / 10 = 352 across and 240 - 320 x 2 / 10 = 176 down. sz
// is the projection's depth (10.1 - 1.01) / 10 and rhw is 1 / z. The texture spans the triangle
// from u, v (0, 0) to (1, 0) and (0.5, 1). Without fog, diffuse and specular carry the same
// colour.
TEST_F(ParticleDraw, OneTriangleFacingTheCameraPerParticle) {
    Add(1, 2, 10);
    ASSERT_EQ(snow.draw(&projector), 1);
    const auto draws = device.draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, "draw list 3");
    EXPECT_EQ(draws[0].format, kVertexFormatTL2);
    EXPECT_EQ(draws[0].flags, 9u);  // wait, leave the extents alone
    // Centre (320 + 32, 240 - 64); corners at 60, 180 and 300 degrees, 2 x 320 / 10 x 0.5 out.
    const float reach = 32, across = reach * std::sqrt(3.0f) / 2;
    const struct {
        float sx, sy, u, v;
    } expected[3] = {{352 + across, 176 - reach / 2, 0, 0}, {352, 176 + reach, 1, 0}, {352 - across, 176 - reach / 2, 0.5f, 1}};
    for (int k = 0; k < 3; k++) {
        const TLVertex& v = draws[0].vertices[size_t(k)];
        EXPECT_NEAR(v.sx, expected[k].sx, 1e-3f) << k;
        EXPECT_NEAR(v.sy, expected[k].sy, 1e-3f) << k;
        EXPECT_FLOAT_EQ(v.sz, (10 * 1.01f - 1.01f) / 10);
        EXPECT_FLOAT_EQ(v.rhw, 0.1f);
        EXPECT_EQ(v.diffuse, 0xC80A141Eu);
        EXPECT_EQ(v.specular, 0xC80A141Eu);
        EXPECT_EQ(v.tu, expected[k].u);
        EXPECT_EQ(v.tv, expected[k].v);
    }
}

// The camera's own projection is scaled by 320 like the fixture's, then the node is turned, moved
// and transformed. Each triangle's three corners average to the screen point the projector gives a
// one-vertex polygon at the particle's view position. All three corners share that vertex's depth
// and rhw.
TEST_F(ParticleDraw, TheCentreLandsWhereTheProjectorPutsAVertex) {
    // A turned and moved node seen through the camera's projection.
    c3DScamera camera;
    camera.fovTrack = scenetest::Constant({70});
    camera.update(0, 0, 0, 0);
    camera.setup(&projector);
    ASSERT_NE(projector.projection.m[0][0], 320.0f);
    projector.projection.m[0][0] *= 320;
    projector.projection.m[1][1] *= 320;
    snow.rotationTrack = scenetest::Turn(0.7f, 0.6f, 0.8f, 0);
    snow.positionTrack = scenetest::Constant({-1, 2, 9});
    snow.update(0, 0, 0, 0);
    snow.setCount(0);
    const _tVector points[] = {{0, 0, 0}, {1.5f, -2, 0.5f}, {-3, 1, 2}};
    for (const _tVector& p : points) Add(p.x, p.y, p.z);
    snow.transform(scenetest::Translate(0.5f, 0, 1));
    ASSERT_EQ(snow.draw(&projector), 1);
    const std::vector<TLVertex> triangles = Vertices();
    ASSERT_EQ(triangles.size(), 9u);

    cMaterial material;
    for (int i = 0; i < 3; i++) {
        _tPolygon polygon;
        polygon.count = 1;
        polygon.material = &material;
        const _tVector c = TransformPoint(snow.viewMatrix, points[i]);
        polygon.vertices[0] = {c.x, c.y, c.z, 0, 0, 0, 0, 0, 0, 0};
        device.calls.clear();
        // The single-vertex polygon is the reference for where a point at that view position
        // lands.
        ASSERT_EQ(projector.drawPolygon(polygon, 0), 1);
        const TLVertex vertex = device.draws().at(0).vertices.at(0);
        float sx = 0, sy = 0;
        for (int k = 0; k < 3; k++) sx += triangles[size_t(3 * i + k)].sx / 3, sy += triangles[size_t(3 * i + k)].sy / 3;
        EXPECT_NEAR(sx, vertex.sx, 2e-3f) << i;
        EXPECT_NEAR(sy, vertex.sy, 2e-3f) << i;
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(triangles[size_t(3 * i + k)].sz, vertex.sz) << i;
            EXPECT_FLOAT_EQ(triangles[size_t(3 * i + k)].rhw, vertex.rhw) << i;
        }
    }
}

// Keeping or dropping a particle depends on its centre, not its corners. A size-2 particle at x
// 9.99 reaches past the screen edge yet is drawn whole, while one at 10.01 is not drawn at all.
// Depth outside 0 to 1 (z below 1 or above 101) and NaN in any coordinate drop the particle.
TEST_F(ParticleDraw, ParticlesOutsideTheViewAreLeftOutWhole) {
    // At depth 10 the screen's half width is 10 units, its half height allowance 10 x 4/3
    // x 240 / 320.
    struct Case {
        float x, y, z;
        bool drawn;
    } cases[] = {
        {9.99f, 0, 10, true},   {10.01f, 0, 10, false}, {-9.99f, 0, 10, true}, {-10.01f, 0, 10, false},
        {0, 9.99f, 10, true},   {0, 10.01f, 10, false}, {0, -9.99f, 10, true}, {0, -10.01f, 10, false},
        {0, 0, -1, false},      {0, 0, 0, false},       {0, 0, 0.5f, false},   {0, 0, 1, true},
        {0, 0, 100.9f, true},   {0, 0, 102, false},     {0, 0, 1e30f, false},  {kNaN, 0, 10, false},
        {0, kNaN, 10, false},   {0, 0, kNaN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << ", " << c.z);
        snow.setCount(0);
        Add(c.x, c.y, c.z);
        device.calls.clear();
        ASSERT_EQ(snow.draw(&projector), 1);
        EXPECT_EQ(Vertices().size(), c.drawn ? 3u : 0u);
    }
}

// Three of the six particles reach the device, every value finite. NaN or infinite sizes are left
// out. NaN alpha and NaN green still draw, with those channels as 0: vertices 0 and 3 are those
// particles.
TEST_F(ParticleDraw, NothingNonFiniteReachesTheDevice) {
    Add(0, 0, 10, kNaN);
    Add(0, 0, 10, std::numeric_limits<float>::infinity());
    Add(0, 0, 10).alpha = kNaN;
    Add(1, 0, 10).colour[1] = -kNaN;
    Add(2, 0, 10, -3);
    Add(0, 0, 10, 1e38f);  // corners beyond the float range
    ASSERT_EQ(snow.draw(&projector), 1);
    const std::vector<TLVertex> vertices = Vertices();
    ASSERT_EQ(vertices.size(), 9u);
    for (const TLVertex& v : vertices)
        for (float f : {v.sx, v.sy, v.sz, v.rhw, v.tu, v.tv}) EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(vertices[0].diffuse, 0x000A141Eu);
    EXPECT_EQ(vertices[3].diffuse, 0xC80A001Eu);
}

// Particle 0 lies before firstIndex and particle 7 is dead, so 1199 of 1201 are drawn. 3 x 1199 =
// 3597 vertices go out as 1500 + 1500 + 597, each full batch flushed at once. The grid keeps every
// particle on screen.
TEST_F(ParticleDraw, FiveHundredTrianglesADrawCall) {
    for (int i = 0; i < 1201; i++) Add(float(i % 20) * 0.1f, float(i / 20) * 0.1f - 3, 10);
    snow.particles[7].alive = 0;  // skipped
    snow.firstIndex = 1;           // and one before the range
    ASSERT_EQ(snow.draw(&projector), 1);
    const auto draws = device.draws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].text, "draw list 1500");
    EXPECT_EQ(draws[1].text, "draw list 1500");
    EXPECT_EQ(draws[2].text, "draw list 597");
    // The batch is empty after the draw, so nothing is carried into the next frame.
    EXPECT_EQ(snow.batchCount, 0);
    // The next frame starts with an empty batch again.
    device.calls.clear();
    ASSERT_EQ(snow.draw(&projector), 1);
    EXPECT_EQ(device.draws().size(), 3u);
}

TEST_F(ParticleDraw, BlendStatesTextureAndDepthWrites) {
    _tTexture flake;
    flake.handle = Surface::Create(4, 4, SurfaceFormat::Rgb565);
    // Names the surface so the recorded texture call reads "texture flake".
    device.names[flake.handle.get()] = "flake";
    Add(0, 0, 10);
    struct Case {
        i32 blendMode;
        _tTexture* texture;
        const char* destination;
        const char* texture_;
    } cases[] = {
        {0, &flake, "state 20=2", "texture flake"},
        {1, nullptr, "state 20=6", "texture none"},
        {2, &flake, "state 20=6", "texture flake"},
    };
    // Blend mode 0 sends state 20 as 2, and modes 1 and 2 send 6. A missing texture is sent as
    // "texture none". The draw list sits between state 14 set to 0 and back to 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blendMode);
        device.calls.clear();
        snow.blendMode = c.blendMode;
        snow.texture = c.texture;
        ASSERT_EQ(snow.draw(&projector), 1);
        const std::vector<std::string> expected = {"state 19=5",   c.destination, "state 9=1",     "state 22=1",
                                                   "state 14=0",   c.texture_,    "draw list 3",   "state 14=1"};
        EXPECT_EQ(device.texts(), expected);
    }
    // A material drawn next sets its own states again.
    cMaterial material;
    device.calls.clear();
    // The particle draw leaves the device changed, so the material sends states 9, 20 and 22 again
    // with its own values.
    ASSERT_EQ(material.apply(drawer, 0), 1);
    const std::vector<std::string> applied = {"state 9=2", "state 19=5", "state 20=6", "texture none", "state 22=2"};
    EXPECT_EQ(device.texts(), applied);
}

// A zero alpha tint, or no active particles, sends nothing to the device, not even states. Without
// a projector the draw fails.
TEST_F(ParticleDraw, NothingToDrawMakesNoCalls) {
    Add(0, 0, 10);
    snow.tint[0] = 0;
    ASSERT_EQ(snow.draw(&projector), 1);
    snow.tint[0] = 1;
    snow.activeCount = 0;
    ASSERT_EQ(snow.draw(&projector), 1);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(snow.draw(nullptr), 0);
}

// Alpha 200 x 0.5 = 100 (0x64), red 10 x 2 = 20 (0x14), green 20 x 0.5 = 10 (0x0A), and blue 30 x
// 100 = 3000 is capped at 255 (0xFF).
TEST_F(ParticleDraw, TintScalesAlphaAndColour) {
    Add(0, 0, 10);
    snow.tint[0] = 0.5f, snow.tint[1] = 2, snow.tint[2] = 0.5f, snow.tint[3] = 100;
    ASSERT_EQ(snow.draw(&projector), 1);
    EXPECT_EQ(Vertices().at(0).diffuse, 0x64140AFFu);
}

// Depths are (1.919 - 1.01) / 1.9 = 0.478 and (10.1 - 1.01) / 10 = 0.909. The fog shows in the
// specular alpha: 0xFF before fogStart and 0 past fogEnd. The diffuse alpha stays at the
// particle's 40 (0x28) either way.
TEST_F(ParticleDraw, FogGoesByDepthNotByAlpha) {
    // Depth 0.48 near, 0.91 far: in front of the fog and beyond it.
    Add(0, 0, 1.9f).alpha = 40;
    Add(0, 0, 10).alpha = 40;
    drawer.fogEnabled = 1, drawer.fogStart = 0.5f, drawer.fogEnd = 0.7f;
    ASSERT_EQ(snow.draw(&projector), 1);
    const std::vector<TLVertex> vertices = Vertices();
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].diffuse, 0x280A141Eu);
    EXPECT_EQ(vertices[0].specular, 0xFF0A141Eu);
    EXPECT_EQ(vertices[3].diffuse, 0x280A141Eu);
    EXPECT_EQ(vertices[3].specular, 0x000A141Eu);
}

// A refused state 20 or state 14 makes the whole draw return 0.
TEST_F(ParticleDraw, AFailingDeviceCallFailsTheDraw) {
    Add(0, 0, 10);
    for (int state : {20, 14}) {
        device.failState = state;
        EXPECT_EQ(snow.draw(&projector), 0) << state;
    }
}

}  // namespace
