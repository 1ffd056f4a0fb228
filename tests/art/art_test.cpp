// The generated sheets and sounds keep the contract the map and sound code rely on: every
// listed name exists with its frame count, and the joined piece lists meet at tile borders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image.h"

namespace {

using twd::art::Image;
using twd::art::Rgba;

const std::string kGenerated = TIDEWOLD_GENERATED_DIR;
// The document is reached by stepping up from the assets folder, so assets and docs have to stay
// side by side in the source tree.
const std::string kArtDoc = std::string(TIDEWOLD_SOURCE_ASSETS) + "/../docs/ART.md";

// x and y are the top left corner of frame 0. Further frames lie to its right in one strip, so
// frame k starts at x + k * w.
struct Entry {
    const Image* sheet = nullptr;
    int x = 0, y = 0, w = 0, h = 0, frames = 0;
    int pivot_x = 0, pivot_y = 0;
};

// Loaded once, on first use, and shared by the tests. Entries point at images held in images_;
// std::map never moves its nodes, so those pointers survive later insertions. A copy of an Atlas
// would still point into the original's images.
class Atlas {
public:
    static const Atlas& Get() {
        static const Atlas atlas;
        return atlas;
    }
    const Entry* Find(const std::string& _name) const {
        auto it = entries_.find(_name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    // An unknown name gives a default Image, which is why callers assert the width before they
    // read pixels. _frame must be below the entry's frame count, or the crop leaves the sprite's
    // strip.
    Image Frame(const std::string& _name, int _frame = 0) const {
        const Entry* e = Find(_name);
        if (!e) return {};
        return e->sheet->Crop(e->x + _frame * e->w, e->y, e->w, e->h);
    }

private:
    Atlas() {
        // A sheet that can't be loaded is skipped without a failure here; its names are then
        // absent and the tests that look them up report it. The sheets share one name space, so a
        // name repeated in a later sheet replaces the earlier entry.
        for (const char* sheet : {"tiles", "units", "castles", "ui", "emotes", "medals", "flags"}) {
            const std::string base = kGenerated + "/sheets/" + sheet;
            Image& img = images_[sheet];
            if (!twd::art::ReadPng(base + ".png", img)) continue;
            std::ifstream in(base + ".json");
            // With exceptions turned off, a missing or broken index comes back as a discarded
            // value, which the next line tests before it reads any field.
            const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
            if (doc.is_discarded() || doc.value("tile", 0) != 16) continue;
            for (const auto& [name, s] : doc["sprites"].items())
                entries_[name] = {&img,   s["x"],      s["y"],        s["w"],
                                  s["h"], s["frames"], s["pivot"][0], s["pivot"][1]};
        }
    }
    std::map<std::string, Image> images_;
    std::map<std::string, Entry> entries_;
};

// The fenced "names" block of docs/ART.md: "<sprite> <frames>" or "sound <name>", with
// "{a..b}" ranges.
struct Names {
    std::vector<std::pair<std::string, int>> sprites;
    std::vector<std::string> sounds;
};

// If the document or its fence is missing, both lists come back empty. The tests therefore assert
// a minimum size first, as a loop over an empty list would pass without checking anything.
Names ReadNames() {
    Names names;
    std::ifstream in(kArtDoc);
    std::string line;
    bool inside = false;
    // Splits a name into prefix, first, last and suffix: "land-{0..13}" gives "land-", 0, 13 and
    // "", then land-0 to land-13, both ends included. The prefix is greedy, so a name can hold one
    // range; with two, just the last would be expanded.
    const std::regex range(R"(^(.*)\{(\d+)\.\.(\d+)\}(.*)$)");
    while (std::getline(in, line)) {
        if (line == "```names")
            inside = true;
        else if (inside && line == "```")
            break;
        else if (inside && !line.empty()) {
            std::istringstream words(line);
            std::string first, second;
            words >> first >> second;
            // The two words swap roles: a sound line has its name second, while a sprite line has
            // its name first and a frame count second, which has to be a number for std::stoi.
            const bool sound = first == "sound";
            const std::string pattern = sound ? second : first;
            std::vector<std::string> expanded;
            std::smatch m;
            if (std::regex_match(pattern, m, range)) {
                for (int i = std::stoi(m[2]); i <= std::stoi(m[3]); ++i)
                    expanded.push_back(m[1].str() + std::to_string(i) + m[4].str());
            } else {
                expanded.push_back(pattern);
            }
            for (const std::string& n : expanded) {
                if (sound)
                    names.sounds.push_back(n);
                else
                    names.sprites.emplace_back(n, std::stoi(second));
            }
        }
    }
    return names;
}

TEST(ArtNames, EveryListedSpriteExistsWithItsFrameCount) {
    const Names names = ReadNames();
    ASSERT_GT(names.sprites.size(), 100u) << "names block of " << kArtDoc << " not found";
    for (const auto& [name, frames] : names.sprites) {
        const Entry* e = Atlas::Get().Find(name);
        // Stops the test here, because the checks below dereference the entry.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->frames, frames) << name;
        // The whole strip has to fit, not just frame 0: four frames of width 16 starting at x = 32
        // end at 96, so the sheet must be at least 96 wide.
        EXPECT_LE(e->x + e->w * e->frames, e->sheet->w) << name;
        EXPECT_LE(e->y + e->h, e->sheet->h) << name;
    }
}

TEST(ArtNames, CodeExpectationsOnListsHold) {
    const Atlas& atlas = Atlas::Get();
    for (const char* dir : {"down", "left", "right", "up"})
        for (const char* act : {"idle", "walk"}) {
            const std::string name = std::string("gold-") + act + "-" + dir;
            ASSERT_NE(atlas.Find(name), nullptr) << name;
            EXPECT_EQ(atlas.Find(name)->frames, 2) << name;
            // A knight stands on its tile the same way whichever way it faces.
            EXPECT_EQ(atlas.Find(name)->pivot_x, 0) << name;
            EXPECT_EQ(atlas.Find(name)->pivot_y, 0) << name;
        }
    ASSERT_NE(atlas.Find("01-oak"), nullptr);
    EXPECT_EQ(atlas.Find("01-oak")->frames, 4);
    for (const char* sail : {"sail-vertical", "sail-horizontal"}) {
        ASSERT_NE(atlas.Find(sail), nullptr) << sail;
        EXPECT_GE(atlas.Find(sail)->frames, 1) << sail;
    }
    // Grass and long grass draw their variant from exactly two pictures.
    for (const char* feature : {"grass", "long-grass"}) {
        EXPECT_NE(atlas.Find(std::string(feature) + "-1"), nullptr) << feature;
        EXPECT_EQ(atlas.Find(std::string(feature) + "-2"), nullptr) << feature;
    }
    EXPECT_NE(atlas.Find("deep-ani-15"), nullptr);
}

// The renderer's lookup: a name no sprite carries, "S-k", is frame k of the sprite "S".
bool Resolves(const std::string& _name) {
    const Atlas& atlas = Atlas::Get();
    // An exact name wins, so a sprite whose own name ends in a number, such as "land-0", is not
    // split into a base and a frame.
    if (atlas.Find(_name)) return true;
    const size_t dash = _name.find_last_of('-');
    // The suffix must be one to three digits. The difference counts the dash too, so 4 still means
    // three digits, and this bound keeps std::stoi within range. "gold-idle-down-1" has its last
    // dash at 14 and size 16, giving base "gold-idle-down" and frame 1, which is below 2.
    if (dash == std::string::npos || dash + 1 == _name.size() || _name.size() - dash > 4 ||
        _name.find_first_not_of("0123456789", dash + 1) != std::string::npos)
        return false;
    const Entry* base = atlas.Find(_name.substr(0, dash));
    return base && std::stoi(_name.substr(dash + 1)) < base->frames;
}

// Every "sprite" value and every frame of a "sprites:<list>" value anywhere in a scene file.
void SceneSpriteNames(const nlohmann::json& _j, std::vector<std::string>& _out) {
    if (_j.is_array()) {
        for (const auto& v : _j) SceneSpriteNames(v, _out);
        return;
    }
    // Ends the recursion at strings, numbers and other plain values.
    if (!_j.is_object()) return;
    for (const auto& [key, v] : _j.items()) {
        if (key == "sprite" && v.is_string() && !v.get<std::string>().empty()) {
            _out.push_back(v);
        } else if (key.rfind("sprites:", 0) == 0 && v.is_string()) {
            // The list is split at commas and empty pieces are dropped, so "a,,b," yields a and b.
            std::istringstream frames(v.get<std::string>());
            for (std::string f; std::getline(frames, f, ',');)
                if (!f.empty()) _out.push_back(f);
        } else {
            // An empty or non-string "sprite" also lands here: a plain value adds nothing, while
            // an object or array is searched like any other.
            SceneSpriteNames(v, _out);
        }
    }
}

TEST(ArtNames, EverySpriteTheScenesNameResolves) {
    // The frame rule itself: exact names, frames in range, and nothing past the last frame.
    EXPECT_TRUE(Resolves("land-0"));
    EXPECT_TRUE(Resolves("gold-idle-down-1"));
    EXPECT_FALSE(Resolves("gold-idle-down-2"));
    // A trailing dash leaves no digits to read as a frame.
    EXPECT_FALSE(Resolves("chest-0-"));
    // Counts names over all scene files, so a folder without scenes, or scenes whose keys no
    // longer match the search, can't pass unnoticed.
    int names = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(TIDEWOLD_SOURCE_ASSETS) + "/scenes")) {
        if (file.path().extension() != ".json") continue;
        std::ifstream in(file.path());
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(doc.is_discarded()) << file.path();
        std::vector<std::string> sprites;
        SceneSpriteNames(doc, sprites);
        for (const std::string& name : sprites)
            EXPECT_TRUE(Resolves(name)) << file.path().filename() << ": " << name;
        names += static_cast<int>(sprites.size());
    }
    EXPECT_GT(names, 0) << "no scene sprites found";
}

TEST(ArtNames, EveryRankTierHasABadge) {
    std::ifstream in(std::string(TIDEWOLD_SOURCE_ASSETS) + "/game-data.json");
    const nlohmann::json data = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(!data.is_discarded() && data.contains("rank"));
    EXPECT_NE(Atlas::Get().Find("rank-unknown"), nullptr);
    for (const auto& rank : data["rank"]) {
        const std::string name = rank.value("name", std::string());
        // The tier is the part before the first dash. Without a dash, find returns npos and substr
        // keeps the whole name, so such a rank needs a badge under its full name.
        const std::string tier = name.substr(0, name.find('-'));
        EXPECT_NE(Atlas::Get().Find("rank-" + tier), nullptr) << name;
    }
}

// ---- border conventions ------------------------------------------------------------------

enum : unsigned { T = 1, R = 2, B = 4, L = 8, TL = 16, TR = 32, BR = 64, BL = 128 };
// Bits 1 to 8 are the sides, clockwise from the top, and bits 16 to 128 the corners, clockwise
// from the top left. In the piece lists below a set bit means the own kind lies that way, except
// in kFogClear.
constexpr unsigned kOrth = T | R | B | L;

// The pieces as drawn, from docs/ART.md.
const std::vector<unsigned> kBlob = {
    R | B | BR,
    R | B,
    T | R | B | TR | BR,
    T | R | B | TR,
    T | R | B,
    kOrth | TL | TR | BR | BL,
    kOrth | TR | BR | BL,
    kOrth | BR | BL,
    kOrth | TR | BL,
    kOrth | BL,
    kOrth,
    0,
    T | B,
    B,
};
// The deep list has the same shapes with two places exchanged: deep-5 joins at the bottom alone,
// and deep-13 is the piece surrounded on all sides and corners.
const std::vector<unsigned> kDeep = [] {
    std::vector<unsigned> m = kBlob;
    std::swap(m[5], m[13]);
    return m;
}();
// Here a set bit marks a clear corner, not a neighbour. Turned four ways, the five pieces give 15
// of the 16 corner combinations; the one left out is all four clear, a cell without fog.
const std::vector<unsigned> kFogClear = {0, TL, TR | BR | BL, BL | BR, TR | BL};
// Joined sides only, no corners. The six pieces, turned, give all 16 combinations of sides: 1
// crossing, 2 straights, 4 ends, 4 bends, 1 lone piece and 4 junctions.
const std::vector<unsigned> kRoad = {kOrth, T | B, T, T | L, 0, L | T | R};

// Mirrors come before turns, and the order matters. Piece 3 (T, R, B, TR) mirrored in x is T, L,
// B, TL, and three turns make it L, B, R, BL, as the land table wants. Turning first would give L,
// T, R, TR instead.
unsigned Turn(unsigned _m, int _turns, bool _mirror_x, bool _mirror_y) {
    // Both bits are read before either is cleared, so a pair with one bit set changes over and a
    // pair with both or neither stays as it is.
    auto swap = [](unsigned _v, unsigned _a, unsigned _b) {
        const bool a = _v & _a, b = _v & _b;
        return (_v & ~(_a | _b)) | (a ? _b : 0) | (b ? _a : 0);
    };
    if (_mirror_x) _m = swap(swap(swap(_m, L, R), TL, TR), BL, BR);
    if (_mirror_y) _m = swap(swap(swap(_m, T, B), TL, BL), TR, BR);
    for (int i = 0; i < _turns; ++i) {
        unsigned r = 0;
        // The arrays pair up by index for one clockwise quarter turn. Results gather in a fresh
        // mask; setting them in _m would let a bit move again within the same turn.
        const unsigned from[] = {T, R, B, L, TL, TR, BR, BL}, to[] = {R, B, L, T, TR, BR, BL, TL};
        for (int k = 0; k < 8; ++k)
            if (_m & from[k]) r |= to[k];
        _m = r;
    }
    return _m;
}

// A corner counts only when both sides touching it are set, since otherwise the border already
// runs along one of those sides. T, L, TL and TR (57) become T, L and TL (25): TR goes because R
// is not set.
unsigned Relevant(unsigned _m) {
    unsigned r = _m & kOrth;
    const unsigned diag[] = {TL, TR, BR, BL}, a[] = {T, T, B, B}, b[] = {L, R, R, L};
    for (int k = 0; k < 4; ++k)
        if ((_m & a[k]) && (_m & b[k])) r |= _m & diag[k];
    return r;
}

// Rows are kept as text so that they compare as a whole and a failure prints the pixel values.
// Colour counts even where alpha is 0, so two transparent pixels of different colour make rows
// differ.
std::string TopRow(const Image& _img) {
    std::string row;
    for (int x = 0; x < _img.w; ++x) {
        const Rgba p = _img.At(x, 0);
        row += std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," +
               std::to_string(p.a) + ";";
    }
    return row;
}

// Alpha is the number after the last comma, so "12,40,9,0" is clear. An empty row counts as clear
// too, which is why callers assert the piece's width first.
bool Clear(const std::string& _row) {
    std::istringstream in(_row);
    std::string px;
    while (std::getline(in, px, ';'))
        if (px.substr(px.rfind(',') + 1) != "0") return false;
    return true;
}

// The rows of the land table: neighbours of the own kind → piece, turn (quarter turns
// clockwise), mirrors.
struct TableRow {
    unsigned around;
    // piece is an index into kBlob, and the mirrors are applied before the turns.
    int piece, turns;
    bool mirror_x, mirror_y;
};
// Lists the 47 arrangements that stay distinct once Relevant has dropped the idle corners: 1 with
// no side, 4 with one, 2 with opposite sides, 8 with adjacent sides, 16 with three sides and 16
// with all four. In the second row, piece 13 joins at the bottom and two turns carry that to the
// top.
const TableRow kLandTable[] = {
    {0, 11, 0, false, false},
    {T, 13, 2, false, false},
    {B, 13, 0, false, false},
    {L, 13, 1, false, false},
    {R, 13, 3, false, false},
    {L | R, 12, 1, false, false},
    {T | B, 12, 0, false, false},
    {T | R | TR, 0, 3, false, false},
    {T | R, 1, 3, false, false},
    {T | L | TL, 0, 2, false, false},
    {T | L, 1, 2, false, false},
    {B | R | BR, 0, 0, false, false},
    {B | R, 1, 0, false, false},
    {B | L | BL, 0, 1, false, false},
    {B | L, 1, 1, false, false},
    {T | R | B | TR | BR, 2, 0, false, false},
    {T | R | B | TR, 3, 0, false, false},
    {T | R | B | BR, 3, 0, false, true},
    {T | R | B, 4, 0, false, false},
    {L | R | B | BL | BR, 2, 1, false, false},
    {L | R | B | BR, 3, 1, false, false},
    {L | R | B | BL, 3, 3, true, false},
    {L | R | B, 4, 1, false, false},
    {B | L | T | TL | BL, 2, 0, true, false},
    {B | L | T | TL, 3, 0, true, false},
    {B | L | T | BL, 3, 0, true, true},
    {B | L | T, 4, 0, true, false},
    {L | T | R | TL | TR, 2, 3, false, false},
    {L | T | R | TL, 3, 3, false, false},
    {L | T | R | TR, 3, 1, true, false},
    {L | T | R, 4, 3, false, false},
    {kOrth | TL | TR | BR | BL, 5, 0, false, false},
    {kOrth | TR | BR | BL, 6, 0, false, false},
    {kOrth | TL | BR | BL, 6, 1, false, false},
    {kOrth | TL | TR | BL, 6, 2, false, false},
    {kOrth | TL | TR | BR, 6, 3, false, false},
    {kOrth | TR | BL, 8, 0, false, false},
    {kOrth | TL | BR, 8, 0, true, false},
    {kOrth | BL | BR, 7, 0, false, false},
    {kOrth | TL | BL, 7, 1, false, false},
    {kOrth | TL | TR, 7, 2, false, false},
    {kOrth | TR | BR, 7, 3, false, false},
    {kOrth | BL, 9, 0, false, false},
    {kOrth | TL, 9, 1, false, false},
    {kOrth | TR, 9, 2, false, false},
    {kOrth | BR, 9, 3, false, false},
    {kOrth, 10, 0, false, false},
};

TEST(ArtPieces, LandTableRowsGetPiecesDrawnForThatArrangement) {
    // Both masks go through Relevant, so they are compared only in the corners that affect the
    // drawing. For T, R, B, BR, piece 3 (T, R, B, TR) mirrored in y trades top for bottom and
    // gives just that set.
    for (const TableRow& row : kLandTable)
        EXPECT_EQ(Relevant(Turn(kBlob[row.piece], row.turns, row.mirror_x, row.mirror_y)),
                  Relevant(row.around))
            << "piece " << row.piece << " turned " << row.turns * 90 << " for neighbours " << row.around;
}

// Along a border, a joined piece's outer pixel row depends only on the kind across the border
// and on whether each end of the border is a corner where the kind changes. Checked for
// every piece under every turn and mirror, so any two neighbours chosen by the tables meet.
TEST(ArtPieces, JoinedListsMeetAtEveryBorder) {
    const struct {
        const char* list;
        const std::vector<unsigned>* masks;
    } lists[] = {{"land", &kBlob}, {"sea", &kBlob}, {"claim", &kBlob}, {"deep", &kDeep}};
    for (const auto& list : lists) {
        std::map<unsigned, std::pair<std::string, std::string>> seen;  // border class → row, where
        for (size_t p = 0; p < list.masks->size(); ++p) {
            const Image piece = Atlas::Get().Frame(std::string(list.list) + "-" + std::to_string(p));
            // A missing piece comes back as an empty image, whose empty row would be stored as the
            // reference for its class.
            ASSERT_EQ(piece.w, 16) << list.list << "-" << p;
            for (int mirror = 0; mirror < 2; ++mirror)
                for (int turn = 0; turn < 4; ++turn)
                    for (int side = 0; side < 4; ++side) {
                        // Bring each border to the top in turn and read it left to right.
                        const int total = (turn + side) % 4;
                        // Mask and picture get the same arguments, so Transformed has to mirror
                        // first and turn afterwards, as Turn does; otherwise the class would
                        // describe another border than the row that is read.
                        const unsigned m = Turn((*list.masks)[p], total, mirror, false);
                        const Image img = piece.Transformed(total, mirror, false);
                        const bool across = m & T;
                        // With the own kind above, an end is unbroken only if the side and the
                        // diagonal are both the own kind. With another kind above, the diagonal is
                        // ignored and the side alone decides.
                        const bool left_end = across ? (m & L) && (m & TL) : (m & L);
                        const bool right_end = across ? (m & R) && (m & TR) : (m & R);
                        // Piece 0 unturned (R, B, BR) has nothing across and only its right end
                        // set, so it is class 1. Piece 2 (T, R, B, TR, BR) is 4 + 1 = 5.
                        const unsigned cls =
                            (across ? 4u : 0u) | (left_end ? 2u : 0u) | (right_end ? 1u : 0u);
                        const std::string where = std::string(list.list) + "-" + std::to_string(p) +
                                                  " mirror " + std::to_string(mirror) + " turn " +
                                                  std::to_string(total);
                        // The first row of a class is kept as the reference and later ones are
                        // compared with it, which is enough to make them all equal. The stored
                        // label names the piece it came from.
                        auto [it, fresh] = seen.try_emplace(cls, TopRow(img), where);
                        if (!fresh) {
                            EXPECT_EQ(TopRow(img), it->second.first) << where << " vs " << it->second.second;
                        }
                    }
        }
        // Three yes or no answers make 8 classes. Fewer would mean that some kind of border was
        // never met, and so never compared.
        EXPECT_EQ(seen.size(), 8u) << list.list;
    }
}

TEST(ArtPieces, FogAndHiddenBordersDependOnTheirTwoCorners) {
    for (const char* list : {"fog", "hidden"}) {
        std::map<unsigned, std::string> seen;
        for (size_t p = 0; p < kFogClear.size(); ++p) {
            const Image piece = Atlas::Get().Frame(std::string(list) + "-" + std::to_string(p));
            ASSERT_EQ(piece.w, 16) << list << "-" << p;
            for (int turn = 0; turn < 4; ++turn) {
                const unsigned clear = Turn(kFogClear[p], turn, false, false);
                const std::string row = TopRow(piece.Transformed(turn, false, false));
                // Only the two corners on the top border count. Piece 2, clear in all but the top
                // left, gives 1 unturned, 2 after one turn and 3 after two. Mirrors are left out,
                // so classes 1 and 2 need not be mirror images.
                const unsigned cls = ((clear & TL) ? 2u : 0u) | ((clear & TR) ? 1u : 0u);
                auto [it, fresh] = seen.try_emplace(cls, row);
                if (!fresh) {
                    EXPECT_EQ(row, it->second) << list << "-" << p << " turn " << turn;
                }
                // A border between two clear corners meets a cell with no fog at all.
                if (cls == 3) {
                    EXPECT_TRUE(Clear(row)) << list << "-" << p << " turn " << turn;
                }
                // A border between two fogged corners needs at least one pixel that is not fully
                // transparent. Classes 1 and 2 just have to agree within themselves.
                if (cls == 0) {
                    EXPECT_FALSE(Clear(row)) << list << "-" << p << " turn " << turn;
                }
            }
        }
    }
}

TEST(ArtPieces, RoadsCrossJoinedSidesAndLeaveOthersClear) {
    // Holds the first joined border found, taken from road-0 unturned, and later joined borders
    // must equal it. Empty can stand for "none yet" because a row 16 pixels wide is never empty
    // text.
    std::string joined;
    for (size_t p = 0; p < kRoad.size(); ++p) {
        const Image piece = Atlas::Get().Frame("road-" + std::to_string(p));
        ASSERT_EQ(piece.w, 16) << "road-" << p;
        for (int turn = 0; turn < 4; ++turn) {
            const bool top_joined = Turn(kRoad[p], turn, false, false) & T;
            const std::string row = TopRow(piece.Transformed(turn, false, false));
            if (!top_joined) {
                EXPECT_TRUE(Clear(row)) << "road-" << p << " turn " << turn;
            } else if (joined.empty()) {
                joined = row;
            } else {
                EXPECT_EQ(row, joined) << "road-" << p << " turn " << turn;
            }
        }
    }
}

// ---- sounds ------------------------------------------------------------------------------

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<int16_t> samples;
};

