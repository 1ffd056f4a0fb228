// Every arrangement of a tile's eight neighbours, drawn through the real selection code with
// the generated pieces, must give closed shapes: along every border between two cells the
// pixels on both sides agree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include "sheet.h"
#include "shell/match_drawing.h"
#include "simulation/castle.h"
#include "simulation/scenario.h"
#include "world/layers.h"
#include "world/map.h"

using namespace twd;

namespace {

constexpr int kT = 16;
constexpr int kBlock = 5;    // an arrangement: its centre, the eight neighbours, a ring of context
constexpr int kAcross = 16;  // blocks per row: 16 × 16 blocks hold the 256 arrangements

// Whether the tile belongs to the drawn kind. Block by block the centre is `_centre`, the
// neighbours spell the arrangement's bits and the outer ring is a fixed scramble, so the
// neighbours' own pieces meet many more arrangements.
bool Pattern(int _x, int _y, bool _centre) {
    const int m = (_y / kBlock) * kAcross + _x / kBlock, lx = _x % kBlock - 2, ly = _y % kBlock - 2;
    if (lx == 0 && ly == 0) return _centre;
    if (std::abs(lx) <= 1 && std::abs(ly) <= 1) {
        // Bits in the order of the neighbour masks: T R B L TL TR BR BL.
        const int bit = ly == 1   ? (lx == -1  ? 4
                                     : lx == 0 ? 0
                                               : 5)
                        : ly == 0 ? (lx == -1 ? 3 : 1)
                                  : (lx == -1  ? 7
                                     : lx == 0 ? 2
                                               : 6);
        return (m >> bit) & 1;
    }
    unsigned h = static_cast<unsigned>(m * 7919 + (lx + 3) * 131 + (ly + 3) * 17);
    h ^= h >> 7;
    h *= 0x2545F491u;
    return (h >> 13) & 1;
}

std::vector<std::string> Picture(int _w, int _h, const std::function<char(int, int)>& _at) {
    std::vector<std::string> rows;
    for (int y = _h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < _w; ++x) row += _at(x, y);
        rows.push_back(row);
    }
    return rows;
}

std::map<uint32_t, std::string> PaletteNames() {
    std::map<uint32_t, std::string> out;
    std::ifstream in(std::string(TIDEWOLD_SOURCE_ASSETS) + "/art/palette.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string ch, hex, name;
        if (!(fields >> ch >> hex >> name) || ch == "#" || hex.size() < 6) continue;
        out[static_cast<uint32_t>(std::stoul(hex.substr(0, 6), nullptr, 16))] = name;
    }
    return out;
}

std::string Out(const std::string& _name);

// The whole picture, and beside it 4 × 4 arrangements at twice the size: from the top left, or
// from the bottom left where the arrangements have few neighbours of the drawn kind.
void Write(const std::string& _name, const art::Image& _img, bool _bottom = false) {
    const int side = 4 * kBlock * kT;
    art::WritePng(Out(_name + ".png"), _img);
    art::WritePng(Out(_name + "-detail.png"),
                  _img.Crop(0, _bottom ? _img.h - side : 0, side, side).Scaled(2));
}

std::string Out(const std::string& _name) {
    const std::filesystem::path dir = std::filesystem::path(TIDEWOLD_GENERATED_DIR).parent_path() / "drawing";
    std::filesystem::create_directories(dir);
    return (dir / _name).string();
}

// A match on a map of `_w` × `_h` tiles drawn by the real drawing code.
struct Drawn {
    std::unique_ptr<Scenario> s;
    MatchDrawing draw;
    explicit Drawn(std::vector<std::string> _picture) {
        ScenarioOptions o;
        o.picture = std::move(_picture);
        o.fog = true;
        s = std::make_unique<Scenario>(o);
        draw.Attach(s->match.get());
        s->match->ctx.draw = &draw;
    }
    Map& map() { return *s->match->map; }
};

// Walks every pair of pixels that face each other across a cell border: `_check(a, b, tile a,
// tile b, place along the border 0 … 15)`; returns the number of pairs that failed.
int Borders(const art::Image& _img, const Map& _map,
            const std::function<bool(art::Rgba, art::Rgba, const GameTile&, const GameTile&, int)>& _check,
            std::string* _first) {
    int bad = 0;
    const int h = _map.height;
    auto tile = [&](int _px, int _py) { return _map.TileGet(_px / kT, h - 1 - _py / kT); };
    auto report = [&](int _px, int _py, const char* _dir) {
        if (bad++ == 0 && _first)
            *_first = std::string(_dir) + " border at cell " + std::to_string(_px / kT) + ":" +
                      std::to_string(h - 1 - _py / kT) + " pixel " + std::to_string(_px % kT) + "," +
                      std::to_string(_py % kT);
    };
    for (int py = 0; py < _img.h; ++py)
        for (int px = kT; px < _img.w; px += kT)
            if (!_check(_img.At(px - 1, py), _img.At(px, py), *tile(px - 1, py), *tile(px, py), py % kT))
                report(px - 1, py, "right");
    for (int py = kT; py < _img.h; py += kT)
        for (int px = 0; px < _img.w; ++px)
            if (!_check(_img.At(px, py - 1), _img.At(px, py), *tile(px, py - 1), *tile(px, py), px % kT))
                report(px, py - 1, "lower");
    return bad;
}

