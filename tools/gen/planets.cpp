#include "planets.h"

#include <cmath>
#include <functional>

namespace gen {

namespace {

constexpr float kPi = 3.14159265358979f;

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, float k) { return {a.x * k, a.y * k, a.z * k}; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalize(Vec3 a) {
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1 / l) : a;
}

// A surface over a grid of columns x rows cells at parameters u, v in 0..1. A direction that
// closes on itself (wrapU, wrapV) shares its first points, so that the normals run smoothly
// across the join; a textured surface needs its own points at u = 1, a seam where the mapping
// wraps, and gets mapping coordinates. outwardUV says whether (du x dv) points outwards;
// triangles that collapse (at the poles of a sphere) are left out.
struct GridShape {
    int columns, rows;
    bool wrapU, wrapV, textured, outwardUV;
};

Mesh3ds Grid(const std::string& name, const GridShape& g, uint16_t material,
             const std::function<Vec3(float, float)>& point) {
    Mesh3ds mesh;
    mesh.name = name;
    const int across = g.wrapU && !g.textured ? g.columns : g.columns + 1;
    const int down = g.wrapV ? g.rows : g.rows + 1;
    for (int j = 0; j < down; j++)
        for (int i = 0; i < across; i++) {
            const float u = float(i) / float(g.columns), v = float(j) / float(g.rows);
            mesh.vertices.push_back(point(u, v));
            if (g.textured) mesh.mapping.emplace_back(u, 1 - v);
        }
    auto index = [&](int i, int j) { return uint16_t((j % down) * across + i % across); };
    auto add = [&](uint16_t a, uint16_t b, uint16_t c) {
        const Vec3 n = Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
        if (n.x * n.x + n.y * n.y + n.z * n.z < 1e-12f) return;
        if (g.outwardUV)
            mesh.faces.push_back({a, b, c, material});
        else
            mesh.faces.push_back({a, c, b, material});
    };
    for (int j = 0; j < g.rows; j++)
        for (int i = 0; i < g.columns; i++) {
            add(index(i, j), index(i + 1, j), index(i + 1, j + 1));
            add(index(i, j), index(i + 1, j + 1), index(i, j + 1));
        }
    return mesh;
}

std::vector<Key3> Constant(Vec3 v) { return {{0, v}}; }

// Turns about an axis by the same step every interval of frames, starting at no turn.
std::vector<TurnKey> Spin(Vec3 axis, float step, int interval, int frames) {
    std::vector<TurnKey> keys{{0, 0, axis}};
    for (int f = interval; f <= frames; f += interval) keys.push_back({f, step, axis});
    return keys;
}

Object3ds Node(const std::string& name, int parent, Vec3 position) {
    Object3ds o;
    o.name = name;
    o.parent = parent;
    o.position = Constant(position);
    o.scale = Constant({1, 1, 1});
    return o;
}

}  // namespace

Mesh3ds SphereMesh(const std::string& name, float radius, int slices, int stacks, bool textured, uint16_t material) {
    // u around the z axis, v from the north pole down: du x dv points inwards.
    return Grid(name, {slices, stacks, true, false, textured, false}, material, [radius](float u, float v) {
        const float phi = 2 * kPi * u, theta = kPi * v;
        return Vec3{radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi),
                    radius * std::cos(theta)};
    });
}

Mesh3ds TorusMesh(const std::string& name, float radius, float tube, int segments, int sides, float flatten,
                  uint16_t material) {
    // u around the z axis, v around the tube from its outer equator upwards.
    return Grid(name, {segments, sides, true, true, false, true}, material, [=](float u, float v) {
        const float phi = 2 * kPi * u, psi = 2 * kPi * v;
        const float r = radius + tube * std::cos(psi);
        return Vec3{r * std::cos(phi), r * std::sin(phi), tube * std::sin(psi) * flatten};
    });
}

Mesh3ds TorusKnotMesh(const std::string& name, int p, int q, float size, float tube, int segments, int sides,
                      uint16_t material) {
    auto curve = [=](float t) {
        const float r = 2 + std::cos(float(q) * t);
        return Vec3{r * std::cos(float(p) * t), r * std::sin(float(p) * t), -std::sin(float(q) * t)} * (size / 3);
    };
    // The tube's frame follows the curve's tangent and its bend (which never vanishes on a
    // torus knot); v around the tube from the bend direction: du x dv points inwards.
    return Grid(name, {segments, sides, true, true, false, false}, material, [=](float u, float v) {
        const float t = 2 * kPi * u, dt = 1e-3f;
        const Vec3 c = curve(t), before = curve(t - dt), after = curve(t + dt);
        const Vec3 tangent = Normalize(after - before);
        const Vec3 bend = Normalize(after + before - c * 2);
        const Vec3 binormal = Cross(tangent, bend);
        const float psi = 2 * kPi * v;
        return c + bend * (tube * std::cos(psi)) + binormal * (tube * std::sin(psi));
    });
}

