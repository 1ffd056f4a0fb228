#pragma once
#include "persistence/cam_seam.h"
#include "shell/cam.h"

namespace twd::cli {

// The map camera behind the loader's and the save's camera seam.
class CamView : public CamSeam {
public:
    explicit CamView(Cam& _cam) : cam_(_cam) {}
    void LimitSet(const Map& _map) override { cam_.LimitSet(_map); }
    Vec3 position() const override { return cam_.position(); }
    void SetPosition(Vec3 _position) override { cam_.SetPosition(_position); }
    void TargetSet(Vec3 _target, bool _ignore_limits) override { cam_.TargetSet(_target, _ignore_limits); }
    Vec3 target() const override { return cam_.pos_target; }

private:
    Cam& cam_;
};

}  // namespace twd::cli
