// What the 3D Editor section of a 3DS file holds, kept only while the file loads: meshes,
// lights and cameras by name, for the keyframer's nodes to take up.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/types.h"
#include "engine3d/draw/vector3d.h"

struct _t3DSLface {
    i32 index[3];
    i32 material;  // index in the file's material list, -1 for none
};

struct _t3DSLmesh {
    std::string name;
    float centre[3] = {0, 0, 0};
    float xAxis[3] = {1, 0, 0};
    float yAxis[3] = {0, 1, 0};
    float zAxis[3] = {0, 0, 1};
    _tMatrix axis = MatrixIdentity();     // axes as columns, the centre as the fourth
    _tMatrix inverseAxis = MatrixIdentity();  // what moved the vertices into object space
    _tVector boxCorners[8] = {};
    std::vector<_tVector> vertices;
    std::vector<_tTexVector> texCoords;  // zeroed until read
    std::vector<_t3DSLface> faces;
};

struct _t3DSLlight {
    std::string name;
    i32 isSpot = 0;
};

struct _t3DSLcamera {
    std::string name;
    float nearPlane = 0.0f;
    float farPlane = 1000.0f;
};

class c3DSLdata {
public:
    _t3DSLmesh& addMesh(const std::string& name);
    _t3DSLlight& addLight(const std::string& name);
    _t3DSLcamera& addCamera(const std::string& name);
    // ASCII case-insensitive, the first of that name.
    const _t3DSLmesh* findMesh(const std::string& name) const;
    const _t3DSLcamera* findCamera(const std::string& name) const;

    // Records are kept behind pointers so that one stays in place while others are added.
    std::vector<std::unique_ptr<_t3DSLmesh>> meshes;
    std::vector<std::unique_ptr<_t3DSLlight>> lights;
    std::vector<std::unique_ptr<_t3DSLcamera>> cameras;

private:
    // By name folded to lower case, so that a file with many names loads in linear time.
    std::unordered_map<std::string, _t3DSLmesh*> meshIndex;
    std::unordered_map<std::string, _t3DSLcamera*> cameraIndex;
};
