/*
 * Connects the HUD's scene nodes to the state of a match. Build looks up the nodes by name once
 * and reads their layout numbers; Update then runs each frame, fits the layout to the window,
 * chooses which pages are visible and copies match values into sprites, texts, positions and
 * scales. A node that is absent is recorded and left null, and the drawing code skips it, so an
 * incomplete layout loses only those displays. Stock and land values are compared with the last
 * drawn ones, because redrawing a digit also restarts its bump animation. Autosave and battle
 * notices are noticed by a changed counter and stay up until a stored time.
 */
#include "shell/hud_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log.h"
#include "shell/cam.h"
#include "shell/game_text_list.h"
#include "simulation/match.h"
#include "simulation/match_online.h"
#include "simulation/player.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

// The order is shared with `drawn` and `values` in Stock, and the first entry must stay land,
// which has one digit and a cap of 9.
constexpr const char* kStockNames[] = {"land", "wood", "stone", "corn"};
// The order must match the `stats` array in ScoreScreen, which fills these nodes by index.
constexpr const char* kStatNames[] = {"knights-trained", "castles-built", "knights-defeated",
                                      "castles-captured"};
constexpr Colour kDimmed{130, 130, 130, 255};
constexpr Colour kWhite{255, 255, 255, 255};

float NumberValue(const Node* _n, const char* _key, float _default) {
    if (!_n) return _default;
    auto it = _n->values.find(_key);
    if (it == _n->values.end()) return _default;
    char* end = nullptr;
    const float v = std::strtof(it->second.c_str(), &end);
    // The whole string has to be a finite number: "12px" or "inf" gives the default.
    return end && *end == '\0' && std::isfinite(v) ? v : _default;
}

void TextSet(Node* _n, const std::string& _value) {
    if (!_n) return;
    _n->has_text = true;
    _n->text.value = _value;
}

void Show(Node* _n, bool _active) {
    if (_n) _n->active = _active;
}

}  // namespace

HudView::Digits HudView::StockDigits(int _value, int _cap) {
    // A value of 7 gives the digits 7 and -1 (hidden), 42 gives 4 and 2, and 120 is drawn as 99.
    // The colour is chosen after clamping, so with a cap of 9 a value of 9 already has the maximum
    // colour.
    const int v = std::clamp(_value, 0, std::min(_cap, 99));
    Digits d;
    d.first = v < 10 ? v : v / 10;
    d.second = v < 10 ? -1 : v % 10;
    d.colour = v == 0 ? hud_color_zero_rgba : v >= _cap ? hud_color_max_rgba : hud_color_no_rgba;
    return d;
}

int HudView::LandBarScale(int _land_points) {
    const float v = static_cast<float>(std::clamp(_land_points, 1, 100));
    // Turns 1 to 100 points into 1 to 20 steps: 50 points give 10 and 47 give 9 (from 9.4). One
    // point would round to 0, so the lower bound keeps one step visible.
    return std::max(1, static_cast<int>(std::nearbyint(v / 100.0f * 20.0f)));
}

Node* HudView::Need(Node* _parent, const std::string& _path) {
    Node* n = _parent ? _parent->FindPath(_path) : nullptr;
    if (!n) {
        const std::string where = _parent ? _parent->name + "/" + _path : _path;
        // Each failed lookup is recorded with its parent's name. Build does not search below a
        // node that is itself absent, so one gap is not reported again for its children.
        missing_.push_back(where);
        Log::Dev("The HUD layout has no node \"" + where + "\"; its display is left out.");
    }
    return n;
}

std::string HudView::Text(const std::string& _code) const {
    // Without a translation table the code itself is shown.
    return texts_ ? texts_->Translation(_code) : _code;
}

