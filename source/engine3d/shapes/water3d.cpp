#include "engine3d/shapes/water3d.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/numeric.h"
#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/shapes/particle3d.h"
#include "engine3d/shapes/shapescript.h"
#include "script/descriptors.h"
#include "script/scanner.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
// The two wave trains: wavelengths in scene units (divided by the wave multiplyer), so that a
// finer grid over the same area shows the same waves, and periods in frames.
constexpr float kWaveLengthX = 8.0f, kWavePeriodX = 25.0f;
constexpr float kWaveLengthY = 10.0f, kWavePeriodY = 40.0f;
// A splash's ring: it spreads by a quarter unit a frame, its crests lie 3 units apart under an
// envelope 2 units wide about its front, and it fades by e every 50 frames; after 400 frames
// (e^-8) and beyond 3 envelope widths it adds nothing worth the work.
constexpr float kRingSpeed = 0.25f, kRingWaveLength = 3.0f, kRingWidth = 2.0f;
constexpr float kRingFade = 50.0f, kRingLife = 400.0f;

// A track's value at the time, finite and within the shapes' coordinate range, so that no
// product of them overflows into a NaN.
float Limited(cView3Di_position* track, float time, float fallback) {
    return ShapeCoordinate(ShapeValue(track, time, fallback));
}

bool SameMatrix(const _tMatrix& a, const _tMatrix& b) {
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}

// Where (x, y) lies against the triangle p0 p1 p2 (either winding), seen from above: 0
// outside, 1 on an edge (nearer to it than a thousandth of a cell, so that points meant to lie
// on an edge count however the thirds of a cell round), 2 inside.
enum : u8 { kOutside = 0, kOnEdge = 1, kInside = 2, kMovedOntoOutline = 3 };
u8 PlaceInTriangle(const _tVector& p0, const _tVector& p1, const _tVector& p2, float x, float y) {
    const _tVector* corners[3] = {&p0, &p1, &p2};
    float side[3], reach[3];
    for (int e = 0; e < 3; e++) {
        const _tVector& a = *corners[e];
        const _tVector& b = *corners[(e + 1) % 3];
        side[e] = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        reach[e] = 1e-3f * std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    if ((side[0] > reach[0] && side[1] > reach[1] && side[2] > reach[2]) ||
        (side[0] < -reach[0] && side[1] < -reach[1] && side[2] < -reach[2]))
        return kInside;
    if ((side[0] >= -reach[0] && side[1] >= -reach[1] && side[2] >= -reach[2]) ||
        (side[0] <= reach[0] && side[1] <= reach[1] && side[2] <= reach[2]))
        return kOnEdge;
    return kOutside;
}

// The point of the segment a b nearest to (x, y), seen from above, and its squared distance.
float NearestOnSegment(const _tVector& a, const _tVector& b, float x, float y, _tTexVector& nearest) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = dx * dx + dy * dy;
    float t = length > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    nearest = {a.x + t * dx, a.y + t * dy};
    const float ex = nearest.u - x, ey = nearest.v - y;
    return ex * ex + ey * ey;
}

}  // namespace

c3Dwatersurface::c3Dwatersurface() = default;

