/*
 * Reads a 3DS file into c3DSfile's node tree, its materials and its light and camera lists,
 * walking the file's nested chunks with c3DSchunk. load opens the top chunk and hands the editor
 * section to readEditor and the keyframer section to readKeyframer. readEditor fills a temporary
 * c3DSLdata with meshes, lights and cameras by name, and adds materials to materials and
 * materialIndex. readKeyframer builds one node per node chunk, copies the matching editor mesh or
 * camera settings in by name, places the node by its hierarchy number and reads its tracks. A file
 * without a keyframer gets one root node per editor mesh instead, and the allowance set in load
 * caps what mesh copies and morph keys may allocate.
 */
#include "engine3d/loaders/file3ds.h"

#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "base/strutil.h"
#include "engine3d/draw/imports.h"
#include "engine3d/loaders/chunk3ds.h"
#include "engine3d/model/morphtrack.h"
#include "engine3d/model/nodes3ds.h"

namespace {

// What a file may make the loader allocate beyond what it holds itself: mesh nodes copy their
// editor mesh and morph keys copy whole meshes, so a small file could otherwise ask for
// gigabytes.
constexpr size_t kBaseAllowance = size_t(64) << 20;
// With the 64 MiB base, a 1 MiB file may make the loader allocate 64 MiB + 64 × 1 MiB = 128 MiB
// beyond itself. load sets this total afresh for each file.
constexpr size_t kAllowancePerFileByte = 64;

// An estimate of what copyEditorMesh makes a mesh node allocate, worked out from the vertex and
// face counts and the sizes of the element types. It is charged through spend before the node
// allocates anything.
size_t MeshNodeBytes(size_t vertexCount, size_t faceCount) {
    return vertexCount * (6 * sizeof(_tVector) + 2 * sizeof(_tTexVector) + 3 * sizeof(i32)) +
           faceCount * (sizeof(_tFace) + 2 * sizeof(i32));
}

// A morph key holds the positions of every vertex and two tangents of the same size.
size_t MorphKeyBytes(size_t vertexCount) { return vertexCount * 3 * 3 * sizeof(float); }

// The optional per-key spline parameters. Each one stays 0 unless the key's flag word says it is
// present.
struct _tKeyParams {
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

// Reads a track's header in this order: a flag word, eight skipped bytes, the key count into keys,
// then two more skipped bytes. It returns 0 on any short read, and on success the chunk is left at
// the first key.
int ReadTrackHeader(c3DSchunk& c, cView3Dinterpolator& track, u16& keys) {
    u16 flags;
    if (!c.readWord(flags)) return 0;
    Log3D()("      Flags: %i", flags);
    // Flag bits 0 or 2 select loop and bit 1 selects repeat. Repeat is tested second, so flags of
    // 3 leave the track in repeat mode. With none of these bits set, the track's mode is left as
    // it was.
    if (flags & 5) {
        track.mode = kModeLoop;
        Log3D()("        loop enabled");
    }
    if (flags & 2) {
        track.mode = kModeRepeat;
        Log3D()("        repeat enabled");
    }
    if (!c.skip(8) || !c.readWord(keys)) return 0;
    Log3D()("      Keys: %i", keys);
    return c.skip(2);
}

// Reads one key's header: the frame word, a skipped word and a flag word, followed by one float
// for each set flag bit in bit order. Example: flags 0x0009 read two floats, the first into
// tension and the second into easeTo.
int ReadKeyHeader(c3DSchunk& c, u16& frame, _tKeyParams& p) {
    u16 flags;
    if (!c.readWord(frame)) return 0;
    Log3D()("      Frame %i", frame);
    if (!c.skip(2) || !c.readWord(flags)) return 0;
    // Reset so that a parameter absent from this key does not keep the previous key's value.
    p = _tKeyParams();
    float* known[5] = {&p.tension, &p.continuity, &p.bias, &p.easeTo, &p.easeFrom};
    static const char* const names[5] = {"Tension", "Continuity", "Bias", "Ease to", "Ease from"};
    // All 16 bits are walked because a float follows every set bit, even for bits whose value is
    // not kept. Skipping one would misalign the rest of the key.
    for (int bit = 0; bit < 16; bit++) {
        if (!(flags & (1 << bit))) continue;
        float value;
        if (!c.readFloat(value)) return 0;
        if (bit < 5) {
            *known[bit] = value;
            Log3D()("        %s: %f", names[bit], value);
        } else {
            Log3D()("        Unknown (bit %i): %f", bit, value);
        }
    }
    return 1;
}

// "Value: 1.000000" or "Values: 1.000000, 2.000000, 3.000000".
void TraceValues(const float* values, int n) {
    std::string text = n > 1 ? "        Values: " : "        Value: ";
    for (int i = 0; i < n; i++) {
        char number[64];
        std::snprintf(number, sizeof number, "%f%s", values[i], i + 1 < n ? ", " : "");
        text += number;
    }
    Log3D()("%s", text.c_str());
}

// The tracks of floats, each read into the node's track of that kind.
struct _tValueTrackTag {
    u16 id;
    const char* name;
    // A member pointer, so one reading routine serves each of the node's float tracks. readNode
    // applies it to the current node.
    std::unique_ptr<cView3Di_position> c3Dobject::*track;
};

// Linear search over the seven entries. It returns nullptr for an id not listed, and readNode logs
// such an id as unknown.
const _tValueTrackTag* FindValueTrackTag(u16 id) {
    static const _tValueTrackTag tags[] = {
        {0xB020, "Position", &c3Dobject::positionTrack}, {0xB022, "Scale", &c3Dobject::scaleTrack},
        {0xB023, "FOV", &c3Dobject::fovTrack},           {0xB024, "Roll", &c3Dobject::rollTrack},
        {0xB025, "Color", &c3Dobject::colorTrack},       {0xB027, "Hotspot", &c3Dobject::hotspotTrack},
        {0xB028, "Fall", &c3Dobject::falloffTrack},
    };
    for (const _tValueTrackTag& tag : tags)
        if (tag.id == id) return &tag;
    return nullptr;
}

// Chunk ids of the editor section that are left unread without being logged as unknown. Returning
// false only causes the log line, not an error.
bool IsSkippedInEditor(u16 id) {
    switch (id) {
    case 0x0100: case 0x1100: case 0x1101: case 0x1200: case 0x1201: case 0x1300: case 0x1301:
    case 0x1400: case 0x1410: case 0x1420: case 0x1430: case 0x1440: case 0x1450: case 0x1460:
    case 0x1500: case 0x2100: case 0x2200: case 0x2201: case 0x2210: case 0x2300: case 0x2301:
    case 0x2302: case 0x2303: case 0x2310: case 0x2D2D: case 0x2D3D: case 0x3000: case 0x7001:
        return true;
    default:
        return false;
    }
}

// Chunk ids of a material that are left unread without being logged as unknown. Returning false
// only causes the log line, not an error.
bool IsSkippedInMaterial(u16 id) {
    switch (id) {
    case 0xA040: case 0xA041: case 0xA052: case 0xA053: case 0xA085: case 0xA087: case 0xA088:
    case 0xA08A: case 0xA08C: case 0xA08E: case 0xA204: case 0xA210: case 0xA240: case 0xA250:
    case 0xA310: case 0xA33A: case 0xA33C: case 0xA33D: case 0xA33E: case 0xA340: case 0xA342:
    case 0xA344: case 0xA346: case 0xA348: case 0xA34A: case 0xA34C:
        return true;
    default:
        return false;
    }
}

// A colour block: three floats (0x0010) or three bytes (0x0011); the last one read wins.
int ReadColour(c3DSchunk& parent, float colour[3]) {
    // A block containing neither sub-chunk leaves colour unchanged.
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        if (c.id() == 0x0010) {
            // The length is checked first so the three unchecked reads cannot run short. A wrong
            // length fails the whole material.
            if (c.length() != 12) return 0;
            for (int i = 0; i < 3; i++) c.readFloat(colour[i]);
        } else if (c.id() == 0x0011) {
            if (c.length() != 3) return 0;
            for (int i = 0; i < 3; i++) {
                u8 byte = 0;
                c.readByte(byte);
                // Bytes scale to 0..1: 255 gives 1.0 and 128 gives about 0.502.
                colour[i] = float(byte) * (1.0f / 255.0f);
            }
        }
    }
    return !c.failed();
}

// An amount block: a percentage word (0x0030), given back as the fraction.
int ReadAmount(c3DSchunk& parent, float& amount) {
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        if (c.id() == 0x0030) {
            i32 percent;
            // Example: a word of 50 gives 0.5. The word is read as signed, so a negative
            // percentage gives a negative fraction.
            if (!c.readSignedWord(percent)) return 0;
            amount = float(percent) * 0.01f;
        } else {
            Log3D()("      Unknown chunk ID 0x%X in amount chunk found!", c.id());
        }
    }
    return !c.failed();
}