// Accepts just the plain layout of a 44-byte header with the data chunk at byte 36, so a file with
// another chunk in between is refused. A missing file reads as no bytes and fails the size test.
// On false, _wav may already hold header fields.
bool ReadWav(const std::string& _path, Wav& _wav) {
    std::ifstream in(_path, std::ios::binary);
    std::vector<char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian: the highest byte goes in first and is shifted up. The cast to uint8_t stops a
    // negative char from filling the upper bits. Bytes 44 AC 00 00 (hex) give 44100.
    auto u32 = [&](size_t _at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(d[_at + i]);
        return v;
    };
    auto u16 = [&](size_t _at) {
        return static_cast<uint16_t>(static_cast<uint8_t>(d[_at]) | static_cast<uint8_t>(d[_at + 1]) << 8);
    };
    // The size test has to come first, as the fixed header offsets below are read without further
    // checks.
    if (d.size() < 44 || std::string(d.data(), 4) != "RIFF" || std::string(d.data() + 8, 8) != "WAVEfmt ")
        return false;
    // Format tag 1 is uncompressed PCM.
    if (u16(20) != 1) return false;
    _wav.channels = u16(22);
    _wav.rate = static_cast<int>(u32(24));
    _wav.bits = u16(34);
    // The stated length must fit in what follows the header, which keeps the sample loop inside
    // the buffer. The subtraction can't wrap, because the size is known to be at least 44.
    if (std::string(d.data() + 36, 4) != "data" || u32(40) > d.size() - 44) return false;
    _wav.samples.resize(u32(40) / 2);
    for (size_t i = 0; i < _wav.samples.size(); ++i) _wav.samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
    return true;
}