bool c3Dwatersurface::parseStatement(cScanner& s, c3Dscenereader& file) {
    const float length = float(file.frameCount);
    if (IsScriptWord(s, "material")) {
        s.NextToken();
        const std::string name = s.ReadString();
        material = file.findMaterial(name.c_str());
        if (!material) s.Error(-1, "Material \"%s\" does not exists!", name.c_str());
    } else if (IsScriptWord(s, "unit")) {
        s.NextToken();
        unitTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "texture")) {
        s.NextToken();
        ExpectSecondWord(s, "multiplyer");
        textureMultiplyerTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "wave")) {
        s.NextToken();
        ExpectSecondWord(s, "multiplyer");
        waveMultiplyerTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "amplitude")) {
        s.NextToken();
        amplitudeTrack = ParseInterpolator(s, 1, length);
    } else if (IsScriptWord(s, "extra")) {
        s.NextToken();
        if (!IsScriptWord(s, "clipper")) s.Error(100, "Syntax error!");
        s.NextToken();
        const std::string name = s.ReadString();
        c3Dobject* node = file.findObject(name.c_str());
        if (!node) s.Error(-1, "Object \"%s\" does not exists!", name.c_str());
        if (!dynamic_cast<c3Dmesh*>(node)) s.Error(-1, "Object \"%s\" must be a triangular mesh!", name.c_str());
        extraClipper.set(node);
    } else if (IsScriptWord(s, "splash")) {
        s.NextToken();
        std::unique_ptr<c3Dobject> splash = file.parseShape("particle_splash");
        if (!splash) s.Error(-1, "Could not load splash");
        splash->parent = this;
        splashes.push_back(std::move(splash));
    } else if (IsScriptWord(s, "face")) {
        s.NextToken();
        ExpectSecondWord(s, "count");
        const i32 count = s.ReadInt();
        if (count < 1 || count > kMaxFacesPerSide) s.Error(-1, "Face count must be in range 1 to %i!", kMaxFacesPerSide);
        facesPerSide = count;
        verticesPerSide = count + 1;
    } else if (IsScriptWord(s, "vertex")) {
        s.NextToken();
        ExpectSecondWord(s, "count");
        const i32 count = s.ReadInt();
        if (count < 2 || count > kMaxFacesPerSide + 1)
            s.Error(-1, "Vertex count must be in range 2 to %i!", kMaxFacesPerSide + 1);
        verticesPerSide = count;
        facesPerSide = count - 1;
    } else {
        return false;
    }
    return true;
}

void c3Dwatersurface::endParse(cScanner& s, c3Dscenereader& file) {
    if (!material) material = file.defaultMaterial;
    if (!build(facesPerSide, Limited(unitTrack.get(), 0, 1.0f)))
        s.Error(-1, "Out of memory on allocating water surface \"%s\"!", name.c_str());
}

bool c3Dwatersurface::build(i32 cellsPerSide, float spacing) {
    const i32 cells = std::clamp(cellsPerSide, 1, kMaxFacesPerSide);
    const size_t side = size_t(cells) + 1;
    const size_t faceTotal = 2 * size_t(cells) * size_t(cells);
    if (!allocate(side * side, faceTotal)) return false;
    try {
        gridFaces.assign(faceTotal, _tFace{});
        vertexInside.assign(side * side, kInside);
        vertexPlace.assign(side * side, _tTexVector{0, 0});
        faceInside.assign(faceTotal, 1);
        columnWave.assign(side, 0.0f);
        rowWave.assign(side, 0.0f);
    } catch (const std::bad_alloc&) {
        allocate(0, 0);
        return false;
    }
    facesPerSide = cells;
    verticesPerSide = cells + 1;
    unit = spacing;
    const float half = float(cells) * 0.5f;
    for (size_t j = 0; j < side; j++) {
        for (size_t i = 0; i < side; i++) {
            baseVertices[j * side + i] = {(float(i) - half) * spacing, (float(j) - half) * spacing, 0.0f};
            vertexPlace[j * side + i] = {float(i), float(j)};
        }
    }
    vertices = baseVertices;
    // Two faces per cell, both facing +z.
    for (size_t j = 0; j < size_t(cells); j++) {
        for (size_t i = 0; i < size_t(cells); i++) {
            const i32 a = i32(j * side + i), b = a + 1, c = a + i32(side), d = c + 1;
            const i32 corners[2][3] = {{a, b, d}, {a, d, c}};
            for (int k = 0; k < 2; k++) {
                _tFace& face = gridFaces[2 * (j * size_t(cells) + i) + size_t(k)];
                for (int v = 0; v < 3; v++) face.index[v] = face.indexCopy[v] = corners[k][v];
                face.material = material;
            }
        }
    }
    faces = gridFaces;
    clipped = false;
    deformed = 0;
    mapped = false;
    mapTexture();
    computeNormals();
    return true;
}

void c3Dwatersurface::mapTexture() {
    if (mapped && textureMultiplyer == mappedMultiplyer) return;
    const size_t count = std::min(texCoords.size(), vertexPlace.size());
    const float step = textureMultiplyer / float(facesPerSide);
    for (size_t v = 0; v < count; v++) texCoords[v] = {vertexPlace[v].u * step, vertexPlace[v].v * step};
    mappedMultiplyer = textureMultiplyer;
    mapped = true;
}

