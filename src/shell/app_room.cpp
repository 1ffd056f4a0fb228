// Online matches in the application: joining a room, and what the room shows.
#include "shell/app_room.h"

#include "online/match_online_room.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/game_text.h"
#include "shell/ui_match_emotes.h"
#include "simulation/player.h"
#include "world/map.h"

namespace twd {

// The view is created on the first join and reused by later ones, so its disconnect flags and
// result are reset here; otherwise the last match's outcome would still show in the new one.
void App::MatchJoin(const std::string& _address, int _match_id, const std::string& _token, bool _custom) {
    if (!room_view) room_view = std::make_unique<AppRoomView>(*this);
    room_view->reconnect_shown = false;
    room_view->scoreboard_disconnected = false;
    room_view->result = {};
    auto room = std::make_unique<MatchOnlineRoom>();
    room->SetView(room_view.get());
    MatchOnlineRoom::Address where;
    // The rooms speak TLS when the service does: one certificate serves both.
    where.tls = service->options().address.rfind("https://", 0) == 0;
    where.port = room_port;
    where.ca_file = service->options().ca_file;
    // Ownership of the room passes to match.online below, which leaves the unique_ptr empty, so
    // the plain pointer is taken first for the Join call.
    MatchOnlineRoom* r = room.get();
    // A running match (or the one still on screen) hands over its place.
    if (match.online) match.online->Quit();
    // The new room takes its place before Join runs, so code that looks at match.online during the
    // join finds this room and not the one that just quit.
    match.online = std::move(room);
    r->Join(match, _address, _match_id, _token, _custom, where, platform.clock().real_time);
}

// Retired rooms are cleared before the current one is polled. The interface flag is set last, so
// it reflects whatever the poll left in match.online.
void App::RoomPoll() {
    match.OnlineRetiredClear();
    if (MatchOnlineRoom* r = RoomOf(match)) r->Poll(platform.clock().real_time);
    // The pause menu of an online match leaves it running and offers no saving.
    ui.online = match.online != nullptr;
}

std::int64_t AppRoomView::OnlineId() const {
    return app.service->online_id();
}

void AppRoomView::MatchUnload() {
    app.match.MatchUnload(false);
}

// No skirmish setup is passed. While match.online is set, App::MatchLoad also fills in the
// signed-in user's id, which gives this device its own seat.
void AppRoomView::MatchLoad() {
    app.MatchLoad();
}

// Without a connection the quit is dropped, not queued for later.
void AppRoomView::ServiceMatchQuit(int _match_id) {
    if (app.service->connected) app.service->MatchQuit(_match_id);
}

// A null pointer tells the service view that nobody is signed in. Otherwise it points into
// client_user itself, not at a copy.
void AppRoomView::UserRefresh() {
    app.service->view().UserSetup(app.service->client_user ? &*app.service->client_user : nullptr);
}

void AppRoomView::MenuSet(const std::string& _menu, bool _back) {
    app.ui.MenuSet(_menu, _back);
}

bool AppRoomView::MenuState(const std::string& _state) const {
    return app.ui.MenuState(_state);
}

std::string AppRoomView::SubMenu() const {
    return app.ui.submenu;
}

void AppRoomView::StatusText(const std::string& _text) {
    status = _text;
    Log::Dev("MatchOnline | " + _text);
    if (Node* page = app.ui.Page("later"))
        if (Node* note = page->Find("Not Yet"); note && note->has_text) {
            // The text code is cleared so that the note carries just the literal status.
            note->text.code.clear();
            note->text.value = _text;
        }
}

// The overlay is opened first because that fills in its text; the detail is then appended to what
// stands there and the whole is wrapped again at 40. An empty detail leaves the overlay as it
// opened.
void AppRoomView::Overlay(const std::string& _text_code, const std::string& _detail) {
    app.ui.OverlayConfirm("", _text_code, "ok", "", true, 0);
    if (_detail.empty()) return;
    if (Node* o = app.ui.Page("overlay"))
        if (Node* text = o->Find("Text"); text && text->has_text)
            text->text.value = GameText::LineWrap(text->text.value + " " + _detail, 40, false);
}

void AppRoomView::ReconnectShow(bool _show) {
    reconnect_shown = _show;
}

void AppRoomView::ScoreboardDisconnected() {
    scoreboard_disconnected = true;
}

void AppRoomView::StartScreenHide() {
    app.match.start_screen = false;
    app.ui.map.scores.StartScreen(true, false);
}

// Zero or a negative count blanks the text, so 3 shows "3" and 0 shows nothing. A missing HUD or
// countdown node is skipped.
void AppRoomView::Countdown(int _seconds) {
    Node* hud = app.platform.scene().root().Find("HUD");
    Node* text = hud ? hud->FindPath("Start Screen/Countdown") : nullptr;
    if (text && text->has_text) text->text.value = _seconds > 0 ? std::to_string(_seconds) : std::string();
}

// The room's own before values are ignored (the unnamed parameters); the totals start from the
// signed-in user's record. With 120 experience and a gain of 30, the screen goes from 120 to 150.
// Each call adds the gain to that record, so call it once per match result.
void AppRoomView::ScoreboardResult(bool _unranked, int _placements, const std::string& _rank, int,
                                   int _xp_gain, int, int _elo_change) {
    result.shown = true;
    result.unranked = _unranked;
    result.placements = _placements;
    result.rank = _rank;
    result.ranked = app.match.map && app.match.map->ranked;
    auto& user = app.service->client_user;
    result.xp_before = user ? user->xp : 0;
    result.xp_after = result.xp_before + _xp_gain;
    result.elo_before = user ? user->elo : 0;
    // Rating moves only on a ranked map; elsewhere before and after are equal.
    result.elo_after = result.elo_before + (result.ranked ? _elo_change : 0);
    // The new totals are written back so the next result starts from them. This must follow the
    // reads of the before values above. With no user, the result counts up from zero and nothing
    // is stored.
    if (user) {
        user->xp = result.xp_after;
        user->rank_name = _rank;
        if (result.ranked) user->elo = result.elo_after;
    }
}

void AppRoomView::IconFade(int _icon, const GameTile* _tile) {
    app.ui.map.IconFade(_icon, _tile);
}

void AppRoomView::Sound(const std::string& _name) {
    app.sound.SoundPlay(_name);
}

void AppRoomView::EmoteShow(const std::string& _player_name, const std::string& _emote, double _timestamp) {
    app.ui.emote_menu->EmoteShow(_player_name, _emote, _timestamp);
}

}  // namespace twd
