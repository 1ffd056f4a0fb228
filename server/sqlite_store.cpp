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
};

class Statement {
public:
    Statement(sqlite3* _db, const char* _sql) {
        if (sqlite3_prepare_v2(_db, _sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return stmt != nullptr; }
    Statement& Bind(int _index, std::int64_t _value) {
        if (stmt) sqlite3_bind_int64(stmt, _index, _value);
        return *this;
    }
    Statement& Bind(int _index, const std::string& _value) {
        if (stmt)
            sqlite3_bind_text(stmt, _index, _value.data(), static_cast<int>(_value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return stmt ? sqlite3_step(stmt) : SQLITE_ERROR; }
    bool Run() { return Step() == SQLITE_DONE; }
    std::int64_t Int(int _column) const { return sqlite3_column_int64(stmt, _column); }
    std::string Text(int _column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, _column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, _column)))
                    : std::string();
    }

private:
    sqlite3_stmt* stmt = nullptr;
};

class SqliteStore : public Store {
public:
    explicit SqliteStore(sqlite3* _db) : db(_db) {}
    ~SqliteStore() override { sqlite3_close(db); }

    bool Healthy() override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT 1");
        return s.Step() == SQLITE_ROW;
    }

    std::optional<std::int64_t> CreateLocalUser(const std::string& _login, const std::string& _hash,
                                                std::int64_t _coins, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        if (!Exec("BEGIN IMMEDIATE")) return std::nullopt;
        Statement taken(db, "SELECT 1 FROM local_logins WHERE login = ?1");
        taken.Bind(1, _login);
        const int found = taken.Step();
        if (found != SQLITE_DONE) return Rollback();
        Statement user(db, "INSERT INTO users (coins, created) VALUES (?1, ?2)");
        user.Bind(1, _coins).Bind(2, _now);
        if (!user.Run()) return Rollback();
        const std::int64_t id = sqlite3_last_insert_rowid(db);
        Statement login(db, "INSERT INTO local_logins (login, user_id, password_hash) VALUES (?1, ?2, ?3)");
        login.Bind(1, _login).Bind(2, id).Bind(3, _hash);
        if (!login.Run() || !Exec("COMMIT")) return Rollback();
        return id;
    }

