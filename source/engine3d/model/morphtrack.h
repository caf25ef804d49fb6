// Morph tracks: keyframe tracks whose values are the vertex positions of a mesh. The spline
// kind interpolates every vertex with the Kochanek-Bartels track and writes the result into
// the mesh's base vertices, then recomputes the mesh's normals.
#pragma once
#include <memory>

#include "anim/interpolators.h"

class c3Dmesh;

class cView3Di_morph : public cView3Dinterpolator {
public:
    explicit cView3Di_morph(c3Dmesh* mesh) : mesh(mesh) {}
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    // A copied mesh drives its own vertices, not those of the mesh it was copied from.
    void setMesh(c3Dmesh* newMesh) { mesh = newMesh; }

    c3Dmesh* mesh;  // the morph target
};

class cView3Di_kbsplines_morph : public cView3Di_morph {
public:
    // The vertex count is the mesh's at construction.
    explicit cView3Di_kbsplines_morph(c3Dmesh* mesh);
    void Clear() override;
    void Prepare() override;
    void Evaluate(float time) override;
    std::unique_ptr<cView3Dinterpolator> Clone() const override;
    // values: vertexCount x 3 floats.
    int AddKey(float time, const float* values, float tension, float continuity, float bias,
               float easeFrom, float easeTo);
    size_t keyCount() const { return spline ? spline->keys.size() : 0; }

    i32 vertexCount;

private:
    // The keys over vertexCount x 3 components; none for a mesh without vertices.
    std::unique_ptr<cView3Di_kbsplines> spline;
};
