/*
 * Serializes a Scene3ds into a 3D Studio byte stream built as a tree of little-endian chunks.
 * ChunkWriter keeps one growing buffer and a stack of open chunk offsets, so every Begin needs a
 * matching End, closed innermost first. Encode3ds writes the editor section (materials, meshes,
 * cameras, lights) and then passes the same writer to Keyframer for the node chunks and their
 * tracks. Meshes refer to materials by name, while keyframer nodes refer to their parents by node
 * IDs numbered in write order.
 */
#include "scene3ds.h"

#include <cmath>
#include <cstring>

namespace gen {

namespace {

// Nested chunks: an ID, a length that counts the 6-byte header, then the data. The length is
// filled in when the chunk is closed.
class ChunkWriter {
public:
    void Begin(uint16_t id) {
        Word(id);
        // Records the offset of the length placeholder, which sits two bytes after the chunk's
        // start.
        open_.push_back(bytes_.size());
        Dword(0);
    }
    void End() {
        const size_t at = open_.back();
        open_.pop_back();
        // The chunk starts at at - 2, so this is its whole size including the header. For example,
        // a chunk at offset 0 with one word of data ends at 8, giving 8 - 2 + 2 = 8.
        const uint32_t length = uint32_t(bytes_.size() - at + 2);
        // Patches the length in place, lowest byte first, to match the rest of the stream.
        for (int i = 0; i < 4; i++) bytes_[at + size_t(i)] = uint8_t(length >> (8 * i));
    }
    void Byte(uint8_t v) { bytes_.push_back(v); }
    void Word(uint16_t v) {
        Byte(uint8_t(v));
        Byte(uint8_t(v >> 8));
    }
    void Dword(uint32_t v) {
        Word(uint16_t(v));
        Word(uint16_t(v >> 16));
    }
    void Float(float v) {
        uint32_t bits;
        // Copies the float's raw bits so they can be written as a little-endian dword.
        std::memcpy(&bits, &v, 4);
        Dword(bits);
    }
    void Vector(const Vec3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void String(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        // Strings are zero-terminated, so the text ends at its first zero byte.
        Byte(0);
    }
    // Whole chunks with one value.
    void WordChunk(uint16_t id, uint16_t v) {
        Begin(id);
        Word(v);
        End();
    }
    void StringChunk(uint16_t id, const std::string& s) {
        Begin(id);
        String(s);
        End();
    }
    void FloatChunk(uint16_t id, float v) {
        Begin(id);
        Float(v);
        End();
    }
    // Leaves the writer's buffer moved-from; every chunk should already be closed.
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    std::vector<size_t> open_;
};

// Clamps to 0..1 and then rounds, so 0.5 becomes lround(127.5) = 128 and 1.7 becomes 255.
uint8_t ColorByte(float c) { return uint8_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255)); }

// Goes through int16_t so that a negative amount keeps its sign in the word: -0.1 gives -10, which
// is stored as 0xFFF6.
uint16_t Percent(float amount) { return uint16_t(int16_t(std::lround(amount * 100))); }

// A colour block with its 24-bit colour.
void Color(ChunkWriter& out, uint16_t id, const Vec3& c) {
    out.Begin(id);
    // The outer ID says which colour this is; the inner 0x0011 chunk holds its three bytes.
    out.Begin(0x0011);
    out.Byte(ColorByte(c.x));
    out.Byte(ColorByte(c.y));
    out.Byte(ColorByte(c.z));
    out.End();
    out.End();
}

// An amount block with its percentage.
void Amount(ChunkWriter& out, uint16_t id, float amount) {
    out.Begin(id);
    out.WordChunk(0x0030, Percent(amount));
    out.End();
}

void Map(ChunkWriter& out, uint16_t id, const Map3ds& map) {
    out.Begin(id);
    out.WordChunk(0x0030, Percent(map.amount));
    out.StringChunk(0xA300, map.file);
    out.FloatChunk(0xA354, map.uScale);
    out.FloatChunk(0xA356, map.vScale);
    out.FloatChunk(0xA358, map.uOffset);
    out.FloatChunk(0xA35A, map.vOffset);
    out.End();
}

void Material(ChunkWriter& out, const Material3ds& m) {
    out.Begin(0xAFFF);
    out.StringChunk(0xA000, m.name);
    Color(out, 0xA010, m.ambient);
    Color(out, 0xA020, m.diffuse);
    Color(out, 0xA030, m.specular);
    Amount(out, 0xA050, m.transparency);
    Amount(out, 0xA084, m.selfIllumination);
    // The 0xA081 and 0xA083 chunks carry no data, so their presence alone sets the flag.
    if (m.twoSided) {
        out.Begin(0xA081);
        out.End();
    }
    if (m.additive) {
        out.Begin(0xA083);
        out.End();
    }
    out.WordChunk(0xA100, uint16_t(m.shading));
    if (m.hasTexture) Map(out, 0xA200, m.texture);
    if (m.hasReflection) Map(out, 0xA220, m.reflection);
    out.End();
}

void Mesh(ChunkWriter& out, const Mesh3ds& mesh, const std::vector<Material3ds>& materials) {
    out.Begin(0x4000);
    out.String(mesh.name);
    out.Begin(0x4100);

    out.Begin(0x4110);
    // Counts are 16-bit words, so they only hold sizes up to 65535.
    out.Word(uint16_t(mesh.vertices.size()));
    // Vertices are shifted by the origin. With an origin of (10,0,0), the vertex (1,0,0) is stored
    // as (11,0,0), and the identity matrix below uses that same origin.
    for (const Vec3& v : mesh.vertices) out.Vector({v.x + mesh.origin.x, v.y + mesh.origin.y, v.z + mesh.origin.z});
    out.End();

    // The chunk is left out when there are no UVs. Its count comes from mapping, not from
    // vertices.
    if (!mesh.mapping.empty()) {
        out.Begin(0x4140);
        out.Word(uint16_t(mesh.mapping.size()));
        for (const auto& [u, v] : mesh.mapping) {
            out.Float(u);
            out.Float(v);
        }
        out.End();
    }

    out.Begin(0x4160);
    out.Vector({1, 0, 0});
    out.Vector({0, 1, 0});
    out.Vector({0, 0, 1});
    out.Vector(mesh.origin);
    out.End();

    out.Begin(0x4120);
    out.Word(uint16_t(mesh.faces.size()));
    for (const Face3ds& f : mesh.faces) {
        out.Word(f.a);
        out.Word(f.b);
        out.Word(f.c);
        out.Word(7);  // all three edges visible
    }
    // One group per material the faces use, in the order of the scene's materials.
    for (size_t index = 0; index < materials.size(); index++) {
        std::vector<uint16_t> group;
        for (size_t f = 0; f < mesh.faces.size(); f++)
            if (mesh.faces[f].material == index) group.push_back(uint16_t(f));
        if (group.empty()) continue;
        out.Begin(0x4130);
        out.String(materials[index].name);
        out.Word(uint16_t(group.size()));
        for (uint16_t f : group) out.Word(f);
        out.End();
    }
    // Closes the face chunk, so the material groups above sit inside it. The next two Ends close
    // 0x4100 and 0x4000.
    out.End();

    out.End();
    out.End();
}

// Static editor values come only from a track's first key; an empty track gives the zero vector.
Vec3 First(const std::vector<Key3>& keys) { return keys.empty() ? Vec3{} : keys.front().value; }

float First(const std::vector<Key1>& keys, float otherwise) { return keys.empty() ? otherwise : keys.front().value; }

void Camera(ChunkWriter& out, const Camera3ds& camera) {
    out.Begin(0x4000);
    out.String(camera.name);
    out.Begin(0x4700);
    out.Vector(First(camera.position));
    out.Vector(First(camera.target));
    out.Float(First(camera.roll, 0));
    // A field of view of 45 degrees gives 2400 / 45 ≈ 53.3.
    out.Float(2400.0f / First(camera.fov, 45));  // the lens in mm
    out.Begin(0x4720);
    out.Float(camera.nearPlane);
    out.Float(camera.farPlane);
    out.End();
    out.End();
    out.End();
}

void Light(ChunkWriter& out, const Light3ds& light) {
    out.Begin(0x4000);
    out.String(light.name);
    out.Begin(0x4600);
    out.Vector(First(light.position));
    out.Begin(0x0010);
    // With no colour keys the light is white.
    out.Vector(light.color.empty() ? Vec3{1, 1, 1} : First(light.color));
    out.End();
    if (light.spot) {
        out.Begin(0x4610);
        out.Vector(First(light.target));
        // When there are no keys, the cone defaults to a 30 degree hotspot and a 45 degree
        // falloff.
        out.Float(First(light.hotspot, 30));
        out.Float(First(light.falloff, 45));
        out.End();
    }
    out.End();
    out.End();
}

// Track chunks: flags, 8 bytes, the key count; each key its frame and an empty parameter set.
void TrackHeader(ChunkWriter& out, uint16_t id, size_t keys) {
    // Leaves the chunk open; the Track overloads write the keys and then close it.
    out.Begin(id);
    out.Word(0);
    out.Dword(0);
    out.Dword(0);
    out.Dword(uint32_t(keys));
}

void KeyHeader(ChunkWriter& out, int frame) {
    out.Dword(uint32_t(frame));
    // A zero flags word means no spline parameters follow, so the key's value comes right after
    // it.
    out.Word(0);
}

void Track(ChunkWriter& out, uint16_t id, const std::vector<Key3>& keys) {
    // An empty track writes no chunk at all.
    if (keys.empty()) return;
    TrackHeader(out, id, keys.size());
    for (const Key3& k : keys) {
        KeyHeader(out, k.frame);
        out.Vector(k.value);
    }
    out.End();
}

void Track(ChunkWriter& out, uint16_t id, const std::vector<Key1>& keys) {
    if (keys.empty()) return;
    TrackHeader(out, id, keys.size());
    for (const Key1& k : keys) {
        KeyHeader(out, k.frame);
        out.Float(k.value);
    }
    out.End();
}

void Track(ChunkWriter& out, const std::vector<TurnKey>& keys) {
    if (keys.empty()) return;
    TrackHeader(out, 0xB021, keys.size());
    for (const TurnKey& k : keys) {
        KeyHeader(out, k.frame);
        out.Float(k.angle);
        out.Vector(k.axis);
    }
    out.End();
}

class Keyframer {
public:
    // Holds references to the writer and the scene, so both must outlive this object. nextId_
    // hands out the node IDs.
    Keyframer(ChunkWriter& out, const Scene3ds& scene) : out_(out), scene_(scene) {}

