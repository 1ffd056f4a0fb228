#pragma once
#include <atomic>
#include <string>

#include "server/rooms.h"

namespace twd {

// Stands in for the room server until it is built in: every room "opens" by taking the
// next match id, and nothing is served there.
class CountingRooms : public Rooms {
public:
    explicit CountingRooms(std::string _address) : address(std::move(_address)) {}

    std::optional<std::int64_t> Open(const RoomOpening&) override { return next++; }
    void Quit(std::int64_t, std::int64_t) override {}
    std::string Address() const override { return address; }

private:
    const std::string address;
    std::atomic<std::int64_t> next{1};
};

}  // namespace twd