void HudView::Build(Node* _hud, const GameTextList* _texts) {
    // Only the pointer is kept, so the table must live as long as this view goes on drawing texts.
    texts_ = _texts;
    missing_.clear();
    hud_ = _hud;
    if (!hud_) {
        missing_.push_back("HUD");
        Log::Dev("The HUD layout has no node \"HUD\"; the match shows no interface.");
        return;
    }
    if (Node* loading = Need(hud_, "Loading")) {
        loading_bar_ = Need(loading, "Bar");
        loading_detail_ = Need(loading, "Detail");
        loading_map_name_ = Need(loading, "Map Name");
        loading_icon_ = Need(loading, "Icon");
    }
    match_page_ = Need(hud_, "Match");
    if (match_page_) {
        clock_ = Need(match_page_, "Clock");
        if (Node* counters = Need(match_page_, "Counters")) {
            for (size_t i = 0; i < counters_.size(); ++i) {
                Counter& c = counters_[i];
                c.group = Need(counters, kStockNames[i]);
                if (!c.group) continue;
                c.a = Need(c.group, "A");
                // The land counter has one digit.
                if (i > 0) c.b = Need(c.group, "B");
            }
        }
        land_bar_ = Need(match_page_, "Land Bar");
        if (land_bar_) {
            land_fill_ = Need(land_bar_, "Fill");
            land_edge_ = Need(land_bar_, "Edge");
            // The field's current value is passed as the default, so a layout without the number
            // keeps the built-in one. The other layout numbers of the match page work the same
            // way.
            land_step_ = NumberValue(land_bar_, "step", land_step_);
        }
        speed_button_ = Need(match_page_, "Speed");
        if (speed_button_) speed_count_ = Need(speed_button_, "Count");
        territory_button_ = Need(match_page_, "Territory");
        zoom_button_ = Need(match_page_, "Zoom");
        rally_button_ = Need(match_page_, "btn-rally");
        power_bar_ = Need(match_page_, "Power Bar");
        if (power_bar_) {
            power_unit_ = NumberValue(power_bar_, "unit", power_unit_);
            power_segment_ = NumberValue(power_bar_, "segment", power_segment_);
            for (int i = 0; i < 4; ++i) {
                // Null results are pushed as well, which keeps the three power vectors the same
                // length and index i on the same segment in each.
                power_segments_.push_back(Need(power_bar_, "Segment " + std::to_string(i)));
                Node* edge = Need(power_bar_, "Edge " + std::to_string(i));
                power_edges_.push_back(edge);
                power_labels_.push_back(edge ? Need(edge, "Label") : nullptr);
            }
        }
        battle_alert_ = Need(match_page_, "battle_alert");
        battle_alert_seconds_ = NumberValue(battle_alert_, "seconds", battle_alert_seconds_);
        autosave_ = Need(match_page_, "Autosave");
        autosave_seconds_ = NumberValue(autosave_, "seconds", autosave_seconds_);
        indicator_x_ = Need(match_page_, "Map Indicator X");
        if (indicator_x_) {
            indicator_x_marker_ = Need(indicator_x_, "Marker");
            indicator_width_ = NumberValue(indicator_x_, "width", indicator_width_);
        }
        indicator_y_ = Need(match_page_, "Map Indicator Y");
        if (indicator_y_) {
            indicator_y_marker_ = Need(indicator_y_, "Marker");
            indicator_height_ = NumberValue(indicator_y_, "height", indicator_height_);
        }
    }
    start_screen_ = Need(hud_, "Start Screen");
    if (start_screen_) {
        start_button_ = Need(start_screen_, "Ready");
        if (start_button_) start_label_ = Need(start_button_, "Label");
        for (size_t r = 0; r < start_rows_.size(); ++r) {
            StartRow& row = start_rows_[r];
            row.row = Need(start_screen_, "Row " + std::to_string(r));
            if (!row.row) continue;
            row.type = Need(row.row, "Type");
            row.rank = Need(row.row, "Rank");
            row.name = Need(row.row, "Name");
            row.map_name = Need(row.row, "Map Name");
            row.ready = Need(row.row, "Ready");
            for (size_t s = 0; s < row.slots.size(); ++s)
                row.slots[s] = Need(row.row, "Slot " + std::to_string(s));
        }
    }
    show_ui_ = Need(hud_, "Show UI");
    tech_panel_ = Need(hud_, "Tech Panel");
    // The default of 0 for the half width turns off the fitting of this panel in Layout.
    tech_half_width_ = NumberValue(tech_panel_, "half_width", 0);
    tech_edge_room_ = NumberValue(tech_panel_, "edge_room", 0);
    // Groups anchored to a screen edge keep their authored x as the distance from it.
    std::vector<Node*> stack{hud_};
    // Walks the whole HUD tree, hidden pages included, with an explicit stack. The visiting order
    // does not matter, as each anchored node is placed on its own.
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        auto it = n->values.find("anchor");
        if (it != n->values.end()) {
            const int side = it->second == "left" ? -1 : it->second == "right" ? 1 : 0;
            // Stores the authored x, so this has to happen before Layout first moves the node.
            if (side != 0) anchored_.push_back({n, n->position.x, side});
        }
        for (auto& c : n->children()) stack.push_back(c.get());
    }
    score_screen_ = Need(hud_, "Score Screen");
    if (score_screen_) {
        for (size_t r = 0; r < score_rows_.size(); ++r) {
            ScoreRowNodes& row = score_rows_[r];
            // The score rows are numbered from 1 in the layout, while the start screen's rows
            // count from 0.
            const std::string n = std::to_string(r + 1);
            row.row = Need(score_screen_, "Row " + n);
            if (!row.row) continue;
            row.colour = Need(row.row, n + ": colour");
            row.name = Need(row.row, n + ": name");
            for (size_t s = 0; s < row.stats.size(); ++s)
                row.stats[s] = Need(row.row, n + ": " + kStatNames[s]);
        }
    }
}

