#include "online/match_online_room.h"

#include "simulation/match.h"

namespace twd {

MatchOnlineRoom::MatchOnlineRoom() = default;
MatchOnlineRoom::~MatchOnlineRoom() = default;

void MatchOnlineRoom::MapSet(const std::string&, const std::string&, bool, const std::string&) {}
void MatchOnlineRoom::MapUpload(const std::string&) {}
void MatchOnlineRoom::CustomStart() {}
void MatchOnlineRoom::CustomColour(int, int) {}
void MatchOnlineRoom::CustomTeam(int, int) {}
void MatchOnlineRoom::PlayerInvite(std::int64_t) {}
void MatchOnlineRoom::PlayerRemove(const std::string&) {}
void MatchOnlineRoom::Disconnect() {
    disconnecting = true;
}

MatchOnlineRoom* RoomOf(Match& _match) {
    return dynamic_cast<MatchOnlineRoom*>(_match.online.get());
}

}  // namespace twd