void c3Dwatersurface::placeOnGrid() {
    const size_t side = size_t(verticesPerSide);
    for (size_t v = 0; v < vertexPlace.size(); v++) vertexPlace[v] = {float(v % side), float(v / side)};
    mapped = false;
}

void c3Dwatersurface::clip() {
    const auto* clipper = dynamic_cast<const c3Dmesh*>(extraClipper.target);
    if (!clipper) {
        if (!clipped) {
            faces.assign(gridFaces.begin(), gridFaces.end());
            std::fill(vertexInside.begin(), vertexInside.end(), kInside);
            placeOnGrid();
            clipped = true;
        }
        return;
    }
    const _tMatrix toWater = MatrixMultiply(inverseWorld, clipper->worldMatrix);
    if (clipped && !clipper->deformed && unit == clipUnit && SameMatrix(toWater, clipMatrix)) return;
    clipped = true;
    clipUnit = unit;
    clipMatrix = toWater;

    // The clipper's vertices in grid cells: vertex (i, j) of the grid sits at (i, j).
    const std::vector<_tVector>& points = clipper->deformed ? clipper->vertices : clipper->baseVertices;
    const float half = float(facesPerSide) * 0.5f;
    clipperPoints.resize(points.size());
    for (size_t v = 0; v < points.size(); v++) {
        const _tVector p = TransformPoint(toWater, points[v]);
        clipperPoints[v] = {p.x / unit + half, p.y / unit + half, 0.0f};
    }

    markInside(*clipper);
    moveOntoOutline(*clipper);
}

void c3Dwatersurface::markInside(const c3Dmesh& clipper) {
    // A face stays when its centre lies over a face of the clipper; a vertex moves with the
    // waves only when it lies over one itself, so the cut edge stays at rest height.
    const i32 cells = facesPerSide;
    const size_t side = size_t(cells) + 1;
    std::fill(vertexInside.begin(), vertexInside.end(), kOutside);
    std::fill(faceInside.begin(), faceInside.end(), u8(0));
    const size_t count = clipperPoints.size();
    for (const _tFace& face : clipper.faces) {
        if (u32(face.index[0]) >= count || u32(face.index[1]) >= count || u32(face.index[2]) >= count) continue;
        const _tVector& p0 = clipperPoints[size_t(face.index[0])];
        const _tVector& p1 = clipperPoints[size_t(face.index[1])];
        const _tVector& p2 = clipperPoints[size_t(face.index[2])];
        const float lowX = std::min({p0.x, p1.x, p2.x}), highX = std::max({p0.x, p1.x, p2.x});
        const float lowY = std::min({p0.y, p1.y, p2.y}), highY = std::max({p0.y, p1.y, p2.y});
        if (!std::isfinite(lowX) || !std::isfinite(highX) || !std::isfinite(lowY) || !std::isfinite(highY)) continue;
        const i32 i0 = std::max(0, FloatToInt(std::floor(lowX)) - 1), i1 = std::min(cells, FloatToInt(std::ceil(highX)));
        const i32 j0 = std::max(0, FloatToInt(std::floor(lowY)) - 1), j1 = std::min(cells, FloatToInt(std::ceil(highY)));
        for (i32 j = j0; j <= j1; j++) {
            for (i32 i = i0; i <= i1; i++) {
                const float x = float(i), y = float(j);
                u8& corner = vertexInside[size_t(j) * side + size_t(i)];
                corner = std::max(corner, PlaceInTriangle(p0, p1, p2, x, y));
                if (i == cells || j == cells) continue;
                u8* cell = &faceInside[2 * (size_t(j) * size_t(cells) + size_t(i))];
                if (PlaceInTriangle(p0, p1, p2, x + 2.0f / 3, y + 1.0f / 3) != kOutside) cell[0] = 1;
                if (PlaceInTriangle(p0, p1, p2, x + 1.0f / 3, y + 2.0f / 3) != kOutside) cell[1] = 1;
            }
        }
    }
    // A face with a corner inside (not merely on the outline) stays too, so that no notch
    // opens along the outline. The kept faces fit in what the whole grid reserved: nothing is
    // allocated.
    faces.clear();
    for (size_t f = 0; f < gridFaces.size(); f++) {
        const i32* corners = gridFaces[f].index;
        if (faceInside[f] || vertexInside[size_t(corners[0])] == kInside ||
            vertexInside[size_t(corners[1])] == kInside || vertexInside[size_t(corners[2])] == kInside)
            faces.push_back(gridFaces[f]);
    }
}

