#pragma once
#include "platform/scene.h"

namespace twd {

class Map;

// The map camera as the loader and the save see it: limits from the map, where it is,
// where it is heading. The shell adapts its camera to this; headless it only remembers.
class CamSeam {
public:
    virtual ~CamSeam() = default;
    virtual void LimitSet(const Map&) {}
    virtual Vec3 position() const { return position_; }
    virtual void SetPosition(Vec3 _position) { position_ = _position; }
    virtual void TargetSet(Vec3 _target, bool /*ignore_limits*/) { target_ = _target; }
    virtual Vec3 target() const { return target_; }

private:
    Vec3 position_{0, 0, -10};
    Vec3 target_{0, 0, -10};
};

}  // namespace twd
