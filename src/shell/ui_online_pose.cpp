// Example users on the online pages, for screenshots of their layout without a service.
#include "online/match_online_room.h"
#include "online/online_service.h"
#include "shell/app.h"
#include "shell/ui.h"
#include "shell/ui_input_text.h"
#include "shell/ui_online.h"

namespace twd {

namespace {

// Builds a user from the few fields the pages show. The friend id is the user id plus 100, so user
// 2 gets 102 and the two ids stay distinct. Callers that leave out the last two arguments get 1200
// xp and "silver-2".
APIUser Example(std::int64_t _id, const std::string& _name, bool _online, const std::string& _friends,
                std::int64_t _xp = 1200, const std::string& _rank = "silver-2") {
    APIUser u;
    u.id = _id;
    u.friend_id = 100 + _id;
    u.username = _name;
    u.online = _online;
    u.friends = _friends;
    u.xp = _xp;
    u.rank_name = _rank;
    return u;
}

}  // namespace

// Overwrites the service's signed-in user and friends list before looking at `_what`, so even an
// unknown name replaces both, though it opens no page. Without a service nothing happens.
void UIOnline::Pose(const std::string& _what) {
    if (!app.service) return;
    OnlineService& service = *app.service;
    APIUser me = Example(1, "harbour_wren", true, "no", 4100, "gold-1");
    me.friend_bonus_claimed = false;
    service.client_user = me;
    service.data.friend_bonus_coins = 250;
    // Eight friends, one more than the default `friends_per_page` of 7, with the two online ones
    // first.
    service.friends_list_cache = {
        Example(2, "river_fox", true, "yes"),     Example(3, "tidecaller", true, "yes", 9000, "diamond-3"),
        Example(4, "ember_moth", false, "yes"),   Example(5, "gullwing", false, "yes"),
        Example(6, "quiet_anchor", false, "yes"), Example(7, "saltmarsh_ranger_88", false, "yes"),
        Example(8, "northwind", false, "yes"),    Example(9, "otter_king", false, "yes"),
    };
    // "search" and "profile" are drawn over the friends page, so it is filled first for all three.
    if (_what == "friends" || _what == "search" || _what == "profile") {
        ui.MenuSet("friends");
        Show("friends", "Spinner", false);
        RequestCountSet(2);
        Show("friends", "Friends Bonus", true);
        if (Node* coins = Find("friends", "Bonus Coins")) coins->text.value = "250";
        FriendsPage(0);
    }
    if (_what == "search") {
        SubmenuOpen("friends-search", TextCode("search"));
        SubRowsHide();
        Show("friends-sub", "Search Bar", true);
        if (Node* field = Find("friends-sub", "Search Name"))
            if (UIInputText* input = ui.InputField(field)) input->value = "reef";
        // One result for each friend state, "no", "pending" and "yes", so each look of the row is
        // on screen.
        const std::vector<APIUser> found = {Example(10, "reef_walker", false, "no"),
                                            Example(11, "reef_rider", true, "pending"),
                                            Example(12, "reefling", false, "yes")};
        for (size_t i = 0; i < found.size() && i < submenu_userbuttons.size(); ++i)
            submenu_userbuttons[i]->Setup(&found[i], "friend-search");
    } else if (_what == "requests") {
        ui.MenuSet("friends-requests");
        Show("friends-sub", "Spinner", false);
        const std::vector<APIUser> asked = {Example(13, "lighthouse_kid", true, "pending"),
                                            Example(14, "barnacle", false, "pending")};
        for (size_t i = 0; i < asked.size() && i < submenu_userbuttons.size(); ++i)
            submenu_userbuttons[i]->Setup(&asked[i], "friend-requests");
    } else if (_what == "profile") {
        // Cache entry 1 is "tidecaller". `Setup` must have built at least two friend rows by now,
        // as the index is not checked.
        ProfileDisplay(&service.friends_list_cache[1], friends_userbuttons[1].get());
    } else if (_what == "lobby") {
        // The creator's name is the example user's own. The room is moved into `app.match.online`
        // before `Update` and the lobby calls, which then find it in place.
        auto room = std::make_unique<MatchOnlineRoom>();
        room->custom = true;
        room->custom_creator = me.username;
        app.match.online = std::move(room);
        Update();
        LobbyOpen();
        LobbyBegin();
        // Slots 0 to 2 of the four are filled between `LobbyBegin` and `LobbyEnd`; slot 3 gets no
        // user. The lost connection of slot 2 is set only after its user is in.
        LobbySlot(0, me.id, me.username, 0, 0);
        LobbySlot(1, 2, "river_fox", 1, 1);
        LobbySlot(2, 3, "tidecaller", 2, 0);
        LobbyEnd();
        LobbyConnection(2, false);
        LobbyMeta("auto", "l", true, "4");
        LobbyStartState("");
    }
}

}  // namespace twd
