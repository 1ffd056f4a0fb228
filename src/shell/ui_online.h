#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/api_records.h"
#include "online/room_lobby_view.h"
#include "platform/colour.h"

namespace twd {

class App;
class Map;
class MatchOnlineRoom;
class Node;
class UI;
class UIOnline;

// One row that shows a user with up to two action buttons: a friend, a search result, a
// friend request, a lobby slot. The row's node holds "Back" (its tint), "Username",
// "Online" (the online mark) and the actions "user-action" and "user-action2", each with
// "Back", "Icon" and "Loading"; taps carry the tag "UI_ButtonUser".
class UIButtonUser {
public:
    static constexpr const char* kTag = "UI_ButtonUser";
    // The sprite lists the action states pick from, by index; a row's values "backs" and
    // "icons" ("a|b|…") give its own.
    static constexpr const char* kBacks = "user-btn-0|user-btn-1|user-btn-2";
    static constexpr const char* kIcons = "user-icon-0|user-icon-1|user-icon-2|user-icon-3";

    UIButtonUser(UIOnline& _online, Node* _node);

    UIOnline& online;
    Node* node;
    std::optional<APIUser> user;
    // "friend-search", "friend-requests", "match-invite", "match-remove" or "squad-invite".
    std::string context;
    // A "/user/get" look-up is in flight.
    bool getting = false;

    struct Action {
        Node* root = nullptr;
        Node* back = nullptr;
        Node* icon = nullptr;
        Node* loading = nullptr;
        // The state last set ("add", "pending", …, "hide").
        std::string state = "hide";
        bool tap = false;
        bool loading_on = false;
    };
    std::array<Action, 2> actions;
    std::vector<std::string> backs, icons;

    void Setup(const APIUser* _user, const std::string& _context);
    void ActionSetup(int _btn, const std::string& _action);
    // Looks the user up by online id ("/user/get") and sets the row up with the answer.
    void Get(const std::string& _id, const std::string& _context);
    // "on" shows the online mark, anything else the offline one.
    void Online(const std::string& _state);
    void OnPrimary(Node* _collider);
    void Hide();
    bool shown() const;
    const std::string& action(int _btn) const { return actions[static_cast<size_t>(_btn)].state; }
    std::string username() const;
    // Turns the loading wheels.
    void Spin(float _degrees);

private:
    // Look-ups answered after a newer Setup or Get are dropped.
    int generation_ = 0;
};

// The online menu's friends pages, the profile panel and the custom-match lobby. The
// pages are "friends" (the friends list, also used to invite friends into the lobby),
// "friends-sub" (search results and friend requests), "profile" and "custom" (the lobby).
// The lobby is told what the room says through RoomLobbyView.
class UIOnline : public RoomLobbyView {
public:
    static constexpr const char* kTag = "UI_Online";
    static constexpr int kSlots = 4;
    static constexpr int kSubRows = 7;

    UIOnline(App& _app, UI& _ui);
    ~UIOnline() override;
    UIOnline(const UIOnline&) = delete;
    UIOnline& operator=(const UIOnline&) = delete;

    App& app;
    UI& ui;

    int friends_per_page = 7;
    int friends_page = 0;
    std::vector<std::unique_ptr<UIButtonUser>> friends_userbuttons, submenu_userbuttons, custom_userbuttons;
    std::array<Node*, kSlots> custom_colours{}, custom_teams{};
    std::string custom_map_name;
    std::string custom_map_size = "m";
    bool custom_boats = true;
    std::string custom_player_max;
    std::optional<APIUser> profile_user;
    UIButtonUser* profile_origin = nullptr;
    std::string submenu_action;
    // The friend-request counter as last told (the service socket's count, or a reply's).
    int request_count = 0;
    // The map a host chose from their own maps, kept for its upload.
    std::unique_ptr<Map> custom_map;
    // The user-name dialogue in its "search" mode, when the interface has one; without it
    // the search submenu's own field is used.
    std::function<void(const std::string&)> username_dialogue;
    // Called once a search has been answered (the dialogue closes and clears its mode).
    std::function<void()> search_done;

    // Finds the pages' rows and marks (once the interface is built).
    void Setup();
    // Each frame: the room's lobby view, the loading wheels.
    void Update();
    // After the interface's pages are shown or hidden: the submenu and the profile panel.
    void PagesShow();