int ReadMap(c3DSchunk& parent, std::unique_ptr<cMap>& slot) {
    // The slot is replaced before anything is read, so a map chunk that fails part way still
    // leaves a new map object in the slot.
    slot = std::make_unique<cMap>();
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0xA300: {
            std::string name;
            if (!c.readString(name)) return 0;
            // The extension is cut at the last dot: "wall.tga" becomes "wall" and "a.b.tga"
            // becomes "a.b". A name without a dot is kept whole.
            size_t dot = name.rfind('.');
            if (dot != std::string::npos) name.resize(dot);
            Log3D()("      Filename: \"%s\"", name.c_str());
            slot->setName(name.c_str());
            break;
        }
        case 0xA354: if (!c.readFloat(slot->uScale)) return 0; break;
        case 0xA356: if (!c.readFloat(slot->vScale)) return 0; break;
        case 0xA358: if (!c.readFloat(slot->uOffset)) return 0; break;
        case 0xA35A: if (!c.readFloat(slot->vOffset)) return 0; break;
        default: break;
        }
    }
    return !c.failed();
}

}  // namespace

c3DSfile::c3DSfile() = default;
c3DSfile::~c3DSfile() = default;

// Returns nullptr when copyInto reports failure, so a caller gets no partly copied file.
std::unique_ptr<c3Dfile> c3DSfile::clone() const {
    auto copy = std::make_unique<c3DSfile>();
    if (!copyInto(*copy)) return nullptr;
    return copy;
}

// Charges bytes against what the file may still allocate. Example: with 100 left, spend(60)
// succeeds and leaves 40. A later spend(50) fails, leaves the 40 untouched, and the caller
// abandons the load.
int c3DSfile::spend(size_t bytes, const std::string& what) {
    if (bytes > allowance) {
        Log3D()("\"%s\" needs more memory than a file of this size can justify!", what.c_str());
        return 0;
    }
    allowance -= bytes;
    return 1;
}