Scene3ds PlanetsScene() {
    Scene3ds scene;
    scene.frames = 200;

    enum : uint16_t { kChrome, kPlanet, kLava, kGlass, kRock };
    Material3ds chrome{.name = "Chrome", .ambient = {0.12f, 0.12f, 0.16f}, .diffuse = {0.45f, 0.5f, 0.6f}};
    chrome.hasReflection = true;
    chrome.reflection = {.file = "chrome.pcx", .amount = 0.8f};
    Material3ds planet{.name = "Planet", .ambient = {0.18f, 0.14f, 0.1f}};
    planet.hasTexture = true;
    planet.texture = {.file = "planet.pcx"};
    Material3ds lava{.name = "Lava", .ambient = {0.3f, 0.1f, 0.05f}, .selfIllumination = 0.6f, .shading = 2};
    lava.hasTexture = true;
    lava.texture = {.file = "lava.pcx", .uScale = 2, .vScale = 2};
    Material3ds glass{.name = "Glass",
                      .ambient = {0.1f, 0.2f, 0.3f},
                      .diffuse = {0.55f, 0.8f, 1},
                      .transparency = 0.5f,
                      .twoSided = true};
    Material3ds rock{.name = "Rock", .ambient = {0.15f, 0.15f, 0.15f}, .diffuse = {0.75f, 0.72f, 0.68f}, .shading = 1};
    scene.materials = {chrome, planet, lava, glass, rock};

    scene.meshes.push_back(TorusKnotMesh("Knot", 2, 3, 14, 2.6f, 96, 8, kChrome));
    scene.meshes.push_back(SphereMesh("Planet", 6, 20, 12, true, kPlanet));
    scene.meshes.push_back(TorusMesh("Rings", 10.5f, 2, 32, 4, 0.1f, kGlass));
    scene.meshes.push_back(SphereMesh("Moon", 1.8f, 10, 6, false, kRock));
    scene.meshes.push_back(SphereMesh("Ember", 3.5f, 12, 8, true, kLava));

    // The knot turns half round; the orbit carries the planets once round the knot, the
    // planet spins twice, and the moon turns about its pivot (the planet's centre) four times.
    Object3ds knot = Node("Knot", -1, {0, 0, 0});
    knot.rotation = Spin({0, 0, 1}, kPi / 4, 50, scene.frames);
    Object3ds orbit = Node("Orbit", -1, {0, 0, 0});
    orbit.dummy = true;
    orbit.rotation = Spin({0, 0, 1}, kPi / 2, 50, scene.frames);
    Object3ds planetNode = Node("Planet", 1, {38, 0, 0});
    planetNode.rotation = Spin({0, 0, 1}, kPi / 2, 25, scene.frames);
    Object3ds rings = Node("Rings", 2, {0, 0, 0});
    rings.rotation = {{0, 0.45f, Normalize({1, 0.3f, 0})}};
    Object3ds moon = Node("Moon", 2, {0, 0, 0});
    moon.pivot = {-15, 0, 0};
    moon.rotation = Spin({0, 0, 1}, kPi / 2, 25, scene.frames);
    Object3ds ember = Node("Ember", 1, {-30, 8, 6});
    ember.rotation = Spin(Normalize({0.3f, 0, 1}), kPi / 2, 50, scene.frames);
    scene.objects = {knot, orbit, planetNode, rings, moon, ember};

    Camera3ds camera;
    camera.name = "Camera";
    camera.nearPlane = 1;
    camera.farPlane = 1000;
    camera.position = {{0, {95, -60, 30}},   {40, {40, -90, 45}},  {80, {-60, -70, 25}},
                       {120, {-85, 20, 15}}, {160, {-20, 80, 35}}, {200, {60, 55, 20}}};
    camera.target = {{0, {0, 0, 0}}, {100, {10, -5, 2}}, {200, {0, 0, 4}}};
    camera.fov = {{0, 60}, {200, 42}};
    camera.roll = {{0, 0}, {100, 8}, {200, -4}};
    scene.cameras = {camera};

    Light3ds sun;
    sun.name = "Sun";
    sun.position = Constant({-160, 100, -10});  // in sight at the start of the flight
    sun.color = Constant({1, 0.9f, 0.75f});
    Light3ds fill;  // rides along above the camera, so that what it sees is lit
    fill.name = "Fill";
    for (const Key3& k : camera.position) fill.position.push_back({k.frame, k.value + Vec3{0, 0, 25}});
    fill.color = Constant({0.55f, 0.55f, 0.65f});
    Light3ds spot;
    spot.name = "Spot";
    spot.spot = true;
    spot.position = {{0, {40, -40, 80}}, {200, {-40, -40, 80}}};
    spot.target = Constant({0, 0, 0});
    spot.color = Constant({0.6f, 0.85f, 1});
    spot.hotspot = {{0, 25}};
    spot.falloff = {{0, 45}};
    scene.lights = {sun, fill, spot};
    return scene;
}

}  // namespace gen
