/*
 * Scene-script wobbler: parseStatement fills the mesh list and four tracks, and update turns the
 * tracks into the frame's speed, wave number, amplitude and fade. transform then calls wobble,
 * which rewrites the listed meshes' working vertices from their base vertices. The wobbling flag
 * records whether the meshes carry waves, so a hidden wobbler restores them once and then does
 * nothing. Meshes are held as target links: clone copies them as they stand and link rebinds them
 * to the new owner.
 */
#include "engine3d/shapes/wobbler3d.h"

#include <algorithm>
#include <cmath>

#include "engine3d/loaders/materialscript.h"
#include "engine3d/model/file3d.h"
#include "engine3d/model/mesh3d.h"
#include "engine3d/model/shapetable.h"
#include "engine3d/shapes/shapescript.h"
#include "script/scanner.h"

bool c3Dwobbler::parseStatement(cScanner& s, c3Dscenereader& file) {
    // A new objects statement replaces the whole list. The first name needs no comma before it;
    // each later pass of the loop runs only when the token is a comma, which Expect then consumes.
    if (IsScriptWord(s, "objects")) {
        s.NextToken();
        objects.clear();
        meshes.clear();
        do {
            if (!objects.empty()) s.Expect(kTokComma);
            const std::string objectName = s.ReadString();
            c3Dobject* node = file.findObject(objectName.c_str());
            if (!node) s.Error(-1, "Object \"%s\" does not exists!", objectName.c_str());
            // The named node must be a c3Dmesh, since the waves work on its base and working
            // vertices.
            auto* mesh = dynamic_cast<c3Dmesh*>(node);
            if (!mesh) s.Error(-1, "Object \"%s\" must be a triangular mesh!", objectName.c_str());
            if (!mesh) return true;
            objects.push_back(objectName);
            // Waves on a mesh listed twice are the same waves.
            if (std::any_of(meshes.begin(), meshes.end(), [&](const _tTargetLink& m) { return m.target == mesh; }))
                continue;
            TakeShapeVertices(s, file, mesh->baseVertices.size());
            addMesh(*mesh);
        } while (s.Token == kTokComma);
    } else if (IsScriptWord(s, "time") || IsScriptWord(s, "wave")) {
        // Both words take the same form, the word, then multiplyer, then a track; the first word
        // picks which member the track replaces.
        auto& track = IsScriptWord(s, "time") ? timeMultiplyer : waveMultiplyer;
        s.NextToken();
        ExpectSecondWord(s, "multiplyer");
        track = ReadShapeTrack(s, file, 1);
    } else if (IsScriptWord(s, "intensity")) {
        s.NextToken();
        intensity = ReadShapeTrack(s, file, 1);
    } else if (IsScriptWord(s, "fade")) {
        s.NextToken();
        ExpectSecondWord(s, "area");
        fadeArea = ReadShapeTrack(s, file, 1);
    } else {
        return false;
    }
    return true;
}

// Every statement checks itself as it is read.
void c3Dwobbler::endParse(cScanner&, c3Dscenereader&) {}

void c3Dwobbler::addMesh(c3Dmesh& mesh) {
    _tTargetLink link;
    link.set(&mesh);
    meshes.push_back(link);
}

int c3Dwobbler::update(float time, float a, float b, float c) {
    // When the base update reports nothing to do, the values of the previous update stay.
    if (!c3Dobject::update(time, a, b, c)) return 0;
    frame = time;
    speed = ShapeValue(timeMultiplyer.get(), time, kDefaultTimeMultiplyer);
    waves = ShapeValue(waveMultiplyer.get(), time, kDefaultWaveMultiplyer);
    amplitude = ShapeCoordinate(ShapeValue(intensity.get(), time, kDefaultIntensity));
    fade = ShapeValue(fadeArea.get(), time, kDefaultFadeArea);
    return 1;
}

void c3Dwobbler::transform(const _tMatrix& viewer) {
    c3Dobject::transform(viewer);
    wobble();
}