int c3DSfile::load(const char* fileName) {
    // Everything from a previous load is dropped first, because lastNode and rootTail would
    // otherwise point into the old tree.
    clear();
    lastNode = rootTail = nullptr;
    materialIndex.clear();
    c3DSchunk file;
    if (!fileName || !file.openFile(fileName)) return 0;
    // The file must open with the main chunk id. Anything else is rejected before any allocation.
    if (!file.next() || file.id() != 0x4D4D) return 0;
    allowance = kBaseAllowance + kAllowancePerFileByte * file.fileSize();
    editorData = std::make_unique<c3DSLdata>();
    // Material 0 is the default for faces that have no material, and materialIndex maps its name
    // to 0. readMaterial appends after it, so file materials get indices from 1. A file material
    // named "(default)" does not replace this entry, because emplace keeps the first.
    materials.push_back(std::make_unique<cMaterial>());
    defaultMaterial = materials.back().get();
    defaultMaterial->name = "(default)";
    materialIndex.emplace(defaultMaterial->name, 0);

    int ok = 1;
    bool hasKeyframer = false;
    c3DSchunk c;
    c.openSub(file);
    // The loop stops at the first section that fails. Unknown top-level chunks are only logged.
    while (ok && c.next()) {
        switch (c.id()) {
        case 0x0002: {
            u16 version;
            ok = c.readWord(version);
            if (ok) Log3D()("File format version is %i", version);
            break;
        }
        case 0x3D3D:
            Log3D()("3D Editor");
            ok = readEditor(c);
            break;
        case 0xB000:
            Log3D()("Keyframer");
            hasKeyframer = true;
            ok = readKeyframer(c);
            break;
        default:
            Log3D()("Unknown chunk ID 0x%X in mainchunk found!", c.id());
        }
    }
    // Editor meshes are placed directly only when the file has no keyframer section. With a
    // keyframer, a mesh appears only through a node that names it.
    if (ok && !c.failed() && !hasKeyframer) ok = placeEditorMeshes();
    // On failure editorData is dropped, but nodes and materials built so far are not removed here.
    if (!ok || c.failed()) {
        editorData.reset();
        return 0;
    }
    Log3D()("%s", "");
    Log3D()("Object tree:");
    traceTree();
    Log3D()("%s", "");
    Log3D()("Materials:");
    for (const auto& material : materials) Log3D()("  %s", material->name.c_str());
    Log3D()("%s", "");
    // editorData only serves lookups during loading, so it is freed once the tree holds its own
    // copies.
    editorData.reset();
    setShadingFlags();
    return 1;
}

// ---- 3D Editor ----

int c3DSfile::readEditor(c3DSchunk& parent) {
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0x3D3E: {
            u16 version;
            if (!c.readWord(version)) return 0;
            Log3D()("  Mesh version %i", version);
            break;
        }
        // Objects and materials are read in file order. readFaces looks materials up by name, so a
        // material must come before the first mesh that uses it, or that mesh fails.
        case 0x4000:
            if (!readObject(c)) return 0;
            break;
        case 0xAFFF:
            if (!readMaterial(c)) return 0;
            break;
        default:
            if (!IsSkippedInEditor(c.id())) Log3D()("  Unknown chunk ID 0x%X in 3D Editor chunk found!", c.id());
        }
    }
    return !c.failed();
}

// The object's name sits in the chunk's own data ahead of its sub-chunks. Each mesh, light or
// camera sub-chunk adds a record under that name, so one object chunk can add several records.
int c3DSfile::readObject(c3DSchunk& parent) {
    std::string name;
    if (!parent.readString(name)) return 0;
    Log3D()("  Object: %s", name.c_str());
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0x4100:
            Log3D()("    Mesh");
            if (!readMesh(c, editorData->addMesh(name))) return 0;
            break;
        case 0x4600:
            Log3D()("  Light");
            if (!readLight(c, editorData->addLight(name))) return 0;
            break;
        case 0x4700:
            Log3D()("  Camera");
            if (!readCamera(c, editorData->addCamera(name))) return 0;
            break;
        case 0x4710: Log3D()("    Unknown 1"); break;
        case 0x4720: Log3D()("    Unknown 2"); break;
        default: Log3D()("      Unknown chunk ID 0x%X in object chunk found!", c.id());
        }
    }
    return !c.failed();
}

int c3DSfile::readMesh(c3DSchunk& parent, _t3DSLmesh& mesh) {
    // Some writers put the axis definition before the vertices: those read after it are moved
    // into object space as they come, and the box waits for the end of the mesh.
    bool axisRead = false;
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0x4110: {
            u16 count;
            // The size check up front lets the per-vertex reads below go unchecked: a count whose
            // 12-byte entries do not fit fails the mesh. Texture coordinates are reset to zero
            // here, so a second vertex list drops coordinates read earlier.
            if (!c.readWord(count) || c.left() < size_t(count) * 12) return 0;
            mesh.vertices.resize(count);
            mesh.texCoords.assign(count, {0, 0});
            for (_tVector& v : mesh.vertices) {
                c.readFloat(v.x), c.readFloat(v.y), c.readFloat(v.z);
                // Example: with the axis read earlier and centre (10,0,0) on identity axes, a
                // vertex (12,0,0) is stored as (2,0,0).
                if (axisRead) v = TransformPoint(mesh.inverseAxis, v);
            }
            Log3D()("    %i vertices", count);
            break;
        }
        case 0x4111:
        case 0x4170:
            break;
        case 0x4120:
            if (!readFaces(c, mesh)) return 0;
            break;
        case 0x4140: {
            u16 count;
            // Coordinates are accepted only for exactly as many vertices as the mesh has. A
            // coordinate list that comes before the vertex list therefore fails unless both counts
            // are zero.
            if (!c.readWord(count) || count != mesh.vertices.size() || c.left() < size_t(count) * 8) return 0;
            for (_tTexVector& t : mesh.texCoords) {
                c.readFloat(t.u), c.readFloat(t.v);
                // A stored 0.25 becomes -0.25.
                t.v = -t.v;
            }
            Log3D()("    Mapping coordinates");
            break;
        }
        case 0x4160:
            if (!readAxis(c, mesh)) return 0;
            axisRead = true;
            break;
        default:
            Log3D()("    Unknown chunk ID 0x%X in Mesh chunk found!", c.id());
        }
    }
    if (c.failed()) return 0;
    // The box is taken after all sub-chunks, from vertices already in object space, whichever
    // order the axis and vertices came in.
    ComputeBoxCorners(mesh.vertices, mesh.boxCorners);
    if (axisRead) {
        Log3D()("    boundings of \"%s\":", mesh.name.c_str());
        const _tVector &lo = mesh.boxCorners[0], &hi = mesh.boxCorners[7];
        Log3D()("      minimum: %f/%f/%f", lo.x, lo.y, lo.z);
        Log3D()("      maximum: %f/%f/%f", hi.x, hi.y, hi.z);
    }
    // Face indices are checked only now because faces may be read before the vertex list. An index
    // at or past the vertex count fails the mesh.
    for (size_t f = 0; f < mesh.faces.size(); f++) {
        for (i32 index : mesh.faces[f].index) {
            if (size_t(index) >= mesh.vertices.size()) {
                Log3D()("Face %i of \"%s\" uses vertex %i of %i!", i32(f), mesh.name.c_str(), index,
                         i32(mesh.vertices.size()));
                return 0;
            }
        }
    }
    return 1;
}

