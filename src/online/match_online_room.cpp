/*
 * Joins a match's room over one socket and turns the room's text events into changes to the match,
 * the lobby and the view, while the player's commands go out as short events. Join notes the
 * details, and Poll connects after a short delay and then drives the socket. RoomEvent sorts what
 * arrives and passes match state to WebData. A map from the room starts a load; state events are
 * held meanwhile, and Loaded replays them in order. Knights, castles and tiles change when the
 * room's events arrive, not when a command is sent. Once `disconnecting` is set, commands and
 * connection events are ignored.
 */
#include "online/match_online_room.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "ai/node.h"
#include "ai/node_grid.h"
#include "ai/pathfinder.h"
#include "online/online_socket.h"
#include "persistence/document.h"
#include "platform/log.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/team.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

namespace {

// A load takes a few frames; a room that says more than this meanwhile is not followed.
constexpr size_t kHeldLimit = 20000;

// The fields of a text split on one character ("a:b" → {"a", "b"}).
std::vector<std::string> Split(const std::string& _text, char _on) {
    // Empty fields are kept and the result has at least one entry, even for an empty text, so
    // callers may read f[0] unchecked: "3:" gives {"3", ""}.
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = _text.find(_on, start);
        out.push_back(_text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// Leading spaces and one plus sign are skipped by hand because from_chars accepts neither.
// Trailing text is ignored (" +42:x" gives 42); text that is no number, or one too large for the
// type, gives 0.
long long ParseLong(const std::string& _o) {
    long long v = 0;
    const char* b = _o.data();
    const char* e = b + _o.size();
    while (b < e && *b == ' ') ++b;
    if (b < e && *b == '+') ++b;
    std::from_chars(b, e, v);
    return v;
}

double ParseDouble(const std::string& _o) {
    double v = 0;
    const char* b = _o.data();
    const char* e = b + _o.size();
    while (b < e && *b == ' ') ++b;
    if (b < e && *b == '+') ++b;
    std::from_chars(b, e, v);
    // from_chars also reads "inf" and "nan"; these become 0 so that they cannot spread through
    // positions and distances.
    return std::isfinite(v) ? v : 0;
}

// Wall-clock milliseconds since the epoch, passed to EmoteShow where the "e" event passes the
// number sent by the room.
double NowMilliseconds() {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

MatchOnlineRoom::MatchOnlineRoom() = default;

MatchOnlineRoom::~MatchOnlineRoom() {
    // Set before closing, so that a disconnect event raised by the close returns early instead of
    // reaching the view.
    disconnecting = true;
    if (room_) room_->Close();
}

// ---- readers ----

bool MatchOnlineRoom::ParseBool(const std::string& _o) {
    // Just "0" and "false", in any letter case, count as false. An empty text is true, and so is a
    // missing argument, which RoomEvent hands on as empty.
    std::string lower;
    for (char c : _o) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !(_o == "0" || lower == "false");
}

int MatchOnlineRoom::ParseInt(const std::string& _o) {
    const long long v = ParseLong(_o);
    // Clamped because a plain cast would wrap: "3000000000" becomes 2147483647 rather than a
    // negative number.
    return static_cast<int>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

float MatchOnlineRoom::ParseFloat(const std::string& _o) {
    return static_cast<float>(ParseDouble(_o));
}

// Event arguments come as mixed JSON types and are handled as text from here on. Booleans become
// "True" and "False" with a capital, which LobbyData's "p-rem" compares against; numbers, arrays
// and objects keep their JSON spelling.
std::string MatchOnlineRoom::Text(const Json& _v) {
    if (_v.is_string()) return _v.get<std::string>();
    if (_v.is_null()) return {};
    if (_v.is_boolean()) return _v.get<bool>() ? "True" : "False";
    return _v.dump();
}

// ---- joining ----

std::string MatchOnlineRoom::RoomUrl(const std::string& _address, const Address& _where) {
    return std::string(_where.tls ? "https://" : "http://") + _address + ":" + std::to_string(_where.port);
}

// Nothing is sent yet: Poll connects once its own `_now` reaches the time set here, so both must
// come from the same clock. The match is kept by pointer, not copied.
void MatchOnlineRoom::Join(Match& _match, const std::string& _address, int _match_id,
                           const std::string& _token, bool _custom, const Address& _where, double _now) {
    match_ = &_match;
    custom = _custom;
    address_ = _address;
    token_ = _token;
    where_ = _where;
    match_id = _match_id;
    // The page that asked waits out its animation before the match goes.
    join_at_ = _now + 0.15;
}

void MatchOnlineRoom::Connect() {
    // A negative time means that no join is waiting; without this Poll would connect again on its
    // next call.
    join_at_ = -1;
    if (!view_->MenuState("Menu - Connecting")) view_->MenuSet("connecting", false);
    status_ = "Connecting..";
    view_->StatusText(status_);
    view_->MatchUnload();
    OnlineSocket::Options o;
    o.url = RoomUrl(address_, where_);
    // The match id names the namespace: match 42 is joined at "/42".
    o.nsp = "/" + std::to_string(match_id);
    o.query = {{"gc", "twd"}, {"token", token_}};
    o.ca_file = where_.ca_file;
    room_ = std::make_unique<OnlineSocket>(std::move(o));
    // One connection carries the room's namespace: its connect is both the server's and the
    // room's, its loss both.
    room_->On("connect", [this](const Json&) {
        ServerConnected();
        RoomConnected();
    });
    room_->On("disconnect", [this](const Json&) {
        ServerDisconnected();
        RoomDisconnected();
    });
    room_->On("connect_error", [this](const Json& _args) {
        const std::string message = _args.empty() ? std::string() : Text(_args[0]);
        // A failure before the first connection is treated as a refusal and goes to ServerError.
        // Later ones happen while trying to get back in and are just logged.
        if (ever_connected_)
            Log::Dev("MatchOnline | GameRoomError.." + message);
        else
            ServerError(message);
    });
    for (const char* e : {"r", "m", "player-connection", "begin", "custom-start-state", "setup", "go", "map",
                          "lobby", "lobby-data", "stat", "countdown"}) {
        const std::string name = e;
        room_->On(name, [this, name](const Json& _args) { RoomEvent(name, _args); });
    }
    // Comes after the handlers are registered, so that no event can arrive before there is
    // something to take it.
    room_->Connect();
}

void MatchOnlineRoom::Poll(double _now) {
    if (join_at_ >= 0 && _now >= join_at_) Connect();
    if (room_) room_->Poll();
}

void MatchOnlineRoom::Loaded() {
    // Must come before the replay: while this is false, WebData holds or drops events instead of
    // applying them.
    loaded = true;
    // When "begin" came during the load, RoomEvent could only note it in `begun`, so the pause is
    // lifted here.
    if (begun && match_) match_->paused = false;
    // Moved into a local first, so the loop does not depend on `held`, which other paths may clear
    // or refill. The order of arrival is kept, as later events build on earlier ones.
    auto waiting = std::move(held);
    held.clear();
    for (const auto& e : waiting) WebData(e[0], e[1], e[2]);
}

bool MatchOnlineRoom::joined() const {
    return room_ && room_->connected() && !disconnecting;
}

void MatchOnlineRoom::Disconnect() {
    disconnecting = true;
    join_at_ = -1;
    // The socket stays until this client goes: a handler may be closing it from inside.
    if (room_) room_->Close();
}

bool MatchOnlineRoom::Finished() const {
    // Having no match counts as finished.
    return !match_ || match_->finished();
}

void MatchOnlineRoom::ServerConnected() {
    if (disconnecting) return;
    ever_connected_ = true;
    // Back after a lost room: the match starts again from the room's map.
    if (view_->ReconnectShown()) {
        // With both flags reset, the room's next map starts a new load, and Loaded leaves the
        // pause alone until "begin" has come again.
        view_->MatchUnload();
        loaded = false;
        begun = false;
    }
    view_->ReconnectShow(false);
    status_ = "Joining match..";
    view_->StatusText(status_);
    // A custom match stays on its lobby here; RoomMap opens the loading page when the map arrives.
    if (!custom) view_->MenuSet("loading", false);
}

// Runs right after ServerConnected in the same connect event. It asks for the map, and RoomMap
// takes over when the "map" event comes.
void MatchOnlineRoom::RoomConnected() {
    if (disconnecting) return;
    status_ = "Joined #" + std::to_string(match_id);
    view_->StatusText(status_);
    Send("map");
}

void MatchOnlineRoom::ServerError(const std::string& _message) {
    if (!match_ || match_->finished()) return;
    Log::Dev("MatchOnline | ServerError.." + _message);
    // The refusal is shown only while the connecting page is up; the next line then leads back to
    // the online page unless the match is on screen.
    if (view_->MenuState("Menu - Connecting")) view_->Overlay("error_match_refused", _message);
    if (!view_->MenuState("Menu - Match")) view_->MenuSet("online", true);
}

// Handles a lost connection after the match has finished, while RoomDisconnected handles one
// during play, so a single loss shows one of the two overlays and not both.
void MatchOnlineRoom::ServerDisconnected() {
    if (disconnecting) return;
    if (match_ && match_->finished()) {
        view_->Overlay("error_server_disconnect");
        if (view_->SubMenu() == "custom") view_->MenuSet("online", false);
    }
}

void MatchOnlineRoom::RoomDisconnected() {
    if (disconnecting || !match_ || match_->finished()) return;
    // From now on WebData drops state events until a new map starts loading, so the stale match no
    // longer changes.
    loaded = false;
    view_->Overlay("error_match_disconnect");
    view_->ScoreboardDisconnected();
    view_->ReconnectShow(true);
}

void MatchOnlineRoom::RoomRejected(const std::string& _reason) {
    Log::Dev("MatchOnline | RoomRejected.." + _reason);
    // Comes before the menu change and sets `disconnecting`, so the closing socket brings up no
    // reconnect notice.
    Disconnect();
    view_->MenuSet("main-reload", false);
}

// ---- commands ----

void MatchOnlineRoom::Send(const std::string& _event, Json _args) {
    // A command given without a connection is dropped, not queued for later.
    if (!room_ || disconnecting || !room_->connected()) return;
    // The last few only: a long match sends thousands.
    if (sent.size() >= 32) sent.erase(sent.begin());
    // Copied here before the next line moves the arguments away; swapping the two would record an
    // empty command.
    sent.emplace_back(_event, _args);
    room_->Emit(_event, std::move(_args));
}

void MatchOnlineRoom::Ready() {
    Player* local = match_ ? match_->local_player : nullptr;
    // `ready` is set when the room's "rdy" event arrives, so until then a repeated press is sent
    // again, and after that it is not.
    if (local && local->ready) return;
    Send("rdy");
}

void MatchOnlineRoom::SpeedSet(float _speed) {
    // Just a note of what was asked for; the match changes its speed when the room's "sp" event
    // comes.
    requested_speed = _speed;
    Send("sp", Json::array({_speed}));
}

void MatchOnlineRoom::KnightMove(int _id, const Coord& _target) {
    Send("km", Json::array({_id, _target.text()}));
}

void MatchOnlineRoom::KnightFarm(Knight* _k) {
    if (!_k) return;
    // Works as a toggle on the state last reported by the room: a farming knight sends 0 to stop,
    // an idle one sends 1 to start.
    Send("kf", Json::array({_k->id, _k->farming ? 0 : 1}));
}

void MatchOnlineRoom::KnightGuard(Knight* _k, bool _guard) {
    if (!_k) return;
    // The flag goes out as a JSON boolean, unlike the 0 or 1 that KnightFarm sends.
    Send("kg", Json::array({_k->id, _guard}));
}

void MatchOnlineRoom::KnightSettle(Knight* _k) {
    if (!_k) return;
    Send("ks", Json::array({_k->id}));
}

void MatchOnlineRoom::CastleUpgrade(Castle* _c) {
    if (!_c) return;
    Send("cu", Json::array({_c->id}));
}

void MatchOnlineRoom::PlaceLand(const Coord& _coord) {
    Send("pl", Json::array({_coord.text()}));
}

void MatchOnlineRoom::TechResearch(const std::string& _name) {
    Send("pt", Json::array({_name}));
}

void MatchOnlineRoom::Emote(const std::string& _name) {
    Send("e", Json::array({_name}));
}

void MatchOnlineRoom::Quit() {
    if (!room_) return;
    Log::Dev("quitting..");
    view_->ServiceMatchQuit(match_id);
    Disconnect();
}

// Packs the settings into one comma-separated text, the form LobbyData splits for "m-meta":
// "isle", "m", true, "4" becomes "isle,m,1,4". A comma inside the map name would shift the fields
// after it.
void MatchOnlineRoom::MapSet(const std::string& _map_name, const std::string& _size, bool _boats,
                             const std::string& _player_max) {
    Send("m-meta", Json::array({_map_name + "," + _size + "," + (_boats ? "1" : "0") + "," + _player_max}));
}

void MatchOnlineRoom::MapUpload(const std::string& _map_json) {
    Send("m-upload", Json::array({_map_json}));
}

void MatchOnlineRoom::CustomStart() {
    Send("custom-start");
}

void MatchOnlineRoom::CustomColour(int _slot, int _colour_id) {
    // Colours and teams are fixed once the match has begun, so later changes are not sent.
    if (begun) return;
    Send("p-c", Json::array({_slot, _colour_id}));
}

void MatchOnlineRoom::CustomTeam(int _slot, int _team_id) {
    if (begun) return;
    Send("p-t", Json::array({_slot, _team_id}));
}

void MatchOnlineRoom::PlayerInvite(std::int64_t _online_id) {
    view_->MenuSet("custom", true);
    Send("p-inv", Json::array({_online_id}));
}

void MatchOnlineRoom::PlayerRemove(const std::string& _slot) {
    Send("p-rem", Json::array({_slot}));
}

// ---- room events ----

void MatchOnlineRoom::RoomEvent(const std::string& _event, const Json& _args) {
    // A missing argument reads as empty text, which ParseInt turns into 0, so short events need no
    // length checks below.
    auto arg = [&](std::size_t _i) { return _i < _args.size() ? Text(_args[_i]) : std::string(); };
    if (_event == "r") {
        RoomRejected(arg(0));
    } else if (_event == "m") {
        WebData(arg(0), arg(1), arg(2));
    } else if (_event == "player-connection") {
        PlayerConnection(arg(0), arg(1));
    } else if (_event == "begin") {
        // Remembered even when play cannot start yet, since Loaded reads it at the end of a load.
        begun = true;
        countdown = 0;
        // Back in a running room the map may still be loading: play starts once it has.
        if (match_ && !match_->loading) {
            match_->paused = false;
            match_->start_screen = false;
        }
        view_->StartScreenHide();
    } else if (_event == "custom-start-state") {
        lobby_->LobbyStartState(arg(0));
    } else if (_event == "setup") {
        view_->MenuSet("custom", false);
        lobby_->LobbyOpen();
    } else if (_event == "go") {
        RoomGameOver(ParseInt(arg(0)), ParseInt(arg(1)), ParseInt(arg(2)), arg(3));
    } else if (_event == "map") {
        RoomMap(arg(0));
    } else if (_event == "lobby") {
        RoomLobby(arg(0));
    } else if (_event == "lobby-data") {
        LobbyData(arg(0), arg(1), arg(2));
    } else if (_event == "stat") {
        RoomStat(arg(0), ParseInt(arg(1)), ParseInt(arg(2)));
    } else if (_event == "countdown") {
        countdown = ParseInt(arg(0));
        view_->Countdown(countdown);
    }
}

void MatchOnlineRoom::RoomMap(const std::string& _map) {
    // A map that arrives during a load is ignored, so a load is not restarted halfway.
    if (!match_ || match_->loading) return;
    if (custom) view_->MenuSet("loading", false);
    auto map = std::make_unique<Map>();
    std::string error;
    // Read into a separate Map, so a document that cannot be read leaves the match's current map
    // in place.
    if (!Document::ReadMap(_map, *map, &error)) {
        Log::App("MatchOnline | the room's map cannot be read: " + error);
        return;
    }
    // One document for every seat: each player's view starts over their own castle.
    map->cam_start_x = -1;
    map->cam_start_y = -1;
    loaded = false;
    // Emptied before loading starts, so the replay holds only events that came after this map.
    held.clear();
    // This makes WebData hold events instead of dropping them, so it must be set before the view
    // starts the load.
    match_->loading = true;
    match_->MapLoadNameSet("online-" + std::to_string(match_id));
    match_->map = std::move(map);
    match_->MapAdopt();
    view_->MatchLoad();
}

void MatchOnlineRoom::RoomLobby(const std::string& _lobby) {
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
    const Json doc = Json::parse(_lobby, nullptr, false);
    if (!doc.is_object() || !doc.contains("obj_players") || !doc["obj_players"].is_array()) return;
    lobby_->LobbyBegin();
    bool first = true;
    for (const Json& p : doc["obj_players"]) {
        if (!p.is_object()) continue;
        const std::string name = p.value("name", std::string());
        // The first player object in the list is taken as the creator. The name is read before the
        // slot check, so it counts even when that entry's slot is out of range.
        if (first) custom_creator = name;
        first = false;
        const int slot = p.value("id", -1);
        // The lobby has slots 0 to 3; a missing id reads as -1 and is skipped here.
        if (slot < 0 || slot > 3) continue;
        lobby_->LobbySlot(slot, p.value("online_id", std::int64_t{-1}), name, p.value("colour_id", 0),
                          p.value("team_id", 0));
    }
    lobby_->LobbyEnd();
}

void MatchOnlineRoom::LobbyData(const std::string& _event, const std::string& _a, const std::string& _b) {
    if (_event == "m-meta") {
        const std::vector<std::string> f = Split(_a, ',');
        // Missing fields get defaults, so a short text still works: "isle,l" gives size "l", no
        // boats and an empty player limit.
        auto field = [&](std::size_t _i, const char* _missing) { return _i < f.size() ? f[_i] : _missing; };
        lobby_->LobbyMeta(field(0, ""), field(1, "m"), field(2, "0") == "1", field(3, ""));
    } else if (_event == "p-c") {
        const int slot = ParseInt(_a), colour = ParseInt(_b);
        if (slot >= 0 && colour >= 0) lobby_->LobbyColour(slot, colour);
    } else if (_event == "p-inv") {
        // The first text holds the slot and an optional second number, the other holds the online
        // id: "2:5" with "1001" gives slot 2, 5 and 1001. ParseLong keeps the id at 64 bits, the
        // width PlayerInvite sends.
        const std::vector<std::string> f = Split(_a, ':');
        const int slot = ParseInt(f[0]);
        if (slot < 0) {
            Log::Dev("invite error." + std::to_string(slot));
            return;
        }
        lobby_->LobbyInvited(slot, f.size() > 1 ? ParseInt(f[1]) : 0, ParseLong(_b));
    } else if (_event == "p-rem") {
        const int slot = ParseInt(_a);
        // "True" is how Text spells a JSON true, so the slot is emptied only when the room
        // confirms the removal.
        if (_b == "True" && slot >= 0) lobby_->LobbyRemoved(slot);
    } else if (_event == "p-t") {
        const int slot = ParseInt(_a), team = ParseInt(_b);
        if (slot >= 0 && team >= 0)
            lobby_->LobbyTeam(slot, team);
        else
            Log::Dev(std::to_string(slot) + " " + std::to_string(team));
    }
}

// The values are totals and are assigned, so a repeated event does no harm. An unknown player is
// ignored, while an unknown type is logged either way.
void MatchOnlineRoom::RoomStat(const std::string& _type, int _player_id, int _value) {
    Player* p = match_ ? match_->PlayerGet(_player_id) : nullptr;
    if (_type == "trained") {
        if (p) p->stat_knights_trained = _value;
    } else if (_type == "built") {
        if (p) p->stat_castles_built = _value;
    } else if (_type == "defeated") {
        if (p) p->stat_knights_defeated = _value;
    } else if (_type == "captured") {
        if (p) p->stat_castles_captured = _value;
    } else {
        Log::App("MatchOnline: Unknown player stat: " + _type);
    }
}

void MatchOnlineRoom::PlayerConnection(const std::string& _player, const std::string& _state) {
    const int slot = ParseInt(_player);
    // In the lobby the state is marked on the player's slot; in a match the same event appears as
    // a system emote beside the player's name. A state other than "on" counts as gone.
    if (view_->SubMenu() == "custom") {
        if (slot >= 0 && slot <= 3) lobby_->LobbyConnection(slot, _state == "on");
        return;
    }
    Player* p = match_ ? match_->PlayerGet(slot) : nullptr;
    if (!p) return;
    view_->EmoteShow(p->name, std::string("system-") + (_state == "on" ? "reconnect" : "disconnect"),
                     NowMilliseconds());
}

void MatchOnlineRoom::RoomGameOver(int _winner_team_id, int _player_xp, int _player_elo,
                                   const std::string& _player_rank) {
    // The rank text may end in a number after a dash. "unranked-3" has its dash at index 8 and
    // gives 3 placements; "unranked" alone gives 0; in "gold-2" the first part differs, so the
    // number is not read.
    const std::size_t dash = _player_rank.find('-');
    const bool unranked = _player_rank.substr(0, dash) == "unranked";
    int placements = 0;
    if (unranked && dash != std::string::npos) placements = ParseInt(_player_rank.substr(dash + 1));
    if (match_ && match_->start_screen) {
        match_->start_screen = false;
        view_->StartScreenHide();
    }
    if (match_ && match_->local_player) match_->local_player->rank_name = _player_rank;
    const bool ranked = match_ && match_->map && match_->map->ranked;
    // The rating is passed on only for a ranked map and is 0 otherwise.
    view_->ScoreboardResult(unranked, placements, _player_rank, 0, _player_xp, 0, ranked ? _player_elo : 0);
    // The room is left before the match ends, so the connection's loss is not reported as a fault.
    Disconnect();
    view_->UserRefresh();
    // A match that has already finished still gets its results shown above, but is not ended a
    // second time.
    if (!match_ || !match_->map || match_->finished()) return;
    const bool lobby_closed = view_->SubMenu() == "custom";
    match_->GameOver(match_->TeamGet(_winner_team_id), lobby_closed);
}

// ---- the match's state ----

void MatchOnlineRoom::WebData(const std::string& _event, const std::string& _a, const std::string& _b) {
    // During a load, events wait in `held` up to its limit; past that they fall through to the
    // next test and are dropped, as `loaded` is still false. The owner check keeps a room that the
    // match has since replaced from touching it.
    if (!loaded && match_ && match_->loading && match_->online.get() == this && held.size() < kHeldLimit) {
        held.push_back({_event, _a, _b});
        return;
    }
    if (!loaded || !match_ || match_->online.get() != this || !match_->map) return;
    ++state_events;
    Match& m = *match_;
    Map& map = *m.map;
    // These lookups take the ids as text; one that is no number is looked up as 0.
    auto knight = [&](const std::string& _id) { return m.KnightGet(ParseInt(_id)); };
    auto castle = [&](const std::string& _id) { return m.CastleGet(ParseInt(_id)); };
    auto player = [&](const std::string& _id) { return m.PlayerGet(ParseInt(_id)); };
    auto tile = [&](const std::string& _key) { return map.TileGet(_key); };

    if (_event == "km") {
        KnightPosition(_a, _b);
    } else if (_event == "kb") {
        Knight* k = knight(_a);
        // The opponent is written as kind and id: "c:7" is castle 7, and any other kind means a
        // knight.
        const std::vector<std::string> f = Split(_b, ':');
        if (!k || f.size() < 2) return;
        MapObject* other = nullptr;
        if (f[0] == "c")
            other = castle(f[1]);
        else
            other = knight(f[1]);
        if (other) k->BattleStart(other);
    } else if (_event == "kbe") {
        if (Knight* k = knight(_a)) k->BattleStop();
    } else if (_event == "kh") {
        if (Knight* k = knight(_a)) k->HealthSet(ParseInt(_b));
    } else if (_event == "ch") {
        if (Castle* c = castle(_a)) c->HealthSet(ParseInt(_b));
    } else if (_event == "kt") {
        if (Knight* k = knight(_a)) k->Terminate(ParseFloat(_b));
    } else if (_event == "kme") {
        Knight* k = knight(_a);
        Knight* into = knight(_b);
        if (k && into) k->Merge(into);
    } else if (_event == "kfs") {
        if (Knight* k = knight(_a)) k->FarmStart();
    } else if (_event == "kfe") {
        if (Knight* k = knight(_a)) k->FarmStop(ParseBool(_b));
    } else if (_event == "kg") {
        if (Knight* k = knight(_a)) k->GuardSet(ParseBool(_b));
    } else if (_event == "kc") {
        if (Knight* k = knight(_a)) k->treasure.push_back("loose-" + _b);
    } else if (_event == "c") {
        CastleExport r;
        // Parsed without exceptions; FromJson then decides whether the result describes a castle.
        const Document::Json j = Document::Json::parse(_a, nullptr, false);
        if (!Document::FromJson(j, r)) return;
        Player* owner = m.PlayerGet(r.player_id);
        GameTile* t = map.TileGet(r.x, r.y);
        if (!owner || !t) return;
        Castle* c = m.CastleCreate(t->coord.WorldPos(-0.5f));
        // The room's own id is handed over, because later events name the castle by it.
        c->Setup(owner, Coord(r.x, r.y), 0, r.health, false, r.id);
        c->knight_progress = 25;
    } else if (_event == "cs") {
        // The first text joins the castle's id and a number passed on to SpawnKnight: "7:120"
        // makes castle 7 spawn with 120, heading for the tile in the second text.
        const std::vector<std::string> f = Split(_a, ':');
        Castle* c = castle(f[0]);
        GameTile* target = tile(_b);
        if (c && f.size() > 1 && target) c->SpawnKnight(c->coord.tile, target, ParseInt(f[1]));
    } else if (_event == "ckp") {
        if (Castle* c = castle(_a)) c->knight_progress = ParseFloat(_b);
    } else if (_event == "co") {
        Castle* c = castle(_a);
        Player* p = player(_b);
        if (c && p) c->SwitchOwner(p);
    } else if (_event == "cl") {
        if (Castle* c = castle(_a)) c->SetLevel(ParseInt(_b), false);
    } else if (_event == "cus") {
        if (Castle* c = castle(_a)) c->UpgradeSet(true, false);
    } else if (_event == "cue") {
        if (Castle* c = castle(_a)) c->UpgradeEnd();
    } else if (_event == "pr-w" || _event == "pr-s" || _event == "pr-c" || _event == "pr-l" ||
               _event == "pr-p") {
        Player* p = player(_a);
        if (!p) return;
        // The room sends the new total, not the change, so it is assigned. "pr-l" is the land
        // resource and "pr-p" the separate land points.
        const int amount = ParseInt(_b);
        if (_event == "pr-w") p->resources.wood = amount;
        if (_event == "pr-s") p->resources.stone = amount;
        if (_event == "pr-c") p->resources.corn = amount;
        if (_event == "pr-l") p->resources.land = amount;
        if (_event == "pr-p") p->land_points = amount;
    } else if (_event == "pt") {
        // Carries no player id: the technology is unlocked for the player at this client.
        if (m.local_player && !_a.empty()) m.local_player->TechUnlock(_a);
    } else if (_event == "rdy") {
        if (Player* p = player(_a)) p->ready = true;
        m.ReadyUpdate();
    } else if (_event == "sp") {
        m.SpeedSet(ParseFloat(_a), ParseInt(_b));
    } else if (_event == "time") {
        // Whole seconds: the clock shows what the room has counted, never ahead of it.
        m.runtime = static_cast<double>(ParseLong(_a) / 1000);
        // The division is done on whole numbers before the conversion, which drops the remainder:
        // 61999 gives 61.
        m.gametime = static_cast<double>(ParseLong(_b) / 1000);
    } else if (_event == "gl") {
        if (GameTile* t = tile(_a)) t->LandSet(ParseBool(_b));
    } else if (_event == "gf") {
        GameTile* t = tile(_a);
        if (!t) return;
        // A farm coming or going takes FarmSwitch; other features are set by name, with the tile's
        // item shown or hidden to match.
        if (t->feature == "farm" || _b == "farm") {
            t->FarmSwitch();
        } else {
            t->FeatureSet(_b, -1);
            if (!_b.empty())
                m.ItemShow(t, true);
            else
                m.ItemHide(t, true);
        }
    } else if (_event == "gv") {
        GameTile* t = tile(_a);
        Player* p = player(_b);
        if (t && p) t->VillageSwitch(p);
    } else if (_event == "gr") {
        GameTile* t = tile(_a);
        if (!t) return;
        if (m.VisibleOnScreen(t) && !t->fog) m.SoundPlay("road", t->coord.WorldPos());
        // A road replaces what stood on the tile, so the feature and its item go too. The road
        // update runs last, when the tile already carries the road.
        t->RoadSet(true);
        t->FeatureSet("", -1);
        m.ItemHide(t, true);
        m.TileUpdateRoad(t, false);
    } else if (_event == "gh") {
        GameTile* t = tile(_a);
        if (t && t->claim_castle)
            m.ctx.draw->HarvestEffects(t);
        else
            Log::App("Harvest coord is null or claim castle is null. This should never happen.");
    } else if (_event == "gln") {
        view_->IconFade(1, tile(_a));
    } else if (_event == "gle") {
        view_->IconFade(0, tile(_a));
    } else if (_event == "e") {
        const std::vector<std::string> f = Split(_a, ':');
        Player* p = f.size() >= 2 ? player(f[0]) : nullptr;
        // The time is read as a double because milliseconds since the epoch need about 41 bits,
        // more than a float holds exactly.
        if (p) view_->EmoteShow(p->name, f[1], ParseDouble(_b));
    } else if (_event == "s") {
        if (_a == "merge" || _a == "train") {
            GameTile* t = _b.empty() ? nullptr : tile(_b);
            // Without a tile, or with one off screen, the sound is skipped silently.
            if (t && m.VisibleOnScreen(t)) m.SoundPlay(_a, t->coord.WorldPos());
        } else {
            Log::App("Unknown sound effect from server." + (_a.empty() ? std::string("null") : _a));
        }
    } else {
        Log::App("WebData() Unexpected match data: " + _event);
    }
}

// Reconciles a drawn knight with the room's report, written as the room's position, the next tile
// and an optional target: "4:7,5:7,9:7" means at 4:7, stepping to 5:7, bound for 9:7. A report
// missing either of the first two is ignored.
void MatchOnlineRoom::KnightPosition(const std::string& _id, const std::string& _b) {
    Knight* k = match_->KnightGet(ParseInt(_id));
    if (!k || !k->node || !k->player || !k->player->team) return;
    const std::vector<std::string> parts = Split(_b, ',');
    if (parts.size() < 2) return;
    const std::string& P = parts[0];
    const std::string& N = parts[1];
    const std::vector<std::string> p = Split(P, ':');
    const std::vector<std::string> n = Split(N, ':');
    if (p.size() < 2 || n.size() < 2) return;
    const Vec3 here = k->node->position;
    const Vec3 room{ParseFloat(p[0]), ParseFloat(p[1]), here.z};
    // Floored rather than cast, since a cast rounds towards zero and would put -0.5 on tile 0
    // instead of -1.
    const Coord room_tile(static_cast<int>(std::floor(room.x)), static_cast<int>(std::floor(room.y)));
    // All three points take the knight's own height, so the distances below measure the ground
    // plane alone.
    const Vec3 next{ParseFloat(n[0]), ParseFloat(n[1]), here.z};
    auto distance = [](Vec3 _a, Vec3 _c) {
        const float dx = _a.x - _c.x, dy = _a.y - _c.y, dz = _a.z - _c.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    k->position_difference = distance(here, room);
    // True when the drawn knight is ahead of the room. At 4.6:7 with the room at 4:7 and the next
    // tile 5:7, it has 0.4 to go against 1, and the difference stored above is 0.6.
    const bool client_closer = distance(here, next) < distance(room, next);
    k->OnlineDifference(client_closer);

    ai::NodeGrid* grid = k->player->team->grid.get();
    auto& path = k->pathfinder->path;
    const Coord n_tile(ParseInt(n[0]), ParseInt(n[1]));
    // A knight already on the next tile needs no new step.
    if (k->coord.text() != n_tile.text()) {
        // The path is rebuilt when the knight stands on the room's tile or its path does not lead
        // through the room's position next. Otherwise it trails by a step on the right path and
        // keeps it. The size test guards path[1].
        if (k->coord.text() == room_tile.text() || path.size() < 2 || path[1]->text() != P) {
            path.clear();
            // Without a grid or a node the path stays empty, but the move vector below still
            // points at the next tile.
            if (ai::Node* node = grid ? grid->GetNode(n_tile) : nullptr) path.push_back(node);
            k->move_vector = {static_cast<float>(n_tile.x), static_cast<float>(n_tile.y), k->z};
        }
        k->Move();
    }
    if (parts.size() > 2) {
        const std::vector<std::string> t = Split(parts[2], ':');
        if (t.size() < 2) return;
        const Coord t_tile(ParseInt(t[0]), ParseInt(t[1]));
        // The target is added behind the next step: a path rebuilt to 5:7 with target 9:7 becomes
        // 5:7, 9:7. When the path already starts at the target, it is not added twice.
        if (path.empty() || path.front()->text() != t_tile.text())
            if (ai::Node* node = grid ? grid->GetNode(t_tile) : nullptr) path.push_back(node);
    }
}

// Null when the match has no online client or has one of another kind, so callers must check the
// result.
MatchOnlineRoom* RoomOf(Match& _match) {
    return dynamic_cast<MatchOnlineRoom*>(_match.online.get());
}

}  // namespace twd
