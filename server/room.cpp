// A match room: seats, the custom lobby, the start of play and the end of it. What the
// match does while it runs, and the orders that reach it, live in room_match.cpp.
#include "server/room.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "generation/generator.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "persistence/match_writer.h"
#include "server/room_seen.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/map.h"

namespace twd {

namespace {

using Json = nlohmann::ordered_json;

// Limits the live seats and also the team numbers, 0 to 3. In a lobby seats_ itself can grow
// longer, since slots given up stay in it until the start.
constexpr int kMaxSeats = 4;

// The seat's loadout text (a JSON object of slots) as the map's player record keeps it.
PlayerLoadout LoadoutOf(const std::string& _text) {
    PlayerLoadout out;
    // Parsing with exceptions off yields a discarded value for bad text; that is not an object, so
    // each slot then comes out empty.
    const Json slots = Json::parse(_text, nullptr, false);
    auto slot = [&](const char* _name) {
        if (!slots.is_object()) return std::string();
        const auto it = slots.find(_name);
        return it != slots.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Absent slots are pushed as empty strings, so a position always means the same slot:
    // {"medal2":"x"} gives "", "x" and four more empty entries.
    for (const char* m : {"medal1", "medal2", "medal3", "medal4", "medal5", "medal6"})
        out.medals.push_back(slot(m));
    for (const char* c : {"camp", "hut", "outpost", "castle", "fortress"}) out.castles.push_back(slot(c));
    return out;
}

}  // namespace

// Opens the room with at most kMaxSeats seats, each starting with its own index as colour and
// team. The phase is chosen from kind_ because _opening.kind has been moved from by then, so kind_
// has to be declared before phase_ in the class.
Room::Room(std::int64_t _match_id, RoomOpening _opening, const GameData& _data, RoomSettings _settings,
           RoomSink& _sink, Store* _accounts, RoomEvents* _events, RoomLog _log, double _now)
    : match_id_(_match_id),
      kind_(std::move(_opening.kind)),
      data_(_data),
      settings_(_settings),
      sink_(_sink),
      accounts_(_accounts),
      store_(_accounts ? MatchStoreOf(*_accounts) : nullptr),
      events_(_events),
      log_(std::move(_log)),
      phase_(kind_ == "custom" ? Phase::Lobby : Phase::Waiting),
      phase_at_(_now) {
    for (RoomSeat& who : _opening.seats) {
        if (static_cast<int>(seats_.size()) == kMaxSeats) break;
        Seat seat;
        seat.who = std::move(who);
        seat.colour = static_cast<int>(seats_.size());
        seat.team = static_cast<int>(seats_.size());
        seats_.push_back(std::move(seat));
    }
    if (log_) log_("room-open", {{"match", match_id_}, {"kind", kind_}, {"seats", seats_.size()}});
}

Room::~Room() = default;

// A member is one connection, a seat is a player's place in the room. Gives -1 for a connection
// without a seat, which includes one that was replaced or removed.
int Room::SeatOfMember(int _member) const {
    const auto it = members_.find(_member);
    return it == members_.end() ? -1 : it->second;
}

// Finds seats that were given up too, so callers that care must look at `gone` themselves.
int Room::SeatOfUser(std::int64_t _user) const {
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (seats_[i].who.user_id == _user) return static_cast<int>(i);
    return -1;
}

// An event for a seat with no connection is dropped, not queued; a player who returns is brought
// up to date by SendMap.
void Room::Send(int _seat, std::string_view _event, Json _args) {
    if (_seat < 0 || static_cast<std::size_t>(_seat) >= seats_.size()) return;
    const Seat& s = seats_[static_cast<std::size_t>(_seat)];
    if (s.member >= 0) sink_.Emit(s.member, _event, std::move(_args));
}

void Room::Broadcast(std::string_view _event, const Json& _args, int _except) {
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (static_cast<int>(i) != _except) Send(static_cast<int>(i), _event, _args);
}

void Room::Broadcast(std::string_view _event, Json&& _args, int _except) {
    // Temporaries land in this overload, which copies the arguments for all receivers but the last
    // and moves them into that one. With seats 0 and 2 connected, seat 0 gets a copy and seat 2
    // the original.
    int last = -1;
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (static_cast<int>(i) != _except && seats_[i].member >= 0) last = static_cast<int>(i);
    for (int i = 0; i < last; ++i)
        if (i != _except) Send(i, _event, _args);
    if (last >= 0) Send(last, _event, std::move(_args));
}

// Tallies refusals by reason for the "room-end" log entry. The event name comes from the client,
// so the log takes only its first 32 characters.
void Room::Refuse(int _seat, const std::string& _event, const std::string& _reason) {
    ++refused_[_reason];
    if (log_)
        log_("room-refused",
             {{"match", match_id_}, {"seat", _seat}, {"command", _event.substr(0, 32)}, {"reason", _reason}});
}

bool Room::Spend(Seat& _seat, double _now) {
    // A token bucket holding two seconds' worth of orders. At an order_rate of 10 it holds 20
    // tokens, and an empty one regains 5 in half a second; each command costs one.
    const double cap = 2.0 * settings_.order_rate;
    _seat.tokens = std::min(cap, _seat.tokens + (_now - _seat.tokens_at) * settings_.order_rate);
    _seat.tokens_at = _now;
    if (_seat.tokens < 1) return false;
    _seat.tokens -= 1;
    return true;
}

bool Room::Playing(int _seat) const {
    const Seat& s = seats_[static_cast<std::size_t>(_seat)];
    // `present` stays set through a lost connection, so a player who dropped still counts as
    // playing until CheckDeparted or a quit marks the seat gone. The index must be valid, as it is
    // not checked here.
    return s.present && !s.gone;
}

// Seat numbers serve as player ids because Load numbers the map's players in seat order. Null
// until a match is loaded.
Player* Room::PlayerOf(int _seat) const {
    if (!headless_ || _seat < 0) return nullptr;
    return headless_->match->PlayerGet(_seat);
}

// Gives the reason when the user is turned away and nullopt when the user is seated.
std::optional<std::string> Room::Join(int _member, std::int64_t _user, double _now) {
    if (phase_ == Phase::Closed || phase_ == Phase::Finished) return std::string("the match is over");
    const int index = SeatOfUser(_user);
    if (index < 0) return std::string("no seat in this match");
    Seat& seat = seats_[static_cast<std::size_t>(index)];
    if (seat.gone) return std::string("the seat was given up");
    // A second connection for the same seat takes over from the first.
    if (seat.member >= 0) {
        // The old connection is forgotten before it is dropped, so a Leave arriving for it finds
        // no seat and cannot mark the new connection as lost.
        members_.erase(seat.member);
        sink_.Drop(seat.member);
    }
    const bool back = seat.present;
    // What the players see of each other comes from the accounts, as they are now.
    if (accounts_) {
        // The rating read here is the one End computes with. Name, rank and loadout enter the
        // match in Load, so refreshing them after that changes the seat record but not the running
        // match's player.
        if (const auto user = accounts_->User(_user)) {
            seat.who.username = user->username;
            seat.who.rating = user->elo;
            seat.who.xp = user->xp;
            seat.who.loadout = user->loadout;
            seat.rank_name = user->rank_name;
        }
        seat.items = accounts_->Items(_user);
    }
    seat.member = _member;
    seat.present = true;
    // Clears the departure time, which stops the grace period in CheckDeparted.
    seat.left_at = -1;
    // The new connection has to ask for the map itself; a request made by the previous one does
    // not count.
    seat.map_asked = false;
    seat.tokens = 2.0 * settings_.order_rate;
    seat.tokens_at = _now;
    members_[_member] = index;
    if (log_) log_("room-join", {{"match", match_id_}, {"seat", index}, {"user", _user}, {"again", back}});
    Broadcast("player-connection", Json::array({std::to_string(index), "on"}), index);
    if (phase_ == Phase::Lobby) {
        LobbySend(index);
        LobbyBroadcast();
    } else if (phase_ == Phase::Waiting) {
        // Looks at who has ever joined, not who is connected now: a player who joined and then
        // dropped does not hold up the loading.
        bool all = true;
        for (const Seat& s : seats_) all = all && s.present;
        if (all) {
            std::string why;
            if (!Load(&why)) {
                if (log_) log_("room-load-failed", {{"match", match_id_}, {"detail", why}});
                Broadcast("r", Json::array({"the map could not be loaded"}));
                Close();
            }
        }
    }
    return std::nullopt;
}

void Room::Leave(int _member, double _now) {
    const int index = SeatOfMember(_member);
    members_.erase(_member);
    // Connections already replaced in Join or removed from the lobby end here, leaving the seat as
    // it is.
    if (index < 0) return;
    Seat& seat = seats_[static_cast<std::size_t>(index)];
    if (seat.member != _member) return;
    seat.member = -1;
    // The seat stays present and only its grace period starts; a Join before it runs out takes the
    // seat back.
    seat.left_at = _now;
    if (log_) log_("room-leave", {{"match", match_id_}, {"seat", index}});
    Broadcast("player-connection", Json::array({std::to_string(index), "off"}), index);
}

void Room::Quit(std::int64_t _user, double _now) {
    const int index = SeatOfUser(_user);
    if (index < 0) return;
    Seat& seat = seats_[static_cast<std::size_t>(index)];
    if (seat.member >= 0) {
        // Copied first, because Leave resets seat.member to -1 and Drop still needs the number.
        const int member = seat.member;
        Leave(member, _now);
        sink_.Drop(member);
    }
    // Final, unlike a lost connection: Join refuses this seat from now on. In a loaded or running
    // match the next Tick sees in CheckDeparted whether one team remains.
    seat.gone = true;
    if (phase_ == Phase::Lobby && index == 0) {
        // The host left the lobby: nobody can start it any more.
        Broadcast("r", Json::array({"the host left"}));
        Close();
    }
}

void Room::Command(int _member, const std::string& _event, const Json& _args, double _now) {
    const int index = SeatOfMember(_member);
    if (index < 0) return;
    Seat& seat = seats_[static_cast<std::size_t>(index)];
    // The token is taken before anything else is looked at, so malformed and unknown commands use
    // up the rate as well.
    if (!Spend(seat, _now)) {
        Refuse(index, _event, "rate");
        return;
    }
    if (!_args.is_array()) {
        Refuse(index, _event, "arguments");
        return;
    }
    if (_event == "map") {
        // Remembered even when there is no match yet; Load then sends the map to each seat that
        // asked early.
        seat.map_asked = true;
        if (headless_) SendMap(index);
        return;
    }
    if (phase_ == Phase::Lobby) {
        // LobbyCommand only records the wish to start. CustomStart rebuilds seats_, so it runs
        // after LobbyCommand has returned, and `seat` must not be used past this point.
        start_asked_ = false;
        LobbyCommand(index, _event, _args);
        if (start_asked_ && StartState().empty()) CustomStart(_now);
        return;
    }
    if (_event == "rdy") {
        // Ready counts only between loading and the start of play; at other times it is ignored
        // without a refusal.
        if (phase_ != Phase::Loaded && phase_ != Phase::Countdown) return;
        // A repeated "rdy" stops here, so the others hear of each player's readiness once.
        if (seat.ready) return;
        seat.ready = true;
        if (Player* p = PlayerOf(index)) {
            // Kept in the match's player as well as the seat: ReadyCheck reads the seat's flag,
            // and the match holds its own.
            p->ready = true;
            Broadcast("m", Json::array({"rdy", std::to_string(index), ""}), index);
        }
        // A player is ready once its match has loaded: what it missed while loading it
        // hears now, itself included.
        for (std::size_t i = 0; i < seats_.size(); ++i)
            if (seats_[i].ready) Send(index, "m", Json::array({"rdy", std::to_string(i), ""}));
        return;
    }
    Order(index, _event, _args);
}

// ---- the custom lobby ----

void Room::LobbySend(int _seat) {
    Send(_seat, "setup", Json::array());
    Json players = Json::array();
    // The ids are seat indices and do not move while the lobby is open: with seat 1 given up, the
    // list holds 0 and 2.
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        const Seat& s = seats_[i];
        if (s.gone) continue;
        players.push_back({{"id", static_cast<int>(i)},
                           {"online_id", s.who.user_id},
                           {"name", s.who.username},
                           {"colour_id", s.colour},
                           {"team_id", s.team}});
    }
    // The player list travels as JSON text inside the argument array, hence the dump() instead of
    // a nested object.
    Send(_seat, "lobby", Json::array({Json{{"obj_players", players}}.dump()}));
    Send(_seat, "lobby-data",
         Json::array({"m-meta", meta_name_ + "," + meta_size_ + "," + meta_boats_ + "," + meta_max_, ""}));
    Send(_seat, "custom-start-state", Json::array({StartState()}));
}

void Room::LobbyBroadcast() {
    // Worked out once for all receivers, since StartState may parse the whole uploaded document.
    const std::string state = StartState();
    Broadcast("custom-start-state", Json::array({state}));
}

// Gives the first obstacle to starting, or an empty text when the lobby can start. Slots given up
// count for nothing here. The order of the tests decides which obstacle is shown: a lone player
// sees "players_minimum" before anything about teams or the map.
std::string Room::StartState() const {
    int players = 0;
    bool connected = true;
    std::vector<int> teams;
    for (const Seat& s : seats_) {
        if (s.gone) continue;
        ++players;
        connected = connected && s.member >= 0;
        if (std::find(teams.begin(), teams.end(), s.team) == teams.end()) teams.push_back(s.team);
    }
    // Text that is not a number reads as 0 and is raised to 2. With a maximum of "3", four live
    // players give "map_players".
    const int most = std::clamp(std::atoi(meta_max_.c_str()), 2, kMaxSeats);
    if (players < 2) return "players_minimum";
    if (!connected) return "players_connection";
    if (teams.size() < 2) return "teams_minimum";
    if (players > most) return "map_players";
    // An uploaded map needs a player record for every live seat; one with more is fine, as Load
    // leaves the surplus out.
    if (!document_.empty()) {
        MapExport doc;
        if (!Document::Read(document_, doc) || static_cast<int>(doc.obj_players.size()) < players)
            return "map_players";
    }
    return "";
}

// Handles one lobby event from a seated member. Each known event checks who may send it, then its
// arguments, then changes the room and tells the others; a failed check ends in Refuse with
// nothing sent to the sender, except for a rejected map.
void Room::LobbyCommand(int _seat, const std::string& _event, const Json& _args) {
    const bool host = _seat == 0;
    auto integer = [&](std::size_t _i, int& _out) {
        if (_args.size() <= _i) return false;
        const Json& v = _args[_i];
        if (v.is_number_integer()) {
            _out = v.get<int>();
            return true;
        }
        // "p-rem" names its slot as text.
        if (v.is_string()) {
            const std::string& t = v.get_ref<const std::string&>();
            // Nine digits at most, so the largest text, 999999999, still fits an int. Signs and
            // spaces are refused.
            if (t.empty() || t.size() > 9 || !std::all_of(t.begin(), t.end(), ::isdigit)) return false;
            _out = std::atoi(t.c_str());
            return true;
        }
        return false;
    };
    if (_event == "m-meta") {
        if (!host) return Refuse(_seat, _event, "not-host");
        if (_args.size() != 1 || !_args[0].is_string() || _args[0].get_ref<const std::string&>().size() > 200)
            return Refuse(_seat, _event, "arguments");
        std::vector<std::string> f;
        std::string part;
        // The added comma closes the last field: "Isle,m,1,3" gives the four fields Isle, m, 1 and
        // 3. A comma inside the name would shift the fields after it.
        for (char c : _args[0].get<std::string>() + ",") {
            if (c == ',') {
                f.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        meta_name_ = f.size() > 0 ? f[0] : "";
        // Missing or unknown fields fall back instead of being refused: size to "s", boats to "0".
        // A maximum of "9" becomes 4, "abc" becomes 2, and none at all becomes 4.
        meta_size_ = f.size() > 1 && (f[1] == "s" || f[1] == "m" || f[1] == "l") ? f[1] : "s";
        meta_boats_ = f.size() > 2 && f[2] == "1" ? "1" : "0";
        meta_max_ =
            f.size() > 3 && !f[3].empty() ? std::to_string(std::clamp(std::atoi(f[3].c_str()), 2, 4)) : "4";
        // A chosen map of the host's own replaces an uploaded one only when it uploads again.
        document_.clear();
        Broadcast(
            "lobby-data",
            Json::array({"m-meta", meta_name_ + "," + meta_size_ + "," + meta_boats_ + "," + meta_max_, ""}),
            _seat);
        LobbyBroadcast();
        return;
    }
    if (_event == "m-upload") {
        if (!host) return Refuse(_seat, _event, "not-host");
        if (_args.size() != 1 || !_args[0].is_string()) return Refuse(_seat, _event, "arguments");
        std::string why;
        // The check loads the map for trial, so a document that cannot start a match is refused
        // now and not when the host presses start.
        if (!DocumentCheck(data_, _args[0].get_ref<const std::string&>(), settings_.upload_limit, &why)) {
            Refuse(_seat, _event, "map");
            if (log_) log_("room-map-refused", {{"match", match_id_}, {"detail", why}});
            // A refused upload also discards the map accepted before it, and the host is told to
            // choose again.
            document_.clear();
            Send(_seat, "custom-start-state", Json::array({"map_select"}));
            return;
        }
        document_ = _args[0].get<std::string>();
        // The host's automatic choice is generated on its device and uploaded as it starts.
        MapExport doc;
        // Any other map waits for "custom-start"; this one asks to start as soon as it arrives.
        start_asked_ = Document::Read(document_, doc) && doc.name == "custom-auto";
        LobbyBroadcast();
        return;
    }
    if (_event == "custom-start") {
        if (!host) return Refuse(_seat, _event, "not-host");
        const std::string state = StartState();
        if (!state.empty()) Send(_seat, "custom-start-state", Json::array({state}));
        // This is a request only: Command asks StartState again and starts when nothing stands in
        // the way.
        start_asked_ = true;
        return;
    }
    // "p-c" sets a slot's colour and "p-t" its team. Both want real integers, so the text form
    // that `integer` also reads is turned away here.
    if (_event == "p-c" || _event == "p-t") {
        int slot = -1, value = -1;
        if (_args.size() != 2 || !_args[0].is_number_integer() || !_args[1].is_number_integer() ||
            !integer(0, slot) || !integer(1, value))
            return Refuse(_seat, _event, "arguments");
        // The host arranges every slot; a guest only their own.
        if (slot < 0 || slot >= static_cast<int>(seats_.size()) ||
            seats_[static_cast<std::size_t>(slot)].gone || (!host && slot != _seat))
            return Refuse(_seat, _event, "slot");
        // Colours run from 0 to 7, teams from 0 to 3.
        if (value < 0 || value >= (_event == "p-c" ? 8 : kMaxSeats)) return Refuse(_seat, _event, "value");
        Seat& s = seats_[static_cast<std::size_t>(slot)];
        if (_event == "p-c") {
            // Asking for 1 while other slots hold 1 and 2 steps to 2, then to 3, which is free.
            // Values from 4 to 7 are not stepped.
            const auto taken = [&](int _colour) {
                for (std::size_t i = 0; i < seats_.size(); ++i)
                    if (static_cast<int>(i) != slot && !seats_[i].gone && seats_[i].colour == _colour)
                        return true;
                return false;
            };
            // The game steps a slot through the first four colours (1, 2, 3, 0); one another
            // slot holds is passed over, so every tap moves the slot on.
            if (value < kMaxSeats)
                for (int step = 0; step < kMaxSeats && taken(value); ++step) value = (value + 1) % kMaxSeats;
            // At most three other slots are live, so the stepping finds a free colour among the
            // first four; this refuses only a taken colour from 4 to 7.
            if (taken(value)) return Refuse(_seat, _event, "colour-taken");
            s.colour = value;
        } else {
            s.team = value;
        }
        // Goes to the sender too, because the colour that was set may differ from the one asked
        // for.
        Broadcast("lobby-data", Json::array({_event, std::to_string(slot), std::to_string(value)}));
        LobbyBroadcast();
        return;
    }
    if (_event == "p-inv") {
        if (!host) return Refuse(_seat, _event, "not-host");
        if (_args.size() != 1 || !_args[0].is_number_integer()) return Refuse(_seat, _event, "arguments");
        const std::int64_t user = _args[0].get<std::int64_t>();
        // SeatOfUser also finds slots given up, so someone removed from this lobby or gone from it
        // cannot be invited to it again.
        if (user <= 0 || SeatOfUser(user) >= 0) return Refuse(_seat, _event, "invitee");
        int live = 0;
        for (const Seat& s : seats_) live += s.gone ? 0 : 1;
        // Each invitation adds a new slot, even when earlier ones were given up. The second limit
        // therefore bounds the list where the count of live players alone would not.
        if (live >= kMaxSeats || static_cast<int>(seats_.size()) >= 16) return Refuse(_seat, _event, "full");
        // Only a friend of the host is invited; anyone else would sit in a slot they never
        // hear of, and the lobby could not start without them.
        if (accounts_) {
            const auto friendship = accounts_->FriendshipBetween(seats_[0].who.user_id, user);
            if (!friendship || friendship->state != "yes") return Refuse(_seat, _event, "not-friend");
        }
        Seat seat;
        seat.who.user_id = user;
        seat.who.username = "?";
        std::vector<int> used;
        // Takes the first colour, counting up from the seat's default, that no live slot holds;
        // colours of slots given up can be used again.
        for (const Seat& s : seats_)
            if (!s.gone) used.push_back(s.colour);
        while (std::find(used.begin(), used.end(), seat.colour) != used.end()) ++seat.colour;
        // The number of live players before this one, so it stays below kMaxSeats.
        seat.team = live;
        const int slot = static_cast<int>(seats_.size());
        // Growing the vector may move every seat in memory, which ends the references callers hold
        // into it.
        seats_.push_back(seat);
        Broadcast("lobby-data",
                  Json::array({"p-inv", std::to_string(slot) + ":" + std::to_string(seat.colour),
                               std::to_string(user)}));
        if (events_) events_->Invite(match_id_, seats_[0].who.user_id, user);
        LobbyBroadcast();
        return;
    }
    if (_event == "p-rem") {
        int slot = -1;
        if (_args.size() != 1 || !integer(0, slot)) return Refuse(_seat, _event, "arguments");
        if (slot < 0 || slot >= static_cast<int>(seats_.size()) ||
            seats_[static_cast<std::size_t>(slot)].gone)
            return Refuse(_seat, _event, "slot");
        // The host removes others; anyone may leave their own slot, the host excepted.
        if ((!host && slot != _seat) || slot == 0) return Refuse(_seat, _event, "slot");
        // Sent before the slot is closed, so the removed player still hears it.
        Broadcast("lobby-data", Json::array({"p-rem", std::to_string(slot), "True"}));
        Seat& s = seats_[static_cast<std::size_t>(slot)];
        s.gone = true;
        if (s.member >= 0) {
            // Forgotten before the drop, as in Join, so a Leave for this connection finds no seat.
            members_.erase(s.member);
            sink_.Drop(s.member);
            s.member = -1;
        }
        LobbyBroadcast();
        return;
    }
    // Each known event returns above, so only unknown names reach this line.
    Refuse(_seat, _event, "unknown-event");
}

void Room::CustomStart(double _now) {
    // Slots given up leave the room for good; the rest play in slot order.
    std::vector<Seat> kept;
    // Maps old seat numbers to new ones: with seats 0, 1 and 2 and seat 1 given up, it holds 0 to
    // 0 and 2 to 1. members_ has to be rewritten with it, or a connection would act for the wrong
    // seat.
    std::map<int, int> moved;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (seats_[i].gone) continue;
        moved[static_cast<int>(i)] = static_cast<int>(kept.size());
        kept.push_back(seats_[i]);
    }
    seats_ = std::move(kept);
    std::map<int, int> members;
    for (auto& [member, seat] : members_)
        if (moved.count(seat)) members[member] = moved[seat];
    members_ = std::move(members);
    std::string why;
    if (!Load(&why)) {
        if (log_) log_("room-load-failed", {{"match", match_id_}, {"detail", why}});
        // Seat 0 is still the host: that slot cannot be removed, and the room closes when the host
        // quits. The closed-up seats stay as they are when the lobby resumes.
        Send(0, "custom-start-state", Json::array({"map_select"}));
        phase_ = Phase::Lobby;
        headless_.reset();
        return;
    }
    // ReadyCheck measures its waiting time from here.
    phase_at_ = _now;
}

// ---- the match's start ----

bool Room::DocumentCheck(const GameData& _data, const std::string& _json, std::size_t _limit,
                         std::string* _error) {
    // Size comes first, before any parsing, and the map's dimensions are checked before the costly
    // trial load.
    if (_json.size() > _limit) {
        if (_error) *_error = "larger than the upload limit";
        return false;
    }
    auto map = std::make_unique<Map>();
    if (!Document::ReadMap(_json, *map, _error)) return false;
    if (map->width <= 0 || map->height <= 0 || map->width > MatchLoader::kMaxSide ||
        map->height > MatchLoader::kMaxSide) {
        if (_error) *_error = "the map's size is out of range";
        return false;
    }
    if (map->obj_players.size() < 2) {
        if (_error) *_error = "the map has fewer than two players";
        return false;
    }
    // The same loader a file goes through: a document it refuses is refused here.
    HeadlessMatch trial(_data);
    trial.autosave = false;
    LoadOptions options;
    options.client_player = false;
    // The trial takes ownership of the map and is thrown away on return; only the verdict and the
    // error text remain.
    return trial.Load(std::move(map), "online-check", options, _error);
}

bool Room::UseDocument(const std::string& _json, std::string* _error) {
    // A refused document leaves the previous one in place.
    if (!DocumentCheck(data_, _json, settings_.upload_limit, _error)) return false;
    document_ = _json;
    return true;
}

// Builds the match in three steps: a map from the document or the generator, player records
// overwritten from the seats, then the load itself. The caller must have settled the seats first,
// because their order fixes the player ids.
bool Room::Load(std::string* _error) {
    auto map = std::make_unique<Map>();
    const int players = static_cast<int>(seats_.size());
    if (!document_.empty()) {
        if (!Document::ReadMap(document_, *map, _error)) return false;
        // Players of the map beyond the seats leave with their castles and knights.
        std::vector<int> kept;
        std::vector<PlayerExport> records;
        // The first players in the map's own order are kept, as many as there are seats.
        for (const PlayerExport& p : map->obj_players)
            if (static_cast<int>(records.size()) < players) {
                kept.push_back(p.id);
                records.push_back(p);
            }
        const auto held = [&](int _id) { return std::find(kept.begin(), kept.end(), _id) != kept.end(); };
        // Castles and knights without a kept owner go now, so the lookups in `renumber` below find
        // an entry for each one left.
        std::erase_if(map->obj_castles, [&](const CastleExport& c) { return !held(c.player_id); });
        std::erase_if(map->obj_knights, [&](const KnightExport& k) { return !held(k.player_id); });
        // Seat i plays the map's i-th player; ids are renumbered to the seats.
        std::map<int, int> renumber;
        // A document whose kept players have ids 3 and 7 gives 3 to 0 and 7 to 1.
        for (int i = 0; i < static_cast<int>(records.size()); ++i)
            renumber[records[static_cast<std::size_t>(i)].id] = i;
        for (auto& c : map->obj_castles) c.player_id = renumber[c.player_id];
        for (auto& k : map->obj_knights) k.player_id = renumber[k.player_id];
        map->obj_players = std::move(records);
        map->data_players_tech.clear();
    } else {
        // Two players get a side of 20, three or four get 30; a custom room goes by the size its
        // host chose.
        const int side = kind_ == "custom" ? MapSize(meta_size_) : players <= 2 ? 20 : 30;
        MapGenerator(*map).Generate(side, side, players);
        // Each player starts on an island of their own: quick and ranked rooms sail, as a
        // skirmish does by default; a custom room as its host chose.
        map->boats = kind_ != "custom" || meta_boats_ == "1";
        map->name = kind_;
        // The generator's own player list is replaced, so there is exactly one record for each
        // seat.
        map->obj_players.clear();
        for (int i = 0; i < players; ++i)
            map->obj_players.emplace_back(i, i, i, "player", 9, 9, 9, 5, -1, -1);
    }
    // Only a document can fall short here, for instance a two-player map for three seats; the
    // generated branch makes one record per seat.
    if (static_cast<int>(map->obj_players.size()) < players) {
        if (_error) *_error = "the map has fewer players than the room";
        return false;
    }
    // Set for both kinds of map, so an uploaded document cannot bring its own ranked flag, fog
    // setting or elapsed time into the match.
    map->ranked = kind_ == "ranked";
    map->custom = kind_ == "custom";
    map->fog = true;
    map->tutorial_no = 0;
    map->runtime = 0;
    map->gametime = 0;
    for (int i = 0; i < players; ++i) {
        const Seat& s = seats_[static_cast<std::size_t>(i)];
        PlayerExport& p = map->obj_players[static_cast<std::size_t>(i)];
        // Identity comes from the seat, whatever the document said about its players.
        p.id = i;
        p.online_id = static_cast<int>(s.who.user_id);
        p.name = s.who.username;
        p.rank_name = s.rank_name.empty() ? "unranked-0" : s.rank_name;
        p.loadout = LoadoutOf(s.who.loadout);
        p.type = computer_stand_ins ? "cpu" : "player";
        p.ready = false;
        // Only a custom room takes colour and team from the lobby; other rooms keep those already
        // in the map's records.
        if (kind_ == "custom") {
            p.colour_id = s.colour;
            p.team_id = s.team;
        }
    }
    auto headless = std::make_unique<HeadlessMatch>(data_);
    headless->autosave = false;
    LoadOptions options;
    options.client_player = false;
    // A failure up to this point leaves headless_ and phase_ untouched; both change only once the
    // match has loaded.
    if (!headless->Load(std::move(map), "online-" + std::to_string(match_id_), options, _error)) return false;
    // The match stands still through loading and countdown until Begin releases it.
    headless->match->paused = true;
    headless_ = std::move(headless);
    phase_ = Phase::Loaded;
    ObserveStart();
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (seats_[i].map_asked) SendMap(static_cast<int>(i));
    if (log_) log_("room-loaded", {{"match", match_id_}, {"players", players}});
    return true;
}

// Brings one seat to the present moment, whether it loads for the first time or returns in
// mid-match. The map goes first, then what CatchUp adds, then the countdown or the running clock.
void Room::SendMap(int _seat) {
    Send(_seat, "map", Json::array({MapDocument(_seat)}));
    CatchUp(_seat);
    // Before the first number has been shown the value is -1, and the next Tick broadcasts it to
    // everyone anyway.
    if (phase_ == Phase::Countdown && countdown_shown_ > 0)
        Send(_seat, "countdown", Json::array({countdown_shown_}));
    if (phase_ == Phase::Running) {
        Send(_seat, "begin", Json::array());
        SendTime(_seat);
    }
}

void Room::ReadyCheck(double _now) {
    bool all = true;
    // Only connected players are waited for, so one who dropped cannot hold up the countdown;
    // after ready_seconds it starts without the rest.
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (Playing(static_cast<int>(i)) && seats_[i].member >= 0) all = all && seats_[i].ready;
    if (all || _now - phase_at_ >= settings_.ready_seconds) {
        phase_ = Phase::Countdown;
        phase_at_ = _now;
        // No real count equals -1, so the first Tick of the countdown shows its number.
        countdown_shown_ = -1;
    }
}

void Room::Begin() {
    Match& m = *headless_->match;
    m.paused = false;
    phase_ = Phase::Running;
    Broadcast("countdown", Json::array({0}));
    Broadcast("begin", Json::array());
    if (log_) log_("room-begin", {{"match", match_id_}});
}

// Moves the room through its phases; the caller's regular calls are what make time pass here. Each
// call handles the phase it finds on entry, so a phase entered during a call gets its own work on
// the next one.
void Room::Tick(double _now) {
    switch (phase_) {
        case Phase::Lobby:
            // A lobby nobody is in any more closes.
            if (members_.empty() && _now - phase_at_ >= settings_.grace_seconds) Close();
            return;
        case Phase::Waiting: {
            // A full room loads from Join before this runs out.
            if (_now - phase_at_ < settings_.join_seconds) return;
            // The wait is over: whoever came plays, when they are enough for a match.
            std::vector<Seat> came;
            for (Seat& s : seats_)
                if (s.present) came.push_back(s);
            // No match was played, so the room closes without results.
            if (came.size() < 2) {
                Broadcast("r", Json::array({"not enough players joined"}));
                Close();
                return;
            }
            std::map<int, int> members;
            // Seats nobody took are removed for good, and a user arriving later is told there is
            // no seat. The rest move up, so members_ is rebuilt from their new positions.
            seats_ = std::move(came);
            for (std::size_t i = 0; i < seats_.size(); ++i)
                if (seats_[i].member >= 0) members[seats_[i].member] = static_cast<int>(i);
            members_ = std::move(members);
            std::string why;
            if (!Load(&why)) {
                if (log_) log_("room-load-failed", {{"match", match_id_}, {"detail", why}});
                Broadcast("r", Json::array({"the map could not be loaded"}));
                Close();
            }
            phase_at_ = _now;
            return;
        }
        case Phase::Loaded:
            ReadyCheck(_now);
            CheckDeparted(_now);
            return;
        case Phase::Countdown: {
            // Rounding up shows each number for a full second: with three seconds, 0.2 s in gives
            // 3, 2.1 s in gives 1, and at 3 s play begins. Ticks between changes send nothing.
            const int left = static_cast<int>(std::ceil(settings_.countdown_seconds - (_now - phase_at_)));
            if (left <= 0) {
                Begin();
            } else if (left != countdown_shown_) {
                countdown_shown_ = left;
                Broadcast("countdown", Json::array({left}));
            }
            return;
        }
        case Phase::Running:
            Frame();
            CheckDeparted(_now);
            // CheckDeparted may just have ended the match, so the phase is read again before the
            // simulation's own winner is used.
            if (phase_ == Phase::Running && headless_->match->finished())
                End(headless_->match->winner_team(), _now);
            return;
        case Phase::Finished:
            // The room lingers after the results, then drops its remaining connections.
            if (_now - phase_at_ >= settings_.close_seconds) Close();
            return;
        case Phase::Closed:
            return;
    }
}

void Room::CheckDeparted(double _now) {
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        Seat& s = seats_[i];
        // Skips seats already lost, never taken, or connected now; what remains is a player who
        // left and has not returned.
        if (s.gone || !s.present || s.member >= 0 || s.left_at < 0) continue;
        if (_now - s.left_at < settings_.grace_seconds) continue;
        s.gone = true;
        if (log_) log_("room-seat-lost", {{"match", match_id_}, {"seat", i}});
    }
    // Once every seat still in the match (not lost, not quit) is on one team, that team
    // has won.
    int team = -1;
    bool one = true;
    int left = 0;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (!Playing(static_cast<int>(i))) continue;
        ++left;
        const Player* p = PlayerOf(static_cast<int>(i));
        // The match's own team is preferred, and the seat's serves when there is no player record.
        const int t = p && p->team ? p->team->id : seats_[i].team;
        if (team == -1) team = t;
        one = one && t == team;
    }
    // With nobody left there is no winner, so neither ratings nor experience change.
    if (left == 0) {
        End(-1, _now);
    } else if (one) {
        End(team, _now);
    }
}

