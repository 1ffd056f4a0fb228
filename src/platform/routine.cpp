#include "platform/routine.h"

#include <algorithm>

namespace twd {

bool Routine::Resume() {
    if (done()) return false;
    auto& p = handle_.promise();
    std::coroutine_handle<> target = p.leaf ? p.leaf : std::coroutine_handle<>(handle_);
    p.leaf = {};
    target.resume();
    return !done();
}

Routines::Id Routines::Start(Routine _routine) {
    Id id = next_++;
    if (!_routine.Resume()) return id;
    running_.push_back({id, std::move(_routine)});
    return id;
}

void Routines::Cancel(Id _id) {
    running_.erase(
        std::remove_if(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == _id; }),
        running_.end());
}

bool Routines::Running(Id _id) const {
    return std::any_of(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == _id; });
}

void Routines::Tick() {
    // Routines started during this tick wait for the next one. Resume may start or cancel
    // routines, which moves entries around, so walk a list of ids rather than positions.
    std::vector<Id> ids;
    ids.reserve(running_.size());
    for (auto& e : running_) ids.push_back(e.id);
    auto find = [&](Id _id) {
        return std::find_if(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == _id; });
    };
    for (Id id : ids) {
        auto it = find(id);
        if (it == running_.end()) continue;  // cancelled earlier in this tick
        Routine r = std::move(it->routine);
        bool going = r.Resume();
        it = find(id);
        if (it == running_.end()) continue;  // cancelled during its own resume
        if (going)
            it->routine = std::move(r);
        else
            running_.erase(it);
    }
}

}  // namespace twd
