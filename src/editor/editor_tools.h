#pragma once
#include <string>

namespace twd {

class Castle;
class GameTile;
class Knight;
class Map;
class Match;
class Player;

// What each map-editor tool does to a tile, and to a castle or knight tapped with it. An
// edit that is refused changes nothing; the caller shows why.
class EditorTools {
public:
    enum class Result { done, refused, unknown };
    static constexpr int kColours = 4;

    // The feature tools, by the feature they set.
    static bool FeatureTool(const std::string& _tool);
    // Only the inner tiles can be edited: the outer ring stays sea.
    static bool Editable(const GameTile& _tile);
    // The tool ("land", "deep", "road", "clear", "chest", "loose-wood", "loose-stone",
    // "castle", "knight", a feature name, "more") acts on the tile; castles and knights are
    // placed for the player of colour `_colour_no`.
    static Result Apply(Match& _m, GameTile* _tile, const std::string& _tool, int _colour_no);
    // A knight tapped with the tool: "clear" removes it, "knight" steps its health 1…4.
    // False when the tool does nothing to knights.
    static bool KnightTap(Match& _m, Knight* _k, const std::string& _tool);
    // A castle tapped with "clear" is removed (true); any other tool leaves it to be selected.
    static bool CastleTap(Match& _m, Castle* _c, const std::string& _tool);
    // The player of the colour, added when there is none yet (castle owners build without
    // limits; knights' own players build nothing).
    static Player* PlayerFor(Match& _m, int _colour_no, bool _for_castle);
    // A new editor map: all shallow sea, no fog, the camera on its middle.
    static void NewMap(Map& _map, int _width, int _height);
    // A new island for four players, each seated so the castles and knights drawn for them
    // are kept when the map loads.
    static void Generate(Map& _map, int _width, int _height);
};

}  // namespace twd
