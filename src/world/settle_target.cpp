/*
 * Rates tiles as places for a castle and lists the buildable ones in the map's `settle_targets`.
 * The constructor finds the site's tile and scores it through ScoreCheck, which passes the free
 * tiles of the claim region to ScoreGameTile. Fill makes a site for the tiles inside the map,
 * keeps those that pass buildable, and then tells the map that its list has changed.
 */
#include "world/settle_target.h"

#include <memory>

#include "world/game_data.h"
#include "world/game_tile.h"
#include "world/map.h"

namespace twd {

KnightAI_SettleTarget::KnightAI_SettleTarget(Coord _coord, Map* _map, const GameData* _gamedata)
    : coord(_coord), map_(_map), gamedata_(_gamedata) {
    // ScoreCheck works from coord.tile, so the lookup comes first; without a tile the score stays
    // 0.
    if (map_ && !coord.tile) coord.tile = map_->TileGet(coord);
    ScoreCheck();
}

void KnightAI_SettleTarget::ScoreCheck() {
    score = 0;
    // Cleared along with the score, so a repeated call pays the first wood and stone in full
    // again.
    wood = stone = false;
    const GameTile* site = coord.tile;
    if (!site) return;
    for (const GameTile* t : site->claim_region()) {
        if (!t || t->claim_castle) continue;
        const int dx = t->coord.x - coord.x, dy = t->coord.y - coord.y;
        // A tip two tiles away is only claimed through the tile between.
        if (dy == 2 && (!site->top_mid || site->top_mid->claim_castle)) continue;
        if (dy == -2 && (!site->bottom_mid || site->bottom_mid->claim_castle)) continue;
        if (dx == -2 && (!site->left || site->left->claim_castle)) continue;
        if (dx == 2 && (!site->right || site->right->claim_castle)) continue;
        ScoreGameTile(t);
    }
}

void KnightAI_SettleTarget::ScoreGameTile(const GameTile* _tile) {
    if (!_tile || !gamedata_) return;
    const AIData& ai = gamedata_->ai;
    if (_tile->feature.kind() == Feature::kWood) {
        // Halves are rounded down: with worths of 6 and 5, two woods give 6 + 3 and two stones 5 +
        // 2.
        score += wood ? ai.settle_wood / 2 : ai.settle_wood;
        wood = true;
    } else if (_tile->feature.kind() == Feature::kStone) {
        score += stone ? ai.settle_stone / 2 : ai.settle_stone;
        stone = true;
    } else if (_tile->feature.kind() == Feature::kFarm) {
        score += ai.settle_farm;
    }
}

bool KnightAI_SettleTarget::buildable() const {
    const GameTile* t = coord.tile;
    if (!t || !map_) return false;
    const bool plain = t->feature.empty() || t->feature.kind() == Feature::kGrass ||
                       t->feature.kind() == Feature::kLongGrass;
    return plain && !t->deep && !t->claim_castle && coord.x > 0 && coord.x < map_->width - 1 && coord.y > 0 &&
           coord.y < map_->height - 1;
}

void KnightAI_SettleTarget::Fill(Map& _map, const GameData& _gamedata) {
    for (int x = 1; x <= _map.width - 1; ++x)
        for (int y = 1; y <= _map.height - 1; ++y) {
            GameTile* t = _map.TileGet(x, y);
            if (!t) continue;
            auto site = std::make_shared<KnightAI_SettleTarget>(t->coord, &_map, &_gamedata);
            if (site->buildable()) _map.settle_targets[t->coord.text()] = std::move(site);
        }
    _map.SettleTargetsChanged();
}

}  // namespace twd