// ---- the end ----

std::string Room::RankName(const GameData& _data, std::int64_t _elo, int _played, int _placements) {
    // Until the placement matches are done the name carries the number played: 3 of 10 gives
    // "unranked-3".
    if (_played < _placements || _data.rank.empty()) return "unranked-" + std::to_string(_played);
    // The table must run from most points to fewest, since the first entry strictly below the
    // rating wins. With 2000, 1500 and 1000, a rating of 1500 gets the 1000 entry. A rating above
    // none of them gets the last.
    std::size_t index = _data.rank.size() - 1;
    for (std::size_t i = 0; i < _data.rank.size(); ++i)
        if (_data.rank[i].points < _elo) {
            index = i;
            break;
        }
    std::string name = _data.rank[index].name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

std::int64_t Room::EloChange(std::int64_t _own, double _other, bool _won, int _k) {
    // The expected score is 0.5 for equal ratings, so a factor of 32 gives 16 up or down. At 1000
    // against 1400 it is 1/11: a win brings 29 and a loss costs 3.
    const double expected = 1.0 / (1.0 + std::pow(10.0, (_other - static_cast<double>(_own)) / 400.0));
    return static_cast<std::int64_t>(std::nearbyint(_k * ((_won ? 1.0 : 0.0) - expected)));
}

void Room::End(int _winner_team, double _now) {
    // Several paths can report the end; only the first settles the match, so results are not
    // counted twice.
    if (phase_ == Phase::Finished || phase_ == Phase::Closed) return;
    // Read before phase_ is overwritten below. A match that ends while loading or counting down
    // was not played and changes no ratings.
    const bool played = headless_ && (phase_ == Phase::Running);
    // A match that finished by itself already knows its winner; one ended from outside, by
    // departures or a stop, is told here, with null for no winner.
    if (headless_ && !headless_->match->finished()) {
        Match& m = *headless_->match;
        m.GameOver(_winner_team >= 0 ? m.TeamGet(_winner_team) : nullptr, false);
    }
    phase_ = Phase::Finished;
    phase_at_ = _now;
    // Results: every seat that took part; only a played match with a winner changes ratings.
    MatchResult result;
    result.match_id = match_id_;
    result.ranked = kind_ == "ranked" && _winner_team >= 0 && played;
    result.winner_team = _winner_team;
    result.ended = static_cast<std::int64_t>(std::time(nullptr));
    std::vector<double> ratings;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        const Seat& s = seats_[i];
        // Seats never taken get no result, but a player who joined and then quit or dropped still
        // does, and can lose rating.
        if (!s.present) continue;
        const Player* p = PlayerOf(static_cast<int>(i));
        MatchPlayerResult r;
        r.user_id = s.who.user_id;
        r.team_id = p && p->team ? p->team->id : s.team;
        r.winner = _winner_team >= 0 && r.team_id == _winner_team;
        // Everyone earns xp_played and winners xp_won on top; without a winner or any play it is
        // 0.
        r.xp_gain = played && _winner_team >= 0 ? settings_.xp_played + (r.winner ? settings_.xp_won : 0) : 0;
        result.players.push_back(r);
    }
    if (result.ranked) {
        // Each player is rated against the average of everyone on other teams: opponents at 1100
        // and 1300 count as 1200. Ratings come from the seats, which this loop does not change, so
        // the order of players makes no difference.
        for (MatchPlayerResult& r : result.players) {
            double sum = 0;
            int n = 0;
            for (std::size_t i = 0; i < seats_.size(); ++i) {
                const Seat& s = seats_[i];
                const auto other =
                    std::find_if(result.players.begin(), result.players.end(),
                                 [&](const MatchPlayerResult& o) { return o.user_id == s.who.user_id; });
                if (other == result.players.end() || other->team_id == r.team_id) continue;
                sum += static_cast<double>(s.who.rating);
                ++n;
            }
            const Seat& own = seats_[static_cast<std::size_t>(SeatOfUser(r.user_id))];
            r.elo_change = n > 0 ? EloChange(own.who.rating, sum / n, r.winner, settings_.elo_k) : 0;
            int before = 0;
            // The count is read before this match is settled, hence the + 1 below. Without a store
            // or an answer it stays 0.
            if (store_)
                if (const auto count = store_->RankedPlayed(r.user_id)) before = *count;
            r.rank_name =
                RankName(data_, own.who.rating + r.elo_change, before + 1, settings_.placement_matches);
        }
    }
    // A room without a store has nothing to save and counts as saved, so its gains are still
    // shown.
    bool saved = store_ == nullptr;
    if (store_) saved = store_->SettleMatch(result);
    if (log_)
        log_("room-end", {{"match", match_id_},
                          {"winner_team", _winner_team},
                          {"ranked", result.ranked},
                          {"saved", saved},
                          {"refused", refused_}});
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        const Seat& s = seats_[i];
        const auto r = std::find_if(result.players.begin(), result.players.end(),
                                    [&](const MatchPlayerResult& o) { return o.user_id == s.who.user_id; });
        if (r == result.players.end()) continue;
        const std::string rank = result.ranked         ? r->rank_name
                                 : s.rank_name.empty() ? "unranked-0"
                                                       : s.rank_name;
        // When saving failed the gains are sent as 0, so no player is shown points that were not
        // kept.
        Send(static_cast<int>(i), "go",
             Json::array(
                 {_winner_team, saved ? r->xp_gain : 0, saved && result.ranked ? r->elo_change : 0, rank}));
    }
    last_result_ = result;
    last_saved_ = saved;
}

void Room::Stop(double _now) {
    if (phase_ == Phase::Closed) return;
    if (phase_ != Phase::Finished) {
        // "go" without a winner: the game shows the match as cancelled.
        End(-1, _now);
        Broadcast("r", Json::array({"the server is stopping"}));
    }
    Close();
}

void Room::Close() {
    if (phase_ == Phase::Closed) return;
    // Set first, so a second Close returns at once and the listener is told only once.
    phase_ = Phase::Closed;
    for (auto& [member, seat] : members_) sink_.Drop(member);
    members_.clear();
    for (Seat& s : seats_) s.member = -1;
    if (log_) log_("room-closed", {{"match", match_id_}});
    // Comes last, when the room has no members left and its phase is final.
    if (events_) events_->Closed(match_id_);
}

}  // namespace twd
