/*
 * Holds the choices of the skirmish page (map, size, fog, boats and player rows) and starts a
 * match from them. A tap changes the state through a setter, and the setters end in View, which
 * writes the whole state to the nodes. Changes to the map, the player count or a team pass through
 * StartCheck first, since these decide whether the match may start. Start then hands the chosen or
 * generated map and the rows to the match.
 */
#include "shell/ui_skirmish.h"

#include <algorithm>
#include <set>

#include "generation/generator.h"
#include "persistence/map_preview.h"
#include "shell/app.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

constexpr const char* kTag = "UI_Skirmish";
constexpr const char* kDifficultyCodes[] = {TextCode("difficulty_easy"), TextCode("difficulty_medium"),
                                            TextCode("difficulty_hard"), TextCode("difficulty_insane")};
constexpr const char* kTeamNames[] = {"A", "B", "C", "D"};
// The chosen map's picture on this page, in interface units along its longer side.
constexpr float kPreviewSide = 3.4f;

}  // namespace

UISkirmish::UISkirmish(App& _app, UI& _ui) : app(_app), ui(_ui) {
    // Everyone starts on a team of their own, in the palette's first four colours.
    for (int i = 0; i < kRows; ++i) rows[static_cast<size_t>(i)] = Row{i, i, 1};
}

// Defined here, where Map is a complete type, because destroying map_temp needs it.
UISkirmish::~UISkirmish() = default;

// Called again by View and OnTap until the page exists, then does nothing; the state can therefore
// be set before there is a page.
void UISkirmish::Setup() {
    if (page_) return;
    page_ = ui.Page("skirmish");
    if (!page_) return;
    for (int i = 0; i < kRows; ++i)
        row_nodes_[static_cast<size_t>(i)] = page_->FindDeep("Row " + std::to_string(i));
}

Node* UISkirmish::Find(const std::string& _name) const {
    return page_ ? page_->FindDeep(_name) : nullptr;
}

void UISkirmish::Show(const std::string& _name, bool _shown) const {
    if (Node* n = Find(_name)) n->active = _shown;
}

// Teams keep their last choice, and so does the difficulty of row 0. The count is set before
// MapSet, which reads it when there is no map.
void UISkirmish::Reset() {
    FogSet(true);
    BoatsSet(false);
    ids.clear();
    map_name.clear();
    player_count = 2;
    add_shown = true;
    for (int i = 0; i < kRows; ++i) {
        rows[static_cast<size_t>(i)].colour = i;
        if (i > 0) rows[static_cast<size_t>(i)].difficulty = 1;
    }
    MapSet("", nullptr);
}

void UISkirmish::FogSet(bool _state) {
    fog = _state;
    View();
}

void UISkirmish::BoatsSet(bool _state) {
    boats = _state;
    View();
}

