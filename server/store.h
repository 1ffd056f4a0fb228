#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace twd {

// One account as the service keeps it.
struct StoredUser {
    std::int64_t id = -1;
    std::string username;  // empty until the user has chosen one
    std::int64_t coins = 0;
    std::int64_t elo = 1000;
    std::int64_t xp = 0;
    std::string rank_name = "unranked-0";
    bool friend_bonus_claimed = false;
    int terms_version = 0;  // the terms version agreed to; 0 for none
    std::string loadout;    // the loadout as a JSON object text; empty for none
};

// What a local sign-in needs to check a password.
struct LocalAccount {
    std::int64_t user_id = -1;
    std::string password_hash;
};

// The account an outside sign-in names, and whether it was opened just now.
struct ProviderUser {
    std::int64_t user_id = -1;
    bool created = false;
};

// A friendship asked for by `user_id` of `friend_user_id`: "pending" until the other
// accepts, then "yes".
struct Friendship {
    std::int64_t id = -1;
    std::int64_t user_id = -1;
    std::int64_t friend_user_id = -1;
    std::string state;
};

// The service's storage. Each call is one transaction: it happens whole or not at all.
// Times are seconds since 1970. Calls return false or nothing when the storage fails,
// and the service answers such requests as failed.
class Store {
public:
    virtual ~Store() = default;

    virtual bool Healthy() = 0;

    // A new user with a local sign-in; nothing when the name is taken or on failure.
    virtual std::optional<std::int64_t> CreateLocalUser(const std::string& _login, const std::string& _hash,
                                                        std::int64_t _coins, std::int64_t _now) = 0;
    // The user an outside provider's account (`_subject`, the provider's stable id) signs
    // in as, opened with `_coins` the first time; nothing on failure.
    virtual std::optional<ProviderUser> ProviderSignIn(const std::string& _provider,
                                                       const std::string& _subject, std::int64_t _coins,
                                                       std::int64_t _now) = 0;
    virtual std::optional<LocalAccount> FindLocal(const std::string& _login) = 0;
    virtual std::optional<StoredUser> User(std::int64_t _id) = 0;

    enum class NameResult { Set, Taken, Failed };
    virtual NameResult SetUsername(std::int64_t _id, const std::string& _username) = 0;
    virtual bool SetTermsVersion(std::int64_t _id, int _version) = 0;
    virtual bool SetLoadout(std::int64_t _id, const std::string& _loadout) = 0;

    // Sessions are looked up by a digest of the cookie; the cookie itself is never stored.
    // `_device` describes what signed in, for the account's owner.
    virtual bool CreateSession(const std::string& _digest, std::int64_t _user, std::int64_t _now,
                               std::int64_t _expires, const std::string& _device) = 0;
    // The session's user while it has not expired.
    virtual std::optional<std::int64_t> SessionUser(const std::string& _digest, std::int64_t _now) = 0;
    virtual bool DeleteSession(const std::string& _digest) = 0;

    // Users whose username begins with `_prefix`, by username, at most `_limit`.
    virtual std::vector<StoredUser> FindUsers(const std::string& _prefix, int _limit) = 0;

    // The friendship between two users, whichever asked.
    virtual std::optional<Friendship> FriendshipBetween(std::int64_t _a, std::int64_t _b) = 0;
    virtual std::optional<Friendship> FriendshipById(std::int64_t _id) = 0;
    // Asks, or gives the friendship already there (a request the other made is accepted).
    virtual std::optional<Friendship> RequestFriend(std::int64_t _from, std::int64_t _to,
                                                    std::int64_t _now) = 0;
    // Only the asked user answers a pending request; false when there is none to answer.
    virtual bool AnswerFriend(std::int64_t _id, std::int64_t _answerer, bool _accept) = 0;
    // Either user may end a friendship or withdraw a request.
    virtual bool RemoveFriend(std::int64_t _id, std::int64_t _user) = 0;
    // Accepted friendships of a user with the other user of each.
    virtual std::vector<std::pair<Friendship, StoredUser>> Friends(std::int64_t _user) = 0;
    // Requests waiting for the user's answer, oldest first, with who asked.
    virtual std::vector<std::pair<Friendship, StoredUser>> FriendRequests(std::int64_t _user, int _offset,
                                                                          int _count) = 0;
    virtual int FriendRequestCount(std::int64_t _user) = 0;
    // Once a user has `_friends` accepted friends, grants `_coins` a single time. True when
    // granted now.
    virtual bool ClaimFriendBonus(std::int64_t _user, int _friends, std::int64_t _coins) = 0;

    virtual std::vector<std::string> Items(std::int64_t _user) = 0;
    enum class BuyResult { Bought, AlreadyOwned, TooFewCoins, NoUser, Failed };
    // Takes the price from the balance and records the item together.
    virtual BuyResult Buy(std::int64_t _user, const std::string& _item, std::int64_t _price,
                          std::int64_t _now) = 0;
};

// The SQLite store: one file, write-ahead logging, its schema brought up to date on open.
// Nothing (and `_error` set) when the file cannot be opened or migrated.
std::unique_ptr<Store> OpenSqliteStore(const std::string& _path, std::string* _error = nullptr);

// One player's part in a finished match, as the room settles it.
struct MatchPlayerResult {
    std::int64_t user_id = 0;
    int team_id = 0;
    bool winner = false;
    std::int64_t xp_gain = 0;
    // Ranked matches only: the rating change and the rank name after it.
    std::int64_t elo_change = 0;
    std::string rank_name;
};

// How a match ended: `winner_team` -1 when nobody won (cancelled or stopped).
struct MatchResult {
    std::int64_t match_id = 0;
    bool ranked = false;
    int winner_team = -1;
    std::int64_t ended = 0;
    std::vector<MatchPlayerResult> players;
};

// The rooms' storage: a row per match, and the results that change accounts.
class MatchStore {
public:
    virtual ~MatchStore() = default;
    // A new match of that kind ("quick", "ranked", "custom"); its id, nothing on failure.
    virtual std::optional<std::int64_t> OpenMatch(const std::string& _kind, std::int64_t _now) = 0;
    // In one transaction: the match's result and players, every player's experience and,
    // for a ranked match, rating and rank name. False when it fails or the match was
    // already settled (a result is never counted twice).
    virtual bool SettleMatch(const MatchResult& _result) = 0;
    // Ranked matches the user has finished (the placement matches count from these).
    virtual std::optional<int> RankedPlayed(std::int64_t _user) = 0;
};

// The match side of a store that has one (the SQLite store does); null otherwise.
MatchStore* MatchStoreOf(Store& _store);

}  // namespace twd