bool c3Dwobbler::waving() const {
    int depth = 0;
    // Walks up at most kMaxNodeDepth + 1 nodes, so a very deep or looping parent chain still ends;
    // any hidden node on the way stops the waves.
    for (const c3Dobject* node = this; node && depth <= kMaxNodeDepth; node = node->parent, depth++)
        if (node->hidden) return false;
    return true;
}

void c3Dwobbler::wobble() {
    const bool active = waving();
    // Neither waving now nor carrying waves from before: the meshes already have their own shape.
    if (!active && !wobbling) return;
    // The wobbler's world position, the translation column of its world matrix, is taken into each
    // mesh's own space below, so distances are in that mesh's units.
    const _tVector centre = {worldMatrix.m[0][3], worldMatrix.m[1][3], worldMatrix.m[2][3]};
    const float phase = speed * frame;
    const float reach = std::fabs(amplitude);
    for (const _tTargetLink& link : meshes) {
        auto* mesh = dynamic_cast<c3Dmesh*>(link.target);
        if (!mesh) continue;
        const size_t count = mesh->baseVertices.size();
        // The base shape and its normals; a hidden wobbler leaves the mesh so.
        mesh->deformed = 0;
        mesh->computeNormals();
        // A mesh whose working vertex or normal arrays do not match the base count keeps its base
        // shape.
        if (!active || mesh->vertices.size() != count || mesh->vertexNormals.size() != count) continue;
        const _tVector c = TransformPoint(mesh->inverseWorld, centre);
        for (size_t i = 0; i < count; i++) {
            const _tVector& p = mesh->baseVertices[i];
            const float distance = Length(p - c);
            // Linear fade: with fade 4, a vertex at distance 1 gets weight 0.75 and any vertex at
            // 4 or beyond gets 0. A fade of 0 or below gives full weight everywhere.
            const float weight = fade > 0 ? std::max(0.0f, 1 - distance / fade) : 1.0f;
            float shift = amplitude * weight * std::sin(waves * distance - phase);
            // A shift that is not finite leaves the vertex at its base place.
            if (!std::isfinite(shift)) shift = 0;
            // Moves along the normals computed just above for the base shape, before the mesh is
            // marked deformed.
            mesh->vertices[i] = p + mesh->vertexNormals[i] * shift;
        }
        mesh->deformed = 1;
        mesh->computeNormals();
        // The box of the base vertices grown by the farthest a vertex may move, so that the
        // mesh is not culled while its waves reach into the view.
        for (int i = 0; i < 8; i++) {
            _tVector& corner = mesh->boxCorners[i];
            // Corners with bit 4 set move by +reach in x, and the others by -reach; bits 2 and 1
            // do the same for y and z.
            corner.x += (i & 4) ? reach : -reach;
            corner.y += (i & 2) ? reach : -reach;
            corner.z += (i & 1) ? reach : -reach;
        }
    }
    // Set after the loop, so a hidden wobbler restores the meshes on its first hidden frame and
    // skips them after that.
    wobbling = active;
}

std::unique_ptr<c3Dobject> c3Dwobbler::clone() const {
    auto copy = std::make_unique<c3Dwobbler>();
    copyTo(*copy);
    copy->objects = objects;
    copy->timeMultiplyer = CloneTrack(timeMultiplyer);
    copy->waveMultiplyer = CloneTrack(waveMultiplyer);
    copy->intensity = CloneTrack(intensity);
    copy->fadeArea = CloneTrack(fadeArea);
    // The links still name the original meshes here; link rebinds them in the new owner.
    copy->meshes = meshes;
    copy->frame = frame;
    copy->speed = speed;
    copy->waves = waves;
    copy->amplitude = amplitude;
    copy->fade = fade;
    copy->wobbling = wobbling;
    return copy;
}

void c3Dwobbler::link(c3Dfile* newOwner) {
    c3Dobject::link(newOwner);
    for (_tTargetLink& mesh : meshes) mesh.relink(newOwner);
}