    void Write() {
        out_.Begin(0xB000);
        out_.Begin(0xB00A);
        // The keyframer header is a word, an empty name and the frame count; 0xB008 below gives
        // the segment 0..frames.
        out_.Word(5);
        out_.String("");
        out_.Dword(uint32_t(scene_.frames));
        out_.End();
        out_.Begin(0xB008);
        out_.Dword(0);
        out_.Dword(uint32_t(scene_.frames));
        out_.End();

        // Maps each object index to its node ID, with -1 until that object is written.
        std::vector<int> ids(scene_.objects.size(), -1);
        for (size_t i = 0; i < scene_.objects.size(); i++)
            if (scene_.objects[i].parent < 0) Object(i, ids);
        for (const Camera3ds& camera : scene_.cameras) {
            // Each camera gets two consecutive nodes, the camera and then its target, both without
            // a parent.
            Begin(0xB003, camera.name, -1);
            Track(out_, 0xB020, camera.position);
            Track(out_, 0xB023, camera.fov);
            Track(out_, 0xB024, camera.roll);
            out_.End();
            Begin(0xB004, camera.name, -1);
            Track(out_, 0xB020, camera.target);
            out_.End();
        }
        for (const Light3ds& light : scene_.lights) {
            // A spot light gets a light node plus a target node, while an omni light gets only the
            // light node.
            Begin(light.spot ? 0xB007 : 0xB005, light.name, -1);
            Track(out_, 0xB020, light.position);
            Track(out_, 0xB025, light.color);
            if (light.spot) {
                Track(out_, 0xB027, light.hotspot);
                Track(out_, 0xB028, light.falloff);
            }
            out_.End();
            if (light.spot) {
                Begin(0xB006, light.name, -1);
                Track(out_, 0xB020, light.target);
                out_.End();
            }
        }
        out_.End();
    }

private:
    // A node chunk opened with its ID and header; the caller adds the tracks and closes it.
    int Begin(uint16_t kind, const std::string& name, int parentId) {
        out_.Begin(kind);
        out_.WordChunk(0xB030, uint16_t(nextId_));
        out_.Begin(0xB010);
        out_.String(name);
        out_.Word(0);
        out_.Word(0);
        // A parent of -1 is written as 0xFFFF.
        out_.Word(uint16_t(int16_t(parentId)));
        out_.End();
        // Returns this node's ID and moves the counter on for the next node.
        return nextId_++;
    }

