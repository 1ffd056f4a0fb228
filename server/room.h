#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/rooms.h"
#include "server/store.h"
#include "world/game_data.h"

namespace twd {

class HeadlessMatch;
class Player;

// How rooms run; the service's settings fill it (docs/SERVER.md).
struct RoomSettings {
    int tick_rate = 60;
    double grace_seconds = 60;
    double join_seconds = 30;
    // After the map went out, the players have this long to press ready before the
    // countdown starts anyway.
    double ready_seconds = 30;
    double countdown_seconds = 3;
    // A finished room lingers so the last events reach everybody.
    double close_seconds = 5;
    std::size_t upload_limit = 262144;
    int order_rate = 20;
    // Experience for taking part in a match and extra for winning it.
    std::int64_t xp_played = 50;
    std::int64_t xp_won = 50;
    int elo_k = 32;
    // Ranked matches a player plays as "unranked-<n>" before the rating shows a rank.
    int placement_matches = 5;
};

// What a room says to its members. A member is one joined room socket; the room names
// them by the number the server gave when it joined.
class RoomSink {
public:
    virtual ~RoomSink() = default;
    virtual void Emit(int _member, std::string_view _event, nlohmann::ordered_json _args) = 0;
    // The room is done with this member: its socket leaves the room.
    virtual void Drop(int _member) = 0;
};

using RoomLog = std::function<void(std::string_view _event, const nlohmann::json& _detail)>;

// One match room: its seats, the lobby of a custom match, the authoritative match and the
// events that tell the clients what happens in it. Everything runs on one thread, the
// room's; the server calls it from there only.
class Room {
public:
    // Ordered as the Socket.IO layer keeps its values, so events go out without a copy.
    using Json = nlohmann::ordered_json;

    Room(std::int64_t _match_id, RoomOpening _opening, const GameData& _data, RoomSettings _settings,
         RoomSink& _sink, Store* _accounts, RoomEvents* _events, RoomLog _log, double _now);
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    std::int64_t id() const { return match_id_; }
    const std::string& kind() const { return kind_; }

    // A member whose join token named `_user`: nothing when it takes its seat, else the
    // reason it is refused with.
    std::optional<std::string> Join(int _member, std::int64_t _user, double _now);
    void Leave(int _member, double _now);
    // An event from a member, with its arguments (the array after the event name).
    void Command(int _member, const std::string& _event, const Json& _args, double _now);
    // The user left from the menus.
    void Quit(std::int64_t _user, double _now);
    // One frame of the room's clock.
    void Tick(double _now);
    // The server is stopping: a running match ends without a winner and is settled.
    void Stop(double _now);
    bool Closed() const { return phase_ == Phase::Closed; }

    // The match as the room holds it: knights, castles, players and tiles; what the tests
    // compare the clients' picture with.
    Json Dump() const;
    // Orders and commands refused so far, by reason.
    const std::map<std::string, int>& refused() const { return refused_; }
    HeadlessMatch* headless() { return headless_.get(); }
    // Plays this document rather than a generated island (tests, the benchmark). False,
    // with the reason, for one the loader's checks refuse.
    bool UseDocument(const std::string& _json, std::string* _error);
    // Every seat plays as a computer player (the benchmark).
    bool computer_stand_ins = false;
    // Rooms a custom host uploads to run the loader's checks before they take the map.
    static bool DocumentCheck(const GameData& _data, const std::string& _json, std::size_t _limit,
                              std::string* _error);

    // The rank name for a rating after `_played` ranked matches (the rank table of the
    // balance data, highest threshold first).
    static std::string RankName(const GameData& _data, std::int64_t _elo, int _played, int _placements);
    // Elo: the change for a player rated `_own` against the mean `_other` of the opposing
    // players, `_won` or not.
    static std::int64_t EloChange(std::int64_t _own, double _other, bool _won, int _k);

    enum class Phase { Lobby, Waiting, Loaded, Countdown, Running, Finished, Closed };
    Phase phase() const { return phase_; }
    // The result the match was settled with, once it has ended, and whether it was stored.
    const std::optional<MatchResult>& result() const { return last_result_; }
    bool result_saved() const { return last_saved_; }

    struct Seen;

private:
    struct Seat {
        RoomSeat who;
        std::string rank_name;
        int member = -1;
        bool present = false;  // joined at least once
        double left_at = -1;   // when its member dropped; -1 while connected
        bool gone = false;     // dropped past the grace period, quit or removed
        bool ready = false;
        bool fast = false;
        bool map_asked = false;
        int colour = 0;
        int team = 0;
        std::vector<std::string> items;
        // The order budget: tokens refilled at order_rate a second, up to twice that.
        double tokens = 0;
        double tokens_at = 0;
    };

    int SeatOfMember(int _member) const;
    int SeatOfUser(std::int64_t _user) const;
    void Send(int _seat, std::string_view _event, Json _args);
    void Broadcast(std::string_view _event, const Json& _args, int _except = -1);
    // The same, the last member taking the arguments themselves rather than a copy.
    void Broadcast(std::string_view _event, Json&& _args, int _except = -1);
    void Refuse(int _seat, const std::string& _event, const std::string& _reason);
    bool Spend(Seat& _seat, double _now);
    bool Playing(int _seat) const;

    void LobbyCommand(int _seat, const std::string& _event, const Json& _args);
    void LobbySend(int _seat);
    std::string StartState() const;
    void LobbyBroadcast();
    void CustomStart(double _now);

    bool Load(std::string* _error);
    void SendMap(int _seat);
    // The match as it stands, as the map document a client loads: what a player joining
    // or coming back starts from.
    std::string MapDocument(int _seat) const;
    // What the document cannot carry, told to one seat after it: ready marks, the speed,
    // the knights' positions between tiles, their fights, farming, guard and treasure, the
    // villages' owners and the clocks.
    void CatchUp(int _seat);
    void ReadyCheck(double _now);
    void Begin();
    void Order(int _seat, const std::string& _event, const Json& _args);
    void ObserveStart();
    void Frame();
    void SendTime(int _seat);
    void StateEvent(std::string_view _event, const std::string& _a, const std::string& _b);
    void SpeedAgree();
    void CheckDeparted(double _now);
    void End(int _winner_team, double _now);
    void Close();
    Player* PlayerOf(int _seat) const;

    std::int64_t match_id_;
    std::string kind_;
    const GameData& data_;
    RoomSettings settings_;
    RoomSink& sink_;
    Store* accounts_;
    MatchStore* store_;
    RoomEvents* events_;
    RoomLog log_;
    Phase phase_;
    double phase_at_;
    int countdown_shown_ = -1;
    std::vector<Seat> seats_;
    std::map<int, int> members_;  // member → seat
    std::map<std::string, int> refused_;
    std::unique_ptr<HeadlessMatch> headless_;
    std::string document_;  // the uploaded custom map, or the one UseDocument gave
    // The host's choice in the lobby ("m-meta").
    std::string meta_name_, meta_size_ = "s", meta_boats_ = "0", meta_max_ = "4";
    bool start_asked_ = false;
    std::unique_ptr<Seen> seen_;
    std::optional<MatchResult> last_result_;
    bool last_saved_ = false;
};

}  // namespace twd