void HudView::Layout(float _aspect) {
    // Anchors and panel scale depend only on the aspect ratio, so a resize that keeps it needs no
    // work.
    if (_aspect == laid_out_aspect_) return;
    laid_out_aspect_ = _aspect;
    const float half_width = Scene::kScreenUnits * 0.5f * _aspect;
    // Computed from the authored x and not from the current one, so repeated resizes do not add
    // up. With a half width of 10, x = 2 anchored left lands at -8 and x = -2 anchored right lands
    // at 8.
    for (const Anchored& a : anchored_) a.node->position.x = a.x + a.side * half_width;
    if (tech_panel_ && tech_half_width_ > 0) {
        // Shrinks the panel to the room left beside its edges, but not below half size and never
        // above full size. A half width of 10, an edge room of 1 and a panel half width of 12 give
        // 9 / 12 = 0.75.
        const float fit = std::clamp((half_width - tech_edge_room_) / tech_half_width_, 0.5f, 1.0f);
        tech_panel_->scale = {fit, fit};
    }
}

void HudView::Update(const Match& _m, const Frame& _frame) {
    if (!hud_) return;
    // A window of zero height has no aspect ratio, so the last layout is kept.
    if (_frame.cam && _frame.cam->window_height() > 0)
        Layout(static_cast<float>(_frame.cam->window_width()) /
               static_cast<float>(_frame.cam->window_height()));
    // Runs outside the match branch, as do the start and score screens below, because their
    // content does not depend on `in_match`.
    Loading(_m);
    // The map is part of the condition because the battle alert below reads its width.
    const bool in_match = _m.begun && !_m.editor && !_m.menu_map() && _m.map;
    // The score screen stands alone over the map.
    Show(match_page_, in_match && !_frame.ui_hidden && !_frame.menu_over && !_m.scoreboard);
    Show(show_ui_, in_match && _frame.ui_hidden);
    if (zoom_button_ && _frame.cam)
        zoom_button_->sprite.name = _frame.cam->zoom_target == 1 ? "zoom-out" : "zoom-in";
    Show(rally_button_, in_match && _m.local_player && !_m.finished());
    if (!in_match) {
        // -1 differs from any count of zero or more, so the next match draws its counters afresh
        // even if the values are the same as before.
        hud_land = hud_wood = hud_stone = hud_corn = hud_landbar = -1;
        // Following the counters outside a match keeps earlier saves and alerts from being
        // announced when the next one begins.
        autosave_seen_ = _m.autosave_count;
        battle_alert_seen_ = _m.battle_alert;
    } else {
        if (clock_) TextSet(clock_, Match::ClockText(_m.runtime));
        Stock(_m);
        LandBar(_m);
        PowerBar(_m, _frame.cam ? _frame.cam->zoom_target : 1.0f);
        if (speed_button_) {
            // A speed other than 1 wins. At speed 1, an online match in which a higher speed has
            // been requested shows "speed-asked".
            speed_button_->sprite.name = _m.speed != 1                                 ? "speed-fast"
                                         : _m.online && _m.online->requested_speed > 1 ? "speed-asked"
                                                                                       : "speed-normal";
        }
        if (speed_count_) {
            TextSet(speed_count_, std::to_string(_m.fast_player_count));
            // The count of players is of use only while the match still runs at normal speed, so
            // it goes once the speed changes or nobody is counted.
            speed_count_->active = _m.speed == 1 && _m.fast_player_count > 0;
        }
        if (territory_button_)
            territory_button_->sprite.name = _frame.territory_shown ? "territory_hide" : "territory_show";
        // Compares a counter, so several saves between two frames start the notice once, and a
        // save during the notice extends it.
        if (_m.autosave_count != autosave_seen_) {
            autosave_seen_ = _m.autosave_count;
            autosave_until_ = _frame.now + autosave_seconds_;
            if (autosave_) autosave_->animator.SetTrigger("save");
        }
        Show(autosave_, _frame.now < autosave_until_);
        if (_m.battle_alert != battle_alert_seen_) {
            battle_alert_seen_ = _m.battle_alert;
            battle_alert_until_ = _frame.now + battle_alert_seconds_;
            if (battle_alert_) {
                // The lower bound of 1 prevents a division by zero.
                const float w = static_cast<float>(std::max(1, _m.map->width));
                // Without the indicator node, the strip is assumed to be centred on 0 and to begin
                // half its width to the left.
                const float x0 = indicator_x_ ? indicator_x_->position.x : -indicator_width_ * 0.5f;
                // Maps the alert's place on the map onto the strip: at 25 on a map 100 wide, with
                // a strip width of 8 starting at -4, the alert stands at -4 + 0.25 * 8 = -2.
                battle_alert_->position.x = x0 + _m.battle_alert_position.x / w * indicator_width_;
                battle_alert_->animator.SetTrigger("show");
            }
        }
        // The alert's time runs at its animation's speed: a lesson that freezes it keeps it shown.
        if (battle_alert_ && battle_alert_last_ >= 0 && _frame.now < battle_alert_until_)
            battle_alert_until_ += (_frame.now - battle_alert_last_) * (1.0 - battle_alert_->animator.speed);
        // Kept for the next frame's elapsed time. At animation speed 0 the end moves on by exactly
        // that time, so the time left stays the same; at speed 1 it does not move.
        battle_alert_last_ = _frame.now;
        Show(battle_alert_, _frame.now < battle_alert_until_);
        Indicators(_m, _frame);
    }
    StartScreen(_m);
    ScoreScreen(_m);
}

