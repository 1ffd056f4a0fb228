#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twd {

// The web service's JSON replies as plain records. Each lists its fields once, in
// `Fields`, for the reader; a field that is missing or of another type keeps its default,
// so a reply from an older or newer service still reads.

// The reply of "/online.json".
struct OnlineServiceData {
    int username_min = 4, username_max = 20;
    double version = 1000.0;
    std::string menu_online, menu_store;
    int mm_custom = 0, mm_quick = 0, mm_ranked = 0;
    int store_new = 0, store_next = 0;
    int friend_bonus_coins = 0;
    template <class V>
    void Fields(V& _v) {
        _v("username_min", username_min);
        _v("username_max", username_max);
        _v("version", version);
        _v("menu_online", menu_online);
        _v("menu_store", menu_store);
        _v("mm_custom", mm_custom);
        _v("mm_quick", mm_quick);
        _v("mm_ranked", mm_ranked);
        _v("store_new", store_new);
        _v("store_next", store_next);
        _v("friend_bonus_coins", friend_bonus_coins);
    }
};

struct APIUserLoadout {
    std::string medal1, medal2, medal3, medal4, medal5, medal6, camp, hut, outpost, castle, fortress;
    template <class V>
    void Fields(V& _v) {
        _v("medal1", medal1);
        _v("medal2", medal2);
        _v("medal3", medal3);
        _v("medal4", medal4);
        _v("medal5", medal5);
        _v("medal6", medal6);
        _v("camp", camp);
        _v("hut", hut);
        _v("outpost", outpost);
        _v("castle", castle);
        _v("fortress", fortress);
    }
};

struct APIUser {
    std::int64_t coins = 0;
    std::int64_t elo = 0;
    std::int64_t friend_id = -1;
    bool friend_bonus_claimed = true;
    // The friendship as the signed-in user sees it: "no", "pending" or "yes".
    std::string friends;
    std::int64_t id = -1;
    APIUserLoadout loadout;
    bool online = false;
    std::string rank_name = "unranked-0";
    std::string username = "username";
    std::int64_t xp = 0;
    // The level shown for the user.
    std::int64_t level() const { return xp / 500; }
    template <class V>
    void Fields(V& _v) {
        _v("coins", coins);
        _v("elo", elo);
        _v("friend_id", friend_id);
        _v("friend_bonus_claimed", friend_bonus_claimed);
        _v("friends", friends);
        _v("id", id);
        _v("loadout", loadout);
        _v("online", online);
        _v("rank_name", rank_name);
        _v("username", username);
        _v("xp", xp);
    }
};

struct APIResponseError {
    std::string type, error, details;
    std::string print() const { return type + ": " + error + " - " + details; }
    template <class V>
    void Fields(V& _v) {
        _v("type", type);
        _v("error", error);
        _v("details", details);
    }
};

struct APIResponse {
    bool success = false;
    std::string message;
    std::vector<APIResponseError> errors;
    std::int64_t friend_request_count = 0;
    std::vector<APIUser> friends;
    // Absent when the reply sends none.
    bool has_user = false;
    APIUser user;
    template <class V>
    void Fields(V& _v) {
        _v("success", success);
        _v("message", message);
        _v("errors", errors);
        _v("friend_request_count", friend_request_count);
        _v("friends", friends);
        has_user = _v("user", user) || has_user;
    }
};

struct APIUserItems {
    std::string items_csv;
    template <class V>
    void Fields(V& _v) {
        _v("items_csv", items_csv);
    }
};

struct APIStoreItem {
    std::int64_t id = 0;
    std::string type, name;
    std::int64_t price = 0;
    std::string promo;
    // The code of the item in the items list and the "items" preference.
    std::string type_code() const { return type + "-" + name; }
    template <class V>
    void Fields(V& _v) {
        _v("id", id);
        _v("type", type);
        _v("name", name);
        _v("price", price);
        _v("promo", promo);
    }
};

struct APIResponseStore {
    std::int64_t update = 0;
    std::vector<APIStoreItem> items;
    template <class V>
    void Fields(V& _v) {
        _v("update", update);
        _v("items", items);
    }
};

// Reads a reply into a fresh record; false (the record at its defaults) when the text is
// not a JSON object.
bool ReadApi(const std::string& _text, OnlineServiceData& _out);
bool ReadApi(const std::string& _text, APIResponse& _out);
bool ReadApi(const std::string& _text, APIUserItems& _out);
bool ReadApi(const std::string& _text, APIResponseStore& _out);

// The requests' cache breaker: 100-nanosecond intervals since 1 January 1601 (UTC), in
// decimal, from Unix time in microseconds.
std::string CacheBreaker(std::int64_t _unix_micros);

}  // namespace twd
