// The scene file read from a .3DS file: the 3D Editor's meshes, materials, lights and cameras
// and the keyframer's node hierarchy with its tracks. The loader writes a trace of what it
// meets to the logbook.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "engine3d/loaders/editor3ds.h"
#include "engine3d/model/file3d.h"

class c3DSchunk;
class c3DSmesh;

class c3DSfile : public c3Dfile {
public:
    c3DSfile();
    ~c3DSfile() override;
    // Clears, reads and parses; 0 when the file cannot be read or is damaged (the file is
    // then partly filled and the caller discards it).
    int load(const char* fileName) override;
    std::unique_ptr<c3Dfile> clone() const override;

    std::unique_ptr<c3DSLdata> editorData;  // only during a load
    c3Dobject* lastNode = nullptr;           // the node read last

private:
    int readEditor(c3DSchunk& parent);
    int readObject(c3DSchunk& parent);
    int readMesh(c3DSchunk& parent, _t3DSLmesh& mesh);
    int readFaces(c3DSchunk& parent, _t3DSLmesh& mesh);
    int readAxis(c3DSchunk& chunk, _t3DSLmesh& mesh);
    int readLight(c3DSchunk& parent, _t3DSLlight& light);
    int readCamera(c3DSchunk& parent, _t3DSLcamera& camera);
    int readMaterial(c3DSchunk& parent);
    int readKeyframer(c3DSchunk& parent);
    int readNode(c3DSchunk& parent, std::unique_ptr<c3Dobject> node, std::vector<c3Dobject*>* list);
    int readNodeHeader(c3DSchunk& chunk, std::unique_ptr<c3Dobject>& node);
    int readValueTrack(c3DSchunk& chunk, cView3Di_position* track);
    int readRotationTrack(c3DSchunk& chunk, cView3Di_rotation* track);
    int readHideTrack(c3DSchunk& chunk, cView3Di_enum* track);
    int readMorphTrack(c3DSchunk& chunk, c3Dobject& node);
    int place(std::unique_ptr<c3Dobject> node);
    void appendRoot(std::unique_ptr<c3Dobject> node);
    int copyEditorMesh(c3DSmesh& node, const _t3DSLmesh& mesh);
    int placeEditorMeshes();
    void seekTargets();
    // Takes bytes from what this file may make the loader allocate; 0 (with a log line)
    // when that is used up.
    int spend(size_t bytes, const std::string& what);

    c3Dobject* rootTail = nullptr;
    size_t allowance = 0;
    std::unordered_map<std::string, i32> materialIndex;  // exact name -> first material of it
};