void HudView::Loading(const Match& _m) {
    if (loading_bar_) loading_bar_->scale.x = _m.load_display;
    TextSet(loading_detail_, _m.load_detail);
    TextSet(loading_map_name_, _m.load_map_name);
    if (loading_icon_) {
        // A negative icon number means no icon; the sprite name is left alone then.
        loading_icon_->active = _m.load_icon >= 0;
        if (_m.load_icon >= 0) loading_icon_->sprite.name = "load-type-" + std::to_string(_m.load_icon);
    }
}

void HudView::DigitsDraw(Counter& _c, const Digits& _d) {
    auto one = [&](Node* _n, int _digit) {
        if (!_n) return;
        // A digit of -1 hides its node, as with the second digit of a value below 10.
        _n->active = _digit >= 0;
        if (_digit < 0) return;
        _n->sprite.name = "num-" + std::to_string(_digit);
        _n->colour = _d.colour;
        // Restarts the animation on both visible digits, even if only one differs: going from 41
        // to 42 bumps the 4 too. Callers therefore have to check for a change first.
        _n->animator.SetTrigger("bump");
    };
    one(_c.a, _d.first);
    one(_c.b, _d.second);
}

void HudView::Stock(const Match& _m) {
    const Player* p = _m.local_player;
    // Without a local player there is no stock to show, so the counters are hidden as whole
    // groups.
    for (Counter& c : counters_) Show(c.group, p != nullptr);
    if (!p) return;
    const PlayerResources& r = p->resources;
    // Limited to 9 before the comparison, so going from 10 to 11 land neither redraws nor bumps
    // the digit. A player who cannot have land is shown 0.
    const int land = p->can_land ? std::min(r.land, 9) : 0;
    int* drawn[] = {&hud_land, &hud_wood, &hud_stone, &hud_corn};
    const int values[] = {land, r.wood, r.stone, r.corn};
    for (size_t i = 0; i < counters_.size(); ++i) {
        if (*drawn[i] == values[i]) continue;
        *drawn[i] = values[i];
        // The cap decides when the maximum colour appears: at 9 for land and at 99 for the other
        // three.
        DigitsDraw(counters_[i], StockDigits(values[i], i == 0 ? 9 : 99));
    }
}