    std::optional<LocalAccount> FindLocal(const std::string& _login) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT user_id, password_hash FROM local_logins WHERE login = ?1");
        s.Bind(1, _login);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return LocalAccount{s.Int(0), s.Text(1)};
    }

    std::optional<StoredUser> User(std::int64_t _id) override {
        std::lock_guard lock(mutex);
        Statement s(db,
                    "SELECT id, COALESCE(username, ''), coins, elo, xp, rank_name, friend_bonus_claimed, "
                    "terms_version, loadout FROM users WHERE id = ?1");
        s.Bind(1, _id);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        StoredUser u;
        u.id = s.Int(0);
        u.username = s.Text(1);
        u.coins = s.Int(2);
        u.elo = s.Int(3);
        u.xp = s.Int(4);
        u.rank_name = s.Text(5);
        u.friend_bonus_claimed = s.Int(6) != 0;
        u.terms_version = static_cast<int>(s.Int(7));
        u.loadout = s.Text(8);
        return u;
    }

    NameResult SetUsername(std::int64_t _id, const std::string& _username) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET username = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, _username);
        const int rc = s.Step();
        if (rc == SQLITE_DONE) return sqlite3_changes(db) == 1 ? NameResult::Set : NameResult::Failed;
        return sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_UNIQUE ? NameResult::Taken
                                                                        : NameResult::Failed;
    }

    bool SetTermsVersion(std::int64_t _id, int _version) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET terms_version = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, static_cast<std::int64_t>(_version));
        return s.Run() && sqlite3_changes(db) == 1;
    }

    bool SetLoadout(std::int64_t _id, const std::string& _loadout) override {
        std::lock_guard lock(mutex);
        Statement s(db, "UPDATE users SET loadout = ?2 WHERE id = ?1");
        s.Bind(1, _id).Bind(2, _loadout);
        return s.Run() && sqlite3_changes(db) == 1;
    }

    bool CreateSession(const std::string& _digest, std::int64_t _user, std::int64_t _now,
                       std::int64_t _expires, const std::string& _device) override {
        std::lock_guard lock(mutex);
        // Expired sessions are swept as new ones are made, so the table stays small.
        Statement sweep(db, "DELETE FROM sessions WHERE expires <= ?1");
        sweep.Bind(1, _now);
        sweep.Run();
        Statement s(
            db,
            "INSERT INTO sessions (digest, user_id, created, expires, device) VALUES (?1, ?2, ?3, ?4, ?5)");
        s.Bind(1, _digest).Bind(2, _user).Bind(3, _now).Bind(4, _expires).Bind(5, _device);
        return s.Run();
    }

    std::optional<std::int64_t> SessionUser(const std::string& _digest, std::int64_t _now) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT user_id FROM sessions WHERE digest = ?1 AND expires > ?2");
        s.Bind(1, _digest).Bind(2, _now);
        if (s.Step() != SQLITE_ROW) return std::nullopt;
        return s.Int(0);
    }

    bool DeleteSession(const std::string& _digest) override {
        std::lock_guard lock(mutex);
        Statement s(db, "DELETE FROM sessions WHERE digest = ?1");
        s.Bind(1, _digest);
        return s.Run();
    }

    std::vector<std::string> Items(std::int64_t _user) override {
        std::lock_guard lock(mutex);
        Statement s(db, "SELECT item FROM purchases WHERE user_id = ?1 ORDER BY bought, item");
        s.Bind(1, _user);
        std::vector<std::string> out;
        while (s.Step() == SQLITE_ROW) out.push_back(s.Text(0));
        return out;
    }

    BuyResult Buy(std::int64_t _user, const std::string& _item, std::int64_t _price,
                  std::int64_t _now) override {
        std::lock_guard lock(mutex);
        if (_price < 0 || !Exec("BEGIN IMMEDIATE")) return BuyResult::Failed;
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
        if (balance < _price) return fail(BuyResult::TooFewCoins);
        Statement pay(db, "UPDATE users SET coins = coins - ?2 WHERE id = ?1");
        pay.Bind(1, _user).Bind(2, _price);
        Statement add(db, "INSERT INTO purchases (user_id, item, price, bought) VALUES (?1, ?2, ?3, ?4)");
        add.Bind(1, _user).Bind(2, _item).Bind(3, _price).Bind(4, _now);
        if (!pay.Run() || !add.Run() || !Exec("COMMIT")) return fail(BuyResult::Failed);
        return BuyResult::Bought;
    }

    bool Exec(const char* _sql) { return sqlite3_exec(db, _sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

private:
    std::nullopt_t Rollback() {
        Exec("ROLLBACK");
        return std::nullopt;
    }

    sqlite3* db;
    std::mutex mutex;
};

bool Migrate(SqliteStore& _store, sqlite3* _db, std::string* _error) {
    Statement version(_db, "PRAGMA user_version");
    if (version.Step() != SQLITE_ROW) return false;
    const auto have = version.Int(0);
    constexpr auto kWant = static_cast<std::int64_t>(std::size(kMigrations));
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
            if (_error) *_error = std::string("schema step failed: ") + sqlite3_errmsg(_db);
            _store.Exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& _path, std::string* _error) {
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(_path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (_error) *_error = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return nullptr;
    }
    auto store = std::make_unique<SqliteStore>(db);
    sqlite3_busy_timeout(db, 5000);
    std::string error;
    if (!store->Exec("PRAGMA journal_mode = WAL") || !store->Exec("PRAGMA synchronous = FULL") ||
        !store->Exec("PRAGMA foreign_keys = ON") || !Migrate(*store, db, &error)) {
        if (_error) *_error = error.empty() ? std::string(sqlite3_errmsg(db)) : error;
        return nullptr;
    }
    return store;
}

}  // namespace twd
