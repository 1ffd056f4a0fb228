// The service's storage on SQLite through its C API. Every statement is prepared with its
// values bound as parameters; no text from a request is ever part of the SQL.
#include <sqlite3.h>

#include <mutex>

#include "server/store.h"

namespace twd {

namespace {

// The schema, one step per version; the file's user_version says how many have run.
// A step, once released, is never changed: a new version adds a new step.
constexpr const char* kMigrations[] = {
    R"sql(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT UNIQUE,
  coins INTEGER NOT NULL DEFAULT 0 CHECK (coins >= 0),
  elo INTEGER NOT NULL DEFAULT 1000,
  xp INTEGER NOT NULL DEFAULT 0,
  rank_name TEXT NOT NULL DEFAULT 'unranked-0',
  friend_bonus_claimed INTEGER NOT NULL DEFAULT 0,
  terms_version INTEGER NOT NULL DEFAULT 0,
  loadout TEXT NOT NULL DEFAULT '',
  created INTEGER NOT NULL
);
CREATE TABLE local_logins (
  login TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL UNIQUE REFERENCES users(id) ON DELETE CASCADE,
  password_hash TEXT NOT NULL
);
CREATE TABLE sessions (
  digest TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created INTEGER NOT NULL,
  expires INTEGER NOT NULL,
  device TEXT NOT NULL DEFAULT ''
);
CREATE INDEX sessions_expires ON sessions(expires);
CREATE TABLE friends (
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  friend_user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  state TEXT NOT NULL CHECK (state IN ('pending', 'yes')),
  created INTEGER NOT NULL,
  UNIQUE (user_id, friend_user_id)
);
CREATE TABLE purchases (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  item TEXT NOT NULL,
  price INTEGER NOT NULL,
  bought INTEGER NOT NULL,
  PRIMARY KEY (user_id, item)
);
)sql",
    R"sql(
CREATE TABLE provider_logins (
  provider TEXT NOT NULL,
  subject TEXT NOT NULL,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  PRIMARY KEY (provider, subject)
);
)sql",
    R"sql(
CREATE TABLE matches (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'open' CHECK (state IN ('open', 'settled')),
  ranked INTEGER NOT NULL DEFAULT 0,
  winner_team INTEGER NOT NULL DEFAULT -1,
  opened INTEGER NOT NULL,
  ended INTEGER
);
CREATE TABLE match_players (
  match_id INTEGER NOT NULL REFERENCES matches(id) ON DELETE CASCADE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  team_id INTEGER NOT NULL,
  winner INTEGER NOT NULL,
  xp_gain INTEGER NOT NULL,
  elo_change INTEGER NOT NULL,
  PRIMARY KEY (match_id, user_id)
);
CREATE INDEX match_players_user ON match_players(user_id);
)sql",
};

// The user columns in the order ReadUser takes them, from a table named u.
#define USER_COLUMNS                                                                              \
    "u.id, COALESCE(u.username, ''), u.coins, u.elo, u.xp, u.rank_name, u.friend_bonus_claimed, " \
    "u.terms_version, u.loadout"

