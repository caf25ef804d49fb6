// A 3D Studio (.3ds) file writer: the editor's meshes, materials, cameras and lights and the
// keyframer's node hierarchy with its tracks, as much as the player's scene loader reads.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace gen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// Keys of the keyframer's tracks, at frame numbers. The keys are written without spline
// parameters (tension, continuity, bias and ease all 0).
struct Key1 {
    int frame = 0;
    float value = 0;
};
struct Key3 {
    int frame = 0;
    Vec3 value{};
};
// A turn by angle (radians) about an axis, relative to the previous key's orientation.
struct TurnKey {
    int frame = 0;
    float angle = 0;
    Vec3 axis{0, 0, 1};
};

struct Map3ds {
    std::string file{};  // with its extension, e.g. "planet.pcx"
    float amount = 1;  // 0..1, written as a percentage
    float uScale = 1, vScale = 1, uOffset = 0, vOffset = 0;
};

struct Material3ds {
    std::string name{};
    Vec3 ambient{}, diffuse{1, 1, 1}, specular{1, 1, 1};  // 0..1, written as bytes
    float transparency = 0;                             // 0..1, written as a percentage
    float selfIllumination = 0;                         // 0..1, written as a percentage
    int shading = 3;                                    // 1 flat, 2 gouraud, 3 phong, 4 metal
    bool twoSided = false;
    bool additive = false;
    bool hasTexture = false, hasReflection = false;
    Map3ds texture{}, reflection{};
};

struct Face3ds {
    uint16_t a = 0, b = 0, c = 0;
    uint16_t material = 0;  // index into the scene's materials
};

// A triangle mesh in its own space. The file holds the vertices moved by origin, with local
// axes parallel to the world's whose centre is origin: readers move them back.
struct Mesh3ds {
    std::string name{};
    Vec3 origin{};
    std::vector<Vec3> vertices{};
    std::vector<std::pair<float, float>> mapping{};  // u, v per vertex (v up), or none
    std::vector<Face3ds> faces{};
};

// A node of the keyframer's hierarchy: a mesh's instance (name = the mesh's name) or a
// dummy (name = its instance name).
struct Object3ds {
    std::string name{};
    bool dummy = false;
    int parent = -1;  // index into the scene's objects, -1 for a top-level node
    Vec3 pivot{};
    std::vector<Key3> position{}, scale{};
    std::vector<TurnKey> rotation{};
};

struct Camera3ds {
    std::string name{};
    float nearPlane = 1, farPlane = 1000;
    std::vector<Key3> position{}, target{};
    std::vector<Key1> fov{}, roll{};  // degrees
};

// An omni light, or a spot light with a target and its cone (full angles in degrees).
struct Light3ds {
    std::string name{};
    bool spot = false;
    std::vector<Key3> position{}, target{}, color{};
    std::vector<Key1> hotspot{}, falloff{};
};

struct Scene3ds {
    int frames = 100;
    std::vector<Material3ds> materials{};
    std::vector<Mesh3ds> meshes{};
    std::vector<Object3ds> objects{};
    std::vector<Camera3ds> cameras{};
    std::vector<Light3ds> lights{};
};

// The file's bytes. Objects are written depth first (children right after their parents),
// then the cameras with their targets, then the lights; node IDs count in that order.
std::vector<uint8_t> Encode3ds(const Scene3ds& scene);

}  // namespace gen
