#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulation/map_object.h"
#include "world/records.h"

namespace twd {

class Castle;
class GameTile;
class KnightAI;
class Pathfinder;

// Where a knight faces; its sprite lists are named by it ("gold-walk-left").
enum class Direction : uint8_t { Up, Right, Left, Down };
const char* DirectionName(Direction _direction);

class Knight : public MapObject {
public:
    std::unique_ptr<Pathfinder> pathfinder;
    std::unique_ptr<KnightAI> ai;
    std::vector<Castle*> owners;
    Coord move_target;
    Vec3 move_vector;
    Direction direction = Direction::Down;
    int steps = 0;
    GameTile* tile_last = nullptr;
    bool road_builder = false;
    bool embarking = false;
    bool health_bonus = false;
    bool farming = false;
    float farm_progress = 0;
    bool guarding = false;
    Node* guard_indicator = nullptr;
    std::vector<std::string> treasure;
    float treasure_time = 0;
    bool terminating = false;
    float idle_timer = 0;
    // Whether the knight is in its player's knights_idle (kept by Player::KnightIdleSet, so
    // that the frame's answer, mostly unchanged, needs no look through the list).
    bool idle_listed = false;
    bool path_redraw = false;
    int settle_wood_cost = 0;
    int stat_wins = 0;
    float position_difference = 0;
    float move_online = 1;
    std::string skin = "gold";
    std::string skin_boat = "01";
    std::string skin_boat_colour = "oak";
    float ani_time = 0, ani_walk_delta = 0.2f, ani_idle_delta = 0.3f;
    float sail_ani_time = 0;
    int sail_ani_frame = 0;
    float sail_ani_gap = 0.064f;
    // The direction the sail was last set for; none before the first.
    std::optional<Direction> sail_direction;
    int battle_ani_count = -1;
    float battle_ani_next = 0, battle_ani_time = 0;
    Node* graphic = nullptr;
    Node* mast = nullptr;
    Node* sail = nullptr;
    // Sprite lists by name ("gold-walk-left", "01-oak", "sail-vertical", …).
    const std::map<std::string, std::vector<std::string>>* sprites = nullptr;

    Knight(Match& _app, Node* _node);
    ~Knight() override;

    void Setup(Player* _player, Coord _move_target, Castle* _owner, bool _road, int _id);
    bool SetTarget(Coord _target);
    // Online: corrects towards the room's position, `position_difference` away — snaps when
    // far, else walks slower (the client is ahead) or faster (behind) until it has caught up.
    void OnlineDifference(bool _client_closer);
    void TileSet(GameTile* _tile);
    bool Embark();
    void Terminate(float _delay);
    // Leaving the match: what destruction undoes.
    void Destroyed();
    bool busy() const { return battle || farming || moving; }
    bool settle_check() const;
    GameTile* tile() const { return coord.tile; }
    bool path_empty() const;

    void Run();
    void Move();
    void SpriteUpdate();
    void SailUpdate();

    // Actions.
    void BattleStart(MapObject* _other);
    void BattleDecide();
    void BattleStop();
    bool FarmStart();
    void FarmStop(bool _cancelled);
    void GuardSet(bool _guarding);
    bool Settle();
    void Merge(Knight* _target);
    // Stops counting against its first owner castle.
    void OwnerFirstDrop();

    KnightExport Export() const;

private:
    void BattleClock(float _gs);
    void FarmProgress(float _gs);
    void TreasureHandOver();
    void RoadBuild(GameTile* _t);
    bool OnScreen() const;
    void Play(const std::string& _sound) const;
    // Set for the frame in which a step carries the knight from land onto the sea.
    bool boarding_step_ = false;
    // A merge handed this knight's path over; the partner drops the tile this knight steps onto.
    Knight* merge_path_target_ = nullptr;
    // The walk or idle frames SpriteUpdate found last on land, and what it looked them up by,
    // so that the next look with the same skin, gait and direction needs no search.
    const std::vector<std::string>* land_frames_ = nullptr;
    const void* land_frames_in_ = nullptr;
    std::string land_frames_skin_;
    bool land_frames_moving_ = false;
    Direction land_frames_direction_ = Direction::Down;
};

// Knight k picks up the pickup lying on the tile.
void TileCollect(GameTile* _tile, Knight* _k);

}  // namespace twd