// A prepared statement that finalizes itself. A failed prepare leaves stmt null; Bind then does
// nothing and Step reports SQLITE_ERROR, so callers can chain binds and check just the result of
// the step. Int and Text don't test stmt, so they must follow a Step that returned SQLITE_ROW.
class Statement {
public:
    // The -1 lets SQLite read up to the terminating null. A single statement is compiled, so
    // scripts with several, like the migrations, go through sqlite3_exec instead.
    Statement(sqlite3* _db, const char* _sql) {
        if (sqlite3_prepare_v2(_db, _sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    // Finalizing a null pointer does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(stmt); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt != nullptr; }
    // Parameters count from 1, matching ?1, ?2 in the SQL, while the columns read by Int and Text
    // count from 0.
    Statement& Bind(int _index, std::int64_t _value) {
        if (stmt) sqlite3_bind_int64(stmt, _index, _value);
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so _value may go away before
    // Step. An empty string is bound as empty text, not as NULL.
    Statement& Bind(int _index, const std::string& _value) {
        if (stmt)
            sqlite3_bind_text(stmt, _index, _value.data(), static_cast<int>(_value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
    // For statements that return no rows. An UPDATE or DELETE that matched nothing also ends in
    // SQLITE_DONE, so callers that need a row to have changed check sqlite3_changes as well.
    bool Run() { return Step() == SQLITE_DONE; }
    std::int64_t Int(int _column) const { return sqlite3_column_int64(stmt, _column); }
    // The text is fetched before its length: sqlite3_column_text may convert the value, and
    // sqlite3_column_bytes then gives the size of that converted form. NULL becomes an empty
    // string.
    std::string Text(int _column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, _column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, _column)))
                    : std::string();
    }

private:
    sqlite3_stmt* stmt = nullptr;
};

// Both store interfaces over one SQLite connection. Each override holds the mutex from start to
// end, because transactions, sqlite3_changes and sqlite3_last_insert_rowid belong to the
// connection, and a second thread in between would mix them up. The mutex isn't recursive: an
// override must not call another one, and shared work goes into private helpers that expect the
// lock to be held.
class SqliteStore : public Store, public MatchStore {
public:
    // Takes ownership of the handle; the destructor closes it.
    explicit SqliteStore(sqlite3* _db) : db(_db) {}
    ~SqliteStore() override { sqlite3_close(db); }

    // Runs a trivial query that reads no table. It takes the same lock as the others, so it waits
    // for an operation in progress.
    bool Healthy() override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT 1");
        return s.Step() == SQLITE_ROW;
    }

    // Creates the user and its login in one transaction, so neither can exist without the other.
    // Returns the new user's id, or nothing both when the login is taken and when the database
    // fails; the caller can't tell these apart.
    std::optional<std::int64_t> CreateLocalUser(const std::string& _login, const std::string& _hash,
                                                std::int64_t _coins, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        // IMMEDIATE takes the write lock at once, so no other connection can add the same login
        // between the check and the inserts.
        if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
        Statement taken(db, "SELECT 1 FROM local_logins WHERE login = ?1");
        taken.Bind(1, _login);
        const int found = taken.Step();
        // SQLITE_ROW means the login exists and an error code means the check failed; both end
        // here.
        if (found != SQLITE_DONE) return Rollback();
        // The username stays NULL until SetUsername. A UNIQUE column accepts many NULLs, so
        // several unnamed users can coexist. Elo, rank and the rest come from the column defaults.
        Statement user(db, "INSERT INTO users (coins, created) VALUES (?1, ?2)");
        user.Bind(1, _coins).Bind(2, _now);
        if (!user.Run()) return Rollback();
        // Must be read before the next insert: local_logins has rowids too, so adding the login
        // replaces this value.
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        Statement login(db, "INSERT INTO local_logins (login, user_id, password_hash) VALUES (?1, ?2, ?3)");
        login.Bind(1, _login).Bind(2, id).Bind(3, _hash);
        // COMMIT is tried only once the insert has worked. A COMMIT that fails can leave the
        // transaction open, hence the rollback for it too.
        if (!login.Run() || !Exec("COMMIT")) return Rollback();
        return id;
    }

    // Finds the user behind a provider's subject, or creates one on the first sign-in. The flag in
    // the result is true only when this call created the user. The pair of provider and subject is
    // the key, so the same subject under two providers means two separate logins.
    std::optional<ProviderUser> ProviderSignIn(const std::string& _provider, const std::string& _subject,
                                               std::int64_t _coins, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
        Statement known(db, "SELECT user_id FROM provider_logins WHERE provider = ?1 AND subject = ?2");
        known.Bind(1, _provider).Bind(2, _subject);
        const int found = known.Step();
        if (found == SQLITE_ROW) {
            const std::int64_t id = known.Int(0);
            // Nothing was written; the commit just ends the transaction and releases the write
            // lock.
            if (!Exec("COMMIT")) return Rollback();
            return ProviderUser{id, false};
        }
        if (found != SQLITE_DONE) return Rollback();
        Statement user(db, "INSERT INTO users (coins, created) VALUES (?1, ?2)");
        user.Bind(1, _coins).Bind(2, _now);
        if (!user.Run()) return Rollback();
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        Statement login(db, "INSERT INTO provider_logins (provider, subject, user_id) VALUES (?1, ?2, ?3)");
        login.Bind(1, _provider).Bind(2, _subject).Bind(3, id);
        if (!login.Run() || !Exec("COMMIT")) return Rollback();
        return ProviderUser{id, true};
    }

    // Hands back the stored hash without checking any password; that is left to the caller. The
    // login must match exactly, including case.
    std::optional<LocalAccount> FindLocal(const std::string& _login) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT user_id, password_hash FROM local_logins WHERE login = ?1");
        s.Bind(1, _login);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return LocalAccount{s.Int(0), s.Text(1)};
    }

    std::optional<StoredUser> User(std::int64_t _id) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT " USER_COLUMNS " FROM users u WHERE id = ?1");
        s.Bind(1, _id);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return ReadUser(s, 0);
    }

    // Lists named users whose name starts with _prefix, in name order. The prefix "ab" has length
    // 2, so "abc" is compared by its first two characters and matches, while "Abc" doesn't, since
    // case counts. An empty prefix matches every user that has a name.
    std::vector<StoredUser> FindUsers(const std::string& _prefix, int _limit) override {
        std::lock_guard lock(mutex);
        // A plain comparison of the beginning: no pattern characters to escape.
        Statement s(db, "SELECT " USER_COLUMNS
                        " FROM users u WHERE username IS NOT NULL AND "
                        "substr(username, 1, length(?1)) = ?1 ORDER BY username LIMIT ?2");
        s.Bind(1, _prefix).Bind(2, static_cast<std::int64_t>(_limit));
        std::vector<StoredUser> out;
        while (s.Step() == SQLITE_ROW) out.push_back(ReadUser(s, 0));
        return out;
    }

    // Takes the lock and leaves the query to Between, which RequestFriend also uses while already
    // holding the lock.
    std::optional<Friendship> FriendshipBetween(std::int64_t _a, std::int64_t _b) override {
        std::lock_guard lock(mutex);
        return Between(_a, _b);
    }

    // Returns the row in either state, pending or accepted; callers look at state to tell which.
    std::optional<Friendship> FriendshipById(std::int64_t _id) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT id, user_id, friend_user_id, state FROM friends WHERE id = ?1");
        s.Bind(1, _id);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return ReadFriendship(s, 0);
    }

