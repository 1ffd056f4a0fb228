/*
 * Joins the online service to the menu pages: it copies the service's state onto page nodes, turns
 * taps into service calls and shows the dialogues for login, terms and user name. State travels
 * two ways: `Update` reads counters, invites and matchmaking texts from the service, while replies
 * such as `StatusShown` and `UserSetup` push theirs in. `Build` must run first, since it closes
 * the dialogues and forces the first fill of the invite rows. `OnTap` and `DialogueBack` both
 * depend on which dialogue is open, and `username_action_` decides where closing the user-name
 * dialogue leads. Everything here needs `app_.service` to exist.
 */
#include "shell/ui_online_service.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/ui.h"
#include "shell/ui_armoury.h"
#include "shell/ui_input_text.h"
#include "shell/ui_online.h"

namespace twd {

namespace {

// The pages treated as dialogues. `Build` closes them, and while one is open `OnTap` accepts taps
// only inside it, so a new dialogue page has to be listed here to get both.
constexpr const char* kDialogues[] = {"login", "terms", "username"};
constexpr Colour kLabel{240, 236, 220, 255};
constexpr Colour kLabelOff{130, 130, 130, 255};
constexpr Colour kError{236, 110, 90, 255};

// Accepts null, so the result of a `Find` can be passed straight in and a page that lacks the node
// is simply left alone.
void TextValue(Node* _n, const std::string& _text) {
    if (!_n) return;
    _n->has_text = true;
    _n->text.value = _text;
}

// Climbs from the node to the root. A node counts as under itself, so a tap on the page's own root
// is inside; a null node or page gives false.
bool Under(const Node* _n, const Node* _page) {
    for (const Node* p = _n; p; p = p->parent())
        if (p == _page) return true;
    return false;
}

// The rank word of "gold-2", "unranked-0" …
std::string RankWord(const std::string& _rank_name) {
    // Cuts at the last dash: "gold-2" gives "gold". With no dash `rfind` returns npos and the
    // whole word is kept; an empty name stays empty.
    return _rank_name.substr(0, _rank_name.rfind('-'));
}

}  // namespace

UIOnlineService::UIOnlineService(App& _app, UI& _ui) : app_(_app), ui_(_ui) {}

// Dereferences without a check, so the app must hold a service before any method that uses it is
// called, `Build` included.
OnlineService& UIOnlineService::service() const {
    return *app_.service;
}

// Puts the pages into their signed-out or signed-in starting state. Pages or nodes the interface
// lacks are skipped.
void UIOnlineService::Build() {
    for (const char* name : kDialogues)
        if (Node* d = ui_.Page(name)) d->animator.SetBool("Active", false);
    if (Node* page = ui_.Page("online")) {
        if (Node* list = page->FindDeep("Invite List")) list->active = false;
        if (Node* spinner = page->FindDeep("Logout Spinner")) spinner->active = false;
    }
    // Sign in with Apple has no client off Apple's platforms; Google's shows once the game
    // has an OAuth client (Update).
    if (Node* login = ui_.Page("login")) {
        if (Node* b = login->FindDeep("login-apple")) b->active = false;
        CheckboxSet(login->FindDeep("login-create"), false);
    }
    ButtonsShow(service().data);
    UserSetup(service().client_user ? &*service().client_user : nullptr);
    // -1 differs from a real version number, so the `Update` below fills the invite rows even if
    // this version was shown before.
    invites_shown_ = -1;
    Update();
}

// The picture holds one digit, so the number is clamped: 12 shows as "num-9" and -1 as "num-0".
void UIOnlineService::Digit(Node* _n, int _digit) {
    if (_n) _n->sprite.name = "num-" + std::to_string(std::clamp(_digit, 0, 9));
}

// Safe to call at any moment, not just once a frame: `Build`, `LogoutBusy` and the invites tap
// call it to show a change at once. It reads the service and writes nodes, and remembers only what
// it last passed on.
void UIOnlineService::Update() {
    const OnlineService& s = service();
    // The friends menu is told only when the count changes, so a count it was given from elsewhere
    // is not overwritten on each call.
    if (s.friend_request_count != requests_told_) {
        requests_told_ = s.friend_request_count;
        ui_.online_menu->RequestCountSet(requests_told_);
    }
    if (Node* page = ui_.Page("connecting")) {
        TextValue(page->Find("Status"), s.mm_status);
        TextValue(page->Find("Progress"), s.mm_progress);
        // A negative kind means no match type is chosen and hides the icon; kind 2 shows
        // "match-type-2".
        if (Node* icon = page->Find("Kind Icon")) {
            icon->active = s.mm_kind >= 0;
            if (s.mm_kind >= 0) icon->sprite.name = "match-type-" + std::to_string(s.mm_kind);
        }
    }
    if (Node* login = ui_.Page("login"))
        if (Node* google = login->FindDeep("login-google")) google->active = s.google_available();
    if (Node* main = ui_.Page("main")) {
        if (Node* count = main->FindDeep("Online Count")) {
            count->active = s.connected;
            Digit(count, s.friends_online_count);
        }
        if (Node* marker = main->FindDeep("Friend Requests Marker"))
            marker->active = s.friend_request_count > 0;
    }
    // All that follows belongs to the online page. Returning here also leaves `invites_shown_`
    // alone, so waiting invites are still filled in once the page exists.
    Node* page = ui_.Page("online");
    if (!page) return;
    if (Node* friends = page->FindDeep("Friends")) {
        Digit(friends->FindDeep("Online Count"), s.friends_online_count);
        if (Node* indicator = friends->FindDeep("Request Indicator")) {
            indicator->active = s.friend_request_count > 0;
            Digit(indicator->FindDeep("Request Count"), s.friend_request_count);
        }
    }
    TextValue(page->FindDeep("Notification Counter"), s.notification_counter);
    // The rows are rebuilt only when the version moves, which spares parsing the invites on each
    // call.
    if (invites_shown_ != s.invites_version) InvitesShow();
    // The open flag alone is not enough: the list must also vanish when its page is hidden.
    if (Node* list = page->FindDeep("Invite List")) list->active = invite_list_open_ && ui_.Shown(page);
    // Sign out stands alone in the middle, or beside the account's deletion when that shows.
    const bool deletable = !s.options().url_delete.empty();
    if (Node* logout = page->FindDeep("OnlineLogout")) {
        logout->active = !s.logout_busy;
        logout->position.x = deletable ? -2.7f : 0.0f;
    }
    if (Node* remove = page->FindDeep("OnlineDelete")) remove->active = deletable;
    if (Node* spinner = page->FindDeep("Logout Spinner")) {
        // The spinner and the sign-out button follow the same flag in opposite senses and share
        // one x position, so one takes the other's place.
        spinner->active = s.logout_busy;
        spinner->position.x = deletable ? -2.7f : 0.0f;
    }
}

// Refills the whole invite list from the service and records the version shown, which stops
// `Update` from calling again until it changes.
void UIOnlineService::InvitesShow() {
    const OnlineService& s = service();
    invites_shown_ = s.invites_version;
    Node* page = ui_.Page("online");
    if (!page) return;
    const int count = static_cast<int>(s.invites.size());
    if (Node* none = page->FindDeep("No Invites")) none->active = count == 0;
    if (Node* button = page->FindDeep("Invites")) {
        Digit(button->FindDeep("Invite Count"), std::min(count, 9));
        // Waiting invites light the button up.
        if (Node* label = button->Find("Label"))
            label->colour = count > 0 ? Colour{245, 207, 88, 255} : kLabel;
        button->animator.SetBool("Waiting", count > 0);
    }
    // Newest first, from the top row.
    for (int row = 0; row < 5; ++row) {
        // Node names count from 1, rows from 0. With seven invites, row 0 shows entry 6 and row 4
        // shows entry 2; the two oldest have no row.
        Node* r = page->FindDeep("Invite Row " + std::to_string(row + 1));
        if (!r) continue;
        r->active = row < count;
        // Must come before the look-up below, where `count - 1 - row` would be negative for an
        // unused row.
        if (row >= count) continue;
        const InviteEntry e = InviteEntry::Parse(s.invites[count - 1 - row]);
        // The unparsed entry is kept on the row, where the "invite-accept" tap finds it again.
        // Reading it from there means the tap accepts what the row shows, even if the service's
        // list has moved on.
        r->values["entry"] = s.invites[count - 1 - row];
        r->values["shown_at"] = std::to_string(app_.platform.clock().real_time);
        if (Node* icon = r->Find("Icon")) {
            icon->active = e.type == "match";
            icon->sprite.name = "match-type-2";
        }
        TextValue(r->Find("Title"), e.username);
        TextValue(r->Find("Detail"), "");
    }
}

// A mode is offered only when its value is exactly 1; any other value greys the label and shows
// "unavailable".
void UIOnlineService::ButtonsShow(const OnlineServiceData& _data) {
    Node* page = ui_.Page("online");
    if (!page) return;
    const std::pair<const char*, int> buttons[] = {{"Quick Match", _data.mm_quick},
                                                   {"Ranked Match", _data.mm_ranked},
                                                   {"Custom Match", _data.mm_custom}};
    // Same order as `buttons`, since both are read with one index.
    const char* codes[] = {TextCode("button_quick_match"), TextCode("button_ranked_match"),
                           TextCode("button_custom_match")};
    for (size_t i = 0; i < 3; ++i) {
        Node* b = page->FindDeep(buttons[i].first);
        if (!b) continue;
        const bool on = buttons[i].second == 1;
        if (Node* label = b->Find("Label")) {
            ui_.TextSet(label, on ? codes[i] : TextCode("unavailable"));
            label->colour = on ? kLabel : kLabelOff;
        }
    }
}

// ---- entering online play ----

void UIOnlineService::MenuCheckOnline() {
    // The way into online play: the connecting page comes first, then the status check, then
    // authorisation, and only a signed-in player reaches the online page. Each step runs in the
    // callback of the one before.
    OnlineService& s = service();
    // Kept in the service while the checks run; `OnlineOpened` clears it on arrival.
    s.online_menu_next = "online";
    if (!ui_.MenuState("Menu - Connecting")) {
        ui_.MenuSet("connecting");
        ui_.TitleSet(TextCode("menu_online"));
    }
    // Cleared before the check so that, in the callback, true can only mean `StatusShown` ran
    // since. Without this, an old reply could make a failed connection look like a version
    // mismatch.
    status_read_ = false;
    s.StatusCheck(false, true, [this](bool _open) {
        OnlineService& svc = service();
        if (_open) {
            svc.AuthorisationCheck(true, [this](bool _signed_in) {
                OnlineService& sv = service();
                if (_signed_in) {
                    // Connects only if there is no connection yet, so coming back to the menu does
                    // not open a second one.
                    if (!sv.connected && sv.logged_in()) sv.Connect(false);
                    ui_.MenuSet("online");
                } else if (!ui_.overlay_active() && !DialogueOpen("terms") && !DialogueOpen("username")) {
                    // Not opened over an overlay or over the terms or user-name dialogue, as those
                    // are already asking the player for something.
                    LoginDialogue(true);
                }
            });
            return;
        }
        // Maintenance is tested before the version, so a closed service shows that message even
        // when the versions differ too.
        if (svc.data.menu_online == "0") {
            ui_.OverlayConfirm("online-maintenance", TextCode("error_maintenance"), TextCode("menu_twitter"),
                               TextCode("button_cancel"), false, 1);
        } else if (status_read_ && !svc.VersionCheck() && !ui_.overlay_active()) {
            // A reply that read but speaks another version: this game is too old (or too new).
            ui_.OverlayConfirm("online-update", TextCode("error_update"), TextCode("button_update"),
                               TextCode("button_cancel"), false, 4);
        }
    });
}

// The quiet counterpart of `MenuCheckOnline`: it runs the same checks in the same order but opens
// no page or dialogue here, and a failure simply ends it.
void UIOnlineService::MenuMapBegan() {
    OnlineService& s = service();
    // A player who never signed in on this device has no socket to bring up, and is not
    // asked about a service they have not used.
    if (s.connected || s.socket_exists() ||
        (s.login_local_id.empty() && s.login_google_id.empty() && s.login_apple_id.empty()))
        return;
    s.StatusCheck(false, false, [this](bool _open) {
        if (!_open) return;
        service().AuthorisationCheck(false, [this](bool _ok) {
            // The socket is tested again because the replies come later, and another path may have
            // opened one in the meantime.
            if (_ok && !service().socket_exists()) service().Connect(false);
        });
    });
}

// Arrival ends the pending target, asks for a current friend-request count and starts with the
// invite list closed.
void UIOnlineService::OnlineOpened() {
    service().online_menu_next.clear();
    service().FriendRequestCountGet();
    invite_list_open_ = false;
}

// Drops what an earlier search left behind; the kind of -1 hides the match icon at the next
// `Update`.
void UIOnlineService::ConnectingOpened() {
    OnlineService& s = service();
    s.mm_status = "Connecting..";
    s.mm_progress.clear();
    s.mm_kind = -1;
}

// ---- dialogues ----

bool UIOnlineService::DialogueOpen(const std::string& _page) const {
    // The animator's "Active" flag is the only record of an open dialogue. A page that does not
    // exist counts as closed.
    Node* d = ui_.Page(_page);
    return d && d->animator.GetBool("Active");
}

bool UIOnlineService::AnyDialogueOpen() const {
    return std::any_of(std::begin(kDialogues), std::end(kDialogues),
                       [this](const char* _d) { return DialogueOpen(_d); });
}

// The one place where a dialogue is opened or closed after `Build`, so focus and page visibility
// stay in step with the flag.
void UIOnlineService::DialogueSet(const std::string& _page, bool _open) {
    Node* d = ui_.Page(_page);
    if (!d) return;
    d->animator.SetBool("Active", _open);
    // Focus is dropped only if it lies in the closing dialogue; otherwise typing would go on into
    // a field no longer shown. A field elsewhere keeps it.
    if (!_open && ui_.input_focus() && Under(ui_.input_focus()->node, d)) ui_.InputFocusClear();
    ui_.PagesShow();
}

// Closes one dialogue per call, trying login, then terms, then user name. True means Back was used
// up; false leaves it to the caller.
bool UIOnlineService::DialogueBack() {
    if (DialogueOpen("login")) {
        LoginDialogue(false);
        ui_.MenuSet("main");
    } else if (DialogueOpen("terms")) {
        TermsClose();
        ui_.MenuSet("main");
    } else if (DialogueOpen("username")) {
        // Read first, because `UsernameClose` clears the action. Giving up a name that has to be
        // set leads to the main menu; closing a search stays on the current page.
        const bool set = username_action_ == "set";
        UsernameClose();
        if (set) ui_.MenuSet("main");
    } else {
        return false;
    }
    ui_.Click();
    return true;
}

// Null when the page, the node or its input field is missing, so callers test a single result.
UIInputText* UIOnlineService::Field(const std::string& _page, const std::string& _name) const {
    Node* d = ui_.Page(_page);
    Node* n = d ? d->FindDeep(_name) : nullptr;
    return n ? ui_.InputField(n) : nullptr;
}

// The tick itself lives in the node's "checked" value; the picture only shows it. `Checked` reads
// the value, so both must change together here.
void UIOnlineService::CheckboxSet(Node* _box, bool _on) {
    if (!_box) return;
    _box->values["checked"] = _on ? "1" : "0";
    if (Node* g = _box->Find("Graphic")) g->sprite.name = _on ? "toggle-on" : "toggle-off";
}

// A missing box, or one never set, counts as not ticked.
bool UIOnlineService::Checked(const Node* _box) const {
    if (!_box) return false;
    auto it = _box->values.find("checked");
    return it != _box->values.end() && it->second == "1";
}

// An old error message and the typed password are wiped on opening; closing only hides the
// dialogue.
void UIOnlineService::LoginDialogue(bool _open) {
    if (_open) {
        if (Node* d = ui_.Page("login")) TextValue(d->FindDeep("Login Message"), "");
        // The password is typed again for every attempt; it is kept no longer than that.
        if (UIInputText* p = Field("login", "Login Password")) p->Clear();
    }
    DialogueSet("login", _open);
}

void UIOnlineService::LoginError(const std::string& _text_code) {
    if (Node* d = ui_.Page("login"))
        if (Node* m = d->FindDeep("Login Message")) {
            ui_.TextSet(m, _text_code);
            m->colour = kError;
        }
}

// The box is unticked at each prompt, so agreement to changed terms needs a fresh tick before
// "terms-next" goes on.
void UIOnlineService::TermsPrompt(const std::string& _details) {
    if (Node* d = ui_.Page("terms")) {
        CheckboxSet(d->FindDeep("terms_checkbox"), false);
        TextValue(d->FindDeep("terms_updated"), _details);
    }
    DialogueSet("terms", true);
}

void UIOnlineService::TermsClose() {
    DialogueSet("terms", false);
}

// `_action` is "set" for choosing a name or "search" for finding a player, and is remembered
// because the button, close and Back handlers act on it. The previous error and its
// "username_msg_error" mark are removed together.
void UIOnlineService::UsernamePrompt(const std::string& _action) {
    username_action_ = _action;
    ui_.InputTextDetails("username");
    if (Node* d = ui_.Page("username"))
        if (Node* m = d->FindDeep("username_msg")) {
            TextValue(m, "");
            m->values.erase("username_msg_error");
        }
    DialogueSet("username", true);
}

void UIOnlineService::UsernameClose() {
    username_action_.clear();
    DialogueSet("username", false);
}

// Sets the mark that `UsernamePrompt` erases, so an error lasts until the dialogue is next
// prompted.
void UIOnlineService::UsernameError(const std::string& _text) {
    if (Node* d = ui_.Page("username"))
        if (Node* m = d->FindDeep("username_msg")) {
            TextValue(m, _text);
            m->values["username_msg_error"] = "1";
            m->colour = kError;
        }
}

void UIOnlineService::LogoutBusy(bool /*_busy*/) {
    // Update shows the spinner from the service's own flag.
    Update();
}

// ---- taps ----

bool UIOnlineService::OnTap(Node* _hit) {
    // An open dialogue is all that answers.
    if (AnyDialogueOpen()) {
        // With a dialogue open, a tap outside it is reported as handled, which keeps the page
        // behind from reacting. Taps inside go on to the handlers below.
        bool inside = false;
        for (const char* d : kDialogues)
            if (DialogueOpen(d) && Under(_hit, ui_.Page(d))) inside = true;
        if (!inside) return true;
    }
    // Controls are told apart by node name or tag, so renaming a node in the interface cuts it off
    // from its handler. True means the tap was used, even if it was refused with a shake.
    const std::string& n = _hit->name;
    OnlineService& s = service();
    if (_hit->tag == "input-checkbox") {
        ui_.Click();
        CheckboxSet(_hit, !Checked(_hit));
        return true;
    }
    if (n == "Quick Match" || n == "Ranked Match" || n == "Custom Match") {
        ui_.Click();
        s.MMSearch(n == "Quick Match" ? "quick" : n == "Ranked Match" ? "ranked" : "custom");
        return true;
    }
    if (n == "Friends" && _hit->tag == "btn-menu") {
        ui_.Click();
        ui_.MenuSet("friends");
        return true;
    }
    if (n == "Invites") {
        ui_.Click();
        invite_list_open_ = !invite_list_open_;
        // Shows or hides the list at once instead of waiting for the next frame.
        Update();
        return true;
    }
    if (_hit->tag == "invite-accept") {
        ui_.Click();
        // The accept button holds no invite itself; the climb stops at the first ancestor with an
        // "entry" value, which is the row filled by `InvitesShow`.
        for (Node* p = _hit; p; p = p->parent())
            if (auto it = p->values.find("entry"); it != p->values.end()) {
                invite_list_open_ = false;
                s.InviteAccept(it->second);
                break;
            }
        return true;
    }
    if (n == "OnlineLogout") {
        ui_.Click();
        ui_.MenuSet("main");
        s.Logout(false, true);
        return true;
    }
    if (n == "login-next") {
        UIInputText* name = Field("login", "Login Name");
        UIInputText* password = Field("login", "Login Password");
        // The tap still counts as handled, since it hit this dialogue's button.
        if (!name || !password) return true;
        if (name->value.empty() || password->value.empty()) {
            _hit->animator.SetTrigger("shake");
            ui_.ErrorSound();
            return true;
        }
        ui_.Click();
        const Node* d = ui_.Page("login");
        // Copied before the field is cleared, or an empty password would be sent.
        const std::string typed = password->value;
        password->Clear();
        s.LoginLocal(name->value, typed, Checked(d ? d->FindDeep("login-create") : nullptr));
        return true;
    }
    if (n == "login-google") {
        ui_.Click();
        s.LoginPrompt("google");
        return true;
    }
    if (n == "login-close" || n == "terms-back") {
        ui_.Click();
        if (n == "login-close")
            LoginDialogue(false);
        else
            TermsClose();
        ui_.MenuSet("main");
        return true;
    }
    if (n == "OnlineDelete") {
        ui_.Click();
        OpenUrl(s.options().url_delete);
        return true;
    }
    if (n == "terms-link-terms" || n == "terms-link-privacy") {
        ui_.Click();
        const auto& o = s.options();
        const bool terms = n == "terms-link-terms";
        const std::string& set = terms ? o.url_terms : o.url_privacy;
        // A configured address wins; when it is empty the page is taken from the service's own
        // address, with "/terms" or "/privacy" added.
        OpenUrl(set.empty() ? o.address + (terms ? "/terms" : "/privacy") : set);
        return true;
    }
    if (n == "terms-next") {
        const Node* d = ui_.Page("terms");
        // Without the tick the button only shakes and sounds an error; `TermsAgree` is not
        // reached.
        if (!Checked(d ? d->FindDeep("terms_checkbox") : nullptr)) {
            _hit->animator.SetTrigger("shake");
            ui_.ErrorSound();
            return true;
        }
        ui_.Click();
        s.TermsAgree();
        return true;
    }
    if (n == "username-next") {
        UIInputText* field = Field("username", "input_username");
        if (!field) return true;
        // When setting a name the field goes to the service as typed, with no length test here.
        // When searching, a name below `username_min` is refused: with a minimum of 3, "ab" shakes
        // the button.
        if (username_action_ == "set") {
            ui_.Click();
            s.UsernameSet(field->value, nullptr);
        } else if (username_action_ == "search" &&
                   static_cast<int>(field->value.size()) < s.data.username_min) {
            _hit->animator.SetTrigger("shake");
            ui_.ErrorSound();
        }
        return true;
    }
    if (n == "username-close") {
        ui_.Click();
        // Same rule and same order as in `DialogueBack`: read the action, close, then leave for
        // the main menu only if a name had to be set.
        const bool set = username_action_ == "set";
        UsernameClose();
        if (set) ui_.MenuSet("main");
        return true;
    }
    return false;
}

// ---- the rest of the view ----

void UIOnlineService::OverlayConfirm(const std::string& _tag, const std::string& _text_code,
                                     const std::string& _yes_code, const std::string& _no_code, bool _alert,
                                     int _icon_no) {
    ui_.OverlayConfirm(_tag, _text_code, _yes_code, _no_code, _alert, _icon_no);
}

void UIOnlineService::MenuSet(const std::string& _menu, bool _back) {
    ui_.MenuSet(_menu, _back);
}

void UIOnlineService::MenuCheck(const std::string& _menu) {
    ui_.MenuCheck(_menu);
}

// Null stands for nobody signed in and resets the page to an empty name, level 0, 0 coins, the
// unknown rank and no rating.
void UIOnlineService::UserSetup(const APIUser* _user) {
    Node* page = ui_.Page("online");
    if (!page) return;
    TextValue(page->FindDeep("User Name"), _user ? _user->username : "");
    if (Node* level = page->FindDeep("User Level"))
        ui_.TextSet(level,
                    std::string(TextCode("level")) + ": " + std::to_string(_user ? _user->level() : 0));
    if (Node* coins = page->FindDeep("User Coins"))
        ui_.TextSet(coins, std::string(TextCode("coins")) + ": " + std::to_string(_user ? _user->coins : 0));
    if (Node* rank = page->FindDeep("User Rank")) {
        // "gold-2" becomes "rank-gold"; "unranked-0" and an empty rank name both become
        // "rank-unknown".
        const std::string word = _user ? RankWord(_user->rank_name) : "unranked";
        rank->sprite.name = word == "unranked" || word.empty() ? "rank-unknown" : "rank-" + word;
    }
    if (Node* rank = page->FindDeep("User Rating")) TextValue(rank, _user ? std::to_string(_user->elo) : "");
}

void UIOnlineService::LoadoutApply(const std::string& _slot, const std::string& _value) {
    ui_.armoury->LoadoutApply(_slot, _value);
}

// Marks the reply as read for `MenuCheckOnline`. The name limits are stored before
// `InputTextDetails`, so that call can already see the new ones.
void UIOnlineService::StatusShown(const OnlineServiceData& _data) {
    status_read_ = true;
    ui_.username_min = _data.username_min;
    ui_.username_max = _data.username_max;
    ui_.InputTextDetails("username");
    ButtonsShow(_data);
}

void UIOnlineService::Sound(const std::string& _name) {
    app_.sound.SoundPlay(_name);
}

void UIOnlineService::MatchJoin(const std::string& _address, int _match_id, const std::string& _token,
                                bool _custom) {
    // The record's order is address, token, id, custom, unlike the parameters, so take care when
    // adding a field. The log line below leaves the token out.
    joins.push_back({_address, _token, _match_id, _custom});
    Log::App("match to join: " + _address + " " + std::to_string(_match_id) + (_custom ? " custom" : ""));
    app_.MatchJoin(_address, _match_id, _token, _custom);
}

bool UIOnlineService::InternetCheck(bool _show_dialogue) {
    return app_.InternetCheck(_show_dialogue);
}

void UIOnlineService::ScreenSleep(bool _allowed) {
    app_.platform.device().SetScreenSleep(_allowed);
}

void UIOnlineService::Vibrate() {
    app_.platform.device().Vibrate();
}

bool UIOnlineService::OpenUrl(const std::string& _url) {
    return app_.platform.device().OpenUrl(_url);
}

// Does nothing outside the menu. The sound plays even if the page has no counter to animate.
void UIOnlineService::NotificationAlert() {
    if (!app_.menu_active()) return;
    if (Node* page = ui_.Page("online"))
        if (Node* counter = page->FindDeep("Notification Counter")) counter->animator.SetTrigger("alert");
    app_.sound.SoundPlay("battle_alert");
}

}  // namespace twd
