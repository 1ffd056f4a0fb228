// The running match of a room: the orders players send, checked against the rules before
// they touch the match, and the events that tell every client what changed, found by
// comparing the match after each frame with what was last told.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <unordered_map>

#include "ai/node.h"
#include "ai/pathfinder.h"
#include "persistence/data_lists.h"
#include "persistence/document.h"
#include "persistence/headless_match.h"
#include "persistence/match_writer.h"
#include "persistence/save_date.h"
#include "server/room.h"
#include "server/room_seen.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/match.h"
#include "simulation/player.h"
#include "simulation/research.h"
#include "simulation/team.h"
#include "world/emotes.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

namespace {

using Json = nlohmann::ordered_json;

// A decimal the game reads back with a plain parse: fixed notation, never an exponent.
std::string Decimal(float _value) {
    // The largest float has 39 digits before the point; with a sign, the point and three decimals
    // that makes 44 characters, so the buffer holds any finite value and the result needs no error
    // check.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, _value, std::chars_format::fixed, 3);
    std::string text(buf, r.ptr);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    // With three decimals there is a point to stop at, so whole zeros survive: 100.000 becomes
    // "100." and then "100", 1.500 becomes "1.5" and 0.000 becomes "0".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Only x and y are told, joined by a colon: x 12.5 and y 3 give "12.5:3".
std::string Position(const Knight& _k) {
    const Vec3 p = _k.position();
    return Decimal(p.x) + ":" + Decimal(p.y);
}

// Gives null when the knight has no pathfinder or its path is empty, so callers must test the
// result before reading it.
const ai::Node* NextNode(const Knight& _k) {
    return _k.pathfinder && !_k.pathfinder->path.empty() ? _k.pathfinder->path.front() : nullptr;
}

// "km"'s second argument: the knight's position, its tile and the next tile of its path.
std::string MoveText(const Knight& _k) {
    // The parts are joined by commas, and the third is left out when the path is empty, so a
    // reader has to accept two parts as well as three.
    std::string b = Position(_k) + "," + _k.coord.text();
    if (const ai::Node* n = NextNode(_k)) b += "," + n->text();
    return b;
}

// A result other than 0 also promises that battle_other is set; Note, CatchUp and Frame read its
// id on the strength of that.
int BattleKind(const Knight& _k) {
    if (!_k.battle || !_k.battle_other) return 0;
    return _k.battle_other->c ? 1 : 2;
}

// Where the knight is and goes, and whom it fights, as the last "m" events told it.
void Note(Room::Seen::KnightSeen& _s, const Knight& _k) {
    // Only tile, path and fight are stored here. Health, farming, guarding and treasure have their
    // own comparisons in Frame and are stored there, so that calling this does not swallow their
    // events.
    _s.x = _k.coord.x;
    _s.y = _k.coord.y;
    const ai::Node* n = NextNode(_k);
    // Frame puts the same -1 in place of a missing node when it compares. Another value here would
    // make a standing knight look changed in every frame.
    _s.next_x = n ? n->x : -1;
    _s.next_y = n ? n->y : -1;
    _s.battle_kind = BattleKind(_k);
    _s.battle_id = _s.battle_kind ? _k.battle_other->id : -1;
}

// Searches the village list of each player in turn and gives -1 when nobody holds the tile. That
// is a long way round for a whole map, so Frame asks only for tiles whose feature is a village.
int VillageOwner(const Match& _m, const GameTile* _t) {
    for (const auto& p : _m.players)
        if (std::find(p->villages.begin(), p->villages.end(), _t) != p->villages.end()) return p->id;
    return -1;
}

std::string Flag(bool _b) {
    return _b ? "true" : "false";
}

}  // namespace

// Each state event has the same shape, a name and two texts. An event with less to say passes an
// empty text, so clients can read three entries without checking the length.
void Room::StateEvent(std::string_view _event, const std::string& _a, const std::string& _b) {
    Broadcast("m", Json::array({_event, _a, _b}));
}

// Both clocks go out in whole milliseconds, the rest cut off: a runtime of 12.3456 seconds is sent
// as "12345".
void Room::SendTime(int _seat) {
    const Match& m = *headless_->match;
    Send(_seat, "m",
         Json::array({"time", std::to_string(static_cast<long long>(m.runtime * 1000)),
                      std::to_string(static_cast<long long>(m.gametime * 1000))}));
}

// Builds the map as one seat may see it. A fresh save record supplies most fields, while research
// and knights are filled in here: research for this seat's player alone, and knights from the live
// match so that leaving ones can be skipped. A seat without a player gets no research entry.
std::string Room::MapDocument(int _seat) const {
    const Match& m = *headless_->match;
    // The record is a local value, which is why its lists can be moved out below instead of
    // copied; a field that has been moved must not be read from it again.
    MatchSave save = MatchWriter::Record(m, nullptr, SaveDateAt(std::time(nullptr)));
    MapExport doc;
    doc.boats = save.boats;
    // Both flags come from the kind of room and not from the save. A quick match leaves custom and
    // ranked false.
    doc.custom = kind_ == "custom";
    doc.date = std::move(save.date);
    doc.fog = save.fog;
    doc.gametime = save.gametime;
    doc.height = save.height;
    doc.name = std::move(save.name);
    doc.ranked = kind_ == "ranked";
    doc.runtime = save.runtime;
    doc.tech_disabled = save.tech_disabled;
    doc.tutorial_no = save.tutorial_no;
    doc.width = save.width;
    doc.data_deep = std::move(save.data_deep);
    doc.data_discovered = std::move(save.data_discovered);
    doc.data_items = std::move(save.data_items);
    doc.data_land = std::move(save.data_land);
    doc.data_roads = std::move(save.data_roads);
    // Research shows only to the player who did it.
    if (const Player* own = PlayerOf(_seat))
        doc.data_players_tech.push_back(DataLists::TechElement(own->id, own->tech_complete));
    doc.obj_players = std::move(save.obj_players);
    doc.obj_castles = std::move(save.obj_castles);
    // A knight on its way out has already been told gone.
    for (const Knight* k : m.knights)
        if (!k->terminating) doc.obj_knights.push_back(k->Export());
    return Document::Write(doc);
}

// Brings one seat level with the others by sending it the current state in the form of the events
// it would have received. It uses Send and not StateEvent, because the other clients know all this
// already. The match must exist even when the room is not running yet.
void Room::CatchUp(int _seat) {
    const Match& m = *headless_->match;
    auto say = [&](std::string_view _event, const std::string& _a, const std::string& _b) {
        Send(_seat, "m", Json::array({_event, _a, _b}));
    };
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (seats_[i].ready) say("rdy", std::to_string(i), "");
    // Before the match runs, who is ready is all there is to tell.
    if (phase_ != Phase::Running) return;
    // Counted by the same rule as in SpeedAgree: the seat is playing, has a member and asks for
    // fast. The two must stay alike, or a client that joins late shows another number than the
    // rest.
    int asking = 0;
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (Playing(static_cast<int>(i)) && seats_[i].member >= 0 && seats_[i].fast) ++asking;
    say("sp", Decimal(m.speed), std::to_string(asking));
    for (const Knight* k : m.knights) {
        if (k->terminating) continue;
        const std::string id = std::to_string(k->id);
        say("km", id, MoveText(*k));
        if (const int kind = BattleKind(*k))
            say("kb", id, (kind == 1 ? "c:" : "k:") + std::to_string(k->battle_other->id));
        if (k->farming) say("kfs", id, "");
        if (k->guarding) say("kg", id, Flag(true));
        // The item is copied because the prefix is cut off for the client: "loose-x" is sent as
        // "x", while the knight's own list keeps the full text. Frame does the same for new items.
        for (std::string item : k->treasure) {
            if (item.rfind("loose-", 0) == 0) item.erase(0, 6);
            say("kc", id, item);
        }
    }
    for (const auto& p : m.players)
        for (const GameTile* t : p->villages) say("gv", t->coord.text(), std::to_string(p->id));
}

// Records the match as it stands, without sending anything, so that Frame tells only what changes
// from here on. It must run before the first Frame, which reads seen_ unchecked; with an empty
// record each castle and knight would be announced as new.
void Room::ObserveStart() {
    seen_ = std::make_unique<Seen>();
    Seen& s = *seen_;
    Match& m = *headless_->match;
    for (const Castle* c : m.castles) {
        Seen::CastleSeen& cs = s.castles[c->id];
        // The progress is kept as a whole number, since Frame compares it that way.
        cs = {c->player ? c->player->id : -1,       c->health,    c->level,
              static_cast<int>(c->knight_progress), c->upgrading, true};
    }
    for (const Knight* k : m.knights) {
        Seen::KnightSeen& ks = s.knights[k->id];
        ks.player = k->player ? k->player->id : -1;
        Note(ks, *k);
        ks.health = k->health;
        ks.farming = k->farming;
        ks.guarding = k->guarding;
        ks.terminating = k->terminating;
        // The count is enough: Frame sends the items that lie beyond it.
        ks.treasure = k->treasure.size();
    }
    // Entries are in the order of the match's player list, and Frame pairs the two by index. The
    // values must follow the order in which PlayerSeen declares its fields, as they are mostly
    // ints and a swap would still compile.
    for (const auto& p : m.players)
        s.players.push_back({p->resources.wood, p->resources.stone, p->resources.corn, p->resources.land,
                             p->land_points, p->stat_knights_trained, p->stat_castles_built,
                             p->stat_knights_defeated, p->stat_castles_captured, p->tech_complete.size()});
    // The tile list is fetched once and kept; tile_seen runs parallel to it, so entry i of one
    // belongs to entry i of the other.
    s.tiles = m.map->TilesInOrder();
    for (const GameTile* t : s.tiles)
        s.tile_seen.push_back({t->land, t->road, t->feature.str(), VillageOwner(m, t)});
    s.tile_changes = m.map->tile_changes;
}

// Advances the match by one step and tells the clients what that changed. Each part follows one
// pattern: compare with the record, send the differences, then store the new value so that it is
// told once. ObserveStart must have run before.
void Room::Frame() {
    Match& m = *headless_->match;
    headless_->Step();
    Seen& s = *seen_;
    // Each knight found below is stamped with this number, and an entry left with an older one
    // belongs to a knight that is no longer in the match.
    ++s.frame;

    // Castles first: a knight that settles makes one and leaves in the same frame.
    if (s.castle_places.size() < m.castles.size()) s.castle_places.resize(m.castles.size());
    for (std::size_t i = 0; i < m.castles.size(); ++i) {
        const Castle* c = m.castles[i];
        auto& place = s.castle_places[i];
        bool fresh = false;
        // The place remembers which entry belonged to this index. On a mismatch the map is asked,
        // and only an id it did not hold counts as new. When the list 4, 7, 9 shrinks to 4, 9,
        // index 1 misses, finds the old entry of 9 and announces nothing. The stored pointer stays
        // good when the map grows, because an unordered_map does not move its elements.
        if (place.id != c->id) {
            auto [it, made] = s.castles.try_emplace(c->id);
            fresh = made;
            place = {c->id, &it->second};
        }
        Seen::CastleSeen& cs = *place.seen;
        const int owner = c->player ? c->player->id : -1;
        if (fresh) {
            StateEvent("c", Document::ToJson(c->Export()).dump(), "");
            // Owner and health were in the document just sent, so they are recorded as told. Level
            // 0 and progress 25 are a starting point for the comparisons below: a castle at level
            // 1 gets its "cl" event in this same frame, and progress is sent unless it stands at
            // 25.
            cs = {owner, c->health, 0, 25, false, true};
        }
        if (cs.player != owner) StateEvent("co", std::to_string(c->id), std::to_string(owner));
        if (cs.level != c->level) StateEvent("cl", std::to_string(c->id), std::to_string(c->level));
        if (cs.health != c->health) StateEvent("ch", std::to_string(c->id), std::to_string(c->health));
        if (cs.upgrading != c->upgrading) StateEvent(c->upgrading ? "cus" : "cue", std::to_string(c->id), "");
        const int progress = static_cast<int>(c->knight_progress);
        // Whole numbers decide whether to send, but the exact value is sent: going from 25.2 to
        // 25.9 stays silent, and going on to 26.1 sends "26.1".
        if (progress != cs.progress) StateEvent("ckp", std::to_string(c->id), Decimal(c->knight_progress));
        cs = {owner, c->health, c->level, progress, c->upgrading, true};
    }

    if (s.knight_places.size() < m.knights.size()) s.knight_places.resize(m.knights.size());
    for (std::size_t i = 0; i < m.knights.size(); ++i) {
        const Knight* k = m.knights[i];
        auto& place = s.knight_places[i];
        bool fresh = false;
        if (place.id != k->id) {
            auto [it, made] = s.knights.try_emplace(k->id);
            fresh = made;
            place = {k->id, &it->second};
        }
        Seen::KnightSeen& ks = *place.seen;
        // This has to happen before the early exits below, or a leaving knight still in the list
        // would be taken for one that is gone.
        ks.frame = s.frame;
        if (fresh) {
            ks.player = k->player ? k->player->id : -1;
            // A knight with owners is announced as coming from the first castle among them, with
            // the castle and knight ids as "3:17" and the knight's target. The castle is read
            // without a null test.
            if (!k->owners.empty()) {
                const Castle* from = k->owners.front();
                StateEvent("cs", std::to_string(from->id) + ":" + std::to_string(k->id),
                           k->move_target.text());
                StateEvent("s", "train", from->coord.text());
            }
            // Noting the present state first keeps "km" and "kb" quiet in the frame that announces
            // the knight. Health is set to 1 instead, so any other value follows as "kh" at once.
            Note(ks, *k);
            ks.health = 1;
        }
        // Its end was told in an earlier frame, so nothing more is said about it while it remains
        // in the list.
        if (ks.terminating) continue;
        if (k->terminating) {
            StateEvent("kt", std::to_string(k->id), "0");
            // The mark keeps the end from being told twice: the cleanup after this loop sends "kt"
            // only for entries without it.
            ks.terminating = true;
            continue;
        }
        const ai::Node* n = NextNode(*k);
        const int battle_kind = BattleKind(*k);
        const int battle_id = battle_kind ? k->battle_other->id : -1;
        // A step onto another tile or a change of the next tile is sent; movement inside a tile is
        // not, since only tile numbers are compared.
        if (k->coord.x != ks.x || k->coord.y != ks.y || (n ? n->x : -1) != ks.next_x ||
            (n ? n->y : -1) != ks.next_y) {
            StateEvent("km", std::to_string(k->id), MoveText(*k));
        }
        // Kind and id are both needed, as castles and knights may share a number: turning from
        // knight 5 to castle 5 changes the kind alone. A change of opponent sends one "kb" with no
        // "kbe" before it.
        if (battle_kind != ks.battle_kind || battle_id != ks.battle_id) {
            if (battle_kind == 0)
                StateEvent("kbe", std::to_string(k->id), "");
            else
                StateEvent("kb", std::to_string(k->id),
                           (battle_kind == 1 ? "c:" : "k:") + std::to_string(battle_id));
        }
        // Must come after the two comparisons above, because it overwrites the values they compare
        // with.
        Note(ks, *k);
        if (k->health != ks.health) {
            StateEvent("kh", std::to_string(k->id), std::to_string(k->health));
            ks.health = k->health;
        }
        if (k->farming != ks.farming) {
            // The end of farming carries a flag that is true when the knight's tile is no longer a
            // farm, or it has no tile, and false when the farm is still there.
            if (k->farming)
                StateEvent("kfs", std::to_string(k->id), "");
            else
                StateEvent("kfe", std::to_string(k->id),
                           Flag(!(k->coord.tile && k->coord.tile->feature.kind() == Feature::kFarm)));
            ks.farming = k->farming;
        }
        if (k->guarding != ks.guarding) {
            StateEvent("kg", std::to_string(k->id), Flag(k->guarding));
            ks.guarding = k->guarding;
        }
        // The treasure is read as a list that grows at its end: with 2 items told and 4 present,
        // items 2 and 3 are sent. If the list got shorter the loop does not run and only the count
        // follows.
        for (std::size_t t = ks.treasure; t < k->treasure.size(); ++t) {
            std::string item = k->treasure[t];
            if (item.rfind("loose-", 0) == 0) item.erase(0, 6);
            StateEvent("kc", std::to_string(k->id), item);
        }
        ks.treasure = k->treasure.size();
    }
    // Every knight of the match has its entry: more entries mean some knight is gone.
    if (s.knights.size() != m.knights.size()) {
        for (auto it = s.knights.begin(); it != s.knights.end();) {
            if (it->second.frame != s.frame) {
                if (!it->second.terminating) StateEvent("kt", std::to_string(it->first), "0");
                // erase hands back the next entry, so the iterator is moved on in only one of the
                // two branches.
                it = s.knights.erase(it);
            } else {
                ++it;
            }
        }
        // The places hold pointers into the map, and some now point at erased entries. Clearing
        // them all costs one lookup for each knight in the next frame; the entries still exist, so
        // no knight is announced again.
        s.knight_places.assign(s.knight_places.size(), {});
    }

    for (std::size_t i = 0; i < m.players.size() && i < s.players.size(); ++i) {
        const Player& p = *m.players[i];
        Seen::PlayerSeen& ps = s.players[i];
        const std::string id = std::to_string(p.id);
        // Takes the recorded value by reference and updates it, so comparing and storing cannot
        // drift apart.
        auto resource = [&](const char* _event, int _now, int& _seen) {
            if (_now != _seen) StateEvent(_event, id, std::to_string(_now));
            _seen = _now;
        };
        resource("pr-w", p.resources.wood, ps.wood);
        resource("pr-s", p.resources.stone, ps.stone);
        resource("pr-c", p.resources.corn, ps.corn);
        resource("pr-l", p.resources.land, ps.land);
        resource("pr-p", p.land_points, ps.land_points);
        // These counters go out under their own event name and as numbers, unlike the texts of the
        // state events.
        auto stat = [&](const char* _type, int _now, int& _seen) {
            if (_now != _seen) Broadcast("stat", Json::array({_type, p.id, _now}));
            _seen = _now;
        };
        stat("trained", p.stat_knights_trained, ps.trained);
        stat("built", p.stat_castles_built, ps.built);
        stat("defeated", p.stat_knights_defeated, ps.defeated);
        stat("captured", p.stat_castles_captured, ps.captured);
        // Research shows only to the player who did it.
        for (std::size_t t = ps.tech; t < p.tech_complete.size(); ++t)
            Send(p.id, "m", Json::array({"pt", p.tech_complete[t], ""}));
        // Like the treasure, research is sent from the counted end onwards. The player's id serves
        // as the seat number for Send.
        ps.tech = p.tech_complete.size();
    }

    // Tiles change rarely: they are compared when the map counts a change, and every
    // half second for roads and villages, which it does not count.
    if (m.map->tile_changes != s.tile_changes || s.frame % 30 == 0) {
        s.tile_changes = m.map->tile_changes;
        for (std::size_t i = 0; i < s.tiles.size(); ++i) {
            const GameTile* t = s.tiles[i];
            Seen::TileSeen& ts = s.tile_seen[i];
            // For a tile that is no village the recorded owner is carried over, so that it does
            // not count as a change.
            const int village = t->feature.kind() == Feature::kVillage ? VillageOwner(m, t) : ts.village;
            const bool feature = t->feature.str() != ts.feature;
            if (t->land == ts.land && t->road == ts.road && !feature && village == ts.village) continue;
            const std::string key = t->coord.text();
            if (t->land != ts.land) StateEvent("gl", key, Flag(t->land));
            // One event at most describes road and feature together, and a new road comes first: a
            // feature that changed in the same comparison is stored without an event of its own.
            if (t->road && !ts.road) {
                StateEvent("gr", key, "");
            } else if (feature) {
                StateEvent("gf", key, t->feature.str());
            }
            // A village that falls to nobody is recorded as -1 but not sent; the next owner is
            // then told as a change.
            if (village != ts.village && village >= 0) StateEvent("gv", key, std::to_string(village));
            ts = {t->land, t->road, t->feature.str(), village};
        }
    }

    // Sent once for each whole second of runtime: 12.98 to 13.01 sends, 13.01 to 13.03 does not.
    // As time_sent starts at -1, the first frame sends too.
    const long long second = static_cast<long long>(m.runtime);
    if (second != s.time_sent) {
        s.time_sent = second;
        for (std::size_t i = 0; i < seats_.size(); ++i) SendTime(static_cast<int>(i));
    }
}

// Counts the seats that play and have a member, and sets the match speed from them. With three
// playing and two asking the speed stays 1 and clients are told "1" and "2"; when the third asks
// it becomes 1.5. With nobody playing, the test for more than zero keeps 0 of 0 from passing as
// agreement.
void Room::SpeedAgree() {
    int asking = 0, playing = 0;
    for (std::size_t i = 0; i < seats_.size(); ++i) {
        if (!Playing(static_cast<int>(i)) || seats_[i].member < 0) continue;
        ++playing;
        asking += seats_[i].fast ? 1 : 0;
    }
    // Fast only when everybody still playing asks for it.
    const float speed = playing > 0 && asking == playing ? 1.5f : 1.0f;
    headless_->match->SpeedSet(speed, asking);
    StateEvent("sp", Decimal(speed), std::to_string(asking));
}

// Takes one order through its checks in a fixed sequence: known event, running match, arguments,
// ownership, then the rules of the game. The first check that fails answers with a refusal and
// returns. An accepted order mostly changes the match without answering; the sender sees its
// effect with everyone else when the next Frame compares.
void Room::Order(int _seat, const std::string& _event, const Json& _args) {
    Seat& seat = seats_[static_cast<std::size_t>(_seat)];
    Player* player = PlayerOf(_seat);
    const bool running = phase_ == Phase::Running && headless_ && !headless_->match->finished();
    // Emotes are handled before the running test, so they still work once the match has finished;
    // they need only that it exists.
    if (_event == "e") {
        if (!headless_) return Refuse(_seat, _event, "not-running");
        if (_args.size() != 1 || !_args[0].is_string()) return Refuse(_seat, _event, "arguments");
        // get_ref avoids a copy but throws when the value is not a string, so the type test has to
        // come before it here and in the orders below.
        const std::string& name = _args[0].get_ref<const std::string&>();
        if (!EmoteCatalogue::Allowed(name, seat.items)) return Refuse(_seat, _event, "emote");
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
        StateEvent("e", std::to_string(_seat) + ":" + name, std::to_string(ms));
        return;
    }
    // The list has to match the branches below. A name listed here without a branch would reach
    // the end of the function with neither effect nor answer.
    static const std::vector<std::string> kOrders = {"sp", "km", "kf", "kg", "ks", "cu", "pl", "pt"};
    if (std::find(kOrders.begin(), kOrders.end(), _event) == kOrders.end())
        return Refuse(_seat, _event, "unknown-event");
    if (!running || !player) return Refuse(_seat, _event, "not-running");
    Match& m = *headless_->match;
    if (_event == "sp") {
        if (_args.size() != 1 || !_args[0].is_number()) return Refuse(_seat, _event, "arguments");
        const double speed = _args[0].get<double>();
        // Comparing exactly is sound here, as 1.0 and 1.5 both have an exact binary form.
        if (speed != 1.0 && speed != 1.5) return Refuse(_seat, _event, "value");
        seat.fast = speed > 1.0;
        SpeedAgree();
        return;
    }
    if (_event == "pl" || _event == "pt") {
        if (_args.size() != 1 || !_args[0].is_string() || _args[0].get_ref<const std::string&>().size() > 32)
            return Refuse(_seat, _event, "arguments");
        const std::string& text = _args[0].get_ref<const std::string&>();
        if (_event == "pt") {
            const TechData* tech = m.gamedata().TechGet(text);
            if (!tech || m.map->tech_disabled) return Refuse(_seat, _event, "tech");
            if (std::find(player->tech_complete.begin(), player->tech_complete.end(), text) !=
                player->tech_complete.end())
                return Refuse(_seat, _event, "tech-done");
            // What this player may research: the first levels, then what its research opened.
            Research open;
            // The tree of open research is built afresh for each order and thrown away, so the
            // player's completed list remains the one record of what was done.
            open.Build(m.gamedata());
            for (const char* t : {"farming-1", "building-1", "combat-1"}) open.MakeAvailable(t);
            for (const std::string& done : player->tech_complete) open.Update(done, player->tech_complete);
            if (!open.Available(text)) return Refuse(_seat, _event, "tech-locked");
            if (player->resources.corn < tech->cost_corn) return Refuse(_seat, _event, "corn");
            // The price is taken only after the last check has passed, so a refusal costs nothing.
            // Frame reports the new corn to everyone and the research to this player.
            player->resources.corn -= tech->cost_corn;
            player->TechUnlock(text);
            return;
        }
        GameTile* t = m.map->TileGet(text);
        // In short, a tile is refused when it is missing, on the edge, deep or already land; what
        // remains is inner water that is not deep.
        if (!t || t->edge() || (!t->land && t->deep) || t->land) {
            Refuse(_seat, _event, "tile");
            // This goes to the sender alone, and only when the text names a real tile.
            if (t) Send(_seat, "m", Json::array({"gle", text, ""}));
            return;
        }
        if (player->resources.land <= 0 || !player->can_land) {
            Refuse(_seat, _event, "land-points");
            Send(_seat, "m", Json::array({"gln", text, ""}));
            return;
        }
        // The point is spent only if the tile really changed.
        if (t->LandSet(true)) {
            player->resources.land -= 1;
        } else {
            Refuse(_seat, _event, "tile");
            Send(_seat, "m", Json::array({"gle", text, ""}));
        }
        return;
    }
    // The rest name one of the sender's own knights or castles by id.
    if (_args.empty() || !_args[0].is_number_integer()) return Refuse(_seat, _event, "arguments");
    const int id = _args[0].get<int>();
    if (_event == "cu") {
        if (_args.size() != 1) return Refuse(_seat, _event, "arguments");
        Castle* c = m.CastleGet(id);
        // An unknown id and another player's castle get the same answer.
        if (!c || c->player != player) return Refuse(_seat, _event, "not-own");
        // UpgradeSet stands last because it acts: the chain stops at the first failing test, so a
        // refused order has not started anything.
        if (!player->can_upgrade || c->battle || !c->UpgradeSet(true))
            return Refuse(_seat, _event, "illegal");
        return;
    }
    Knight* k = m.KnightGet(id);
    if (!k || k->player != player) return Refuse(_seat, _event, "not-own");
    if (k->terminating) return Refuse(_seat, _event, "illegal");
    if (_event == "km") {
        if (_args.size() != 2 || !_args[1].is_string() || _args[1].get_ref<const std::string&>().size() > 16)
            return Refuse(_seat, _event, "arguments");
        const GameTile* t = m.map->TileGet(_args[1].get_ref<const std::string&>());
        // A farming knight cannot be sent off directly; it has to stop farming by "kf" with 0
        // first.
        if (!t || k->farming) return Refuse(_seat, _event, "illegal");
        // The search runs at once here (the frame clock stands still between frames). A
        // target the knight has no way to, such as land across water on islands nobody has
        // joined yet, is refused and changes nothing: the knight goes on as it was.
        const Coord was = k->move_target;
        const std::uint64_t failures = k->pathfinder->failures;
        if (!k->SetTarget(t->coord)) return Refuse(_seat, _event, "illegal");
        // Both signs are needed: the count of failures rose during this very call, and no search
        // is left active. If one is still active the order stands.
        if (k->pathfinder->failures != failures && !k->pathfinder->active) {
            k->move_target = was;
            return Refuse(_seat, _event, "no-path");
        }
        return;
    }
    if (_event == "kf") {
        if (_args.size() != 2 || !_args[1].is_number_integer()) return Refuse(_seat, _event, "arguments");
        const int start = _args[1].get<int>();
        if (start != 0 && start != 1) return Refuse(_seat, _event, "value");
        if (start == 1) {
            // FarmStart comes last for the same reason as UpgradeSet above: it runs only for a
            // knight that neither fights nor moves.
            if (k->battle || k->moving || !k->FarmStart()) return Refuse(_seat, _event, "illegal");
        } else {
            if (!k->farming) return Refuse(_seat, _event, "illegal");
            k->FarmStop(true);
        }
        return;
    }
    if (_event == "kg") {
        if (_args.size() != 2 || !_args[1].is_boolean()) return Refuse(_seat, _event, "arguments");
        if (k->battle) return Refuse(_seat, _event, "illegal");
        k->GuardSet(_args[1].get<bool>());
        return;
    }
    if (_event == "ks") {
        if (_args.size() != 1) return Refuse(_seat, _event, "arguments");
        if (!player->can_build || k->moving || !k->Settle()) return Refuse(_seat, _event, "illegal");
        return;
    }
}

// A snapshot of the room for the server's own use. Without a match it holds only the match id and
// the refusals. Unlike the events it contains the research of every player, so it must not be
// passed on to clients as it is.
Json Room::Dump() const {
    Json out = Json::object();
    out["match"] = match_id_;
    out["refused"] = refused_;
    if (!headless_) return out;
    const Match& m = *headless_->match;
    Json knights = Json::array();
    for (const Knight* k : m.knights) {
        if (k->terminating) continue;
        knights.push_back({{"id", k->id},
                           {"player", k->player ? k->player->id : -1},
                           {"tile", k->coord.text()},
                           {"health", k->health},
                           {"guarding", k->guarding},
                           {"farming", k->farming}});
    }
    Json castles = Json::array();
    for (const Castle* c : m.castles)
        castles.push_back({{"id", c->id},
                           {"player", c->player ? c->player->id : -1},
                           {"level", c->level},
                           {"health", c->health},
                           {"tile", c->coord.text()}});
    Json players = Json::array();
    for (const auto& p : m.players)
        players.push_back({{"id", p->id},
                           {"online_id", p->online_id},
                           {"wood", p->resources.wood},
                           {"stone", p->resources.stone},
                           {"corn", p->resources.corn},
                           {"land", p->resources.land},
                           {"land_points", p->land_points},
                           {"ready", p->ready},
                           {"tech", p->tech_complete}});
    out["knights"] = knights;
    out["castles"] = castles;
    out["players"] = players;
    // Land and roads are plain lists of tile names, whereas villages map the tile name to the id
    // of the player who holds it.
    Json land = Json::array(), roads = Json::array(), villages = Json::object();
    for (const GameTile* t : m.map->TilesInOrder()) {
        if (t->land) land.push_back(t->coord.text());
        if (t->road) roads.push_back(t->coord.text());
    }
    for (const auto& p : m.players)
        for (const GameTile* t : p->villages) villages[t->coord.text()] = p->id;
    out["land"] = land;
    out["roads"] = roads;
    out["villages"] = villages;
    out["speed"] = m.speed;
    out["gametime"] = m.gametime;
    // Stays -1 until the match has finished.
    out["winner_team"] = m.finished() ? m.winner_team() : -1;
    return out;
}

}  // namespace twd