TEST(ArtSounds, EveryListedSoundIsCleanPcm) {
    const Names names = ReadNames();
    ASSERT_GE(names.sounds.size(), 19u);
    for (const std::string& name : names.sounds) {
        Wav wav;
        ASSERT_TRUE(ReadWav(kGenerated + "/sound/" + name + ".wav", wav)) << name;
        EXPECT_EQ(wav.channels, 1) << name;
        EXPECT_EQ(wav.bits, 16) << name;
        EXPECT_TRUE(wav.rate == 22050 || wav.rate == 44100) << name;
        // An empty file would make the mean below a division by zero.
        ASSERT_FALSE(wav.samples.empty()) << name;
        double sum = 0;
        int peak = 0;
        for (int16_t s : wav.samples) {
            sum += s;
            // Widened to int so that -32768 gives 32768, which a 16-bit value can't hold.
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        // Samples equal time steps only because the sound is mono: 66150 samples at 22050 are 3
        // seconds.
        const double seconds = static_cast<double>(wav.samples.size()) / wav.rate;
        // 16-bit samples reach 32767, so the limit leaves a little headroom below full scale.
        EXPECT_LT(peak, 32000) << name << " clips";
        EXPECT_GT(peak, 1000) << name << " is silent";
        EXPECT_LT(std::fabs(sum / static_cast<double>(wav.samples.size())), 30.0)
            << name << " has a DC offset";
        // rfind with position 0 matches at the start only, so this is a prefix test.
        if (name.rfind("music-", 0) == 0) {
            EXPECT_GE(seconds, 30.0) << name;
            EXPECT_LE(seconds, 60.0) << name;
        } else {
            EXPECT_LE(seconds, 3.0) << name;
        }
    }
}

}  // namespace