    // Pages this class opens: "friends", "friends-search", "friends-requests",
    // "friends-invite", "custom". False for any other.
    bool MenuEnter(const std::string& _target, const std::string& _leaving);
    // Leaving the lobby with Back: false when the host is asked first (nothing else to do).
    bool LobbyLeave();

    // A tap on these pages' controls; true when it was one.
    bool OnPrimary(Node* _collider);

    // Friends.
    void FriendsList();
    void FriendRequestList(int _page);
    void FriendFind(const std::string& _name);
    void FriendRequest(UIButtonUser* _button);
    void FriendRequestResponse(UIButtonUser* _button, bool _accept);
    void FriendRemove(UIButtonUser* _button);
    void FriendsPage(int _page);
    int friends_last_page() const;
    void RequestCountSet(int _count);

    // Profile panel.
    void ProfileDisplay(const APIUser* _user, UIButtonUser* _row);
    void ProfileFriendChange(bool _confirm);
    bool profile_active() const;
    void ProfileHide();
    // The panel shows while its animation is in a showing state.
    void ProfileRefresh();

    // The lobby.
    void CustomMatchReset();
    void CustomMatchMap(const std::string& _name, bool _set_online, const Map* _map);
    void CustomMatchSizeSet(const std::string& _size);
    void CustomMatchBoats(bool _state, bool _send);
    void CustomMatchPlayerMax(const std::string& _max);
    void CustomStartState(const std::string& _state);
    void CustomStart();
    bool custom_match_owner() const;
    // The map picker chose one of the user's maps ("map-NN") for the lobby.
    void CustomMapChosen(const std::string& _load_name, std::unique_ptr<Map> _map);
    // The automatic choice's marker sits at its chosen place.
    bool custom_auto_selected() const;
    // The team a tap on a team mark asks for: the digit after "team" in its picture's name
    // (the next team), 0 from 4 on.
    static int TeamAfter(const std::string& _sprite);
    // The colour a tap on a colour mark asks for: palette colour 1 → 2, 2 → 3, 3 → 0, else 1.
    static int ColourAfter(Colour _colour);
    // Online friends first, then by name without regard to case.
    static void FriendsOrder(std::vector<APIUser>& _friends);
    // The text of a lobby's "m-upload" for an automatic map of the size letter.
    static std::string AutoMapJson(const std::string& _size);

    // RoomLobbyView.
    void LobbyOpen() override;
    void LobbyBegin() override;
    void LobbySlot(int _slot, std::int64_t _online_id, const std::string& _name, int _colour_id,
                   int _team_id) override;
    void LobbyEnd() override;
    void LobbyMeta(const std::string& _map_name, const std::string& _size, bool _boats,
                   const std::string& _player_max) override;
    void LobbyColour(int _slot, int _colour_id) override;
    void LobbyTeam(int _slot, int _team_id) override;
    void LobbyInvited(int _slot, int _colour_id, std::int64_t _online_id) override;
    void LobbyRemoved(int _slot) override;
    void LobbyStartState(const std::string& _state) override;
    void LobbyConnection(int _slot, bool _on) override;

    // Whether a row is one of the lobby's slots.
    bool IsSlot(const UIButtonUser* _row) const;
    // The signed-in user's name ("" when signed out).
    std::string client_username() const;
    MatchOnlineRoom* room() const;
    // The user row a node belongs to, or null.
    UIButtonUser* RowOf(const Node* _node) const;
    Node* Find(const std::string& _page, const std::string& _name) const;
    void Show(const std::string& _page, const std::string& _name, bool _shown) const;
    void HintShow(bool _shown);
    // Slot `_slot`'s team mark as team `_team` (its sprite "team" + team + 1).
    void TeamMarkSet(int _slot, int _team);
    void ColourMarkSet(int _slot, int _colour);
    // A lobby slot back to an empty invite slot.
    void SlotClear(int _slot);
    // Fills the pages with example users for screenshots ("friends", "search", "requests",
    // "profile", "lobby").
    void Pose(const std::string& _what);

private:
    void OverlayAnswer(const std::string& _tag, bool _confirm);
    void SubmenuOpen(const std::string& _menu, const std::string& _title);
    void SubRowsHide();
    void SendMeta();
    void LobbyQuit();
    bool set_up_ = false;
    bool menu_map_pending_ = false;
    std::string custom_start_state_;
    std::array<Node*, 3> spinners_{};
};

}  // namespace twd