void c3Dwatersurface::moveOntoOutline(const c3Dmesh& clipper) {
    // A kept face's corner outside the outline moves onto the nearest point of the outline, so
    // that the cut follows slanted edges instead of the grid's steps. The nearest point of any
    // of the clipper's edges is one of its outline, since the way there crosses the outline.
    const size_t count = clipperPoints.size();
    placeOnGrid();
    for (const _tFace& face : faces) {
        for (int k = 0; k < 3; k++) {
            const size_t v = size_t(face.index[k]);
            if (vertexInside[v] != kOutside) continue;
            const _tTexVector at = vertexPlace[v];
            float best = 4.0f;  // a cell's diagonal from a corner inside, with room to spare
            for (const _tFace& edges : clipper.faces) {
                if (u32(edges.index[0]) >= count || u32(edges.index[1]) >= count || u32(edges.index[2]) >= count)
                    continue;
                for (int e = 0; e < 3; e++) {
                    const _tVector& a = clipperPoints[size_t(edges.index[e])];
                    const _tVector& b = clipperPoints[size_t(edges.index[(e + 1) % 3])];
                    _tTexVector nearest;
                    const float distance = NearestOnSegment(a, b, at.u, at.v, nearest);
                    if (distance < best) {
                        best = distance;
                        vertexPlace[v] = nearest;
                    }
                }
            }
            // Held at rest height, and moved once, whichever face reaches it next.
            vertexInside[v] = kMovedOntoOutline;
        }
    }
}

int c3Dwatersurface::update(float time, float a, float b, float c) {
    if (!c3Dobject::update(time, a, b, c)) return 0;
    unit = Limited(unitTrack.get(), time, 1.0f);
    textureMultiplyer = Limited(textureMultiplyerTrack.get(), time, 1.0f);
    waveMultiplyer = Limited(waveMultiplyerTrack.get(), time, 1.0f);
    amplitude = Limited(amplitudeTrack.get(), time, 0.25f);
    for (const auto& splash : splashes)
        if (!splash->updateTree(time, a, b, c)) return 0;

    // A hidden surface is not drawn: its waves can wait.
    const size_t side = size_t(verticesPerSide);
    if (hidden || vertices.size() < side * side || columnWave.size() < side || rowWave.size() < side) return 1;
    clip();
    mapTexture();
    const float half = float(facesPerSide) * 0.5f;
    const float phaseX = time / kWavePeriodX, phaseY = time / kWavePeriodY;
    for (size_t k = 0; k < side; k++) {
        const float at = (float(k) - half) * unit;
        columnWave[k] = 0.5f * amplitude * std::sin(kTwoPi * (waveMultiplyer * at / kWaveLengthX + phaseX));
        rowWave[k] = 0.5f * amplitude * std::sin(kTwoPi * (waveMultiplyer * at / kWaveLengthY + phaseY));
    }
    for (size_t j = 0; j < side; j++) {
        for (size_t i = 0; i < side; i++) {
            const size_t v = j * side + i;
            const _tTexVector& at = vertexPlace[v];
            vertices[v] = {(at.u - half) * unit, (at.v - half) * unit,
                           vertexInside[v] == kOnEdge || vertexInside[v] == kInside ? columnWave[i] + rowWave[j] : 0.0f};
        }
    }
    // The rings of the splashes that have started, each about its splash's place.
    for (const auto& node : splashes) {
        const auto* splash = dynamic_cast<const c3Dp_splash*>(node.get());
        if (!splash || splash->hidden) continue;
        const float age = time - splash->startTime;
        if (!(age >= 0 && age <= kRingLife)) continue;
        const _tVector centre = TransformPoint(inverseWorld, {splash->frameMatrix.m[0][3], splash->frameMatrix.m[1][3],
                                                              splash->frameMatrix.m[2][3]});
        ring(centre.x, centre.y, age);
    }
    deformed = 1;
    computeNormals();
    // The box holds the moving surface, not the flat grid.
    ComputeBoxCorners(vertices, boxCorners);
    return 1;
}