// The face list sits in the chunk's own data: a count, then four words per face. The material
// sub-chunks follow it.
int c3DSfile::readFaces(c3DSchunk& parent, _t3DSLmesh& mesh) {
    u16 count;
    if (!parent.readWord(count)) return 0;
    Log3D()("    %i faces", count);
    // Checked before resizing, so a count needing more than the chunk's remaining bytes fails
    // instead of reading past it.
    if (parent.left() < size_t(count) * 8) return 0;
    mesh.faces.resize(count);
    for (_t3DSLface& face : mesh.faces) {
        u16 words[4] = {};
        for (u16& w : words) parent.readWord(w);
        // The fourth word of each face is read and dropped. Each face starts with material -1,
        // which copyEditorMesh maps to the default material.
        face = {{words[0], words[1], words[2]}, -1};
    }
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        if (c.id() == 0x4130) {
            std::string name;
            if (!c.readString(name)) return 0;
            // Lookup is by exact name in materialIndex, which holds only materials read before
            // this point.
            auto found = materialIndex.find(name);
            if (found == materialIndex.end()) {
                Log3D()("      material \"%s\" is not defined!", name.c_str());
                return 0;
            }
            u16 listed;
            // Each listed face number must be below the face count. A later material list naming
            // the same face overrides an earlier one.
            if (!c.readWord(listed) || c.left() < size_t(listed) * 2) return 0;
            for (u16 i = 0; i < listed; i++) {
                u16 face = 0;
                c.readWord(face);
                if (face >= mesh.faces.size()) {
                    Log3D()("      material \"%s\" given to face %i of %i!", name.c_str(), face, count);
                    return 0;
                }
                mesh.faces[face].material = found->second;
            }
            Log3D()("      material \"%s\" (#%i) used by %i face(s)", name.c_str(), found->second, listed);
        } else if (c.id() != 0x4150) {
            Log3D()("      Unknown chunk ID 0x%X in Face chunk found!", c.id());
        }
    }
    return !c.failed();
}

// Reads twelve floats as four columns of three: the x, y and z axes, then the centre. Example:
// 1,0,0, 0,1,0, 0,0,1, 5,6,7 give identity axes with translation (5,6,7), so the inverse moves the
// point (5,6,7) to the origin.
int c3DSfile::readAxis(c3DSchunk& c, _t3DSLmesh& mesh) {
    float values[12];
    for (float& v : values)
        if (!c.readFloat(v)) return 0;
    float* fields[4] = {mesh.xAxis, mesh.yAxis, mesh.zAxis, mesh.centre};
    mesh.axis = MatrixIdentity();
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 3; row++) {
            fields[column][row] = values[column * 3 + row];
            mesh.axis.m[row][column] = values[column * 3 + row];
        }
    mesh.inverseAxis = MatrixAffineInverse(mesh.axis);
    // Vertices read before this chunk are moved into object space here. readMesh does the same for
    // vertices that come after it.
    for (_tVector& v : mesh.vertices) v = TransformPoint(mesh.inverseAxis, v);
    Log3D()("    Axis definition:");
    Log3D()("      X axis: x=%f y=%f z=%f", mesh.xAxis[0], mesh.xAxis[1], mesh.xAxis[2]);
    Log3D()("      Y axis: x=%f y=%f z=%f", mesh.yAxis[0], mesh.yAxis[1], mesh.yAxis[2]);
    Log3D()("      Z axis: x=%f y=%f z=%f", mesh.zAxis[0], mesh.zAxis[1], mesh.zAxis[2]);
    Log3D()("      center: x=%f y=%f z=%f", mesh.centre[0], mesh.centre[1], mesh.centre[2]);
    Log3D()("    Inverse of axis definition:");
    for (const auto& row : mesh.inverseAxis.m) Log3D()("      %f  %f  %f  %f", row[0], row[1], row[2], row[3]);
    return 1;
}

int c3DSfile::readLight(c3DSchunk& parent, _t3DSLlight& light) {
    if (!parent.skip(12)) return 0;  // the position: lights are placed by the keyframer
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        // Colour sub-chunks of a light are not read.
        case 0x0010:
        case 0x0011:
            break;
        case 0x4610:
            // A light is marked a spotlight by the presence of this sub-chunk alone.
            light.isSpot = 1;
            Log3D()("    Light is spotlight");
            break;
        case 0x4620: Log3D()("    Light is deactivated"); break;
        default: Log3D()("    Unknown chunk ID 0x%X in Light chunk found!", c.id());
        }
    }
    return !c.failed();
}

int c3DSfile::readCamera(c3DSchunk& parent, _t3DSLcamera& camera) {
    camera.nearPlane = 0.0f;
    camera.farPlane = 1000.0f;
    if (!parent.skip(32)) return 0;  // position, target, roll and lens
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        if (c.id() == 0x4720) {
            // A range sub-chunk holds two floats, near then far. A short read fails the camera.
            if (!c.readFloat(camera.nearPlane) || !c.readFloat(camera.farPlane)) return 0;
            Log3D()("    near z-plane: z == %f, far z-plane: z == %f", camera.nearPlane, camera.farPlane);
        } else {
            Log3D()("    Unknown chunk ID 0x%X in Camera chunk found!", c.id());
        }
    }
    camera.farPlane = 50000.0f;
    return !c.failed();
}