class Seams : public ::testing::Test {
protected:
    void SetUp() override {
        if (!sheet_.Load("tiles")) GTEST_SKIP() << sheet_.error;
    }
    test::TileSheet sheet_;
};

}  // namespace

TEST_F(Seams, LandAndSeaMeetAlongOneCoast) {
    // Land centres above, sea centres below: every arrangement for both kinds.
    const int w = kAcross * kBlock, half = kAcross * kBlock;
    Drawn d(Picture(w, 2 * half, [&](int _x, int _y) {
        const bool upper = _y >= half;
        return Pattern(_x, _y % half, upper) ? '.' : '~';
    }));
    for (GameTile* t : d.map().TilesInOrder()) d.draw.UpdateSprite(t);
    const art::Image img =
        test::Compose(sheet_, {d.s->scene.FindLayer(layers::kLand)}, 0, 0, d.map().width, d.map().height);
    Write("land", img);

    // The coast ramp from inland to open water.
    const std::map<std::string, int> ramp = {{"grass-light", 0},   {"grass", 0},    {"grass-dark", 1},
                                             {"sand-light", 2},    {"sand-wet", 3}, {"foam", 4},
                                             {"shallow-light", 5}, {"shallow", 6}};
    const auto names = PaletteNames();
    auto level = [&](art::Rgba _p) {
        auto n = names.find((uint32_t{_p.r} << 16) | (uint32_t{_p.g} << 8) | _p.b);
        if (_p.a != 255 || n == names.end() || !ramp.count(n->second)) return -9;
        return ramp.at(n->second);
    };
    std::string first;
    const int bad = Borders(
        img, d.map(),
        [&](art::Rgba _a, art::Rgba _b, const GameTile& _ta, const GameTile& _tb, int _along) {
            const int a = level(_a), b = level(_b);
            if (a < 0 || b < 0 || std::abs(a - b) > 1) return false;
            if (_along < 4 || _along > 11) return true;
            // Mid-border: inland or open water on both sides, or the coast exactly on the border.
            if (_ta.land == _tb.land) return a == b && a == (_ta.land ? 0 : 6);
            return (_ta.land ? a : b) == 3 && (_ta.land ? b : a) == 4;
        },
        &first);
    EXPECT_EQ(bad, 0) << "first: " << first;
}

TEST_F(Seams, TerritoryOutlinesClose) {
    const int n = kAcross * kBlock;
    Drawn d(Picture(n, n, [](int, int) { return '.'; }));
    Castle* c = d.s->CastleAdd(0, 2, 2);
    ASSERT_NE(c, nullptr);
    for (GameTile* t : c->claim_tiles) t->claim_castle = nullptr;
    c->claim_tiles.clear();
    for (GameTile* t : d.map().TilesInOrder())
        if (Pattern(t->coord.x, t->coord.y, true)) {
            t->claim_castle = c;
            c->claim_tiles.push_back(t);
        }
    d.draw.ShowClaims(c);
    const art::Image img = test::Compose(sheet_, {d.s->scene.FindLayer(layers::kClaims)}, 0, 0, n, n);
    Write("claims", img);

    // Faint fill, soft line, bright line; -1 outside any territory.
    auto level = [](art::Rgba _p) { return _p.a == 0 ? -1 : _p.a == 255 ? 2 : _p.a >= 100 ? 1 : 0; };
    std::string first;
    const int bad = Borders(
        img, d.map(),
        [&](art::Rgba _a, art::Rgba _b, const GameTile& _ta, const GameTile& _tb, int _along) {
            const int a = level(_a), b = level(_b);
            const bool in_a = _ta.claim_castle == c, in_b = _tb.claim_castle == c;
            const bool mid = _along >= 4 && _along <= 11;
            if (in_a && in_b) return a >= 0 && b >= 0 && std::abs(a - b) <= 1 && (!mid || (a == 0 && b == 0));
            if (!in_a && !in_b) return a < 0 && b < 0;
            const int inside = in_a ? a : b, outside = in_a ? b : a;
            return outside < 0 && (inside == 2 || (!mid && inside < 0));
        },
        &first);
    EXPECT_EQ(bad, 0) << "first: " << first;
}

TEST_F(Seams, FogFadesEvenlyAcrossBorders) {
    const int n = kAcross * kBlock;
    Drawn d(Picture(n, n, [](int, int) { return '.'; }));
    for (GameTile* t : d.map().TilesInOrder()) {
        t->discovered = true;
        t->fog = !Pattern(t->coord.x, t->coord.y, false);
    }
    for (GameTile* t : d.map().TilesInOrder()) d.draw.FogUpdate(t);
    const Tilemap* fog = d.s->scene.FindLayer(layers::kFog);
    for (GameTile* t : d.map().TilesInOrder()) {
        if (!t->fog) {
            ASSERT_FALSE(fog->Has(t->coord.x, t->coord.y));
        }
    }
    const art::Image img = test::Compose(sheet_, {fog}, 0, 0, n, n);
    art::Image shown(img.w, img.h, {107, 182, 74, 255});
    shown.Over(img, 0, 0);
    Write("fog", shown, true);
    std::string first;
    const int bad = Borders(
        img, d.map(),
        [](art::Rgba _a, art::Rgba _b, const GameTile&, const GameTile&, int) { return _a.a == _b.a; },
        &first);
    EXPECT_EQ(bad, 0) << "first: " << first;
}