    // Asks for a friendship, or accepts one the other side has already asked for. If 5 asks 9, a
    // pending row (5, 9) is added; if 9 then asks 5, that same row turns to 'yes'. Asking again in
    // the same direction, or when already friends, returns the existing row unchanged. Returns
    // nothing for a request to oneself, an unknown target or a database failure.
    std::optional<Friendship> RequestFriend(std::int64_t _from, std::int64_t _to,
                                            std::int64_t _now) override {
        std::lock_guard lock(mutex);
        if (_from == _to || !Exec("BEGIN IMMEDIATE")) return std::nullopt;
        // Looks in both directions. The table's UNIQUE covers just the ordered pair, so (5, 9) and
        // (9, 5) could both be stored; this check inside the write transaction keeps it to one row
        // per pair.
        auto existing = Between(_from, _to);
        if (existing && existing->state == "pending" && existing->user_id == _to) {
            Statement accept(db, "UPDATE friends SET state = 'yes' WHERE id = ?1");
            accept.Bind(1, existing->id);
            if (!accept.Run()) return Rollback();
            existing->state = "yes";
        } else if (!existing) {
            // The SELECT yields no row when the target user doesn't exist. The insert then still
            // finishes normally but changes nothing, which is why the change count is checked
            // below.
            Statement add(db,
                          "INSERT INTO friends (user_id, friend_user_id, state, created) "
                          "SELECT ?1, ?2, 'pending', ?3 WHERE EXISTS (SELECT 1 FROM users WHERE id = ?2)");
            add.Bind(1, _from).Bind(2, _to).Bind(3, _now);
            if (!add.Run() || sqlite3_changes(db) != 1) return Rollback();
            existing = Friendship{sqlite3_last_insert_rowid(db), _from, _to, "pending"};
        }
        if (!Exec("COMMIT")) return Rollback();
        return existing;
    }