// Takes ownership of the map. The name "auto" with no map means a generated one, and an empty name
// clears the choice.
void UISkirmish::MapSet(const std::string& _map_name, std::unique_ptr<Map> _map) {
    map_name = _map_name;
    map_temp = std::move(_map);
    generate = _map_name == "auto";
    ids.clear();
    int count = player_count;
    if (map_temp) {
        // Gathers the distinct owners of castles and knights: castles of 0 and 2 with knights of 2
        // and 3 leave 0, 2, 3. The sort is needed because unique drops only neighbouring
        // duplicates.
        for (const CastleExport& c : map_temp->obj_castles) ids.push_back(c.player_id);
        for (const KnightExport& k : map_temp->obj_knights) ids.push_back(k.player_id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        count = std::max(2, static_cast<int>(map_temp->data_players.size()));
        width = map_temp->width;
        height = map_temp->height;
    } else if (generate) {
        width = height = 30;
    }
    if (Node* preview = Find("Preview")) {
        if (map_temp)
            MapPreview::Draw(MapPreview::Of(*map_temp), *preview, kPreviewSide);
        else
            preview->ClearChildren();
    }
    // Comes last, as the limit it applies depends on generate, map_temp and ids set above.
    PlayersSet(count);
}

// Maps before version 1.4 are limited by their player list, later ones by the distinct owners
// found in MapSet. Without a loaded map, the number of rows is the limit.
int UISkirmish::MaxPlayers() const {
    if (generate || !map_temp) return kRows;
    if (map_temp->version < 1.4f) return static_cast<int>(map_temp->data_players.size());
    return static_cast<int>(ids.size());
}

void UISkirmish::PlayersSet(int _count) {
    // Never fewer than two rows: a map with fewer players says so with its warning.
    player_count = std::clamp(std::min(_count, MaxPlayers()), 2, kRows);
    // Tested against the map's own limit: for a map with one owner the count is raised to 2, and 2
    // < 1 keeps the add button hidden.
    add_shown = player_count < MaxPlayers();
    StartCheck();
}

// A start needs two different teams among the rows in play and, for a loaded map, enough players
// in the larger of its two player lists. With 2 rows and lists of 1 and 0 the map warning shows
// and the start button does not.
void UISkirmish::StartCheck() {
    std::set<int> teams;
    for (int i = 0; i < player_count; ++i) teams.insert(rows[static_cast<size_t>(i)].team);
    warn_team = teams.size() < 2;
    bool map_ok = generate;
    if (!generate && map_temp) {
        const int players =
            static_cast<int>(std::max(map_temp->data_players.size(), map_temp->obj_players.size()));
        map_ok = players >= player_count;
    }
    // With no map chosen yet there is nothing to warn about: the start simply waits.
    warn_map_players = map_temp && !map_ok;
    start_shown = !warn_team && map_ok;
    View();
}

void UISkirmish::SizeSet(const std::string& _letter) {
    width = height = MapSize(_letter);
    View();
}

// Swaps with the row that holds the next colour, so no two rows ever share one. From colours 0, 1,
// 2, 3 a tap on row 0 gives 1, 0, 2, 3. Rows out of play take part too, so a player added later
// still brings a free colour.
void UISkirmish::ColourNext(int _row) {
    if (_row < 0 || _row >= kRows) return;
    Row& r = rows[static_cast<size_t>(_row)];
    const int next = (r.colour + 1) % kRows;
    for (Row& other : rows)
        if (&other != &r && other.colour == next) other.colour = r.colour;
    r.colour = next;
    View();
}

void UISkirmish::TeamNext(int _row) {
    if (_row < 0 || _row >= kRows) return;
    Row& r = rows[static_cast<size_t>(_row)];
    r.team = (r.team + 1) % kTeams;
    // Teams affect whether the match may start, so this goes through the check, where colour and
    // difficulty only redraw.
    StartCheck();
}

void UISkirmish::DifficultyNext(int _row) {
    // Row 0 has no difficulty to change, and the -1 that RowOf gives for a node outside the rows
    // is refused here as well.
    if (_row < 1 || _row >= kRows) return;
    Row& r = rows[static_cast<size_t>(_row)];
    r.difficulty = (r.difficulty + 1) % kDifficulties;
    View();
}

SkirmishSetup UISkirmish::Rows() const {
    SkirmishSetup s;
    s.generated = generate;
    for (int i = 0; i < player_count; ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        s.rows.push_back(
            {Palette::ColourOf(r.colour), r.team, DifficultyFromSprite(kDifficultySprites[r.difficulty])});
    }
    return s;
}

// Returns false when the page does not allow a start or a match is already loading; true means the
// load has been requested.
bool UISkirmish::Start() {
    if (!start_shown || app.match.loading) return false;
    // Cleared at once so that a second tap is refused.
    start_shown = false;
    View();
    Match& m = app.match;
    m.MatchUnload(true);
    std::unique_ptr<Map> map;
    if (generate) {
        map = std::make_unique<Map>();
        // Only a generated map uses the page's width and height; a size of 30 is named "gen-30-30"
        // below.
        MapGenerator(*map).Generate(width, height, player_count);
        m.MapLoadNameSet("gen-" + std::to_string(width) + "-" + std::to_string(height));
    } else {
        // The map is handed over, not copied. map_temp is empty afterwards, so another start on a
        // loaded map needs a new MapSet.
        map = std::move(map_temp);
        m.MapLoadNameSet(map_name);
    }
    // The page's switches replace the map's own settings, and are written before the match adopts
    // it.
    map->boats = boats;
    map->fog = fog;
    m.editor = false;
    m.loading = true;
    m.map = std::move(map);
    m.MapAdopt();
    // The page stays "skirmish" while loading, so the loader seats the players of the rows.
    ui.MenuTrigger("loading");
    UIFiles::LoadingTitle(app, TextCode("generating"));
    SkirmishSetup setup = Rows();
    app.MatchLoad(setup);
    return true;
}

// Climbs from the tapped control to the row that contains it. The node compared is never null, so
// a row missing from the page cannot match.
int UISkirmish::RowOf(const Node* _hit) const {
    for (const Node* n = _hit; n; n = n->parent())
        for (int i = 0; i < kRows; ++i)
            if (n == row_nodes_[static_cast<size_t>(i)]) return i;
    return -1;
}

bool UISkirmish::OnTap(Node* _hit) {
    // The tag alone claims the tap: a tagged node with an unknown name still clicks and returns
    // true.
    if (!_hit || _hit->tag != kTag) return false;
    // RowOf compares against the row nodes, so they have to be found first.
    Setup();
    ui.Click();
    const std::string& n = _hit->name;
    if (n == "Toggle (Fog)") {
        FogSet(!fog);
    } else if (n == "Toggle (Boats)") {
        BoatsSet(!boats);
    } else if (n == "skir-size-small") {
        SizeSet("s");
    } else if (n == "skir-size-medium") {
        SizeSet("m");
    } else if (n == "skir-size-large") {
        SizeSet("l");
    } else if (n == "skirmish-map-clear") {
        MapSet("", nullptr);
    } else if (n == "skirmish-map-auto") {
        MapSet("auto", nullptr);
    } else if (n == "skirmish-map-load") {
        ui.MenuSet("skirmish-map");
    } else if (n == "player-add") {
        PlayersSet(player_count + 1);
    } else if (n == "player-remove") {
        PlayersSet(player_count - 1);
    } else if (n == "SetupDifficulty") {
        DifficultyNext(RowOf(_hit));
    } else if (n == "SetupColour") {
        ColourNext(RowOf(_hit));
    } else if (n == "SetupTeam") {
        TeamNext(RowOf(_hit));
    } else if (n == "skirmish-play") {
        Start();
    }
    return true;
}

void UISkirmish::View() {
    Setup();
    if (!page_) return;
    // The map: what was chosen, and what can be chosen next.
    const bool named = !map_name.empty();
    if (Node* header = Find("Map Header"))
        UIFiles::TextOn(app, ui, header,
                        !named     ? std::string(TextCode("map_select"))
                        : generate ? std::string(TextCode("skirmish_generate"))
                                   : std::string(TextCode("button_map")) + ": " + map_name);
    Show("skirmish-map-clear", named);
    Show("skirmish-map-auto", !named);
    Show("skirmish-map-load", !named);
    Show("Map Data", named);
    Show("Preview", map_temp != nullptr);
    // Only the width is measured: 25 counts as medium. A loaded map shows just its own class,
    // while a generated one offers all three.
    const std::string size_class = width <= 20 ? "small" : width <= 30 ? "medium" : "large";
    for (const char* s : {"small", "medium", "large"})
        Show(std::string("skir-size-") + s, named && (generate || size_class == s));
    if (Node* marker = Find("Size Focus")) {
        Node* on = Find("skir-size-" + size_class);
        // Reads the active state the loop above has just set, so it has to stay after it.
        marker->active = named && on && on->active;
        if (on) marker->position = on->position;
    }
    if (Node* f = Find("Toggle (Fog)"))
        if (Node* s = f->Find("Switch")) s->sprite.name = fog ? "toggle-on" : "toggle-off";
    if (Node* b = Find("Toggle (Boats)"))
        if (Node* s = b->Find("Switch")) s->sprite.name = boats ? "toggle-on" : "toggle-off";

    // The rows.
    for (int i = 0; i < kRows; ++i) {
        Node* row = row_nodes_[static_cast<size_t>(i)];
        if (!row) continue;
        const Row& r = rows[static_cast<size_t>(i)];
        row->active = i < player_count;
        if (Node* c = row->Find("SetupColour"))
            if (Node* sw = c->Find("Swatch")) sw->colour = Palette::ColourOf(r.colour);
        if (Node* t = row->Find("SetupTeam"))
            if (Node* l = t->Find("Label")) {
                l->has_text = true;
                l->text.value = kTeamNames[r.team % kTeams];
            }
        if (Node* d = row->Find("SetupDifficulty"))
            if (Node* l = d->Find("Label")) UIFiles::TextOn(app, ui, l, kDifficultyCodes[r.difficulty]);
        // Only the last row in play can be removed, and never one of the first two: with three
        // players the button shows on row 2 alone.
        if (Node* rm = row->Find("player-remove")) rm->active = i >= 2 && i == player_count - 1;
    }
    Show("player-add", add_shown);
    Show("Warn Team", warn_team);
    Show("Warn Map Players", warn_map_players);
    Show("skirmish-play", start_shown);
}

}  // namespace twd
