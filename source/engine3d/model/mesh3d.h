// Mesh nodes: vertices, faces and the per-vertex and per-face working arrays of the drawing
// step.
#pragma once
#include <vector>

#include "engine3d/model/object3d.h"
#include "render/render3d.h"

class cMaterial;

struct _tFace {
    i32 index[3];      // vertex indices
    i32 indexCopy[3];  // a second copy of the indices
    cMaterial* material;  // the file's default material when the file gave none
    _tVector normal;
    _tVector centre;
    _tVector light;  // light accumulator r, g, b
    i32 drawState;
};

// Chunks of the mesh loops shared by two threads (base/parallel.h); smaller meshes are drawn
// by one.
constexpr size_t kVertexChunk = 4096;
constexpr size_t kFaceChunk = 8192;

class c3Dmesh : public c3Dobject {
public:
    c3Dmesh();
    std::unique_ptr<c3Dobject> clone() const override;
    // Culls the mesh by its box and its faces by the camera, transforms and lights the
    // visible vertices, and hands each visible face to the projector. 0 when drawing fails.
    int draw(c3Dprojector* projector) override;
    // Points every face at the material of the same serial in the owner file.
    void link(c3Dfile* owner) override;
    // Points whatever used the material old at replacement instead (old is about to go).
    virtual void replaceMaterial(const cMaterial* old, cMaterial* replacement);

    // Face centres and normals, vertex normals (on the working vertices when deformed, else
    // the base vertices) and the box corners of the base vertices. Faces with an index
    // outside the vertices are left alone.
    virtual void computeNormals();

    // Sizes every per-vertex and per-face array, zeroed; false when memory cannot be had.
    bool allocate(size_t vertexCount, size_t faceCount);
    i32 vertexCount() const { return i32(vertices.size()); }
    i32 faceCount() const { return i32(faces.size()); }
    // Flat faces, smooth and environment-mapped vertices from the faces' materials.
    void setShadingFlags();

    float pivot[3] = {0, 0, 0};  // in object space
    _tVector boxCorners[8] = {};
    i32 deformed = 0;  // the working vertices hold moved positions
    std::vector<_tVector> vertices;  // working positions
    std::vector<i32> vertexVisible;
    std::vector<_tVector> cameraVertices;
    std::vector<_tVector> baseVertices;  // positions as loaded
    std::vector<_tVector> vertexColor;   // light accumulator r, g, b
    std::vector<i32> vertexSmooth;
    std::vector<_tVector> vertexNormals;
    std::vector<_tTexVector> envCoords;
    std::vector<i32> vertexEnvMapped;
    std::vector<_tTexVector> texCoords;
    std::vector<_tFace> faces;
    std::vector<i32> faceVisible;
    std::vector<i32> faceFlat;

protected:
    void copyMeshTo(c3Dmesh& to) const;

private:
    // The face and vertex normals were last taken from moved vertices.
    bool normalsDeformed = false;
    // draw()'s vertices projected for the material of the face that first used them, shared
    // by that material's other smooth faces while nothing needs clipping.
    std::vector<render::TLVertex> screenVertices;
    std::vector<const cMaterial*> screenMaterial;
};

// The eight corners of the box around points, in the order (minX, minY, minZ), (minX, minY,
// maxZ), (minX, maxY, minZ), ... (maxX, maxY, maxZ).
void ComputeBoxCorners(const std::vector<_tVector>& points, _tVector corners[8]);