void HudView::LandBar(const Match& _m) {
    const Player* p = _m.local_player;
    const bool shown = p && p->can_land;
    Show(land_bar_, shown);
    // The visibility above is set each frame, but the bar is resized only when the points have
    // changed.
    if (!shown || p->land_points == hud_landbar) return;
    hud_landbar = p->land_points;
    const int scale = LandBarScale(p->land_points);
    if (land_fill_) land_fill_->scale.x = static_cast<float>(scale) * land_step_ * 16.0f;
    // The edge sits at the fill's x plus the filled length: 10 steps of 0.1 put it 1.0 to the
    // right.
    if (land_edge_) land_edge_->position.x = (land_fill_ ? land_fill_->position.x : 0) + scale * land_step_;
}

void HudView::PowerBar(const Match& _m, float _zoom) {
    if (!power_bar_) return;
    // The match measures the bar in units that shrink with the zoom; the interface does not.
    const float zoom = _zoom != 0 ? _zoom : 1.0f;
    for (size_t i = 0; i < power_segments_.size(); ++i) {
        // A segment needs both a share and a player at its index. The rest are hidden each frame,
        // so none stay behind from a match with more players.
        const bool shown = i < _m.power_bar.size() && i < _m.players.size();
        Show(power_segments_[i], shown);
        Show(power_edges_[i], shown);
        if (!shown) continue;
        const PowerShare& s = _m.power_bar[i];
        if (Node* seg = power_segments_[i]) {
            seg->colour = s.colour;
            seg->scale.y = s.height * power_segment_;
            // Segments hang down from their top; the sprite stands on its bottom edge.
            seg->position.y = s.top * zoom * power_unit_ - s.height * power_segment_ * 2.0f / 16.0f;
        }
        if (Node* edge = power_edges_[i]) {
            // Multiplying by the zoom undoes the shrinking: an edge at 3 with zoom 2 and a unit of
            // 1 is drawn at 6.
            edge->position.y = s.edge_y * zoom * power_unit_;
            edge->sprite.name = s.edge_second ? "power-edge-2" : "power-edge-1";
        }
        if (Node* label = power_labels_[i]) {
            label->position.x = s.label_x;
            TextSet(label, std::to_string(s.team_label));
        }
    }
}

void HudView::Indicators(const Match&, const Frame& _frame) {
    const Cam* cam = _frame.cam;
    // The range is a divisor below, so without a positive one neither indicator can be placed and
    // both are hidden.
    if (!cam || cam->range_x <= 0) {
        Show(indicator_x_, false);
        Show(indicator_y_, false);
        return;
    }
    Show(indicator_x_, true);
    Show(indicator_y_, true);
    // A zoom level of zero is treated as 1, since it is a divisor too.
    const float zoom = cam->zoom_level != 0 ? cam->zoom_level : 1.0f;
    const Vec3 pos = cam->position();
    if (indicator_x_marker_)
        indicator_x_marker_->position.x = (pos.x - cam->min_x) / cam->range_x / zoom * indicator_width_;
    // If the vertical range is not positive, the marker keeps its last position while the
    // indicator stays visible. Otherwise a camera 20 above the minimum of a range of 40, at zoom 1
    // and a height of 8, puts it at 4.
    if (indicator_y_marker_ && cam->range_y > 0)
        indicator_y_marker_->position.y = (pos.y - cam->min_y) / cam->range_y / zoom * indicator_height_;
}