    // The object and then its children, depth first.
    void Object(size_t index, std::vector<int>& ids) {
        const Object3ds& o = scene_.objects[index];
        // The parent's ID is already set, because each object is only visited right after its
        // parent is written.
        const int parentId = o.parent < 0 ? -1 : ids[size_t(o.parent)];
        // A dummy node is named "$$$DUMMY", and its own name goes in the 0xB011 chunk.
        ids[index] = Begin(0xB002, o.dummy ? "$$$DUMMY" : o.name, parentId);
        if (o.dummy) out_.StringChunk(0xB011, o.name);
        out_.Begin(0xB013);
        out_.Vector(o.pivot);
        out_.End();
        Track(out_, 0xB020, o.position);
        Track(out_, o.rotation);
        Track(out_, 0xB022, o.scale);
        // The node is closed before its children are written, so they follow it as sibling chunks.
        // The hierarchy exists only through the parent IDs.
        out_.End();
        for (size_t child = 0; child < scene_.objects.size(); child++)
            if (scene_.objects[child].parent == int(index) && child != index) Object(child, ids);
    }

    ChunkWriter& out_;
    const Scene3ds& scene_;
    int nextId_ = 0;
};

}  // namespace

std::vector<uint8_t> Encode3ds(const Scene3ds& scene) {
    ChunkWriter out;
    // The root chunk holds a version chunk, the editor chunk and the keyframer chunk, in that
    // order.
    out.Begin(0x4D4D);
    out.Begin(0x0002);
    out.Dword(3);
    out.End();

    out.Begin(0x3D3D);
    out.Begin(0x3D3E);
    out.Dword(3);
    out.End();
    out.FloatChunk(0x0100, 1);  // master scale
    for (const Material3ds& m : scene.materials) Material(out, m);
    for (const Mesh3ds& mesh : scene.meshes) Mesh(out, mesh, scene.materials);
    for (const Camera3ds& camera : scene.cameras) Camera(out, camera);
    for (const Light3ds& light : scene.lights) Light(out, light);
    out.End();

    // Runs after the editor chunk is closed, so the keyframer data lands directly inside the root
    // chunk.
    Keyframer(out, scene).Write();
    out.End();
    return out.Take();
}

}  // namespace gen