    // The conditions in the SQL are the permission check: the row must be pending and addressed to
    // _answerer. For the sender, a stranger or a request already accepted, no row matches and the
    // result is false. Refusing deletes the row, so the same request can be made again later.
    bool AnswerFriend(std::int64_t _id, std::int64_t _answerer, bool _accept) override {
        std::lock_guard lock(mutex);
        Statement s(
            db, _accept ? "UPDATE friends SET state = 'yes' WHERE id = ?1 AND friend_user_id = ?2 AND "
                          "state = 'pending'"
                        : "DELETE FROM friends WHERE id = ?1 AND friend_user_id = ?2 AND state = 'pending'");
        s.Bind(1, _id).Bind(2, _answerer);
        return s.Run() && sqlite3_changes(db) == 1;
    }

    // Either side may remove the row. State isn't checked, so this also withdraws or refuses a
    // pending request.
    bool RemoveFriend(std::int64_t _id, std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db, "DELETE FROM friends WHERE id = ?1 AND (user_id = ?2 OR friend_user_id = ?2)");
        s.Bind(1, _id).Bind(2, _user);
        return s.Run() && sqlite3_changes(db) == 1;
    }

    // Accepted friendships with the user at the other end of each. The CASE picks that end: for
    // user 5, row (5, 9) joins user 9 and row (2, 5) joins user 2. Friends without a username sort
    // first, as NULLs do in SQLite.
    std::vector<std::pair<Friendship, StoredUser>> Friends(std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db,
                    "SELECT f.id, f.user_id, f.friend_user_id, f.state, " USER_COLUMNS
                    " FROM friends f JOIN users u ON u.id = CASE WHEN f.user_id = ?1 THEN f.friend_user_id "
                    "ELSE f.user_id END WHERE (f.user_id = ?1 OR f.friend_user_id = ?1) AND f.state = 'yes' "
                    "ORDER BY u.username");
        s.Bind(1, _user);
        // The friendship takes columns 0 to 3, so the user's columns start at 4.
        std::vector<std::pair<Friendship, StoredUser>> out;
        while (s.Step() == SQLITE_ROW) out.emplace_back(ReadFriendship(s, 0), ReadUser(s, 4));
        return out;
    }

    // One page of the requests sent to the user, joined with their senders, oldest first. The id
    // breaks ties between equal times, so the order is the same from page to page.
    std::vector<std::pair<Friendship, StoredUser>> FriendRequests(std::int64_t _user, int _offset,
                                                                  int _count) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT f.id, f.user_id, f.friend_user_id, f.state, " USER_COLUMNS
                        " FROM friends f JOIN users u ON u.id = f.user_id WHERE f.friend_user_id = ?1 AND "
                        "f.state = 'pending' ORDER BY f.created, f.id LIMIT ?3 OFFSET ?2");
        // The offset is ?2 and the count ?3, although LIMIT comes first in the SQL.
        s.Bind(1, _user)
            .Bind(2, static_cast<std::int64_t>(_offset))
            .Bind(3, static_cast<std::int64_t>(_count));
        std::vector<std::pair<Friendship, StoredUser>> out;
        while (s.Step() == SQLITE_ROW) out.emplace_back(ReadFriendship(s, 0), ReadUser(s, 4));
        return out;
    }

    // Uses the same filter as FriendRequests, so it gives the total to page through. COUNT returns
    // a row even with no requests; the 0 fallback is for a failed query.
    int FriendRequestCount(std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT COUNT(*) FROM friends WHERE friend_user_id = ?1 AND state = 'pending'");
        s.Bind(1, _user);
        return s.Step() == SQLITE_ROW ? static_cast<int>(s.Int(0)) : 0;
    }

    // A name held by another user gives Taken; an unknown id or any other error gives Failed.
    // Setting the name the user already has gives Set, because SQLite counts matched rows, not
    // altered values.
    NameResult SetUsername(std::int64_t _id, const std::string& _username) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET username = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, _username);
        const int rc = s.Step();
        if (rc == SQLITE_DONE) return sqlite3_changes(db) == 1 ? NameResult::Set : NameResult::Failed;
        // The extended code tells a UNIQUE violation from other constraint errors. It describes
        // the connection's latest failed call, so it must be read before anything else runs on db.
        return sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE ? NameResult::Taken
                                                                        : NameResult::Failed;
    }

    // False means that no such user exists or the update failed; storing the same version again
    // still counts as a change.
    bool SetTermsVersion(std::int64_t _id, int _version) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET terms_version = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, static_cast<std::int64_t>(_version));
        return s.Run() && sqlite3_changes(db) == 1;
    }

    // The loadout is stored as given, without parsing or validation here.
    bool SetLoadout(std::int64_t _id, const std::string& _loadout) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET loadout = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, _loadout);
        return s.Run() && sqlite3_changes(db) == 1;
    }

    // Fails if the digest is already stored, as it is the primary key, or if the user doesn't
    // exist, through the foreign key.
    bool CreateSession(const std::string& _digest, std::int64_t _user, std::int64_t _now,
                       std::int64_t _expires, const std::string& _device) override {
        std::lock_guard lock(mutex);
        // Expired sessions are swept as new ones are made, so the table stays small.
        Statement sweep(db, "DELETE FROM sessions WHERE expires <= ?1");
        sweep.Bind(1, _now);
        // The result is ignored on purpose: a failed sweep only leaves expired rows behind, and
        // SessionUser skips those anyway.
        sweep.Run();
        Statement s(
            db,
            "INSERT INTO sessions (digest, user_id, created, expires, device) VALUES (?1, ?2, ?3, ?4, ?5)");
        s.Bind(1, _digest).Bind(2, _user).Bind(3, _now).Bind(4, _expires).Bind(5, _device);
        return s.Run();
    }

    // A session ends at its expiry time, the same boundary the sweep in CreateSession uses: with
    // expires 1000 it is found at 999 but no longer at 1000.
    std::optional<std::int64_t> SessionUser(const std::string& _digest, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT user_id FROM sessions WHERE digest = ?1 AND expires > ?2");
        s.Bind(1, _digest).Bind(2, _now);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return s.Int(0);
    }

    // True also when there was no such session, so signing out twice succeeds both times.
    bool DeleteSession(const std::string& _digest) override {
        std::lock_guard lock(mutex);
        Statement s(db, "DELETE FROM sessions WHERE digest = ?1");
        s.Bind(1, _digest);
        return s.Run();
    }

    // Grants the bonus once per user. With _friends 3 and _coins 50, a user with 100 coins and 3
    // accepted friends ends at 150; a second call finds friend_bonus_claimed set, matches no row
    // and returns false. Pending requests don't count.
    bool ClaimFriendBonus(std::int64_t _user, int _friends, std::int64_t _coins) override {
        std::lock_guard lock(mutex);
        // One statement: the count, the check and the grant cannot be split by another request.
        Statement s(db,
                    "UPDATE users SET coins = coins + ?3, friend_bonus_claimed = 1 WHERE id = ?1 AND "
                    "friend_bonus_claimed = 0 AND (SELECT COUNT(*) FROM friends WHERE (user_id = ?1 OR "
                    "friend_user_id = ?1) AND state = 'yes') >= ?2");
        s.Bind(1, _user).Bind(2, static_cast<std::int64_t>(_friends)).Bind(3, _coins);
        return s.Run() && sqlite3_changes(db) == 1;
    }

    std::vector<std::string> Items(std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT item FROM purchases WHERE user_id = ?1 ORDER BY bought, item");
        s.Bind(1, _user);
        std::vector<std::string> out;
        while (s.Step() == SQLITE_ROW) out.push_back(s.Text(0));
        return out;
    }

    // Checks run in a fixed order: user, ownership, balance. So an item already owned is reported
    // as AlreadyOwned even when the user couldn't afford it now.
    BuyResult Buy(std::int64_t _user, const std::string& _item, std::int64_t _price,
                  std::int64_t _now) override {
        std::lock_guard lock(mutex);
        // A negative price would add coins when subtracted, so it is refused before any
        // transaction begins.
        if (_price < 0 || !Exec("BEGIN IMMEDIATE")) return BuyResult::Failed;
        // Each exit after BEGIN that doesn't commit must go through here. A transaction left open
        // would make the next BEGIN on this connection fail.
        const auto fail = [&](BuyResult _r) {
            Exec("ROLLBACK");
            return _r;
        };
        Statement coins(db, "SELECT coins FROM users WHERE id = ?1");
        coins.Bind(1, _user);
        if (coins.Step() != SQLITE_ROW) return fail(BuyResult::NoUser);
        const std::int64_t balance = coins.Int(0);
        Statement owned(db, "SELECT 1 FROM purchases WHERE user_id = ?1 AND item = ?2");
        owned.Bind(1, _user).Bind(2, _item);
        const int found = owned.Step();
        if (found == SQLITE_ROW) return fail(BuyResult::AlreadyOwned);
        if (found != SQLITE_DONE) return fail(BuyResult::Failed);
        // A balance equal to the price is enough and leaves 0. The balance read above still holds
        // here, since the lock and the write transaction keep other writers out.
        if (balance < _price) return fail(BuyResult::TooFewCoins);
        Statement pay(db, "UPDATE users SET coins = coins - ?2 WHERE id = ?1");
        pay.Bind(1, _user).Bind(2, _price);
        Statement add(db, "INSERT INTO purchases (user_id, item, price, bought) VALUES (?1, ?2, ?3, ?4)");
        add.Bind(1, _user).Bind(2, _item).Bind(3, _price).Bind(4, _now);
        // The payment and the purchase commit together or not at all. The primary key on user and
        // item and the CHECK on coins back up the tests above.
        if (!pay.Run() || !add.Run() || !Exec("COMMIT")) return fail(BuyResult::Failed);
        return BuyResult::Bought;
    }

    // The column defaults make the row an open, unranked match with winner_team -1 and no end
    // time, until SettleMatch fills these in. AUTOINCREMENT keeps the id of a deleted match from
    // being given out again.
    std::optional<std::int64_t> OpenMatch(const std::string& _kind, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        Statement s(db, "INSERT INTO matches (kind, opened) VALUES (?1, ?2)");
        s.Bind(1, _kind).Bind(2, _now);
        if (!s.Run()) return std::nullopt;
        return sqlite3_last_insert_rowid(db);
    }

    // Writes the result, one row per player and the players' new totals in a single transaction.
    // If one player fails, for example an unknown user or the same user listed twice, the match
    // stays open and nobody gains anything.
    bool SettleMatch(const MatchResult& _result) override {
        std::lock_guard lock(mutex);
        if (!Exec("BEGIN IMMEDIATE")) return false;
        const auto fail = [&] {
            Exec("ROLLBACK");
            return false;
        };
        // Only an open match settles: a second result for it changes nothing.
        Statement match(db,
                        "UPDATE matches SET state = 'settled', ranked = ?2, winner_team = ?3, ended = ?4 "
                        "WHERE id = ?1 AND state = 'open'");
        match.Bind(1, _result.match_id)
            .Bind(2, std::int64_t{_result.ranked})
            .Bind(3, std::int64_t{_result.winner_team})
            .Bind(4, _result.ended);
        // Zero changes means that the match is unknown or already settled, so no xp is granted
        // twice.
        if (!match.Run() || sqlite3_changes(db) != 1) return fail();
        for (const MatchPlayerResult& p : _result.players) {
            Statement row(
                db,
                "INSERT INTO match_players (match_id, user_id, team_id, winner, xp_gain, elo_change) "
                "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            // For an unranked match the elo change is recorded as 0 whatever the result says, in
            // line with the user update below, which then leaves elo alone.
            row.Bind(1, _result.match_id)
                .Bind(2, p.user_id)
                .Bind(3, std::int64_t{p.team_id})
                .Bind(4, std::int64_t{p.winner})
                .Bind(5, p.xp_gain)
                .Bind(6, _result.ranked ? p.elo_change : 0);
            if (!row.Run()) return fail();
            // xp grows in both kinds of match; elo and rank change just in ranked ones. rank_name
            // is taken from the result, not worked out from the new elo here.
            if (_result.ranked) {
                Statement user(db,
                               "UPDATE users SET xp = xp + ?2, elo = elo + ?3, rank_name = ?4 WHERE id = ?1");
                user.Bind(1, p.user_id).Bind(2, p.xp_gain).Bind(3, p.elo_change).Bind(4, p.rank_name);
                if (!user.Run() || sqlite3_changes(db) != 1) return fail();
            } else {
                Statement user(db, "UPDATE users SET xp = xp + ?2 WHERE id = ?1");
                user.Bind(1, p.user_id).Bind(2, p.xp_gain);
                if (!user.Run() || sqlite3_changes(db) != 1) return fail();
            }
        }
        return Exec("COMMIT") || fail();
    }

    // Counts settled ranked matches: ranked stays 0 until SettleMatch sets it. A user with none,
    // or an unknown one, gives 0; nothing is returned only when the query fails.
    std::optional<int> RankedPlayed(std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db,
                    "SELECT COUNT(*) FROM match_players p JOIN matches m ON m.id = p.match_id "
                    "WHERE p.user_id = ?1 AND m.ranked = 1");
        s.Bind(1, _user);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return static_cast<int>(s.Int(0));
    }

    // Takes no lock: callers hold the mutex, or run while the store is being opened and nobody
    // else has it. It is public because Migrate and OpenSqliteStore use it too.
    bool Exec(const char* _sql) { return sqlite3_exec(db, _sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    // Reads by position, so the order here must match USER_COLUMNS; a column added to one must be
    // added to the other. _first is the place of u.id in the row.
    static StoredUser ReadUser(const Statement& _s, int _first) {
        StoredUser u;
        u.id = _s.Int(_first);
        u.username = _s.Text(_first + 1);
        u.coins = _s.Int(_first + 2);
        u.elo = _s.Int(_first + 3);
        u.xp = _s.Int(_first + 4);
        u.rank_name = _s.Text(_first + 5);
        u.friend_bonus_claimed = _s.Int(_first + 6) != 0;
        u.terms_version = static_cast<int>(_s.Int(_first + 7));
        u.loadout = _s.Text(_first + 8);
        return u;
    }
    // Expects id, user_id, friend_user_id and state in that order from _first on.
    static Friendship ReadFriendship(const Statement& _s, int _first) {
        return Friendship{_s.Int(_first), _s.Int(_first + 1), _s.Int(_first + 2), _s.Text(_first + 3)};
    }
    // Finds the row for two users whichever of them asked. The caller must hold the mutex.
    std::optional<Friendship> Between(std::int64_t _a, std::int64_t _b) {
        Statement s(db,
                    "SELECT id, user_id, friend_user_id, state FROM friends WHERE (user_id = ?1 AND "
                    "friend_user_id = ?2) OR (user_id = ?2 AND friend_user_id = ?1) ORDER BY id LIMIT 1");
        s.Bind(1, _a).Bind(2, _b);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return ReadFriendship(s, 0);
    }

    // Returns nullopt so that a method with an optional result can undo its transaction and leave
    // in one statement.
    std::nullopt_t Rollback() {
        Exec("ROLLBACK");
        return std::nullopt;
    }

    sqlite3* db;
    std::mutex mutex;
};

// Brings the file up to the current schema by running the steps it lacks. A new file has
// user_version 0 and runs them all; one at version 1 starts with kMigrations[1]. False can come
// back with _error untouched, in which case OpenSqliteStore uses SQLite's own message.
bool Migrate(SqliteStore& _store, sqlite3* _db, std::string* _error) {
    Statement version(_db, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return false;
    const auto have = version.Int(0);
    constexpr auto kWant = static_cast<std::int64_t>(std::size(kMigrations));
    // A higher version means a schema this build doesn't know, so it is refused rather than
    // changed.
    if (have > kWant) {
        if (_error) *_error = "the data file is from a newer server (schema " + std::to_string(have) + ")";
        return false;
    }
    for (auto step = have; step < kWant; ++step) {
        // Each step and its version number commit together.
        const std::string bump = "PRAGMA user_version = " + std::to_string(step + 1);
        if (!_store.Exec("BEGIN IMMEDIATE")) return false;
        if (sqlite3_exec(_db, kMigrations[step], nullptr, nullptr, nullptr) != SQLITE_OK ||
            !_store.Exec(bump.c_str()) || !_store.Exec("COMMIT")) {
            // The message is copied before the rollback, which would replace it.
            if (_error) *_error = std::string("schema step failed: ") + sqlite3_errmsg(_db);
            _store.Exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

}  // namespace

// Gives the match side of the same object, or null if this store has none. The pointer isn't owned
// and is valid as long as _store lives.
MatchStore* MatchStoreOf(Store& _store) {
    return dynamic_cast<MatchStore*>(&_store);
}

// Opens or creates the data file, sets up the connection and migrates the schema before anyone
// gets the store. On failure it returns null and puts a message in _error if one was passed.
std::unique_ptr<Store> OpenSqliteStore(const std::string& _path, std::string* _error) {
    sqlite3* db = nullptr;
    // NOFOLLOW makes the open fail if the path goes through a symbolic link.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and has to be closed;
        // it is null when SQLite couldn't allocate one, and closing null does nothing.
        if (_error) *_error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    // The store owns the handle from here on, so the returns below close it by destroying the
    // store.
    auto store = std::make_unique<SqliteStore>(db);
    sqlite3_busy_timeout(db, 5000);
    std::string error;
    // SQLite keeps foreign_keys per connection and ignores a change to it inside a transaction, so
    // it is set on each open and before Migrate begins one. The ON DELETE CASCADE rules and the
    // user checks in CreateSession and SettleMatch depend on it. FULL syncs the write-ahead log at
    // each commit, so a committed purchase survives a power loss.
    if (!store->Exec("PRAGMA journal_mode = WAL") || !store->Exec("PRAGMA synchronous = FULL") ||
        !store->Exec("PRAGMA foreign_keys = ON") || !Migrate(*store, db, &error)) {
        // Migrate's message is preferred, as a schema that is too new isn't an SQLite error. The
        // text is copied here, while the connection is still open.
        if (_error) *_error = error.empty() ? std::string(sqlite3_errmsg(db)) : error;
        return nullptr;
    }
    return store;
}

}  // namespace twd
