/*
 * Drives the online pages: friends, search, requests, the profile panel and the lobby of a custom
 * match. Each UIButtonUser row keeps its own copy of a user and a context that decides its two
 * buttons, and taps are traced from the hit node back to a row. Requests to the service are
 * answered in callbacks, which check that the row, profile or page still concerns the same thing
 * before changing most of it. The room reports the lobby through the Lobby methods, while the
 * host's choices return through SendMeta. Setup must build the rows first, and Update must run
 * each frame to keep the room connected to this view.
 */
#include "shell/ui_online.h"

#include <algorithm>
#include <cctype>

#include "generation/generator.h"
#include "online/match_online_room.h"
#include "online/online_service.h"
#include "persistence/document.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/text_fit.h"
#include "shell/ui.h"
#include "shell/ui_files.h"
#include "shell/ui_input_text.h"
#include "world/map.h"
#include "world/palette.h"

namespace twd {

namespace {

constexpr Colour kRowWithUser{255, 255, 255, 255};
constexpr Colour kRowEmpty{185, 218, 243, 255};
// The loading wheels turn this many degrees a second.
constexpr float kSpinSpeed = -360.0f;

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which a plain char may hold.
std::string Lower(std::string _s) {
    for (char& c : _s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return _s;
}

// Which action a tapped collider is: 0, 1, or -1 for the row itself.
int ActionOf(const Node* _collider) {
    if (_collider->name == "user-action") return 0;
    if (_collider->name == "user-action2") return 1;
    return -1;
}

// The slot number a lobby control carries: the 11th character of its parent's name.
int SlotOfParent(const Node* _node) {
    // "Lobby Slot" has ten characters, so in "Lobby Slot2" the character at index 10 is '2'.
    // Anything that is not a digit there gives -1, which callers treat as no slot.
    const Node* parent = _node ? _node->parent() : nullptr;
    if (!parent || parent->name.size() < 11) return -1;
    const char c = parent->name[10];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// Splits the node's own list, or the default, at each bar. Empty parts are kept because
// ActionSetup picks sprites by position, and dropping one would shift those after it.
std::vector<std::string> SpriteList(const Node* _node, const char* _key, const char* _default) {
    std::string text = _default;
    if (_node)
        if (auto it = _node->values.find(_key); it != _node->values.end()) text = it->second;
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

}  // namespace

// ---- UIButtonUser ----

UIButtonUser::UIButtonUser(UIOnline& _online, Node* _node)
    : online(_online),
      node(_node),
      backs(SpriteList(_node, "backs", kBacks)),
      icons(SpriteList(_node, "icons", kIcons)) {
    // The row may have no node, and either button may be absent; the methods check for both. The
    // tag on each button's root is what makes UIOnline::OnPrimary look for a row when it is hit.
    static const char* kActions[] = {"user-action", "user-action2"};
    for (size_t i = 0; i < 2; ++i) {
        Action& a = actions[i];
        a.root = node ? node->FindDeep(kActions[i]) : nullptr;
        if (!a.root) continue;
        a.back = a.root->Find("Back");
        a.icon = a.root->Find("Icon");
        a.loading = a.root->Find("Loading");
        a.root->tag = kTag;
    }
}

bool UIButtonUser::shown() const {
    return node && node->active;
}

// Raising the generation makes a look-up still under way out of date, so its answer cannot bring
// the hidden row back.
void UIButtonUser::Hide() {
    ++generation_;
    getting = false;
    user.reset();
    if (node) node->active = false;
}

std::string UIButtonUser::username() const {
    return user ? user->username : std::string();
}

// Fills the row from a copy of the user, or empties it on null, and chooses its buttons from the
// context. It also cancels a look-up in progress, so call Get after Setup, not before.
void UIButtonUser::Setup(const APIUser* _user, const std::string& _context) {
    ++generation_;
    getting = false;
    context = _context;
    if (_user)
        user = *_user;
    else
        user.reset();
    if (!node) return;
    node->active = true;
    if (Node* back = node->Find("Back")) back->colour = user ? kRowWithUser : kRowEmpty;
    if (Node* name = node->FindDeep("Username")) {
        name->has_text = true;
        name->text.code.clear();
        name->text.value = user ? user->username : std::string();
        // Long names are written smaller.
        const float scale = user && user->username.size() >= 18 ? 0.015f : 0.0175f;
        // The text size is 0.0175 * 40 = 0.7, or 0.015 * 40 = 0.6 from 18 bytes on.
        name->text.size = scale * 40.0f;
        // Written from the row's left: the text is drawn centred on its place.
        if (auto left = name->values.find("left_x"); left != name->values.end()) {
            // The measured width turns a left edge into a centre: with left_x 1 and a width of 3
            // the text is placed at 2.5. The value and size must be set before measuring.
            const float width = TextMeasure::Shared().Size(name->text.value, name->text.size, false, 1.0f).x;
            name->position.x = std::stof(left->second) + width * 0.5f;
        }
    }
    const bool owner = online.custom_match_owner();
    const std::string me = online.client_username();
    // Both buttons start hidden, so a context without a branch below, such as "squad-invite",
    // shows a plain row.
    std::string first = "hide", second = "hide";
    if (context == "match-remove") {
        first = "remove";
        // Only the host removes, and never themself.
        second = owner && user && user->username != me ? "remove" : "hide";
    } else if (context == "friend-search") {
        // Someone who is already a friend matches neither case and gets no button.
        if (user && user->friends == "no")
            first = "add";
        else if (user && user->friends == "pending")
            first = "pending";
    } else if (context == "friend-requests") {
        first = "add";
        second = "remove";
    } else if (context == "match-invite") {
        // One context serves two kinds of row. A friend's row offers the first button unless that
        // friend already has a slot; an empty slot offers the second. Both need the host, so
        // guests see neither.
        bool seated = false;
        if (user)
            for (auto& slot : online.custom_userbuttons)
                seated = seated || (slot->user && slot->user->username == user->username);
        first = !user || seated ? "hide" : owner ? "add" : "hide";
        second = !user && owner ? "add" : "hide";
    }
    ActionSetup(0, first);
    ActionSetup(1, second);
    const bool mark =
        user && (context == "squad-invite" || context == "match-remove" || context == "match-invite");
    if (Node* on = node->FindDeep("Online")) {
        on->active = mark;
        if (mark) on->sprite.name = user->online ? "user-online" : "user-offline";
    }
}

// Sets a button's look and whether it takes taps. The state is recorded before the check for a
// node, so action() can still answer for a button that is not drawn.
void UIButtonUser::ActionSetup(int _btn, const std::string& _action) {
    if (_btn < 0 || _btn > 1) return;
    Action& a = actions[static_cast<size_t>(_btn)];
    a.state = _action;
    if (!a.root) return;
    if (_action == "hide") {
        a.root->active = false;
        a.tap = false;
        // Without this, Spin would go on turning the wheel of a hidden button.
        a.loading_on = false;
        return;
    }
    a.root->active = true;
    const bool loading = _action == "loading";
    a.loading_on = loading;
    if (a.loading) a.loading->active = loading;
    if (a.icon) {
        a.icon->active = !loading;
        a.icon->rotation = 0;
    }
    // -1 keeps the sprite already there. For example "add-error" changes the back to entry 1 and
    // leaves the icon of the action that failed.
    int back = -1, icon = -1;
    // Most states stay tappable: "pending" so that a tap can explain it, "add-error" so that the
    // action can be tried again. Finished answers and "loading" take no taps.
    bool tap = true;
    if (_action == "add") {
        back = 0;
        icon = 0;
    } else if (_action == "pending" || _action == "add-success") {
        back = 2;
        icon = 3;
    } else if (_action == "add-error") {
        back = 1;
    } else if (_action == "remove") {
        back = 1;
        icon = 1;
    } else if (_action == "friend-accepted") {
        back = 0;
        icon = 3;
        tap = false;
    } else if (_action == "friend-rejected") {
        back = 1;
        icon = 3;
        tap = false;
    } else if (loading) {
        tap = false;
    }
    if (a.back && back >= 0 && back < static_cast<int>(backs.size()))
        a.back->sprite.name = backs[static_cast<size_t>(back)];
    if (a.icon && icon >= 0 && icon < static_cast<int>(icons.size()))
        a.icon->sprite.name = icons[static_cast<size_t>(icon)];
    // The flag stops OnPrimary from acting, and the collider keeps the button from being hit; they
    // must change together.
    a.tap = tap;
    a.root->collider.enabled = tap;
}

// Any text other than "on" counts as offline. The user's record changes along with the mark, so a
// later Setup from that record draws the same state.
void UIButtonUser::Online(const std::string& _state) {
    if (user) user->online = _state == "on";
    if (!node) return;
    if (Node* on = node->FindDeep("Online")) {
        on->active = user.has_value();
        on->sprite.name = _state == "on" ? "user-online" : "user-offline";
    }
}

// Looks the user up by id and fills the row when the answer arrives. The current generation is
// captured: if it was 5 and a later Setup, Hide or Get makes it 6, the answer for 5 is dropped.
// The callback holds this row's address, so the row must outlive the request.
void UIButtonUser::Get(const std::string& _id, const std::string& _context) {
    getting = true;
    const int generation = ++generation_;
    if (!online.app.service) return;
    online.app.service->UserGet(
        _id, [this, generation, _context](const HttpResult& _r, const APIResponse& _reply) {
            // Returns without clearing getting, since that flag may by now belong to a newer
            // look-up.
            if (generation != generation_) return;
            getting = false;
            if (OnlineService::Ok(_r) && _reply.success && _reply.has_user) {
                Setup(&_reply.user, _context);
                return;
            }
            online.app.Log("Get user error in UI_ButtonUSer");
        });
}

// The tapped collider decides: the first button, the second, or the row itself. What a button does
// depends on the context given to Setup, not on its picture. The click sounds even when the button
// takes no taps.
void UIButtonUser::OnPrimary(Node* _collider) {
    online.ui.Click();
    const int btn = ActionOf(_collider);
    // True for the lobby's own slots and for any row while friends are being invited; it separates
    // lobby actions from friendship actions on the second button.
    const bool lobby = online.IsSlot(this) || online.ui.submenu == "friends-invite";
    if (btn == 0) {
        if (!actions[0].tap) return;
        if (context == "friend-search") {
            if (action(0) == "pending") {
                online.ui.OverlayConfirm(UIOnline::kTag, TextCode("request_pending"), TextCode("ok"),
                                         TextCode("ok"), true);
            } else {
                online.FriendRequest(this);
            }
        } else if (context == "match-invite") {
            if (user) {
                // The room's invite goes back to the lobby itself; going back a second time
                // would be leaving the lobby (the host's "close the room?").
                MatchOnlineRoom* room = online.room();
                const std::int64_t id = user->id;
                if (room) room->PlayerInvite(id);
                if (online.ui.submenu != "custom") online.ui.MenuSet("custom", true);
            }
        } else if (context == "friend-requests") {
            online.FriendRequestResponse(this, true);
        }
        return;
    }
    if (btn == 1) {
        if (!actions[1].tap) return;
        if (lobby && context == "match-invite") {
            online.ui.MenuSet("friends-invite");
        } else if (lobby && context == "match-remove") {
            // The row's node sits directly under its slot, so the parent's name gives the number.
            // The room wants it as text.
            const int slot = SlotOfParent(node);
            if (MatchOnlineRoom* room = online.room(); room && slot >= 0)
                room->PlayerRemove(std::to_string(slot));
        } else if (!lobby && context == "friend-requests") {
            online.FriendRequestResponse(this, false);
        }
        return;
    }
    // An empty slot opens the friends list to fill it, but not while a look-up is running, because
    // somebody is already about to appear there. A row with a user opens the profile and is
    // remembered as its origin.
    if (online.IsSlot(this) && !user && !getting) {
        online.ui.MenuSet("friends-invite");
    } else if (user) {
        online.ProfileDisplay(&*user, this);
    }
}

void UIButtonUser::Spin(float _degrees) {
    for (Action& a : actions)
        if (a.loading_on && a.loading) a.loading->rotation += _degrees;
}

// ---- UIOnline ----

UIOnline::UIOnline(App& _app, UI& _ui) : app(_app), ui(_ui) {}

// The room keeps a pointer to this view, so it must be cleared before the view is gone, or the
// room's next lobby message would reach a destroyed object.
UIOnline::~UIOnline() {
    if (MatchOnlineRoom* r = room()) r->SetLobbyView(nullptr);
}

// Gives null when the page or the node is absent. Show relies on this, so pages may lack optional
// parts.
Node* UIOnline::Find(const std::string& _page, const std::string& _name) const {
    Node* page = ui.Page(_page);
    return page ? page->FindDeep(_name) : nullptr;
}

void UIOnline::Show(const std::string& _page, const std::string& _name, bool _shown) const {
    if (Node* n = Find(_page, _name)) n->active = _shown;
}

// Builds the rows once; a second call does nothing, which keeps row pointers held by callbacks and
// profile_origin valid.
void UIOnline::Setup() {
    if (set_up_) return;
    set_up_ = true;
    if (Node* list = Find("friends", "Friends List"))
        for (int i = 0; i < friends_per_page; ++i)
            if (Node* row = list->Find("Friend " + std::to_string(i)))
                friends_userbuttons.push_back(std::make_unique<UIButtonUser>(*this, row));
    if (Node* list = Find("friends-sub", "Sub List"))
        for (int i = 0; i < kSubRows; ++i)
            if (Node* row = list->Find("Sub " + std::to_string(i)))
                submenu_userbuttons.push_back(std::make_unique<UIButtonUser>(*this, row));
    // Unlike the lists above, a slot without a node still gets a row. The index in
    // custom_userbuttons must equal the slot number that the room uses.
    for (int i = 0; i < kSlots; ++i) {
        Node* slot = Find("custom", "Lobby Slot" + std::to_string(i));
        custom_userbuttons.push_back(
            std::make_unique<UIButtonUser>(*this, slot ? slot->Find("User") : nullptr));
        custom_colours[static_cast<size_t>(i)] = slot ? slot->Find("SetupColour") : nullptr;
        custom_teams[static_cast<size_t>(i)] = slot ? slot->Find("SetupTeam") : nullptr;
    }
    for (auto& b : friends_userbuttons) b->Hide();
    for (auto& b : submenu_userbuttons) b->Hide();
    spinners_ = {Find("friends", "Spinner"), Find("friends-sub", "Spinner"), Find("profile", "Spinner")};
    // The overlay returns its answer under the tag it was opened with, so these keys must match
    // the ones given to OverlayConfirm.
    ui.overlay_actions["confirm-custom-close"] = [this](bool _confirm) {
        OverlayAnswer("confirm-custom-close", _confirm);
    };
    ui.overlay_actions["confirm-friend-remove"] = [this](bool _confirm) {
        OverlayAnswer("confirm-friend-remove", _confirm);
    };
    // The "request pending" note only explains; its button closes it.
    ui.overlay_actions[kTag] = [](bool) {};
    // The panel counts as open by its animation state, so it needs a known closed state from the
    // start.
    if (Node* profile = ui.Page("profile")) profile->animator.Play("Profile - Hidden");
    // Comes after the slots are made, because SlotClear ignores numbers beyond the rows that
    // exist.
    CustomMatchReset();
    RequestCountSet(0);
}

void UIOnline::Update() {
    // Set by LobbyRemoved, which is called from the room. Waiting for this frame keeps the match
    // from being replaced while its room is still in that call. The flag is cleared first, so one
    // removal loads the map once.
    if (menu_map_pending_) {
        menu_map_pending_ = false;
        ui.return_menu = "online";
        app.LoadMenuMap(true);
    }
    // The room of a custom match tells this menu about its lobby. Told every frame: a new
    // room may sit where an old one was.
    if (MatchOnlineRoom* r = room()) r->SetLobbyView(this);
    const float dt = static_cast<float>(app.platform.clock().frame_time);
    // At a frame time of 1/60 second the wheels turn -6 degrees, which is one full turn a second
    // at any frame rate.
    const float step = kSpinSpeed * dt;
    for (auto* list : {&friends_userbuttons, &submenu_userbuttons, &custom_userbuttons})
        for (auto& b : *list) b->Spin(step);
    for (Node* wheel : spinners_)
        if (wheel && wheel->active) wheel->rotation += step;
}

// For the two panels this can only switch off, never on: each keeps its active flag only if it was
// already set. Whatever shows pages for the menu state has to run before it.
void UIOnline::PagesShow() {
    const bool sub = ui.submenu == "friends-search" || ui.submenu == "friends-requests";
    if (Node* page = ui.Page("friends-sub")) page->active = page->active && sub;
    if (Node* page = ui.Page("profile")) page->active = page->active && profile_active();
    // Inviting into the lobby shows the friends without the search and the requests.
    const bool inviting = ui.submenu == "friends-invite";
    Show("friends", "button-friend-add", !inviting);
    Show("friends", "button-friend-requests", !inviting);
}

MatchOnlineRoom* UIOnline::room() const {
    return RoomOf(app.match);
}

std::string UIOnline::client_username() const {
    return app.service && app.service->client_user ? app.service->client_user->username : std::string();
}

// The check for an empty name matters: without it a signed-out player would pass as host of a room
// whose creator is still empty.
bool UIOnline::custom_match_owner() const {
    const MatchOnlineRoom* r = room();
    const std::string me = client_username();
    return r && !me.empty() && r->custom_creator == me;
}

bool UIOnline::IsSlot(const UIButtonUser* _row) const {
    for (auto& b : custom_userbuttons)
        if (b.get() == _row) return true;
    return false;
}

// Climbs from the hit node to its parents, since a tap usually lands on a button or other child
// inside the row. Null when no ancestor is a row's node.
UIButtonUser* UIOnline::RowOf(const Node* _node) const {
    for (const Node* n = _node; n; n = n->parent())
        for (auto* list : {&friends_userbuttons, &submenu_userbuttons, &custom_userbuttons})
            for (auto& b : *list)
                if (b->node && b->node == n) return b.get();
    return nullptr;
}

void UIOnline::HintShow(bool _shown) {
    Show("friends", "Friends Hint", _shown);
    Show("friends-sub", "Friends Hint", _shown);
}

// ---- pages ----

bool UIOnline::MenuEnter(const std::string& _target, const std::string& _leaving) {
    // Handles the targets that belong to the online pages and returns false for others. In the
    // friends branches the submenu is set before the list is asked for, because FriendsPage and
    // the callback read it to choose the rows' context.
    if (_target == "friends") {
        ProfileHide();
        ui.submenu = "friends";
        ui.TitleSet(TextCode("menu_online"));
        ui.MenuTrigger("friends-submenu");
        // The list shows once it is answered.
        for (auto& b : friends_userbuttons) b->Hide();
        Show("friends", "friends-page-prev", false);
        Show("friends", "friends-page-next", false);
        Show("friends", "Spinner", true);
        FriendsList();
        if (app.service) app.service->FriendRequestCountGet();
        return true;
    }
    if (_target == "friends-invite") {
        ui.submenu = "friends-invite";
        ui.TitleSet(TextCode("menu_online"));
        ui.MenuTrigger("friends-submenu");
        // Shows the cached friends straight away; the request that follows replaces them when it
        // is answered.
        FriendsPage(0);
        FriendsList();
        return true;
    }
    if (_target == "friends-search") {
        SubmenuOpen("friends-search", TextCode("search"));
        return true;
    }
    if (_target == "friends-requests") {
        SubmenuOpen("friends-requests", TextCode("requests"));
        // Search and requests share the same rows, so results left over from a search are cleared
        // before the new list is fetched.
        SubRowsHide();
        Show("friends-sub", "Search Bar", false);
        FriendRequestList(0);
        return true;
    }
    if (_target == "custom") {
        ProfileHide();
        // Coming back from choosing a map or inviting a friend keeps the lobby as it was. Any
        // other way in starts from an empty one.
        if (_leaving != "custom-map" && _leaving != "friends-invite") CustomMatchReset();
        ui.submenu = "custom";
        ui.TitleSet(TextCode("button_custom_match"));
        ui.MenuTrigger("custom");
        return true;
    }
    return false;
}

// Search and requests use one page with the same trigger; the submenu name and the title tell them
// apart.
void UIOnline::SubmenuOpen(const std::string& _menu, const std::string& _title) {
    ui.submenu = _menu;
    if (Node* title = Find("friends-sub", "Sub Title")) ui.TextSet(title, _title);
    ui.MenuTrigger("friends-submenu");
}

void UIOnline::SubRowsHide() {
    for (auto& b : submenu_userbuttons) b->Hide();
    Show("friends-sub", "Sub Text", false);
    HintShow(false);
}

// Rows are found by tag first, and the other controls by name. True means the tap is used up, even
// if the control refused it; false leaves it to others.
bool UIOnline::OnPrimary(Node* _hit) {
    if (!_hit) return false;
    if (_hit->tag == UIButtonUser::kTag) {
        if (UIButtonUser* row = RowOf(_hit)) {
            row->OnPrimary(_hit);
            return true;
        }
        return false;
    }
    const std::string& n = _hit->name;
    // The panels over a page take the taps that miss their controls.
    if ((n == "Shade" && _hit->parent() == ui.Page("profile")) || n == "Sub Panel") return true;
    if (n == "Friends") {
        ui.Click();
        ui.MenuSet("friends");
    } else if (n == "friends-page-prev" || n == "friends-page-next") {
        ui.Click();
        FriendsPage(friends_page + (n == "friends-page-prev" ? -1 : 1));
    } else if (n == "button-friend-add") {
        ui.Click();
        // When username_dialogue is set it asks for the name in place of the search field on the
        // page.
        if (username_dialogue) {
            username_dialogue("search");
        } else {
            SubmenuOpen("friends-search", TextCode("search"));
            SubRowsHide();
            Show("friends-sub", "Search Bar", true);
            if (Node* field = Find("friends-sub", "Search Name")) ui.InputFocusSet(ui.InputField(field));
        }
    } else if (n == "friend-search-go") {
        ui.Click();
        Node* field = Find("friends-sub", "Search Name");
        UIInputText* input = field ? ui.InputField(field) : nullptr;
        const std::string name = input ? input->value : std::string();
        // The shortest name allowed comes from the service, or is 4 without one. The length is
        // counted in bytes, and a shorter name is refused here without asking the service.
        const int shortest = app.service ? app.service->data.username_min : 4;
        if (static_cast<int>(name.size()) < shortest) {
            _hit->animator.SetTrigger("error");
            ui.ErrorSound();
        } else {
            ui.InputFocusClear();
            FriendFind(name);
        }
    } else if (n == "button-friend-requests") {
        if (request_count <= 0) {
            ui.ErrorSound();
            _hit->animator.SetTrigger("error");
        } else {
            ui.Click();
            ui.MenuSet("friends-requests");
        }
    } else if (n == "profile-friend-change") {
        ui.Click();
        // False only asks: removing a friend or taking back a request then waits for the overlay's
        // answer.
        ProfileFriendChange(false);
    } else if (n == "profile-close") {
        ui.Click();
        ProfileHide();
    } else if (n == "mapselect-reset") {
        ui.Click();
        // The lobby's map controls check for the host again here, beyond being hidden from guests
        // by CustomMatchMap. The room's settings are therefore not sent from a guest's tap.
        if (custom_match_owner()) CustomMatchMap("", true, nullptr);
    } else if (n == "mapselect-load") {
        ui.Click();
        if (custom_match_owner()) ui.MenuSet("custom-map");
    } else if (n == "mapselect-auto") {
        ui.Click();
        if (custom_match_owner() && !custom_auto_selected()) CustomMatchMap("auto", true, nullptr);
    } else if (n == "mapselect-size-small" || n == "mapselect-size-medium" || n == "mapselect-size-large") {
        ui.Click();
        Node* choice = Find("custom", "mapselect-auto");
        if (custom_match_owner() && choice && choice->active) {
            // "mapselect-size-" has 15 characters, so the one at index 15 is the size letter: s, m
            // or l.
            CustomMatchSizeSet(n.substr(15, 1));
            SendMeta();
        }
    } else if (n == "custom-boats") {
        ui.Click();
        if (custom_match_owner()) CustomMatchBoats(!custom_boats, true);
    } else if (n == "custom-play") {
        ui.Click();
        Node* message = Find("custom", "Start Message");
        // A visible start message means something is still missing, such as a map or a player, so
        // the button does nothing until CustomStartState clears it.
        if (!(message && message->active) && custom_match_owner()) CustomStart();
    } else if (n == "SetupTeam" || n == "SetupColour") {
        if (ui.submenu != "custom") return false;
        ui.Click();
        // The tap only asks the room for the next team or colour, worked out from the mark's
        // present look. The mark itself changes when the room reports back through LobbyTeam or
        // LobbyColour.
        MatchOnlineRoom* r = room();
        const int slot = SlotOfParent(_hit);
        if (!r || slot < 0) return true;
        if (n == "SetupTeam")
            r->CustomTeam(slot, TeamAfter(_hit->sprite.name));
        else
            r->CustomColour(slot, ColourAfter(_hit->colour));
    } else {
        return false;
    }
    return true;
}

// "No" needs no work, as nothing was changed before the question was asked.
void UIOnline::OverlayAnswer(const std::string& _tag, bool _confirm) {
    if (!_confirm) return;
    if (_tag == "confirm-friend-remove") {
        ProfileFriendChange(true);
    } else if (_tag == "confirm-custom-close") {
        LobbyQuit();
    }
}

// ---- friends ----

void UIOnline::RequestCountSet(int _count) {
    // Negative counts become 0. The label stops at 99, while request_count keeps the real number,
    // which decides whether the requests page opens.
    request_count = std::max(0, _count);
    if (Node* count = Find("friends", "Requests Count")) {
        count->active = request_count > 0;
        count->has_text = true;
        count->text.value = std::to_string(std::min(request_count, 99));
    }
}

int UIOnline::friends_last_page() const {
    // Page numbers start at 0. If a page held ten rows, 20 friends would end on page 1 and 21 on
    // page 2; subtracting one keeps a full last page from adding an empty one. No friends gives 0.
    const int n = app.service ? static_cast<int>(app.service->friends_list_cache.size()) : 0;
    return n > 0 ? (n - 1) / friends_per_page : 0;
}

// Draws one page of the cached list. The number is clamped, so the arrows may ask for one page too
// many, and a list that became shorter still lands on a real page.
void UIOnline::FriendsPage(int _page) {
    const int last = friends_last_page();
    friends_page = std::clamp(_page, 0, last);
    Show("friends", "friends-page-prev", friends_page > 0);
    Show("friends", "friends-page-next", friends_page < last);
    if (Node* number = Find("friends", "Page Number")) {
        number->has_text = true;
        number->text.value = std::to_string(friends_page + 1) + "/" + std::to_string(last + 1);
        number->active = last > 0;
    }
    // The same rows serve two purposes: while inviting, the context offers the invite button to
    // the host; otherwise the rows only show the friends and open their profiles.
    const std::string context = ui.submenu == "friends-invite" ? "match-invite" : "squad-invite";
    // The conditional makes a temporary copy of the list, which the reference keeps alive to the
    // end of the method. Rows copy their user again in Setup, so they do not depend on it.
    const auto& cache = app.service ? app.service->friends_list_cache : std::vector<APIUser>{};
    for (size_t i = 0; i < friends_userbuttons.size(); ++i) {
        const size_t at = static_cast<size_t>(friends_page * friends_per_page) + i;
        if (at < cache.size())
            friends_userbuttons[i]->Setup(&cache[at], context);
        else
            friends_userbuttons[i]->Hide();
    }
}

// The sprite's digit is one more than the team's index, so it already is the next index: "team1"
// is team 0 and gives 1. "team4" gives 4, which wraps to 0, as does a name without a digit.
int UIOnline::TeamAfter(const std::string& _sprite) {
    const int team =
        _sprite.size() > 4 && std::isdigit(static_cast<unsigned char>(_sprite[4])) ? _sprite[4] - '0' : 0;
    return team >= 4 ? 0 : team;
}

// Goes round the palette: 0, 1, 2, 3 and back to 0. A colour with any other index goes to 1.
int UIOnline::ColourAfter(Colour _colour) {
    const int now = Palette::IndexOf(_colour);
    return now == 1 ? 2 : now == 2 ? 3 : now == 3 ? 0 : 1;
}

// Online friends come first, then names in alphabetical order without regard to case. The stable
// sort keeps the received order for names that compare equal.
void UIOnline::FriendsOrder(std::vector<APIUser>& _friends) {
    std::stable_sort(_friends.begin(), _friends.end(), [](const APIUser& _a, const APIUser& _b) {
        if (_a.online != _b.online) return _a.online;
        return Lower(_a.username) < Lower(_b.username);
    });
}

// Asks for the friends and redraws when they arrive. A failed answer stops the wheel but leaves
// the cached list and the rows as they were.
void UIOnline::FriendsList() {
    if (!app.service) return;
    Show("friends", "Friends Bonus", false);
    app.service->FriendsList([this](const HttpResult& _r, const APIResponse& _reply) {
        Show("friends", "Spinner", false);
        HintShow(false);
        if (!OnlineService::Ok(_r) || !_reply.success) return;
        OnlineService& service = *app.service;
        const auto& me = service.client_user;
        // The bonus is offered until it is claimed, and only while the player has fewer than three
        // friends.
        const bool bonus = me && !me->friend_bonus_claimed && _reply.friends.size() < 3;
        Show("friends", "Friends Bonus", bonus);
        if (Node* coins = Find("friends", "Bonus Coins")) {
            coins->has_text = true;
            coins->text.value = std::to_string(service.data.friend_bonus_coins);
        }
        std::vector<APIUser> friends = _reply.friends;
        FriendsOrder(friends);
        // The cache is replaced even if the player has moved on to another page, so the next visit
        // has the fresh list; only the drawing below depends on the submenu.
        service.friends_list_cache = std::move(friends);
        HintShow(service.friends_list_cache.empty());
        RequestCountSet(static_cast<int>(_reply.friend_request_count));
        if (ui.submenu == "friends" || ui.submenu == "friends-invite") FriendsPage(0);
    });
}

void UIOnline::FriendRequestList(int _page) {
    if (!app.service) return;
    Show("friends-sub", "Spinner", true);
    app.service->FriendRequestList(_page, [this](const HttpResult& _r, const APIResponse& _reply) {
        Show("friends-sub", "Spinner", false);
        HintShow(false);
        if (!OnlineService::Ok(_r) || !_reply.success) return;
        // The count is updated before the submenu check because its label is on the friends page,
        // which may be the one showing when the answer arrives.
        RequestCountSet(static_cast<int>(_reply.friend_request_count));
        if (ui.submenu != "friends-requests") return;
        if (_reply.friends.empty()) {
            HintShow(true);
            return;
        }
        for (size_t i = 0; i < submenu_userbuttons.size(); ++i) {
            if (i < _reply.friends.size())
                submenu_userbuttons[i]->Setup(&_reply.friends[i], "friend-requests");
            else
                submenu_userbuttons[i]->Hide();
        }
    });
}

// Allows one search at a time through the service's friend_searching flag. Old rows are cleared
// first, so they cannot be taken for results of the new name.
void UIOnline::FriendFind(const std::string& _name) {
    if (!app.service || app.service->friend_searching) return;
    app.service->friend_searching = true;
    if (ui.submenu != "friends-search") SubmenuOpen("friends-search", TextCode("search"));
    SubRowsHide();
    Show("friends-sub", "Spinner", true);
    submenu_action = "find";
    app.service->FriendFind(_name, [this](const HttpResult& _r, const APIResponse& _reply) {
        // Released before any of the early returns; otherwise one failed search would block all
        // later ones.
        app.service->friend_searching = false;
        Show("friends-sub", "Spinner", false);
        if (!OnlineService::Ok(_r)) return;
        if (!_reply.success) {
            app.Log("findfriend error in onlineservice");
            return;
        }
        for (size_t i = 0; i < submenu_userbuttons.size(); ++i) {
            if (i < _reply.friends.size())
                submenu_userbuttons[i]->Setup(&_reply.friends[i], "friend-search");
            else
                submenu_userbuttons[i]->Hide();
        }
        // Finding nobody is a successful answer, so it gets its own text instead of an error.
        if (_reply.friends.empty()) {
            if (Node* text = Find("friends-sub", "Sub Text")) {
                ui.TextSet(text, TextCode("no_players_found"));
                text->active = true;
            }
        }
        submenu_action.clear();
        if (search_done) search_done();
    });
}

// Sends a request to the row's user or, without one, to the profile's user; an id of -1 means
// there is neither, and nothing is sent. The row and the profile hold separate copies of the user,
// so the answer updates each of them.
void UIOnline::FriendRequest(UIButtonUser* _button) {
    if (!app.service) return;
    const std::int64_t id = _button && _button->user ? _button->user->id
                            : profile_user           ? profile_user->id
                                                     : std::int64_t{-1};
    if (id < 0) return;
    // The rows of the friends list have no add button, so their buttons are left alone while that
    // page is open.
    const bool outside = ui.submenu != "friends";
    if (_button && outside) _button->ActionSetup(0, "loading");
    Node* profile = ui.Page("profile");
    if (profile && profile_active()) {
        profile->animator.SetTrigger("loading");
        ProfileRefresh();
    }
    app.service->FriendRequest(
        id, [this, _button, outside, id](const HttpResult& _r, const APIResponse& _reply) {
            Node* profile_page = ui.Page("profile");
            if (OnlineService::Ok(_r) && _reply.success) {
                // The service answers "yes" at once when the other had asked first.
                const std::string state =
                    _reply.has_user && !_reply.user.friends.empty() && _reply.user.friends != "no"
                        ? _reply.user.friends
                        : "pending";
                // The row may have been filled with somebody else since the request was sent.
                // Comparing the id keeps the new friendship state from being written to the wrong
                // user.
                if (_button && _button->user && _button->user->id == id) {
                    _button->user->friend_id = _reply.user.friend_id;
                    _button->user->friends = state;
                    if (outside) _button->ActionSetup(0, state == "yes" ? "friend-accepted" : "add-success");
                }
                if (profile_active() && profile_user && profile_user->id == id) {
                    profile_user->friend_id = _reply.user.friend_id;
                    profile_user->friends = state;
                    ProfileDisplay(&*profile_user, profile_origin);
                }
            } else if (OnlineService::Ok(_r)) {
                if (_button && outside) _button->ActionSetup(0, "add-error");
            } else if (_button && outside) {
                // No answer: the button may be tried again.
                _button->ActionSetup(0, "add-error");
            }
            // Sent after failures too, so the profile does not stay in its loading state.
            if (profile_page && profile_active()) profile_page->animator.SetTrigger("display");
            ProfileRefresh();
        });
}

// Answers a received request. It is named by friend_id, the number of the friendship, whereas
// FriendRequest uses the user's own id.
void UIOnline::FriendRequestResponse(UIButtonUser* _button, bool _accept) {
    if (!app.service || !_button || !_button->user) return;
    // These match the row's button numbers: 0 accepts, 1 refuses. The other button is hidden, so a
    // second, opposite answer cannot be sent while the first is on its way.
    const int pressed = _accept ? 0 : 1;
    _button->ActionSetup(pressed, "loading");
    _button->ActionSetup(1 - pressed, "hide");
    app.service->FriendRequestResponse(
        _button->user->friend_id, _accept,
        [this, _button, pressed, _accept](const HttpResult& _r, const APIResponse& _reply) {
            if (!OnlineService::Ok(_r)) {
                _button->ActionSetup(pressed, "add-error");
                return;
            }
            if (!_reply.success) {
                app.Log("FriendRequestResponse error in onlineservice");
                // Refused: shown as a failure, never as done.
                _button->ActionSetup(pressed, "add-error");
                return;
            }
            _button->ActionSetup(pressed, _accept ? "friend-accepted" : "friend-rejected");
            // The user is checked again because the row may have been hidden since the request was
            // sent.
            if (_button->user) _button->user->friends = _accept ? "yes" : "no";
            RequestCountSet(static_cast<int>(_reply.friend_request_count));
        });
}

// Ends a friendship or withdraws a request, both by friend_id. The open profile's number is
// preferred to the row's, and a negative one means there is nothing to remove.
void UIOnline::FriendRemove(UIButtonUser* _button) {
    if (!app.service) return;
    const std::int64_t friend_id = profile_user               ? profile_user->friend_id
                                   : _button && _button->user ? _button->user->friend_id
                                                              : std::int64_t{-1};
    if (friend_id < 0) return;
    if (Node* profile = ui.Page("profile")) profile->animator.SetTrigger("loading");
    app.service->FriendRemove(friend_id,
                              [this, _button, friend_id](const HttpResult& _r, const APIResponse& _reply) {
                                  // The list is asked for again whether or not the removal worked,
                                  // so the page shows what the service has.
                                  if (ui.submenu == "friends") FriendsList();
                                  if (OnlineService::Ok(_r) && _reply.success) {
                                      // Checks that the profile still shows the same friendship,
                                      // since another one may have been opened meanwhile. Setting
                                      // the number to -1 makes a repeated removal stop at the
                                      // check above.
                                      if (profile_user && profile_user->friend_id == friend_id) {
                                          profile_user->friends = "no";
                                          profile_user->friend_id = -1;
                                          if (profile_active())
                                              ProfileDisplay(&*profile_user, profile_origin);
                                      }
                                      if (_button && _button->user && _button->user->friend_id == friend_id) {
                                          _button->user->friends = "no";
                                          if (ui.submenu == "friends-search") _button->ActionSetup(0, "add");
                                      }
                                  }
                                  if (Node* profile = ui.Page("profile"); profile && profile_active())
                                      profile->animator.SetTrigger("display");
                                  ProfileRefresh();
                              });
}

// ---- profile ----

bool UIOnline::profile_active() const {
    // Reads the animation state and not the page's active flag, because ProfileRefresh derives
    // that flag from this answer.
    Node* profile = ui.Page("profile");
    if (!profile) return false;
    const std::string& state = profile->animator.state;
    return state == "Profile - Display" || state == "Profile - Loading";
}

// Opens the panel on its own copy of the user, so it stays correct when the row is reused. The row
// is remembered for later friendship changes and may be null.
void UIOnline::ProfileDisplay(const APIUser* _user, UIButtonUser* _row) {
    profile_origin = _row;
    Node* profile = ui.Page("profile");
    if (!_user || !profile) return;
    // Callers also pass profile_user itself after changing it; comparing the addresses avoids
    // copying the record onto itself.
    if (!profile_user || &*profile_user != _user) profile_user = *_user;
    profile->animator.SetTrigger("display");
    if (Node* name = profile->FindDeep("Profile Username")) {
        name->has_text = true;
        name->text.value = profile_user->username;
    }
    if (Node* level = profile->FindDeep("Profile Level")) {
        level->has_text = true;
        level->text.value = std::to_string(profile_user->level());
    }
    if (Node* rank = profile->FindDeep("Profile Rank")) {
        // Keeps what stands before the first dash: "x-2" gives "x" and the sprite "rank-x".
        // Without a dash, find returns npos and the whole name is kept.
        const std::string word = profile_user->rank_name.substr(0, profile_user->rank_name.find('-'));
        rank->sprite.name = word == "unranked" ? "rank-unknown" : "rank-" + word;
    }
    Node* change = profile->FindDeep("profile-friend-change");
    const bool me = profile_user->username == client_username();
    if (change) {
        change->active = !me;
        if (Node* label = change->Find("Label"); label && !me) {
            // Any state other than "yes" or "no" is shown as pending.
            const std::string& f = profile_user->friends;
            ui.TextSet(label, f == "yes"  ? TextCode("button_remove")
                              : f == "no" ? TextCode("button_add")
                                          : TextCode("pending"));
        }
    }
    ProfileRefresh();
}

// Brings the page's visibility, its wheel and its change button in line with the animation state.
// It has to be called again after a change to that state or to the user.
void UIOnline::ProfileRefresh() {
    if (Node* profile = ui.Page("profile")) {
        auto it = profile->values.find("state");
        // The node's "state" value lists the menu states it may appear in; without the value it
        // may appear in all of them. An empty menu state is tested separately, because searching
        // for an empty text always succeeds.
        const bool page_state =
            it == profile->values.end() || it->second.find(ui.menu_state()) != std::string::npos;
        profile->active = profile_active() && page_state && !ui.menu_state().empty();
        // While a friendship request is on its way the wheel turns over the change button.
        const bool loading = profile->animator.state == "Profile - Loading";
        if (Node* wheel = profile->Find("Spinner")) wheel->active = loading;
        if (Node* change = profile->Find("profile-friend-change"))
            change->active = !loading && profile_user && profile_user->username != client_username();
    }
}

// Closes the panel and forgets the row it came from, so a later change is not written to that row.
// profile_user itself stays.
void UIOnline::ProfileHide() {
    profile_origin = nullptr;
    if (Node* profile = ui.Page("profile")) {
        if (profile_active()) profile->animator.SetTrigger("hide");
        profile->active = false;
    }
}

// Called twice for a removal: first without confirmation, which opens the question, then from
// OverlayAnswer with it. Adding a friend needs no question. A pending request is withdrawn by the
// same removal.
void UIOnline::ProfileFriendChange(bool _confirm) {
    if (!profile_user) return;
    if (_confirm) {
        FriendRemove(profile_origin);
        return;
    }
    const std::string& f = profile_user->friends;
    if (f == "no") {
        // The origin row is passed along only if it still holds this user; otherwise FriendRequest
        // takes the id from the profile.
        FriendRequest(profile_origin && profile_origin->user && profile_origin->user->id == profile_user->id
                          ? profile_origin
                          : nullptr);
    } else if (f == "pending") {
        ui.OverlayConfirm("confirm-friend-remove", TextCode("confirm_friend_request_cancel"), TextCode("yes"),
                          TextCode("no"), false, -1);
    } else if (f == "yes") {
        ui.OverlayConfirm("confirm-friend-remove", TextCode("confirm_friend_remove"), TextCode("yes"),
                          TextCode("no"), false, -1);
    }
}

// ---- the lobby ----

void UIOnline::TeamMarkSet(int _slot, int _team) {
    // Slots outside the list are ignored. The team is clamped to 0 to 3 and its sprite is numbered
    // from one, so team 0 shows "team1", the form TeamAfter reads back.
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    if (Node* mark = custom_teams[static_cast<size_t>(_slot)]) {
        mark->sprite.name = "team" + std::to_string(std::clamp(_team, 0, 3) + 1);
        mark->active = true;
    }
}

void UIOnline::ColourMarkSet(int _slot, int _colour) {
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    if (Node* mark = custom_colours[static_cast<size_t>(_slot)]) {
        mark->colour = Palette::ColourOf(_colour);
        mark->active = true;
    }
}

// Empties the slot with the invite context, so the host gets the button to fill it again, and
// hides the marks that belonged to the player who left.
void UIOnline::SlotClear(int _slot) {
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    custom_userbuttons[static_cast<size_t>(_slot)]->Setup(nullptr, "match-invite");
    if (Node* t = custom_teams[static_cast<size_t>(_slot)]) t->active = false;
    if (Node* c = custom_colours[static_cast<size_t>(_slot)]) c->active = false;
}

// Returns the lobby to its starting state on this screen only: each call here passes false for
// sending, so the room's settings are not overwritten.
void UIOnline::CustomMatchReset() {
    HintShow(false);
    for (int i = 0; i < kSlots; ++i) {
        SlotClear(i);
        // Each slot begins with the palette colour of its own number, although the mark stays
        // hidden until somebody sits there.
        if (Node* c = custom_colours[static_cast<size_t>(i)]) c->colour = Palette::ColourOf(i);
    }
    custom_map.reset();
    custom_map_size = "m";
    custom_boats = true;
    CustomMatchBoats(true, false);
    CustomMatchSizeSet("m");
    CustomMatchMap("", false, nullptr);
    CustomStartState("map_select");
}

// Compares the marker's place with its selected place and allows about 0.00001 units of rounding.
// CustomMatchMap moves the marker there for any chosen map, so CustomStart also compares the name.
bool UIOnline::custom_auto_selected() const {
    Node* marker = Find("custom", "Auto Marker");
    if (!marker) return custom_map_name == "auto";
    const float x = std::stof(marker->values.count("selected_x") ? marker->values.at("selected_x") : "0");
    const float y = std::stof(marker->values.count("selected_y") ? marker->values.at("selected_y") : "0");
    const float dx = marker->position.x - x, dy = marker->position.y - y;
    return dx * dx + dy * dy < 1e-10f;
}

// Shows one of three states: no map for an empty name, a generated one for "auto", or a named map.
// Which controls appear also depends on the host. _map is null when only the name is known, as
// when the room reports it.
void UIOnline::CustomMatchMap(const std::string& _name, bool _set_online, const Map* _map) {
    custom_map_name = _name;
    const bool chosen = !_name.empty();
    const bool owner = custom_match_owner();
    Show("custom", "Size Marker", chosen);
    Show("custom", "mapselect-reset", chosen && owner);
    Show("custom", "Options", chosen);
    Show("custom", "mapselect-auto", (!chosen && owner) || _name == "auto");
    Show("custom", "mapselect-load", !chosen && owner);
    Show("custom", "Host Choosing", !chosen && !owner);
    Show("custom", "Map Sizes", _name == "auto");
    if (Node* marker = Find("custom", "Auto Marker")) {
        const char* x_key = chosen ? "selected_x" : "rest_x";
        const char* y_key = chosen ? "selected_y" : "rest_y";
        if (marker->values.count(x_key)) marker->position.x = std::stof(marker->values[x_key]);
        if (marker->values.count(y_key)) marker->position.y = std::stof(marker->values[y_key]);
    }
    Show("custom", "Player Max", chosen);
    Node* title = Find("custom", "Map Title");
    Node* name = Find("custom", "Map Name");
    // Hidden first, so the title and the name never show together; the branch for a named map
    // turns the name on again.
    if (name) name->active = false;
    if (!chosen) {
        if (title) {
            title->active = true;
            ui.TextSet(title, TextCode("map_select"));
        }
    } else if (_name == "auto") {
        if (title) {
            title->active = true;
            ui.TextSet(title, TextCode("skirmish_generate"));
        }
        CustomMatchPlayerMax("4");
    } else {
        if (title) title->active = false;
        if (name) {
            name->active = true;
            name->has_text = true;
            name->text.value = _name;
        }
        int players = 0;
        // A map can list its players in either of two places, so the larger count is used. With no
        // map the count is 0, and LobbyMeta then writes the room's own number over it.
        if (_map) players = static_cast<int>(std::max(_map->data_players.size(), _map->obj_players.size()));
        CustomMatchPlayerMax(std::to_string(players));
        // A map 20 wide is small, 21 to 30 is medium, and anything wider is large.
        if (_map) CustomMatchSizeSet(_map->width <= 20 ? "s" : _map->width <= 30 ? "m" : "l");
        if (_set_online && _map)
            if (MatchOnlineRoom* r = room()) r->MapUpload(Document::WriteMap(*_map));
    }
    // Comes last, since SendMeta reads the name, size and player limit set above.
    if (_set_online) SendMeta();
}

// Anything other than "s" or "l" becomes "m", so the stored size is always one letter and its
// first character may be read below.
void UIOnline::CustomMatchSizeSet(const std::string& _size) {
    custom_map_size = _size == "s" || _size == "l" ? _size : "m";
    const std::string button = custom_map_size == "s"   ? "mapselect-size-small"
                               : custom_map_size == "l" ? "mapselect-size-large"
                                                        : "mapselect-size-medium";
    Node* target = Find("custom", button);
    if (Node* marker = Find("custom", "Size Marker"); marker && target)
        marker->position.x = target->position.x;
    if (Node* letter = Find("custom", "Size Letter")) {
        letter->has_text = true;
        std::string upper = custom_map_size;
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
        letter->text.value = upper;
    }
}

// _send is true for the host's own tap and false for a value that came from the room or a reset,
// so a report from the room is not sent back to it.
void UIOnline::CustomMatchBoats(bool _state, bool _send) {
    custom_boats = _state;
    if (Node* toggle = Find("custom", "custom-boats"))
        if (Node* sw = toggle->Find("Switch")) sw->sprite.name = _state ? "toggle-on" : "toggle-off";
    if (_send) SendMeta();
}

void UIOnline::CustomMatchPlayerMax(const std::string& _max) {
    custom_player_max = _max;
    if (Node* max = Find("custom", "Player Max Value")) {
        max->has_text = true;
        max->text.value = _max;
    }
}

// Sends all four settings together from the members, so a caller must store its change before
// calling. Without a room nothing is sent.
void UIOnline::SendMeta() {
    if (MatchOnlineRoom* r = room())
        r->MapSet(custom_map_name, custom_map_size, custom_boats, custom_player_max);
}

// An empty state means the match can start: the host sees the play button and the message goes
// away. Otherwise the message shows, with a text for the five reasons below; another state keeps
// the previous text.
void UIOnline::CustomStartState(const std::string& _state) {
    // Kept so that LobbyEnd can apply it again once the host is known, as the play button depends
    // on that.
    custom_start_state_ = _state;
    Node* message = Find("custom", "Start Message");
    Show("custom", "custom-play", _state.empty() && custom_match_owner());
    if (!message) return;
    message->active = !_state.empty();
    if (_state == "map_players" || _state == "map_select" || _state == "players_connection" ||
        _state == "players_minimum" || _state == "teams_minimum")
        ui.TextSet(message, "error_setup_" + _state);
}

// Generates a square map of the given size for four players and returns it as text for the room.
std::string UIOnline::AutoMapJson(const std::string& _size) {
    Map map;
    map.fog = true;
    const int side = MapSize(_size);
    MapGenerator(map).Generate(side, side, 4);
    // The island's four players, as the rooms' own generated maps carry them: a map without
    // players is refused by the room ("fewer than two players") and the lobby never starts.
    map.obj_players.clear();
    for (int i = 0; i < 4; ++i) map.obj_players.emplace_back(i, i, i, "player", 9, 9, 9, 5, -1, -1);
    // The map is written and read back as an export record because the name is set on that record,
    // which is then written out again.
    MapExport record;
    Document::Read(Document::WriteMap(map), record);
    record.name = "custom-auto";
    return Document::Write(record);
}

void UIOnline::CustomStart() {
    MatchOnlineRoom* r = room();
    if (!r) return;
    // A generated map does not exist until now, so it is made and uploaded, and this method ends
    // there. A named map was uploaded when it was chosen, so the start can be asked for directly.
    if (custom_auto_selected() && custom_map_name == "auto") {
        r->MapUpload(AutoMapJson(custom_map_size));
        return;
    }
    r->CustomStart();
}

// Takes ownership of the map before the menu changes. MenuEnter keeps the lobby when it is entered
// from "custom-map"; a reset after this point would drop the map, so it has to stay an exception
// there.
void UIOnline::CustomMapChosen(const std::string& _load_name, std::unique_ptr<Map> _map) {
    custom_map = std::move(_map);
    ui.MenuSet("custom");
    CustomMatchMap(_load_name, true, custom_map.get());
}

// The room is told first, while the match that holds it is still in place; loading the menu map
// afterwards replaces that match.
void UIOnline::LobbyQuit() {
    if (MatchOnlineRoom* r = room()) r->Quit();
    ui.MenuSet("online");
    // The menu map comes back behind the online page.
    ui.return_menu = "online";
    app.LoadMenuMap(true);
}

// Picks one of three ways out: a room that is gone or closing gives a notice, a host is asked
// first, and a guest leaves at once. Each returns true, so the caller need not act further.
bool UIOnline::LobbyLeave() {
    MatchOnlineRoom* r = room();
    if (!r || r->disconnecting) {
        ui.OverlayConfirm("", TextCode("error_match_cancelled"), TextCode("ok"), TextCode("ok"), true, 0);
        ui.MenuSet("online");
        return true;
    }
    const std::string me = client_username();
    // The player in slot 0 also counts as host, which covers the time before the room knows its
    // creator. Empty names are excluded, so an empty slot does not match a signed-out player.
    const bool host = custom_match_owner() ||
                      (!me.empty() && !custom_userbuttons.empty() && custom_userbuttons[0]->username() == me);
    if (host) {
        ui.OverlayConfirm("confirm-custom-close", TextCode("confirm_custom_cancel"), TextCode("yes"),
                          TextCode("no"));
        return true;
    }
    LobbyQuit();
    return true;
}

// ---- what the room tells ----

void UIOnline::LobbyOpen() {
    ui.MenuSet("custom");
}

void UIOnline::LobbyBegin() {}

// Seats a player from the little the room knows, then asks the service for the full record.
void UIOnline::LobbySlot(int _slot, std::int64_t _online_id, const std::string& _name, int _colour_id,
                         int _team_id) {
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    UIButtonUser& row = *custom_userbuttons[static_cast<size_t>(_slot)];
    // The name shows at once; the look-up brings the rest of the record.
    APIUser seated;
    seated.id = _online_id;
    seated.username = _name;
    seated.online = true;
    // Skipped when the same player already sits here, so a repeated report does not replace a full
    // record with this short one.
    if (!row.user || row.user->id != _online_id) row.Setup(&seated, "match-remove");
    // Must come after Setup, which raises the row's generation and would make the answer to an
    // earlier look-up invalid.
    row.Get(std::to_string(_online_id), "match-remove");
    ColourMarkSet(_slot, _colour_id);
    TeamMarkSet(_slot, _team_id);
}

// Finishes a round of slot reports. Rows with a look-up under way are left alone, because Setup
// would cancel it and the answer would be lost.
void UIOnline::LobbyEnd() {
    for (auto& row : custom_userbuttons)
        if (!row->user && !row->getting) row->Setup(nullptr, "match-invite");
    // The owner's own rows may have been set up before the host was known.
    for (auto& row : custom_userbuttons)
        if (row->user && !row->getting) {
            // Setup writes to the row's own user, so it is given a separate copy to read from.
            const APIUser seated = *row->user;
            row->Setup(&seated, row->context);
        }
    // What the host sees depends on who the host is, known from the lobby's first record.
    CustomMatchMap(custom_map_name, false, custom_map.get());
    CustomStartState(custom_start_state_);
}

// Shows the settings reported by the room without sending them back. The map must come first:
// CustomMatchMap sets a player limit of its own, "4" for "auto", and the room's value then
// replaces it.
void UIOnline::LobbyMeta(const std::string& _map_name, const std::string& _size, bool _boats,
                         const std::string& _player_max) {
    CustomMatchMap(_map_name, false, nullptr);
    CustomMatchSizeSet(_size);
    CustomMatchBoats(_boats, false);
    CustomMatchPlayerMax(_player_max);
}

// A negative slot or colour is ignored.
void UIOnline::LobbyColour(int _slot, int _colour_id) {
    if (_slot >= 0 && _colour_id >= 0) ColourMarkSet(_slot, _colour_id);
}

void UIOnline::LobbyTeam(int _slot, int _team_id) {
    if (_slot >= 0 && _team_id >= 0)
        TeamMarkSet(_slot, _team_id);
    else
        Log::Dev(std::to_string(_slot) + " " + std::to_string(_team_id));
}

// The invited player appears when the look-up is answered, but the marks show at once. The
// starting team equals the slot number: slot 2 gets team 2, shown as "team3".
void UIOnline::LobbyInvited(int _slot, int _colour_id, std::int64_t _online_id) {
    if (_slot < 0) {
        Log::Dev("invite error." + std::to_string(_slot));
        return;
    }
    if (_slot >= static_cast<int>(custom_userbuttons.size())) return;
    custom_userbuttons[static_cast<size_t>(_slot)]->Get(std::to_string(_online_id), "match-remove");
    TeamMarkSet(_slot, _slot);
    ColourMarkSet(_slot, _colour_id);
}

// If the slot held this player, the lobby is left with a notice; otherwise only the slot is
// emptied. The empty name is excluded because an empty slot also has an empty username.
void UIOnline::LobbyRemoved(int _slot) {
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    const std::string me = client_username();
    if (!me.empty() && custom_userbuttons[static_cast<size_t>(_slot)]->username() == me) {
        ui.OverlayConfirm("", TextCode("confirm_match_removed"), TextCode("ok"), TextCode("ok"), true, 0);
        ui.MenuSet("online");
        // Told by the room: the menu map, which replaces the room's match, loads next frame.
        menu_map_pending_ = true;
        return;
    }
    SlotClear(_slot);
}

void UIOnline::LobbyStartState(const std::string& _state) {
    CustomStartState(_state);
}

// Changes only the online mark; the player keeps the slot while disconnected.
void UIOnline::LobbyConnection(int _slot, bool _on) {
    if (_slot < 0 || _slot >= static_cast<int>(custom_userbuttons.size())) return;
    custom_userbuttons[static_cast<size_t>(_slot)]->Online(_on ? "on" : "off");
}

}  // namespace twd