// Appends the material before its name is known; the name chunk then registers it in materialIndex
// under its position in materials. A material without a name chunk is kept, but no face can name
// it.
int c3DSfile::readMaterial(c3DSchunk& parent) {
    materials.push_back(std::make_unique<cMaterial>());
    cMaterial& m = *materials.back();
    m.transparencyMode = kTransparencySubtractive;
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0xA000:
            if (!c.readString(m.name)) return 0;
            // emplace keeps the first entry, so when two materials share a name, faces resolve to
            // the earlier one.
            materialIndex.emplace(m.name, i32(materials.size() - 1));
            Log3D()("  Material: \"%s\"", m.name.c_str());
            break;
        case 0xA010:
        case 0xA020:
        case 0xA030: {
            // One case serves all three colour kinds, choosing the target array from the chunk id.
            float* colour = c.id() == 0xA010 ? m.ambient : c.id() == 0xA020 ? m.diffuse : m.specular;
            const char* what = c.id() == 0xA010 ? "Ambient" : c.id() == 0xA020 ? "Diffuse" : "Specular";
            if (!ReadColour(c, colour)) return 0;
            Log3D()("    %s: (%0.0f|%0.0f|%0.0f)", what, colour[0] * 255, colour[1] * 255, colour[2] * 255);
            break;
        }
        case 0xA050: {
            float amount = 0;
            if (!ReadAmount(c, amount)) return 0;
            Log3D()("    Transparency: %0.2f%%", amount * 100);
            m.transparency = amount;
            break;
        }
        case 0xA084:
            if (!ReadAmount(c, m.selfIllumination)) return 0;
            Log3D()("    Self illuminating: %0.2f%%", m.selfIllumination * 100);
            break;
        case 0xA081:
            m.twoSided = 1;
            Log3D()("    Double sided");
            break;
        case 0xA083:
            m.transparencyMode = kTransparencyAdditive;
            Log3D()("    Additive transparency");
            break;
        case 0xA100: {
            u16 shading;
            if (c.length() != 2 || !c.readWord(shading)) return 0;
            // The stored word is one above the shading index: 2 gives 1, which is logged as
            // Gouraud. Values outside 1..4 are kept but not logged.
            m.shading = i32(shading) - 1;
            static const char* const names[4] = {"Flat", "Gouraud", "Phong", "Metal"};
            if (m.shading >= 0 && m.shading < 4) Log3D()("    %s shaded", names[m.shading]);
            break;
        }
        case 0xA200:
            Log3D()("    Texture map");
            if (!ReadMap(c, m.textureMap)) return 0;
            break;
        case 0xA220:
            Log3D()("    Reflection (environment) map");
            if (!ReadMap(c, m.environmentMap)) return 0;
            break;
        case 0xA230:
            Log3D()("    Bump map");
            if (!ReadMap(c, m.bumpMap)) return 0;
            break;
        default:
            if (!IsSkippedInMaterial(c.id())) Log3D()("    Unknown chunk ID 0x%X in Material chunk found!", c.id());
        }
    }
    if (c.failed()) return 0;
    // With a texture map the draw colour is 255 and the draw ambient is 0. Otherwise diffuse and
    // ambient scale to 0..255; a diffuse of 0.5 gives 127.5.
    m.textured = m.textureMap ? 1 : 0;
    for (int i = 0; i < 3; i++) {
        m.drawColor[i] = m.textureMap ? 255.0f : m.diffuse[i] * 255;
        m.drawAmbient[i] = m.textureMap ? 0.0f : m.ambient[i] * 255;
    }
    // Zero transparency switches to mixing, overriding both the subtractive starting mode and an
    // additive chunk. Any other amount marks the material transparent and keeps the mode as read.
    if (m.transparency == 0)
        m.transparencyMode = kTransparencyMixing;
    else
        m.transparent = 1;
    return 1;
}

// ---- keyframer ----

int c3DSfile::readKeyframer(c3DSchunk& parent) {
    // lastNode is reset so that the first node's hierarchy number is matched only against nodes of
    // this section.
    lastNode = nullptr;
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0xB00A: {
            Log3D()("  Header");
            u16 revision;
            std::string name;
            i32 frames;
            if (!c.readWord(revision)) return 0;
            Log3D()("    revision: %i", revision);
            if (!c.readString(name)) return 0;
            Log3D()("    filename: \"%s\"", name.c_str());
            if (!c.readSignedWord(frames)) return 0;
            Log3D()("    %i frame(s)", frames);
            // With several header chunks, the last one's frame count is kept.
            frameCount = frames;
            break;
        }
        case 0xB001:
            Log3D()("  Ambient light information");
            // Each node kind is built empty and handed to readNode along with the list it joins
            // once placed. Lights and cameras go into their lists; meshes and targets go only into
            // the tree.
            if (!readNode(c, std::make_unique<c3DSlight_ambient>(), &lights)) return 0;
            break;
        case 0xB002:
            Log3D()("  Mesh information");
            if (!readNode(c, std::make_unique<c3DSmesh>(), nullptr)) return 0;
            break;
        case 0xB003:
            Log3D()("  Camera information");
            if (!readNode(c, std::make_unique<c3DScamera>(), &cameras)) return 0;
            break;
        case 0xB004:
            Log3D()("  Camera target information");
            if (!readNode(c, std::make_unique<c3DStarget>(), nullptr)) return 0;
            break;
        case 0xB005:
            Log3D()("  Light information");
            if (!readNode(c, std::make_unique<c3DSlight_omni>(), &lights)) return 0;
            break;
        case 0xB006:
            Log3D()("  Light target information");
            if (!readNode(c, std::make_unique<c3DStarget>(), nullptr)) return 0;
            break;
        case 0xB007:
            Log3D()("  Spotlight information");
            if (!readNode(c, std::make_unique<c3DSlight_spot>(), &lights)) return 0;
            break;
        case 0xB008:
        case 0xB009:
        case 0x7001:
            break;
        default:
            Log3D()("  Unknown chunk ID 0x%X in Keyframer chunk found!", c.id());
        }
    }
    if (c.failed()) return 0;
    Log3D()("Seeking for targets");
    // Targets are linked only after every node of the section exists, because the lookup is by
    // name over the whole tree.
    seekTargets();
    return 1;
}

