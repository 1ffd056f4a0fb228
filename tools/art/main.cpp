// Builds the game's sprite sheets from the text sources under assets/art and the piece
// generators, and writes contact sheets and a small island scene for looking at the result.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "atlas.h"
#include "pieces.h"
#include "sprite_source.h"

namespace fs = std::filesystem;
using namespace twd::art;

namespace {

// Returns 1 so that main can print the message and leave with a failing exit code in a single
// return statement.
int Fail(const std::string& _message) {
    std::fprintf(stderr, "art: %s\n", _message.c_str());
    return 1;
}

// Scans in order and gives back a pointer into the vector itself, so it holds only while that
// vector is left unchanged. An unknown name gives null.
const SheetSprite* Find(const std::vector<SheetSprite>& _all, const std::string& _name) {
    for (const SheetSprite& s : _all)
        if (s.name == _name) return &s;
    return nullptr;
}

// Frames lie side by side in one strip, so a strip 64 pixels wide with 4 frames has frame 2
// starting at x = 32. The frame count must not be zero, and the index is not checked here.
Image Frame(const SheetSprite& _s, int _frame) {
    const int w = _s.image.w / _s.frames;
    return _s.image.Crop(w * _frame, 0, w, _s.image.h);
}

// A little archipelago drawn with a brute-force piece choice, to see that coasts, deep water,
// fog, territory and roads join up before the real map code exists.
Image IslandScene(const std::vector<SheetSprite>& _all) {
    // Only '~' is water; any other character, the 'o' included, counts as land. Both tables need
    // 14 rows of 24 characters to match W and H below.
    static const char* kMap[] = {
        "~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~", "~~~..~~~~~~~~~~~~~~~~~~~",
        "~~~....~~~~~~~~~......~~", "~~~........~~~~~.......~", "~~~.....o...~~~~.......~",
        "~~~~.........~~~....~..~", "~~~~~........~~~~......~", "~~~~~......~.~~~~~..~~~~",
        "~~~~~~.....~~~~~~~~~~~~~", "~~~~~~~~.~~~~~~..~~~~~~~", "~~~~~~~~~~~~~~~..~~~~~~~",
        "~~~~~~~~~~~~~~~~~~~~~~~~", "~~~~~~~~~~~~~~~~~~~~~~~~",
    };
    // Read for water tiles only: a 'D' under land has no effect, and a '.' on water means shallow.
    static const char* kDeep[] = {
        "DDDDDDDDDDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDDDDDDDDDD", "DD..DDDDDDDDDDDDDDDDDDDD",
        "DD.......DDDDD........DD", "DD..............D......D", "DD.............D.......D",
        "DD...............D.....D", "DDD..............D.....D", "DDDD.............DD...DD",
        "DDDDD............DDDDDDD", "DDDDDD.........D....DDDD", "DDDDDDDDD.....D.....DDDD",
        "DDDDDDDDDDDDDDDDDDDDDDDD", "DDDDDDDDDDDDDDDDDDDDDDDD",
    };
    const int W = 24, H = 14;
    auto land = [&](int _x, int _y) { return _x >= 0 && _y >= 0 && _x < W && _y < H && kMap[_y][_x] != '~'; };
    // Beyond the map counts as deep and, through land, as water, so pieces at the rim are chosen
    // as if the sea ran on. The bounds tests come first and keep the table lookup in range.
    auto deep = [&](int _x, int _y) {
        return _x < 0 || _y < 0 || _x >= W || _y >= H || (!land(_x, _y) && kDeep[_y][_x] == 'D');
    };
    auto fogged = [&](int _x, int) { return _x < 0 || _x >= 17; };
    // Sets one bit for each of the eight neighbours that the predicate accepts. Diagonals go in
    // unfiltered, because ChooseBlob drops those whose two adjoining sides are not both set.
    auto mask = [&](auto&& _same, int _x, int _y) {
        unsigned m = 0;
        if (_same(_x, _y - 1)) m |= kTop;
        if (_same(_x + 1, _y)) m |= kRight;
        if (_same(_x, _y + 1)) m |= kBottom;
        if (_same(_x - 1, _y)) m |= kLeft;
        if (_same(_x - 1, _y - 1)) m |= kTopLeft;
        if (_same(_x + 1, _y - 1)) m |= kTopRight;
        if (_same(_x + 1, _y + 1)) m |= kBottomRight;
        if (_same(_x - 1, _y + 1)) m |= kBottomLeft;
        return m;
    };
    Image scene(W * 16, H * 16, {28, 49, 58, 255});
    // The list name and the mask table must belong together, since the piece number is an index
    // into that table and also the suffix of the sprite name. If no piece or sprite is found, the
    // tile keeps what was drawn before.
    auto put = [&](const std::string& _list, const std::vector<unsigned>& _masks, unsigned _m, int _x,
                   int _y) {
        const Choice c = ChooseBlob(_masks, _m);
        if (c.piece < 0) return;
        const SheetSprite* s = Find(_all, _list + "-" + std::to_string(c.piece));
        if (s) scene.Over(s->image.Transformed(c.turns, c.mirror_x, c.mirror_y), _x * 16, _y * 16);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (land(x, y)) {
                put("land", BlobMasks(), mask(land, x, y), x, y);
            } else {
                // Sea is laid under every water tile first, because the deep pieces are
                // transparent near their edges and need it beneath them.
                put("sea", BlobMasks(), mask([&](int _x, int _y) { return !land(_x, _y); }, x, y), x, y);
                // DeepMasks has entries 5 and 13 swapped compared with BlobMasks, so choosing from
                // the wrong table would put a strip end where the inside piece belongs.
                if (deep(x, y)) put("deep", DeepMasks(), mask(deep, x, y), x, y);
                const bool above = land(x, y - 1);
                // Foam curls go where the tile above is water but a diagonal above is land. The
                // case with land on both diagonals must be tested first, or the left-hand case
                // would take it and lose the right curl.
                if (!above && land(x - 1, y - 1) && land(x + 1, y - 1)) {
                    scene.Over(Find(_all, "tide-4")->image, x * 16, y * 16);
                } else if (!above && land(x - 1, y - 1)) {
                    scene.Over(Find(_all, "tide-3")->image, x * 16, y * 16);
                } else if (!above && land(x + 1, y - 1)) {
                    // The curl is drawn for land at the upper left, so land at the upper right
                    // uses its mirror image.
                    scene.Over(Find(_all, "tide-3")->image.Transformed(0, true, false), x * 16, y * 16);
                } else if (!deep(x, y) && (x + y) % 3 == 0) {
                    // Ripples fall on every third diagonal of the remaining shallow water; tile
                    // (15, 3) gets one because 18 divides by 3.
                    scene.Over(Find(_all, "tide-2")->image, x * 16, y * 16);
                }
                // Picks one column in five on each row, shifting from row to row. Tile (1, 1)
                // gives 10, so it gets glint 2; the remainder by 16 keeps the index within the 16
                // generated glints.
                if (deep(x, y) && (x * 7 + y * 3) % 5 == 0)
                    scene.Over(Find(_all, "deep-ani-" + std::to_string((x + y) % 16))->image, x * 16, y * 16);
            }
        }
    // Features, a road, castles and knights on top.
    struct Item {
        const char* name;
        int x, y, frame;
    };
    // Positions are in tiles and the drawing order is the list order, so the ring "tide-5" lands
    // on top of the rock in the same tile.
    const Item items[] = {
        {"wood-0", 4, 4, 0},        {"wood-1", 5, 4, 0},   {"wood-2", 4, 5, 0},
        {"stone-0", 10, 7, 0},      {"grass-0", 6, 7, 0},  {"long-grass-1", 7, 7, 0},
        {"farm-0", 9, 5, 0},        {"farm-1", 10, 5, 0},  {"village-0", 18, 4, 0},
        {"stronghold-0", 20, 6, 0}, {"grass-1", 17, 7, 0}, {"long-grass-0", 19, 7, 0},
        {"sea-rock-0", 12, 10, 0},  {"tide-5", 12, 10, 0}, {"wood-1", 21, 3, 0},
        {"stone-1", 22, 4, 0},
    };
    for (const Item& it : items)
        if (const SheetSprite* s = Find(_all, it.name)) scene.Over(Frame(*s, it.frame), it.x * 16, it.y * 16);
    auto road = [&](int _x, int _y) {
        return (_y == 6 && _x >= 5 && _x <= 9) || (_x == 8 && _y >= 6 && _y <= 8) || (_x == 9 && _y == 5);
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!road(x, y)) continue;
            // Roads join through sides only, and the comparison below is exact, so diagonal bits
            // have to go. Tile (8, 6) would otherwise carry the top-right bit from (9, 5); without
            // it, it matches junction piece 5 after two turns.
            const unsigned m = mask(road, x, y) & (kTop | kRight | kBottom | kLeft);
            for (int p = 0; p < static_cast<int>(RoadSides().size()); ++p)
                for (int t = 0; t < 4; ++t)
                    if (TransformMask(RoadSides()[p], t, false, false) == m) {
                        scene.Over(
                            Find(_all, "road-" + std::to_string(p))->image.Transformed(t, false, false),
                            x * 16, y * 16);
                        // The break leaves only the loop over turns; pushing p past the table size
                        // ends the loop over pieces too.
                        p = 99;
                        break;
                    }
        }
    // Territory of the castle at (8, 5), outlined in a player colour.
    auto claimed = [&](int _x, int _y) { return std::abs(_x - 8) + std::abs(_y - 5) <= 2 && land(_x, _y); };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!claimed(x, y)) continue;
            // Diagonals matter here, unlike for roads: they decide where the outline needs an
            // inner corner.
            const Choice c = ChooseBlob(BlobMasks(), mask(claimed, x, y));
            Image piece = Find(_all, "claim-" + std::to_string(c.piece))
                              ->image.Transformed(c.turns, c.mirror_x, c.mirror_y);
            // Multiplies each channel by the player colour, so pure white becomes 230, 70, 60
            // while darker pixels stay darker in proportion. Alpha is kept, which preserves the
            // outline's faint inner fill.
            for (Rgba& p : piece.px)
                p = {static_cast<uint8_t>(p.r * 230 / 255), static_cast<uint8_t>(p.g * 70 / 255),
                     static_cast<uint8_t>(p.b * 60 / 255), p.a};
            scene.Over(piece, x * 16, y * 16);
        }
    // Takes the image by value, so tinting never changes the sprite in the list.
    auto tinted = [](Image _img, Rgba _c) {
        for (Rgba& p : _img.px)
            p = {static_cast<uint8_t>(p.r * _c.r / 255), static_cast<uint8_t>(p.g * _c.g / 255),
                 static_cast<uint8_t>(p.b * _c.b / 255), p.a};
        return _img;
    };
    const Rgba red{230, 70, 60, 255}, blue{70, 120, 230, 255};
    struct Obj {
        const char* name;
        int x, y, frame;
        Rgba tint;
        const char* flag;
    };
    // Later entries cover earlier ones where they overlap. Only the flag or banner sprite receives
    // the tint; the castle or knight keeps its own colours.
    const Obj objs[] = {
        {"classic-castle", 8, 5, 0, red, "castle-flag"},
        {"sand-outpost", 19, 5, 0, blue, "castle-flag"},
        {"gold-walk-right", 6, 6, 0, red, "knight-banner"},
        {"gold-idle-down", 9, 7, 1, red, "knight-banner"},
        {"gold-walk-left", 21, 5, 1, blue, "knight-banner"},
    };
    for (const Obj& o : objs) {
        const SheetSprite* s = Find(_all, o.name);
        if (!s) continue;
        // World y grows upwards; the scene image grows downwards.
        const int px = o.x * 16 + (s->pivot_x == 8 ? 0 : 0), py = o.y * 16 + 16 - s->image.h;
        // The sprite's bottom edge sits on the bottom of its tile: at y = 5, one 32 pixels high
        // starts at 80 + 16 - 32 = 64 and reaches a full tile upwards.
        scene.Over(Frame(*s, o.frame), px, py);
        if (const SheetSprite* f = Find(_all, o.flag)) {
            // The flag offset is counted from the sprite's top left corner, and a pivot of 8
            // selects the pair that lifts the flag 3 pixels above the sprite's top.
            const int fx = px + (s->pivot_x == 8 ? 10 : 9), fy = py + (s->pivot_x == 8 ? -3 : 0);
            scene.Over(tinted(Frame(*f, 0), o.tint), fx, fy);
        }
    }
    if (const SheetSprite* boat = Find(_all, "01-oak")) {
        // A boat sailing right: hull, then the mast at the hull's middle and the full sail on it.
        const int bx = 14 * 16, by = 9 * 16 + 4;
        scene.Over(Frame(*boat, 1), bx, by);
        if (const SheetSprite* mast = Find(_all, "boat-mast")) scene.Over(mast->image, bx + 7, by - 1);
        if (const SheetSprite* sail = Find(_all, "sail-horizontal"))
            scene.Over(Frame(*sail, sail->frames - 1), bx + 5, by - 1);
    }
    // Fog over the right-hand part: corners are clear where a tile beside them is in view.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!fogged(x, y)) continue;
            unsigned clear = 0;
            // The fog boundary is vertical, so only the left neighbour can be in view. That
            // happens in column 17 alone, which gets piece 3 turned once, clear on its left side;
            // columns further right get the full piece 0.
            if (!fogged(x - 1, y)) clear |= kTopLeft | kBottomLeft;
            for (int p = 0; p < static_cast<int>(FogCorners().size()); ++p)
                for (int t = 0; t < 4; ++t)
                    if (TransformMask(FogCorners()[p], t, false, false) == clear) {
                        scene.Over(Find(_all, "fog-" + std::to_string(p))->image.Transformed(t, false, false),
                                   x * 16, y * 16);
                        // From column 20 the undiscovered layer goes over the fog. Column 20 uses
                        // the same turned piece 3 to fade in from the left, and the columns after
                        // it are solid.
                        if (x >= 20)
                            scene.Over(Find(_all, "hidden-" + std::to_string(x == 20 ? 3 : 0))
                                           ->image.Transformed(x == 20 ? 1 : 0, false, false),
                                       x * 16, y * 16);
                        p = 99;
                        break;
                    }
        }
    return scene;
}

}  // namespace

