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
    running_.erase(std::remove_if(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == _id; }),
                   running_.end());
}

bool Routines::Running(Id _id) const {
    return std::any_of(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == _id; });
}

void Routines::Tick() {
    // Routines started during this tick wait for the next one.
    size_t n = running_.size();
    std::vector<Id> finished;
    for (size_t i = 0; i < n && i < running_.size(); ++i) {
        Id id = running_[i].id;
        // Resume may start or cancel routines; look the entry up again by id afterwards.
        Routine r = std::move(running_[i].routine);
        bool going = r.Resume();
        auto it = std::find_if(running_.begin(), running_.end(), [&](const Entry& e) { return e.id == id; });
        if (it == running_.end()) continue;  // cancelled during its own resume
        if (going) it->routine = std::move(r); else finished.push_back(id);
    }
    for (Id id : finished) Cancel(id);
}

}  // namespace twd