void HudView::StartScreen(const Match& _m) {
    Show(start_screen_, _m.start_screen);
    // The visibility is set before this return, so the page is also hidden when the start phase
    // ends.
    if (!_m.start_screen || !start_screen_) return;
    const bool online = _m.online != nullptr;
    if (start_label_) {
        start_label_->has_text = true;
        // The code is stored on the node together with its translation, so the two always agree.
        start_label_->text.code = online ? "button_ready" : "button_play";
        start_label_->text.value = Text(start_label_->text.code);
    }
    // The button is dimmed once the local player is ready.
    if (start_button_) start_button_->colour = _m.local_player && _m.local_player->ready ? kDimmed : kWhite;
    const Map* map = _m.map.get();
    for (size_t r = 0; r < start_rows_.size(); ++r) {
        StartRow& row = start_rows_[r];
        if (!row.row) continue;
        // Rows beyond the number of players get null, which hides them and everything that depends
        // on a player.
        const Player* p = r < _m.players.size() ? _m.players[r].get() : nullptr;
        row.row->active = p != nullptr;
        TextSet(row.map_name, map ? map->name : std::string());
        // Ranked is tested before custom, so a map that is both shows type 1; without a map the
        // type is 0.
        if (row.type)
            row.type->sprite.name = "match-type-" + std::to_string(map && map->ranked   ? 1
                                                                   : map && map->custom ? 2
                                                                                        : 0);
        // Offline the rows name the seats as the score screen does.
        if (!online && p)
            TextSet(row.name,
                    p->id == 0 ? Text("player_you") : Text("player_computer") + " " + std::to_string(p->id));
        else
            TextSet(row.name, p ? p->name : std::string());
        Show(row.rank, p != nullptr && online);
        Show(row.ready, p != nullptr && online);
        for (size_t s = 0; s < row.slots.size(); ++s) {
            Node* slot = row.slots[s];
            if (!slot) continue;
            // Slots past the player's last medal are hidden, and so are all slots of an empty row.
            const bool has = p && s < p->loadout.medals.size();
            slot->active = has;
            // The first medal is a flag; the rest come from the medal art.
            if (has) slot->sprite.name = p->loadout.medals[s];
        }
        // From here on the player is dereferenced, so empty rows have to stop at this point.
        if (!p) continue;
        const Colour c = PaletteColour(p->colour_id);
        row.row->colour = c;
        if (row.rank) row.rank->sprite.name = "rank-" + p->rank_title();
        if (row.ready) {
            row.ready->colour = c;
            row.ready->sprite.name = p->ready ? "ready" : "not-ready";
        }
    }
}

void HudView::ScoreScreen(const Match& _m) {
    Show(score_screen_, _m.scoreboard);
    if (!_m.scoreboard || !score_screen_) return;
    // Collected anew on each frame while the board is open, so late changes to the figures still
    // appear.
    const std::vector<ScoreRow> rows = _m.ScoreRows();
    for (size_t r = 0; r < score_rows_.size(); ++r) {
        ScoreRowNodes& nodes = score_rows_[r];
        // Layout rows without a result are hidden, and results beyond the last layout row are not
        // drawn.
        const bool shown = r < rows.size();
        Show(nodes.row, shown);
        if (!shown) continue;
        const ScoreRow& row = rows[r];
        if (nodes.colour) nodes.colour->colour = PaletteColour(row.colour_id);
        // A row with a name code shows its translation followed by the suffix; one without shows
        // its plain name, untranslated.
        TextSet(nodes.name, row.name_code.empty() ? row.name : Text(row.name_code) + row.name_suffix);
        // Listed in the order of kStatNames, by which Build found the nodes. Changing one without
        // the other would put figures under the wrong heading.
        const int stats[] = {row.knights_trained, row.castles_built, row.knights_defeated,
                             row.castles_captured};
        for (size_t s = 0; s < nodes.stats.size(); ++s) TextSet(nodes.stats[s], std::to_string(stats[s]));
    }
}

}  // namespace twd