// Loads and renders everything in memory first, then writes the sheets, then the optional
// previews. Each step that reports an error ends the run at once with exit code 1.
int main(int _argc, char** _argv) {
    std::string source, out;
    bool preview = false;
    for (int i = 1; i < _argc; ++i) {
        const std::string a = _argv[i];
        // A value is taken only if another argument follows, so an option left dangling at the end
        // falls through to the usage message.
        if (a == "--source" && i + 1 < _argc)
            source = _argv[++i];
        else if (a == "--out" && i + 1 < _argc)
            out = _argv[++i];
        else if (a == "--preview")
            preview = true;
        else
            return Fail("usage: twd-art --source DIR --out DIR [--preview]");
    }
    if (source.empty() || out.empty()) return Fail("usage: twd-art --source DIR --out DIR [--preview]");

    std::string error;
    Palette palette;
    if (!LoadPalette(source + "/palette.txt", palette, error)) return Fail(error);

    std::vector<std::string> files;
    // Looks at the directory's own entries, not at subdirectories. The palette shares the .txt
    // extension but is not a sprite source, so it is skipped by name.
    for (const auto& e : fs::directory_iterator(source))
        if (e.path().extension() == ".txt" && e.path().filename() != "palette.txt")
            files.push_back(e.path().string());
    // Directory iteration has no guaranteed order; sorting keeps the sprite order the same from
    // run to run.
    std::sort(files.begin(), files.end());
    std::vector<TextSprite> text;
    for (const std::string& f : files)
        if (!LoadSprites(f, text, error)) return Fail(error);
    // Runs once on the complete list, after all files are read and while the templates are still
    // in it.
    if (!ResolveDerived(text, error)) return Fail(error);

    std::vector<SheetSprite> all;
    MakePieces(palette, all);
    for (const TextSprite& t : text) {
        // Templates are neither rendered nor added, so they reach no sheet and their names are not
        // checked for duplicates.
        if (t.is_template) continue;
        SheetSprite s;
        if (!RenderSprite(t, palette, s.image, error)) return Fail(error);
        s.name = t.name;
        s.sheet = t.sheet;
        s.frames = t.frames;
        s.pivot_x = t.pivot_x;
        s.pivot_y = t.pivot_y;
        all.push_back(std::move(s));
    }

    std::set<std::string> seen;
    std::map<std::string, std::vector<SheetSprite>> sheets;
    for (const SheetSprite& s : all) {
        // Names must be unique across all sheets, not just within one, because Find goes by name
        // alone. A text sprite called "land-0" would clash with the generated piece.
        if (!seen.insert(s.name).second) return Fail("sprite name used twice: " + s.name);
        // Copies the sprite, since the preview scene still needs the full list afterwards.
        sheets[s.sheet].push_back(s);
    }
    fs::create_directories(out + "/sheets");
    for (const auto& [name, sprites] : sheets)
        if (!WriteSheet(out + "/sheets", name, sprites, error)) return Fail(error);

    if (preview) {
        fs::create_directories(out + "/preview");
        for (const auto& [name, sprites] : sheets)
            WritePng(out + "/preview/" + name + ".png", ContactSheet(sprites, 3));
        WritePng(out + "/preview/island.png", IslandScene(all).Scaled(3));
    }
    return 0;
}