// Reads one node chunk; the header swaps in the node's final object and places it, and every later
// sub-chunk acts on current. Sub-chunks before the header act on the unplaced object, which the
// header may replace and which is discarded if no header follows.
int c3DSfile::readNode(c3DSchunk& parent, std::unique_ptr<c3Dobject> node, std::vector<c3Dobject*>* list) {
    // Until its header places it in the tree, the node is held here; a node chunk without a
    // header adds nothing.
    c3Dobject* current = node.get();
    c3DSchunk c;
    c.openSub(parent);
    while (c.next()) {
        switch (c.id()) {
        case 0xB010: {
            // node is empty once the first header has moved it into the tree, so a second header
            // fails here.
            if (!node) {
                Log3D()("\"%s\" has a second node header!", current->name.c_str());
                return 0;
            }
            if (!readNodeHeader(c, node)) return 0;
            // Taken again because readNodeHeader may have replaced the object with a dummy.
            current = node.get();
            if (!place(std::move(node))) return 0;
            // The list holds a plain pointer; the tree owns the node.
            if (list) list->push_back(current);
            break;
        }
        case 0xB011: {
            std::string name;
            if (!c.readString(name)) return 0;
            current->name = name;
            Log3D()("    Instance Name: \"%s\"", name.c_str());
            break;
        }
        case 0xB012: Log3D()("    Prescale"); break;
        case 0xB013:
            // The pivot is read only for mesh nodes; for other kinds its bytes are left unread.
            if (auto* mesh = dynamic_cast<c3Dmesh*>(current)) {
                if (!c.readFloat(mesh->pivot[0]) || !c.readFloat(mesh->pivot[1]) || !c.readFloat(mesh->pivot[2]))
                    return 0;
                Log3D()("    Pivot: x=%f y=%f z=%f", mesh->pivot[0], mesh->pivot[1], mesh->pivot[2]);
            }
            break;
        case 0xB014:
        case 0xB015:
            break;
        case 0xB021:
            Log3D()("    Rotation Track Tag");
            if (!readRotationTrack(c, current->rotationTrack.get())) return 0;
            break;
        case 0xB026:
            Log3D()("    Morph Track Tag");
            if (!readMorphTrack(c, *current)) return 0;
            break;
        case 0xB029:
            Log3D()("    Hide Track Tag");
            if (!readHideTrack(c, current->hideTrack.get())) return 0;
            break;
        case 0xB030: {
            u16 id;
            if (!c.readWord(id)) return 0;
            Log3D()("    Node ID: %i", id);
            break;
        }
        default: {
            const _tValueTrackTag* tag = FindValueTrackTag(c.id());
            if (!tag) {
                Log3D()("  Unknown chunk ID 0x%X in Keyframer object information chunk found!", c.id());
                break;
            }
            Log3D()("    %s Track Tag", tag->name);
            // A node whose track of this kind is empty, or not a spline track, reads nothing and
            // succeeds.
            if (!readValueTrack(c, (current->*tag->track).get())) return 0;
        }
        }
    }
    return !c.failed();
}

// Reads the node's name, skips two words and reads its hierarchy number, which is kept in extra[1]
// for place.
int c3DSfile::readNodeHeader(c3DSchunk& c, std::unique_ptr<c3Dobject>& node) {
    Log3D()("    Node Header");
    std::string name;
    i32 hierarchy;
    if (!c.readString(name)) return 0;
    Log3D()("      Name: \"%s\"", name.c_str());
    if (!c.skip(4) || !c.readSignedWord(hierarchy)) return 0;
    node->name = name;
    switch (node->objectType) {
    case k3DMesh: {
        // "$$$DUMMY" and a name with no editor mesh both turn the node into a c3DStemp, but only
        // the second is logged.
        const _t3DSLmesh* mesh = name == "$$$DUMMY" ? nullptr : editorData->findMesh(name);
        if (!mesh) {
            if (name != "$$$DUMMY")
                Log3D()("\"%s\" has no associated mesh! Treating it as dummy object.", name.c_str());
            // The replaced object, and any tracks read into it before the header, are dropped.
            node = std::make_unique<c3DStemp>();
            node->name = name;
        } else if (!copyEditorMesh(static_cast<c3DSmesh&>(*node), *mesh)) {
            return 0;
        }
        break;
    }
    case k3DCamera: {
        const _t3DSLcamera* camera = editorData->findCamera(name);
        // Unlike a mesh, a camera with no editor record fails the load.
        if (!camera) {
            Log3D()("Camera \"%s\" of the keyframer is not in the 3D Editor!", name.c_str());
            return 0;
        }
        auto& node3ds = static_cast<c3DScamera&>(*node);
        node3ds.nearPlane = camera->nearPlane;
        node3ds.farPlane = camera->farPlane;
        break;
    }
    case k3DTarget: {
        // Target nodes end with exactly one ".target", matched case-insensitively: "Cam01" and
        // "Cam01.TARGET" both become "Cam01.target", the name seekTargets looks for.
        const std::string suffix = ".target";
        if (name.size() >= suffix.size() && StrIEq(std::string_view(name).substr(name.size() - suffix.size()), suffix))
            name.resize(name.size() - suffix.size());
        node->name = name + suffix;
        Log3D()("        Changed object name to \"%s\"", node->name.c_str());
        break;
    }
    default:
        break;
    }
    Log3D()("      Hirachy: %i", hierarchy);
    node->extra[1] = hierarchy;
    return 1;
}

