// The nodes the 3DS loader makes, each created with the tracks of its kind, and the light
// contributions of the 3DS lights.
#pragma once
#include "engine3d/model/mesh3d.h"

// What a camera or spot light points at. A copied tree finds its own copy of the target
// again by serial when it is linked.
struct _tTargetLink {
    void set(c3Dobject* node);
    void relink(const c3Dfile* owner);

    c3Dobject* target = nullptr;
    i32 targetSerial = 0;
};

class c3DStemp : public c3Dobject {
public:
    c3DStemp();
    std::unique_ptr<c3Dobject> clone() const override;
};

class c3DSmesh : public c3Dmesh {
public:
    c3DSmesh();
    std::unique_ptr<c3Dobject> clone() const override;
};

class c3DScamera : public c3Dcamera {
public:
    c3DScamera();
    std::unique_ptr<c3Dobject> clone() const override;
    void link(c3Dfile* owner) override;
    // Focal length, near and far planes, projection and side planes from the FOV track;
    // the view from the camera to its target, turned by the roll track. A FOV, planes or a
    // view that give no picture (FOV 0 or 180, the camera at its target, anything not finite)
    // leave the projector's last values.
    void setup(c3Dprojector* projector) override;

    _tTargetLink target;
};

class c3DSlight_omni : public c3Dlight {
public:
    c3DSlight_omni();
    std::unique_ptr<c3Dobject> clone() const override;
    void illuminate(c3Dmesh& mesh) override;
};

class c3DSlight_spot : public c3Dlight {
public:
    c3DSlight_spot();
    std::unique_ptr<c3Dobject> clone() const override;
    void link(c3Dfile* owner) override;
    // Only with a target; hotspot and falloff are full cone angles in degrees.
    void illuminate(c3Dmesh& mesh) override;

    _tTargetLink target;
};

class c3DSlight_ambient : public c3Dlight {
public:
    c3DSlight_ambient();
    std::unique_ptr<c3Dobject> clone() const override;
    void illuminate(c3Dmesh& mesh) override;
};

class c3DStarget : public c3Dtarget {
public:
    c3DStarget();
    std::unique_ptr<c3Dobject> clone() const override;
};