void c3Dwatersurface::ring(float x, float y, float age) {
    const float radius = kRingSpeed * age;
    const float height = amplitude * std::exp(-age / kRingFade);
    const float reach = 3 * kRingWidth;
    if (!std::isfinite(x) || !std::isfinite(y) || unit == 0) return;
    // The vertices within reach of the front, by their columns and rows.
    const float half = float(facesPerSide) * 0.5f;
    const float far = radius + reach;
    auto range = [&](float centre, i32& first, i32& last) {
        const float a = (centre - far) / unit + half, b = (centre + far) / unit + half;
        first = std::max(0, FloatToInt(std::floor(std::min(a, b))));
        last = std::min(facesPerSide, FloatToInt(std::ceil(std::max(a, b))));
    };
    i32 i0, i1, j0, j1;
    range(x, i0, i1);
    range(y, j0, j1);
    const size_t side = size_t(verticesPerSide);
    for (i32 j = j0; j <= j1; j++) {
        for (i32 i = i0; i <= i1; i++) {
            const size_t v = size_t(j) * side + size_t(i);
            if (vertexInside[v] != kOnEdge && vertexInside[v] != kInside) continue;
            _tVector& p = vertices[v];
            const float off = std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y)) - radius;
            if (std::fabs(off) > reach) continue;
            const float envelope = off / kRingWidth;
            p.z += height * std::exp(-envelope * envelope) * std::cos(kTwoPi * off / kRingWaveLength);
        }
    }
}

void c3Dwatersurface::transform(const _tMatrix& viewer) {
    c3Dobject::transform(viewer);
    for (const auto& splash : splashes) splash->transformTree(viewer);
}

int c3Dwatersurface::draw(c3Dprojector* projector) {
    int ok = c3Dmesh::draw(projector);
    for (const auto& splash : splashes)
        if (!splash->drawTree(projector, 1)) ok = 0;
    return ok;
}

void c3Dwatersurface::copyWaterTo(c3Dwatersurface& to) const {
    copyMeshTo(to);
    to.material = material;
    to.unitTrack = CloneTrack(unitTrack);
    to.textureMultiplyerTrack = CloneTrack(textureMultiplyerTrack);
    to.waveMultiplyerTrack = CloneTrack(waveMultiplyerTrack);
    to.amplitudeTrack = CloneTrack(amplitudeTrack);
    to.extraClipper = extraClipper;
    to.splashes.clear();
    for (const auto& splash : splashes) {
        std::unique_ptr<c3Dobject> copy = splash->cloneTree();
        if (!copy) continue;
        copy->parent = &to;
        to.splashes.push_back(std::move(copy));
    }
    to.facesPerSide = facesPerSide;
    to.verticesPerSide = verticesPerSide;
    to.unit = unit;
    to.textureMultiplyer = textureMultiplyer;
    to.waveMultiplyer = waveMultiplyer;
    to.amplitude = amplitude;
    to.gridFaces = gridFaces;
    to.vertexInside = vertexInside;
    to.vertexPlace = vertexPlace;
    to.faceInside = faceInside;
    to.columnWave = columnWave;
    to.rowWave = rowWave;
    to.clipperPoints = clipperPoints;
    to.faces.reserve(gridFaces.size());
    // The copy's clipper is another node: its outline is taken again.
    to.clipped = false;
    to.mappedMultiplyer = mappedMultiplyer;
    to.mapped = mapped;
}

std::unique_ptr<c3Dobject> c3Dwatersurface::clone() const {
    auto copy = std::make_unique<c3Dwatersurface>();
    copyWaterTo(*copy);
    return copy;
}

void c3Dwatersurface::replaceMaterial(const cMaterial* old, cMaterial* replacement) {
    c3Dmesh::replaceMaterial(old, replacement);
    if (material == old) material = replacement;
    for (_tFace& face : gridFaces)
        if (face.material == old) face.material = replacement;
}

void c3Dwatersurface::link(c3Dfile* newOwner) {
    c3Dmesh::link(newOwner);
    if (newOwner) {
        if (material) {
            cMaterial* found = newOwner->findMaterialBySerial(material->serial);
            material = found ? found : newOwner->defaultMaterial;
        } else {
            material = newOwner->defaultMaterial;
        }
        for (_tFace& face : gridFaces) face.material = material;
        extraClipper.relink(newOwner);
    }
    clipped = false;
    for (const auto& splash : splashes) {
        splash->parent = this;
        splash->linkTree(newOwner);
    }
}