// The allowance is charged before anything is allocated, so a file that asks for too much fails
// without allocating it.
int c3DSfile::copyEditorMesh(c3DSmesh& node, const _t3DSLmesh& mesh) {
    const size_t vertexCount = mesh.vertices.size(), faceCount = mesh.faces.size();
    if (!spend(MeshNodeBytes(vertexCount, faceCount), mesh.name)) return 0;
    if (!node.allocate(vertexCount, faceCount)) return 0;
    for (int i = 0; i < 8; i++) node.boxCorners[i] = mesh.boxCorners[i];
    node.vertices = mesh.vertices;
    node.baseVertices = mesh.vertices;
    node.texCoords = mesh.texCoords;
    for (size_t f = 0; f < faceCount; f++) {
        const _t3DSLface& from = mesh.faces[f];
        _tFace& face = node.faces[f];
        for (int k = 0; k < 3; k++) face.index[k] = face.indexCopy[k] = from.index[k];
        // Face material numbers are positions in materials, as stored in materialIndex. -1 maps to
        // the default material.
        face.material = from.material < 0 ? defaultMaterial : materials[size_t(from.material)].get();
    }
    node.computeNormals();
    return 1;
}

// rootTail keeps the end of the root chain, so each append is a constant-time link rather than a
// walk.
void c3DSfile::appendRoot(std::unique_ptr<c3Dobject> node) {
    node->parent = nullptr;
    c3Dobject* added = node.get();
    if (rootTail)
        rootTail->next = std::move(node);
    else
        root = std::move(node);
    rootTail = added;
}

// Places a node by its hierarchy number relative to lastNode. A number of -1 goes to the root
// chain, and a number above lastNode's makes the node lastNode's child. Otherwise it climbs while
// its number is below the current node's, then becomes that node's sibling, or a root if that node
// has no parent.
int c3DSfile::place(std::unique_ptr<c3Dobject> node) {
    c3Dobject* added = node.get();
    added->owner = this;
    const i32 number = added->extra[1];
    if (number == -1) {
        appendRoot(std::move(node));
    } else {
        c3Dobject* p = lastNode;
        if (!p) {
            Log3D()("\"%s\" (hierarchy %i) comes before any node it could belong to!", added->name.c_str(), number);
            return 0;
        }
        // Every ancestor of the node read last ends its sibling chain, so the appends below
        // take constant time.
        if (p->extra[1] < number) {
            p->appendChild(std::move(node));
        } else {
            while (p->parent && number < p->extra[1]) p = p->parent;
            // Example: after A (-1), B (0) and C (1), a node numbered 0 climbs from C to B and
            // becomes B's sibling under A. A node numbered -1 instead goes straight to the root
            // chain.
            if (p->parent)
                p->appendSibling(std::move(node));
            else
                appendRoot(std::move(node));
        }
        // Depth counts ancestors after linking. A node at kMaxNodeDepth or deeper fails the load,
        // though it is already in the tree.
        int depth = 0;
        for (const c3Dobject* up = added->parent; up; up = up->parent) depth++;
        if (depth >= kMaxNodeDepth) {
            Log3D()("\"%s\" is nested more than %i levels deep!", added->name.c_str(), kMaxNodeDepth);
            return 0;
        }
    }
    lastNode = added;
    return 1;
}

// Each key carries track->n floats, the width of this track, read into one buffer that is reused
// across keys. A key count of 0 still calls Prepare on the empty track.
int c3DSfile::readValueTrack(c3DSchunk& c, cView3Di_position* target) {
    auto* track = dynamic_cast<cView3Di_kbsplines*>(target);
    if (!track) return 1;  // a track this kind of node does not have
    u16 keys;
    if (!ReadTrackHeader(c, *track, keys)) return 0;
    std::vector<float> values(size_t(track->n));
    for (u16 k = 0; k < keys; k++) {
        u16 frame;
        _tKeyParams p;
        if (!ReadKeyHeader(c, frame, p)) return 0;
        for (float& v : values)
            if (!c.readFloat(v)) return 0;
        TraceValues(values.data(), track->n);
        // easeFrom is passed before easeTo, the reverse of the order in which they are read.
        track->AddKey(frame, values.data(), p.tension, p.continuity, p.bias, p.easeFrom, p.easeTo);
    }
    track->Prepare();
    return 1;
}

// Same layout as a value track, with four floats per key.
int c3DSfile::readRotationTrack(c3DSchunk& c, cView3Di_rotation* target) {
    auto* track = dynamic_cast<cView3Di_kbsplines_quat*>(target);
    if (!track) return 1;
    u16 keys;
    if (!ReadTrackHeader(c, *track, keys)) return 0;
    for (u16 k = 0; k < keys; k++) {
        u16 frame;
        _tKeyParams p;
        float values[4];
        if (!ReadKeyHeader(c, frame, p)) return 0;
        for (float& v : values)
            if (!c.readFloat(v)) return 0;
        Log3D()("        Values: %f, %f, %f, %f", values[0], values[1], values[2], values[3]);
        track->AddKey(frame, values, p.tension, p.continuity, p.bias, p.easeFrom, p.easeTo);
    }
    track->Prepare();
    return 1;
}

int c3DSfile::readHideTrack(c3DSchunk& c, cView3Di_enum* track) {
    if (!track) return 1;
    u16 keys;
    if (!ReadTrackHeader(c, *track, keys)) return 0;
    for (u16 k = 0; k < keys; k++) {
        // The frame's two words and a parameter word that hide keys leave empty.
        u16 frame;
        if (!c.readWord(frame)) return 0;
        Log3D()("      Frame %i: change visibility", frame);
        if (!c.skip(4)) return 0;
        // Keys alternate starting from 1: keys at frames 10, 20 and 30 get 1, 0 and 1.
        track->AddKey(frame, k % 2 == 0 ? 1 : 0);
    }
    track->Prepare();
    return 1;
}

