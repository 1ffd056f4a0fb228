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

// The list stays sorted by id, so lookups are binary searches: knights ask for their
// searches every frame.
std::vector<Routines::Entry>::iterator Routines::Locate(Id _id) {
    auto it = std::lower_bound(running_.begin(), running_.end(), _id,
                               [](const Entry& _e, Id _v) { return _e.id < _v; });
    return it != running_.end() && it->id == _id ? it : running_.end();
}

Routines::Id Routines::Start(Routine _routine) {
    Id id = next_++;
    if (!_routine.Resume()) return id;
    // A routine started during this one's first run has a larger id but is already listed.
    auto at = std::lower_bound(running_.begin(), running_.end(), id,
                               [](const Entry& _e, Id _v) { return _e.id < _v; });
    running_.insert(at, Entry{id, std::move(_routine)});
    return id;
}

void Routines::Cancel(Id _id) {
    auto it = Locate(_id);
    if (it != running_.end()) running_.erase(it);
}

bool Routines::Running(Id _id) const {
    return const_cast<Routines*>(this)->Locate(_id) != running_.end();
}

void Routines::Tick() {
    // Routines started during this tick wait for the next one. Resume may start or cancel
    // routines, which moves entries around, so walk a list of ids rather than positions.
    std::vector<Id> ids;
    ids.reserve(running_.size());
    for (auto& e : running_) ids.push_back(e.id);
    auto find = [&](Id _id) { return Locate(_id); };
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
