#pragma once
#include "world/coord.h"

namespace twd {

class GameTile;
class Map;
struct GameData;

// A candidate castle site. Every buildable one lives in the map's `settle_targets`.
class KnightAI_SettleTarget {
public:
    Coord coord;
    int score = 0;
    // A wood or stone tile has already been counted: later ones are worth half.
    bool wood = false;
    bool stone = false;

    // Scores at once. The balance table gives the worth of wood, stone and farms.
    KnightAI_SettleTarget(Coord _coord, Map* _map, const GameData* _gamedata);

    void ScoreCheck();
    void ScoreGameTile(const GameTile* _tile);
    bool buildable() const;

    // Every buildable site of the map, keyed by tile key (the loader's last step).
    static void Fill(Map& _map, const GameData& _gamedata);

private:
    Map* map_ = nullptr;
    const GameData* gamedata_ = nullptr;
};

}  // namespace twd