// Each key names an editor mesh whose vertex positions become the key's values. The named mesh
// must have exactly as many vertices as the node.
int c3DSfile::readMorphTrack(c3DSchunk& c, c3Dobject& node) {
    auto* mesh = dynamic_cast<c3Dmesh*>(&node);
    if (!mesh) return 1;  // only meshes have vertices to morph
    auto morph = std::make_unique<cView3Di_kbsplines_morph>(mesh);
    u16 keys;
    if (!ReadTrackHeader(c, *morph, keys)) return 0;
    std::vector<float> values;
    for (u16 k = 0; k < keys; k++) {
        u16 frame;
        _tKeyParams p;
        std::string name;
        if (!ReadKeyHeader(c, frame, p) || !c.readString(name)) return 0;
        Log3D()("        Value: \"%s\"", name.c_str());
        const _t3DSLmesh* shape = editorData->findMesh(name);
        if (!shape) {
            Log3D()("Did not found mesh \"%s\" specified at %i seconds in object track of object \"%s\"!",
                     name.c_str(), frame, node.name.c_str());
            return 0;
        }
        if (i32(shape->vertices.size()) != mesh->vertexCount()) {
            Log3D()("The mesh \"%s\" does not has the same number of vertices as the original object \"%s\"!",
                     name.c_str(), node.name.c_str());
            return 0;
        }
        // Each key is charged separately, so many keys naming the same large mesh are limited
        // together.
        if (!spend(MorphKeyBytes(shape->vertices.size()), node.name)) return 0;
        values.clear();
        // Positions are flattened as x, y, z per vertex, so two vertices give six floats.
        for (const _tVector& v : shape->vertices) values.insert(values.end(), {v.x, v.y, v.z});
        if (!morph->AddKey(frame, values.data(), p.tension, p.continuity, p.bias, p.easeFrom, p.easeTo)) return 0;
    }
    morph->Prepare();
    // The track replaces the node's morph track only after every key has been read; a failure
    // leaves the earlier track in place.
    node.morphTrack = std::move(morph);
    return 1;
}

// ---- after the sections ----

int c3DSfile::placeEditorMeshes() {
    // An editor section with no meshes adds nothing and succeeds.
    if (editorData->meshes.empty()) return 1;
    Log3D()("No keyframer: placing the %i mesh(es) of the 3D Editor where they were modelled",
             i32(editorData->meshes.size()));
    for (const auto& mesh : editorData->meshes) {
        auto node = std::make_unique<c3DSmesh>();
        node->name = mesh->name;
        if (!copyEditorMesh(*node, *mesh)) return 0;
        // The node's tracks are removed, so it keeps the vertices set below.
        node->positionTrack.reset();
        node->rotationTrack.reset();
        node->scaleTrack.reset();
        node->hideTrack.reset();
        // Without tracks the node stays where the world is: its vertices go back through the
        // axis definition.
        for (_tVector& v : node->baseVertices) v = TransformPoint(mesh->axis, v);
        // vertices and normals are rebuilt from the world-space positions.
        node->vertices = node->baseVertices;
        node->computeNormals();
        // -1 marks a root node, the same value place reads from extra[1].
        node->extra[1] = -1;
        node->owner = this;
        appendRoot(std::move(node));
    }
    return 1;
}

// Links each spotlight and camera node to the node named like it plus ".target", ignoring ASCII
// case. A first walk collects every node by name and a second lists the nodes in trace order. The
// last loop links them in that order.
void c3DSfile::seekTargets() {
    // Names folded to lower case, each to the first node of that name in lookup order.
    std::unordered_map<std::string, c3Dobject*> byName;
    std::vector<std::pair<c3Dobject*, bool>> pending;  // node, its subtrees already pushed
    std::vector<c3Dobject*> pointing;
    std::vector<c3Dobject*> walk;
    if (root) walk.push_back(root.get());
    while (!walk.empty()) {
        c3Dobject* node = walk.back();
        walk.pop_back();
        // emplace keeps the first node of a name, so among duplicates the one met first in this
        // walk wins.
        byName.emplace(AsciiLowerCopy(node->name), node);
        if (node->child) walk.push_back(node->child.get());
        if (node->next) walk.push_back(node->next.get());
    }
    // The order of the trace: a node's child subtree, then its sibling chain, then the node.
    if (root) pending.push_back({root.get(), false});
    while (!pending.empty()) {
        auto [node, expanded] = pending.back();
        if (expanded) {
            pending.pop_back();
            pointing.push_back(node);
            continue;
        }
        // A node is expanded once: it is marked, and its sibling and child are pushed so the child
        // comes off first. It moves into pointing when it is met again already marked.
        pending.back().second = true;
        if (node->next) pending.push_back({node->next.get(), false});
        if (node->child) pending.push_back({node->child.get(), false});
    }
    for (c3Dobject* node : pointing) {
        _tTargetLink* link = nullptr;
        const char* what = nullptr;
        // Only nodes whose type and node kind both match are linked; other lights and cameras are
        // passed over.
        if (node->objectType == k3DLight && node->nodeKind == k3DSSpotLight) {
            link = &static_cast<c3DSlight_spot*>(node)->target;
            what = "spotlight";
        } else if (node->objectType == k3DCamera && node->nodeKind == k3DSCamera) {
            link = &static_cast<c3DScamera*>(node)->target;
            what = "camera";
        }
        if (!link) continue;
        auto found = byName.find(AsciiLowerCopy(node->name + ".target"));
        // A camera or spotlight with no matching target stays unlinked, and no error is raised.
        if (found == byName.end()) continue;
        link->set(found->second);
        Log3D()("Assigned \"%s\" as target to %s \"%s\"", found->second->name.c_str(), what, node->name.c_str());
    }
}

