#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/random.h"
#include "world/coord.h"
#include "world/map.h"

namespace twd {

// The skirmish archipelago: writes the persistent lists of a map record (land, deep,
// items, roads, castles, knights) so the ordinary loader builds the match from them.
// It runs on the shared generator unless it is handed another (tests and benchmarks).
class MapGenerator {
public:
    // The four spawn corners draw each coordinate from [lo, lo_high) or [hi, hi_high).
    struct SpawnRanges {
        int lo = 0, lo_high = 0, hi = 0, hi_high = 0;
    };

    explicit MapGenerator(MapExport& _record, Random& _rng = Random::Shared());

    // Appends to the record's lists, which are expected empty.
    void Generate(int _width, int _height, int _players);
    // The island's tiles, `_origin` first, on a map of the record's width and height.
    std::vector<Coord> GenerateIsland(int _max_width, int _max_height, Coord _origin);

    static SpawnRanges SpawnRangesFor(int _width);
    // Tiles a corridor steps on from `_origin` to `_target`, the start excluded. Bounded so
    // that ends too close on the major axis (never met at the callers' sizes) still return.
    static std::vector<Coord> SpawnPath(Coord _origin, Coord _target);
    // The neighbour order and bounds of `Map::FindNeighbours`, on plain coordinates so the
    // hot loops build no keys. Answers the count written into `_out`.
    static int Neighbours(Coord _pos, bool _diagonals, int _width, int _height, Coord (&_out)[8]);

private:
    // Membership over the map plus a margin, so any coordinate the walks can reach is exact
    // and anything beyond reads as absent.
    class Flags {
    public:
        void Reset(int _width, int _height);
        bool Has(Coord _c) const {
            int i = Index(_c);
            return i >= 0 && bits_[i] != 0;
        }
        void Set(Coord _c, bool _on) {
            int i = Index(_c);
            if (i >= 0) bits_[i] = _on ? 1 : 0;
        }

    private:
        static constexpr int kMargin = 24;
        int Index(Coord _c) const;
        std::vector<uint8_t> bits_;
        int span_x_ = 0, span_y_ = 0;
    };

    bool LandAdd(Coord _c);
    bool DeepAdd(Coord _c);
    void ItemAdd(const char* _code, Coord _c);
    std::vector<Coord> Shuffled(Coord _pos, bool _diagonals);

    void PlayerIsland(int _player, Coord _spawn);
    void DeepSea();
    void Rocks();
    void Forests();
    void StoneDeposits();
    // Grass and long grass differ only in their code and chances (each "at most" a draw).
    void GrassPatches(const char* _code, int _land_max, int _neighbour_max, int _extra_max);
    void Treasure();

    MapExport& record_;
    Random& rng_;
    int width_ = 0, height_ = 0;
    Flags available_, land_, deep_, rock_;
};

}  // namespace twd
