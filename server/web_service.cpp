/*
 * Answers the service's HTTP requests: sign-in, terms, profiles, friends, loadouts and the shop.
 * Serve sends the three sign-in paths to their Auth methods and everything else to Answer, which
 * replies at once. A sign-in checks its input, hands the slow work to the given offload and
 * finishes in the follow-up step, where OpenSession stores the digest of a new random token and
 * sends the token itself as a cookie. Later requests find their user by hashing that cookie again.
 * Failed attempts and new accounts are counted in the service's own maps; accounts and sessions
 * live in the store.
 */
#include "server/web_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <nlohmann/json.hpp>

#include "server/password.h"

namespace twd {

namespace {

using Json = nlohmann::json;

// The one list of slots for both directions: a loadout sent with another slot is refused, and a
// stored one is read back through these names. A slot added here is accepted and sent at once.
constexpr const char* kLoadoutSlots[] = {"medal1", "medal2", "medal3",  "medal4", "medal5",  "medal6",
                                         "camp",   "hut",    "outpost", "castle", "fortress"};
constexpr std::size_t kMaxLoadoutValue = 64;
// Password lengths are counted in bytes, not characters, and both bounds are allowed.
constexpr std::size_t kMinPassword = 8;
constexpr std::size_t kMaxPassword = 128;
constexpr std::size_t kMaxDeviceField = 100;
constexpr std::size_t kMaxIdToken = 16384;
constexpr std::size_t kMaxKeySet = 1 << 20;
constexpr std::size_t kMaxAppleCode = 4096;
constexpr std::size_t kMaxNonce = 256;
// Past this many tracked names and addresses, those whose window has passed are forgotten.
constexpr std::size_t kMaxTracked = 10000;
// An address may fail this many times the attempts allowed for one name.
constexpr int kAddressShare = 4;
// Friends a user needs for the friends bonus (the game shows it below this many).
constexpr int kBonusFriends = 3;
// The most users one list answer holds.
constexpr int kMaxListed = 50;

// Client text can hold broken UTF-8, and a device field may be cut in the middle of a character.
// The replace handler puts a substitute character there; the default handler would throw instead.
std::string Dump(const Json& _json) {
    return _json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The replies can hold a user's own data or a state that changes between requests, so no cache may
// keep them.
HttpReply JsonReply(int _status, const Json& _body) {
    HttpReply reply;
    reply.status = _status;
    reply.body = Dump(_body);
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The body every APIResponse starts from. All five fields are present even when unused, so callers
// only overwrite or append: lists begin as empty arrays, never null.
Json Response(bool _success, std::string_view _message = {}) {
    return {{"success", _success},
            {"message", _message},
            {"errors", Json::array()},
            {"friend_request_count", 0},
            {"friends", Json::array()}};
}

// An APIResponse that failed, with one error.
HttpReply Refusal(int _status, std::string_view _type, std::string_view _error,
                  std::string_view _details = {}) {
    // The error text appears twice, as the top message and inside the errors list, next to its
    // type. The HTTP status is chosen apart from this: several refusals go out with 200 and are
    // told from a success only by the success field.
    Json body = Response(false, _error);
    body["errors"].push_back({{"type", _type}, {"error", _error}, {"details", _details}});
    return JsonReply(_status, body);
}

// Gives all the slots, with an empty string for one that is not stored or not a string. Stored
// text {"camp":"x"} yields camp "x" and every other slot "".
Json Loadout(const std::string& _stored) {
    Json out = Json::object();
    // With exceptions off, text that does not parse gives a discarded value. That is not an
    // object, so the lookup below falls through to empty slots and a damaged loadout does not fail
    // the whole reply.
    const Json stored = _stored.empty() ? Json::object() : Json::parse(_stored, nullptr, false);
    for (const char* slot : kLoadoutSlots) {
        const auto it = stored.is_object() ? stored.find(slot) : stored.end();
        out[slot] = it != stored.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    return out;
}

// An APIUser. Another user's balance and bonus are theirs alone; the friendship is the one
// between them and the signed-in user, if any.
Json UserRecord(const StoredUser& _user, bool _own, const std::optional<Friendship>& _friendship = {}) {
    // Without a friendship the record says friend_id -1 and friends "no". For another user coins
    // read 0 and the bonus reads as claimed, whatever their real values. Online is false here;
    // callers that report presence overwrite it afterwards.
    return {{"coins", _own ? _user.coins : 0},
            {"elo", _user.elo},
            {"friend_id", _friendship ? _friendship->id : -1},
            {"friend_bonus_claimed", _own ? _user.friend_bonus_claimed : true},
            {"friends", _friendship ? _friendship->state : std::string("no")},
            {"id", _user.id},
            {"loadout", Loadout(_user.loadout)},
            {"online", false},
            {"rank_name", _user.rank_name},
            {"username", _user.username},
            {"xp", _user.xp}};
}

// Accepts the text only when all of it is one decimal number that fits 64 bits: "12" and "-3"
// pass, while "", "+5", "12x", " 12" and a number too large give nothing. Negative numbers get
// through, so callers that need a range check it themselves.
std::optional<std::int64_t> Integer(std::string_view _text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(_text.data(), _text.data() + _text.size(), value);
    if (_text.empty() || ec != std::errc() || end != _text.data() + _text.size()) return std::nullopt;
    return value;
}

// True for an empty text as well, so names need their own length check. Loadout values rely on
// this: an empty value is accepted there and leaves the slot empty. Capitals are refused, so no
// two names differ only in case.
bool NameCharacters(std::string_view _name) {
    return std::all_of(_name.begin(), _name.end(), [](char _c) {
        return (_c >= 'a' && _c <= 'z') || (_c >= '0' && _c <= '9') || _c == '_' || _c == '-';
    });
}

// Gives the value of the first cookie with exactly this name, or an empty string. For "a=1; b=2"
// and the name b, the first round reads "a=1", the second drops the leading space, reads "b=2" and
// returns "2". A missing cookie and one with an empty value look the same to the caller.
std::string CookieValue(const std::map<std::string, std::string>& _headers, std::string_view _name) {
    // Header names are looked up in lower case here and in Form, so the map must hold them that
    // way.
    const auto it = _headers.find("cookie");
    if (it == _headers.end()) return {};
    std::string_view rest = it->second;
    while (!rest.empty()) {
        const auto semi = rest.find(';');
        std::string_view pair = rest.substr(0, semi);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        // Only the first equals sign splits the pair, so a value may contain more of them. A piece
        // without one is skipped.
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == _name)
            return std::string(pair.substr(eq + 1));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
    }
    return {};
}

// A form body, or nothing when the body is of another kind.
std::optional<std::map<std::string, std::string>> Form(const HttpExchange& _request) {
    // An empty body counts as an empty form whatever its type, which lets requests without a body,
    // such as the GET for items, pass the same check.
    if (_request.body.empty()) return std::map<std::string, std::string>();
    const auto type = _request.headers.find("content-type");
    // Only the beginning is compared, so a type followed by "; charset=utf-8" is still a form.
    if (type == _request.headers.end() || type->second.rfind("application/x-www-form-urlencoded", 0) != 0)
        return std::nullopt;
    return ParseUrlEncoded(_request.body);
}

// A missing field and an empty one both give an empty string; callers cannot tell them apart.
std::string Field(const std::map<std::string, std::string>& _form, const std::string& _name) {
    const auto it = _form.find(_name);
    return it == _form.end() ? std::string() : it->second;
}

}  // namespace

WebService::WebService(Store& _store, ServiceConfig _config, std::function<std::int64_t()> _clock,
                       std::shared_ptr<IdTokenVerifier> _google)
    : store(_store),
      config(std::move(_config)),
      clock(std::move(_clock)),
      google(std::move(_google)),
      log(std::make_shared<Log>([](std::string_view, std::string_view) {})) {
    // A real hash of a random password, made with the same iteration count as new accounts.
    // AuthLocal checks against it when the name is unknown, so it has to exist before the first
    // request.
    decoy = HashPassword(RandomHex(16), config.password_iterations);
    // A verifier passed in wins over the configuration. With neither a verifier nor client ids,
    // google stays null and AuthGoogle answers 404.
    if (!google && !config.google_client_ids.empty()) {
        IdTokenRules rules;
        rules.issuers = config.google_issuers;
        rules.audiences = config.google_client_ids;
        // The fetcher runs on whatever thread checks a token, so it holds its own copies of the
        // address and of the shared log rather than the service itself.
        const std::shared_ptr<Log> sink = log;
        google = std::make_shared<IdTokenVerifier>(
            rules,
            [url = config.google_jwks_url, sink]() -> std::optional<std::string> {
                std::string error;
                auto body = HttpGet(url, kMaxKeySet, error);
                (*sink)(body ? "jwks-fetched" : "jwks-failed", body ? url : error);
                return body;
            },
            clock);
    }
}

// Replaces the function inside the shared object, not the pointer, so the key fetcher made in the
// constructor writes to the new log too. Until this is called, log entries go to a function that
// drops them.
void WebService::SetLog(Log _log) {
    *log = std::move(_log);
}

// The digest under which the store keeps the session of this cookie. OpenSession's tokens are 64
// characters long, so a value of another length is dropped without hashing or asking the store.
// Changing the token length there means changing it here.
std::optional<std::string> WebService::SessionDigest(const std::map<std::string, std::string>& _headers) {
    const std::string token = CookieValue(_headers, kCookie);
    if (token.size() != 64) return std::nullopt;
    return Sha256Hex(token);
}

// Nothing covers a missing or malformed cookie, an expired session and a failed lookup alike, and
// callers treat them all as not signed in.
std::optional<std::int64_t> WebService::SessionUser(const HttpExchange& _request) {
    const auto digest = SessionDigest(_request.headers);
    if (!digest) return std::nullopt;
    return store.SessionUser(*digest, clock());
}

// Tells whether the key has used up its failures, and forgets it once its window is over. The
// window is counted from the first failure, so later failures do not prolong the wait.
bool WebService::Limited(const std::string& _key, int _limit) {
    const auto it = attempts.find(_key);
    if (it == attempts.end()) return false;
    if (clock() - it->second.since >= config.login_window_seconds) {
        attempts.erase(it);
        return false;
    }
    return it->second.failures >= _limit;
}

// Adds one failure. It does not look at the age of this key's own window unless the map is full,
// so Limited must be asked first to drop an expired entry.
void WebService::Failed(const std::string& _key) {
    const std::int64_t now = clock();
    // Only entries whose window has passed are dropped; running ones stay even when the map is
    // over the mark, so no limit in force is lost.
    if (attempts.size() >= kMaxTracked) {
        std::erase_if(attempts, [&](const auto& _entry) {
            return now - _entry.second.since >= config.login_window_seconds;
        });
    }
    auto& entry = attempts[_key];
    // A count of zero can also belong to an entry that FinishSignIn has lowered again. Its old
    // start time no longer counts, and the window begins anew.
    if (entry.failures == 0) entry.since = now;
    ++entry.failures;
}

// Asks and counts in one step: true uses up one of the address's new accounts. With
// account_creations at 3, three calls in a window return true and the fourth false. A refused call
// is not counted and does not move the window.
bool WebService::CreationAllowed(const std::string& _address) {
    const std::int64_t now = clock();
    const std::int64_t window = config.account_creation_window_seconds;
    if (creations.size() >= kMaxTracked)
        std::erase_if(creations, [&](const auto& _entry) { return now - _entry.second.since >= window; });
    auto& entry = creations[_address];
    // A new address and one whose window is over both start again from zero at the present time.
    if (entry.failures == 0 || now - entry.since >= window) entry = {0, now};
    if (entry.failures >= config.account_creations) return false;
    ++entry.failures;
    return true;
}

// Checks the form and the limits on the serving thread, leaves only the hashing to the offload,
// and lets FinishSignIn decide the answer. The order matters: malformed requests are refused
// before anything is counted, and limited ones before any hashing is paid for.
void WebService::AuthLocal(const HttpExchange& _request, const Respond& _respond, const Offload& _offload) {
    const auto form = Form(_request);
    if (!form) return _respond(Refusal(415, "request", "Send a form."));
    auto work = std::make_shared<SignIn>();
    work->form = *form;
    work->login = Field(*form, "username");
    work->password = Field(*form, "password");
    // Only "1" creates an account and a missing or empty field signs in. Other values, "0"
    // included, are refused, so a mistyped request does not turn into a sign-in.
    const std::string create = Field(*form, "create");
    if (!create.empty() && create != "1") return _respond(Refusal(400, "request", "Bad create field."));
    work->create = create == "1";
    const auto length = static_cast<int>(work->login.size());
    if (length < config.username_min || length > config.username_max || !NameCharacters(work->login))
        return _respond(Refusal(400, "username", "Bad username."));
    if (work->password.size() < kMinPassword || work->password.size() > kMaxPassword)
        return _respond(Refusal(400, "password", "Bad password."));

    // Both the name and the address are limited: one guesses many passwords for a name,
    // the other tries a few passwords on many names. An address may hold several players.
    work->name_key = "name:" + work->login;
    // The prefixes keep names and addresses apart in the one map; without them a name could share
    // a counter with an address of the same text.
    work->address_key = "address:" + _request.remote;
    // With login_attempts at 5, a name is stopped after 5 failures and an address after 20.
    // Creating an account goes through the same test, so a blocked address cannot create one
    // either.
    if (Limited(work->name_key, config.login_attempts) ||
        Limited(work->address_key, config.login_attempts * kAddressShare))
        return _respond(Refusal(429, "auth", "Too many attempts."));
    // Counted when asked, a taken name included, so one address cannot fill the store
    // with accounts.
    if (work->create && !CreationAllowed(_request.remote)) {
        (*log)("auth-local-refused", "too many new accounts");
        return _respond(Refusal(429, "auth", "Too many new accounts."));
    }

    if (!work->create) {
        // Counted as failed until it succeeds, so attempts sent together cannot all slip
        // under the limit while their passwords are being checked.
        Failed(work->name_key);
        // Both keys have passed Limited by now, so expired entries are gone and these failures
        // start new windows where needed.
        Failed(work->address_key);
        const auto account = store.FindLocal(work->login);
        if (account) work->user = account->user_id;
        // An unknown name costs as much time as a wrong password, so timing tells nothing.
        work->stored = account ? account->password_hash : decoy;
    }
    // Copied so that the slow step uses only this number and the shared work, and never touches
    // the service, its counters or the store.
    const int iterations = config.password_iterations;
    _offload(
        [work, iterations] {
            if (work->create) {
                work->stored = HashPassword(work->password, iterations);
            } else {
                // The password is verified before the user is tested. The other way round, &&
                // would skip the hashing for an unknown name and the quick answer would give it
                // away.
                work->good = VerifyPassword(work->password, work->stored) && work->user >= 0;
            }
        },
        [this, work, _respond] { _respond(FinishSignIn(*work)); });
}

// Runs after the offloaded step and turns its result into an answer. Store writes and counter
// changes happen here, not during the hashing.
HttpReply WebService::FinishSignIn(const SignIn& _work) {
    std::int64_t user = _work.user;
    if (_work.create) {
        // An empty hash means that hashing failed; it must not be stored as an account's password.
        if (_work.stored.empty()) return Refusal(500, "server", "Try again later.");
        const auto id = store.CreateLocalUser(_work.login, _work.stored, config.starting_coins, clock());
        if (!id) {
            // The store gives nothing both for a taken name and for a failure. Looking the name up
            // afterwards separates the two: found means 409, otherwise 500.
            if (store.FindLocal(_work.login)) return Refusal(409, "username", "Username taken.");
            return Refusal(500, "server", "Try again later.");
        }
        user = *id;
    } else {
        // Nothing is counted here, because AuthLocal has already recorded this attempt as a
        // failure.
        if (!_work.good) return Refusal(401, "auth", "Wrong username or password.");
        attempts.erase(_work.name_key);
        // The name starts afresh, but the address gets back only this one attempt: with 7 counted,
        // 6 remain. Clearing it whole would let one good sign-in wipe out failures on other names.
        // The entry may be gone if its window ended during the hashing.
        if (const auto it = attempts.find(_work.address_key); it != attempts.end() && it->second.failures > 0)
            --it->second.failures;
    }

    return OpenSession(user, _work.form, _work.create ? 201 : 200);
}

// The last step of all three kinds of sign-in. The session is stored before the cookie is made, so
// a client never receives a token the store has not accepted.
HttpReply WebService::OpenSession(std::int64_t _user, const std::map<std::string, std::string>& _form,
                                  int _status) {
    const std::string token = RandomHex(32);
    if (token.empty()) return Refusal(500, "server", "Try again later.");
    Json device = Json::object();
    // Missing fields are kept as empty strings and long ones cut to 100 bytes, so a client cannot
    // make the session record grow at will.
    for (const char* name : {"login_app", "login_device_model", "login_device_name", "login_device_type"})
        device[name] = Field(_form, name).substr(0, kMaxDeviceField);
    const std::int64_t now = clock();
    // The stored expiry and the cookie's Max-Age come from the same number, so both end together:
    // 30 days give 2592000 seconds.
    const std::int64_t max_age = config.session_days * 86400;
    if (!store.CreateSession(Sha256Hex(token), _user, now, now + max_age, Dump(device)))
        return Refusal(500, "server", "Try again later.");
    const auto stored = store.User(_user);
    Json body = Response(true);
    // The session already exists at this point, so a failed read only leaves the user out of the
    // body; the sign-in still succeeds.
    if (stored) body["user"] = UserRecord(*stored, true);
    HttpReply reply = JsonReply(_status, body);
    std::string cookie = std::string(kCookie) + "=" + token + "; Path=/; Max-Age=" + std::to_string(max_age) +
                         "; HttpOnly; SameSite=Lax";
    // Browsers send a Secure cookie back only over HTTPS, so the setting has to be off where the
    // service is reached over plain HTTP.
    if (config.cookie_secure) cookie += "; Secure";
    reply.headers.emplace_back("Set-Cookie", std::move(cookie));
    return reply;
}

// Verifies a Google ID token away from the serving thread, then opens a session for the account
// its subject names. The token and the result are shared between the two steps: the first fills
// the result, the second reads it.
void WebService::AuthGoogle(const HttpExchange& _request, const Respond& _respond, const Offload& _offload) {
    if (!google) return _respond(Refusal(404, "auth", "Google sign-in is not offered here."));
    const auto form = Form(_request);
    if (!form) return _respond(Refusal(415, "request", "Send a form."));
    auto token = std::make_shared<std::string>(Field(*form, "id_token"));
    // The size is checked before any parsing or signature work is spent on the token.
    if (token->empty() || token->size() > kMaxIdToken) {
        (*log)("auth-google-refused", "malformed");
        return _respond(Refusal(400, "auth", "Bad ID token."));
    }
    // Checking may fetch the issuer's keys: away from the serving thread.
    auto result = std::make_shared<VerifiedToken>();
    // The slow step holds the verifier itself and not the service, while the follow-up uses the
    // store and the service and so needs the service to be alive when it runs.
    _offload([verifier = google, token, result] { *result = verifier->Verify(*token); },
             [this, result, fields = *form, _respond] {
                 if (result->check != TokenCheck::Good) {
                     (*log)("auth-google-refused", TokenCheckName(result->check));
                     // Our side could not reach the keys: not the token's fault.
                     if (result->check == TokenCheck::KeysUnavailable)
                         return _respond(Refusal(503, "server", "Try again later."));
                     return _respond(Refusal(401, "auth", "Google sign-in refused."));
                 }
                 // Only the token's subject picks the account. A first visit creates it with the
                 // starting coins and answers 201; later visits answer 200.
                 const auto user =
                     store.ProviderSignIn("google", result->subject, config.starting_coins, clock());
                 if (!user) return _respond(Refusal(500, "server", "Try again later."));
                 _respond(OpenSession(user->user_id, fields, user->created ? 201 : 200));
             });
}

// Follows the same two steps as AuthGoogle, but exchanges a one-time code and needs the nonce that
// belongs to it; either one missing or too long refuses the request before the issuer is asked.
void WebService::AuthApple(const HttpExchange& _request, const Respond& _respond, const Offload& _offload) {
    if (!apple) return _respond(Refusal(404, "auth", "Sign in with Apple is not offered here."));
    const auto form = Form(_request);
    if (!form) return _respond(Refusal(415, "request", "Send a form."));
    const std::string code = Field(*form, "code");
    const std::string nonce = Field(*form, "nonce");
    if (code.empty() || code.size() > kMaxAppleCode || nonce.empty() || nonce.size() > kMaxNonce) {
        (*log)("auth-apple-refused", "malformed");
        return _respond(Refusal(400, "auth", "Bad authorisation code."));
    }
    // Redeeming the code and fetching keys wait on the issuer: away from the serving thread.
    auto outcome = std::make_shared<AppleSignIn::Outcome>();
    _offload([signin = apple, code, nonce, outcome] { *outcome = signin->SignIn(code, nonce); },
             [this, outcome, fields = *form, _respond] {
                 // The precise reason goes to the log alone. The client learns only whether to try
                 // again later (503) or that the sign-in was refused (401).
                 if (outcome->result != AppleSignIn::Result::Good) {
                     (*log)("auth-apple-refused", outcome->reason);
                     if (outcome->result == AppleSignIn::Result::Unavailable)
                         return _respond(Refusal(503, "server", "Try again later."));
                     return _respond(Refusal(401, "auth", "Apple sign-in refused."));
                 }
                 const auto user =
                     store.ProviderSignIn("apple", outcome->subject, config.starting_coins, clock());
                 if (!user) return _respond(Refusal(500, "server", "Try again later."));
                 _respond(OpenSession(user->user_id, fields, user->created ? 201 : 200));
             });
}

// Tells a signed-in client what is still needed before it can play. A new account may get there in
// three calls: the first asks for the terms, the second, after /user/terms-agree, for a username,
// and the third returns the user.
HttpReply WebService::Login(const HttpExchange& _request) {
    const auto id = SessionUser(_request);
    // A 2xx refusal: the client then forgets its sign-in, as it should for a lapsed session.
    if (!id) return Refusal(200, "auth", "Not signed in.");
    const auto user = store.User(*id);
    if (!user) return Refusal(200, "auth", "Not signed in.");
    // Raising the configured version asks everyone again: an account that agreed to version 1 is
    // refused once the configuration says 2. The terms come before the username, so someone
    // lacking both is asked for the terms first.
    if (user->terms_version < config.terms_version)
        return Refusal(200, "action-required", "Agree TOS.", config.terms_details);
    if (user->username.empty()) return Refusal(200, "action-required", "Set username.");
    Json body = Response(true);
    body["user"] = UserRecord(*user, true);
    body["friend_request_count"] = store.FriendRequestCount(*id);
    return JsonReply(200, body);
}

// Ends the session in the store first and only then tells the hook and clears the cookie. If the
// deletion fails, the client keeps its cookie and can try again. Without a cookie the answer is
// still a success.
HttpReply WebService::Logout(const HttpExchange& _request) {
    const std::string token = CookieValue(_request.headers, kCookie);
    if (!token.empty() && !store.DeleteSession(Sha256Hex(token)))
        return Refusal(500, "server", "Try again later.");
    // The hook receives the digest, the same key the session was stored under, and never the
    // token.
    if (!token.empty() && hooks.signed_out) hooks.signed_out(Sha256Hex(token));
    HttpReply reply = JsonReply(200, Response(true));
    // Max-Age=0 makes the browser drop the cookie. Name and path must equal those set in
    // OpenSession, or the old cookie would stay beside this one.
    std::string cookie = std::string(kCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax";
    if (config.cookie_secure) cookie += "; Secure";
    reply.headers.emplace_back("Set-Cookie", std::move(cookie));
    return reply;
}

// Handles the /user/friend- paths for a user whom Answer has already signed in. Refusals that are
// part of normal use, such as a request that is no longer there, go out with status 200 and
// success false.
HttpReply WebService::Friends(const std::string& _path, const std::map<std::string, std::string>& _form,
                              const StoredUser& _user) {
    const std::int64_t me = _user.id;
    const auto with_count = [&](Json _body) {
        // The count is read when the answer is built, after any change the request made, so
        // accepting a request already shows one fewer.
        _body["friend_request_count"] = store.FriendRequestCount(me);
        return JsonReply(200, _body);
    };
    if (_path == "/user/friend-list") {
        Json body = Response(true);
        for (const auto& [friendship, other] : store.Friends(me)) {
            body["friends"].push_back(UserRecord(other, false, friendship));
            body["friends"].back()["online"] = Online(other.id);
        }
        return with_count(body);
    }
    if (_path == "/user/friend-request-list") {
        const auto page = Integer(Field(_form, "page"));
        const auto count = Integer(Field(_form, "count"));
        // Pages start at 0: page 2 with count 20 skips 40 requests. The bounds also keep the
        // product small, at most 1000 * 50 = 50000, so the casts to int below lose nothing.
        if (!page || !count || *page < 0 || *page > 1000 || *count < 1 || *count > kMaxListed)
            return Refusal(400, "request", "Bad page.");
        Json body = Response(true);
        for (const auto& [friendship, other] :
             store.FriendRequests(me, static_cast<int>(*page * *count), static_cast<int>(*count))) {
            body["friends"].push_back(UserRecord(other, false, friendship));
            body["friends"].back()["online"] = Online(other.id);
        }
        return with_count(body);
    }
    if (_path == "/user/friend-find") {
        const std::string name = Field(_form, "username");
        if (static_cast<int>(name.size()) < config.username_min ||
            static_cast<int>(name.size()) > config.username_max || !NameCharacters(name))
            return Refusal(200, "username", "Bad username.");
        Json body = Response(true);
        for (const auto& found : store.FindUsers(name, kMaxListed)) {
            // The limit is applied by the store before the user's own record is dropped, so a full
            // answer that contained it holds 49 others.
            if (found.id == me) continue;
            // Each match costs one more store call for its friendship, which the list limit keeps
            // to 50.
            body["friends"].push_back(UserRecord(found, false, store.FriendshipBetween(me, found.id)));
            body["friends"].back()["online"] = Online(found.id);
        }
        return with_count(body);
    }
    if (_path == "/user/friend-request") {
        const auto other = Integer(Field(_form, "user_id"));
        if (!other) return Refusal(400, "request", "Bad user.");
        if (*other == me) return Refusal(200, "friend", "That is you.");
        const auto found = store.User(*other);
        if (!found) return Refusal(404, "user", "No such user.");
        // Read before the request is made, because afterwards a new request looks the same as an
        // old one. Nothing before means a new request; pending before and "yes" now means this
        // call accepted the other user's request; already "yes" calls neither hook.
        const auto before = store.FriendshipBetween(me, *other);
        const auto friendship = store.RequestFriend(me, *other, clock());
        if (!friendship) return Refusal(500, "server", "Try again later.");
        if (friendship->state == "yes") Befriended(me, *other);
        // Asking someone who had asked first accepts their request.
        if (!before && hooks.friend_requested) hooks.friend_requested(me, *other);
        if (before && before->state == "pending" && friendship->state == "yes" && hooks.friend_accepted)
            hooks.friend_accepted(me, *other);
        Json body = Response(true);
        body["user"] = UserRecord(*found, false, friendship);
        return with_count(body);
    }
    if (_path == "/user/friend-request-response") {
        const auto request = Integer(Field(_form, "id"));
        const std::string action = Field(_form, "action");
        if (!request || (action != "accept" && action != "reject"))
            return Refusal(400, "request", "Bad answer.");
        // Needed to know who asked, since the form carries only the friendship's id. It is used
        // only after AnswerFriend has confirmed that this user was the one to answer.
        const auto asked = store.FriendshipById(*request);
        if (!store.AnswerFriend(*request, me, action == "accept"))
            return Refusal(200, "friend", "No such request.");
        if (action == "accept" && asked) {
            Befriended(me, asked->user_id);
            if (hooks.friend_accepted) hooks.friend_accepted(me, asked->user_id);
        }
        return with_count(Response(true));
    }
    if (_path == "/user/friend-remove") {
        const auto friendship = Integer(Field(_form, "friend_id"));
        if (!friendship) return Refusal(400, "request", "Bad friend.");
        if (!store.RemoveFriend(*friendship, me)) return Refusal(200, "friend", "No such friend.");
        return with_count(Response(true));
    }
    return Refusal(404, "request", "Not found.");
}

// Called when a friendship is accepted. Both users gained a friend, so either may now have reached
// three, and the bonus is tried for each. The store checks the number and that it is paid once,
// which makes repeated calls harmless. A bonus of 0 or less turns it off.
void WebService::Befriended(std::int64_t _a, std::int64_t _b) {
    if (config.friend_bonus_coins <= 0) return;
    store.ClaimFriendBonus(_a, kBonusFriends, config.friend_bonus_coins);
    store.ClaimFriendBonus(_b, kBonusFriends, config.friend_bonus_coins);
}

// A closed store answers with an empty object, without the items or update fields.
HttpReply WebService::StoreOffer() const {
    if (config.menu_store != "1") return JsonReply(200, Json::object());
    Json items = Json::array();
    for (const auto& item : config.store_items)
        items.push_back({{"id", item.id},
                         {"type", item.type},
                         {"name", item.name},
                         {"price", item.price},
                         {"promo", item.promo}});
    // Seconds until the next multiple of the period, counted from the clock's zero. With a period
    // of 86400 and a clock of 100000, 100000 % 86400 is 13600, which leaves 72800. Exactly on a
    // multiple the full period is given, not 0.
    const std::int64_t update = config.store_update_seconds - clock() % config.store_update_seconds;
    return JsonReply(200, {{"update", update}, {"items", items}});
}

// Serves a request in one blocking call. Its offload runs the slow step and the follow-up at once,
// one after the other, so the reply is filled in before Serve returns. The captured reference to
// the local reply depends on that.
HttpReply WebService::Handle(const HttpExchange& _request) {
    HttpReply out;
    Serve(
        _request, [&out](HttpReply _reply) { out = std::move(_reply); },
        [](const std::function<void()>& _slow, const std::function<void()>& _then) {
            _slow();
            _then();
        });
    return out;
}

// Only the sign-in paths may answer after this call has returned, so the caller must keep what the
// respond function needs until then. A 405 carries an Allow header with the method that would be
// accepted, as HTTP asks.
void WebService::Serve(const HttpExchange& _request, const Respond& _respond, const Offload& _offload) {
    if (_request.path == "/auth-local") {
        if (_request.method != "POST") {
            HttpReply reply = Refusal(405, "request", "Method not allowed.");
            reply.headers.emplace_back("Allow", "POST");
            return _respond(std::move(reply));
        }
        return AuthLocal(_request, _respond, _offload);
    }
    if (_request.path == "/auth-google") {
        if (_request.method != "POST") {
            HttpReply reply = Refusal(405, "request", "Method not allowed.");
            reply.headers.emplace_back("Allow", "POST");
            return _respond(std::move(reply));
        }
        return AuthGoogle(_request, _respond, _offload);
    }
    if (_request.path == "/auth-apple") {
        if (_request.method != "POST") {
            HttpReply reply = Refusal(405, "request", "Method not allowed.");
            reply.headers.emplace_back("Allow", "POST");
            return _respond(std::move(reply));
        }
        return AuthApple(_request, _respond, _offload);
    }
    _respond(Answer(_request));
}

// Routes everything that needs no slow work. Public paths come first, then the ones that handle
// the session in their own way, and last those that need a signed-in user, which share a single
// check.
HttpReply WebService::Answer(const HttpExchange& _request) {
    const std::string& path = _request.path;
    const bool get = _request.method == "GET";
    const bool post = _request.method == "POST";
    const auto wrong_method = [](const char* _allow) {
        HttpReply reply = Refusal(405, "request", "Method not allowed.");
        reply.headers.emplace_back("Allow", _allow);
        return reply;
    };

    if (path == "/online.json") {
        if (!get) return wrong_method("GET");
        return JsonReply(200, {{"username_min", config.username_min},
                               {"username_max", config.username_max},
                               {"version", 0.8},
                               {"menu_online", config.menu_online},
                               {"menu_store", config.menu_store},
                               {"mm_custom", config.mm_custom},
                               {"mm_quick", config.mm_quick},
                               {"mm_ranked", config.mm_ranked},
                               {"store_new", 0},
                               {"store_next", 0},
                               {"friend_bonus_coins", config.friend_bonus_coins}});
    }
    if (path == "/terms" || path == "/privacy") {
        if (!get) return wrong_method("GET");
        HttpReply reply;
        reply.body = path == "/terms" ? config.terms_text : config.privacy_text;
        reply.content_type = "text/plain; charset=utf-8";
        return reply;
    }
    if (path == "/health") {
        if (!get) return wrong_method("GET");
        const bool healthy = store.Healthy();
        return JsonReply(healthy ? 200 : 503, {{"status", healthy ? "ok" : "store unavailable"}});
    }
    // These three stand before the shared session check: Login answers a lapsed session with 200
    // instead of 401, the offer is the same for everyone, and Logout succeeds without a session.
    if (path == "/user/login") return get ? Login(_request) : wrong_method("GET");
    if (path == "/user/store.json") return get ? StoreOffer() : wrong_method("GET");
    if (path == "/user/logout") return post ? Logout(_request) : wrong_method("POST");

    // The checks below run in a fixed order: unknown path 404, wrong method 405, wrong body 415,
    // no session 401. A path has to be listed here as well as handled further down. Any
    // /user/friend- path counts as known, and Friends answers 404 for those it does not handle.
    const bool known = path == "/user/terms-agree" || path == "/user/username-set" || path == "/user/get" ||
                       path == "/user/items" || path == "/user/loadout" || path == "/user/buy" ||
                       path.rfind("/user/friend-", 0) == 0;
    if (!known) return Refusal(404, "request", "Not found.");
    const bool wants_get = path == "/user/items";
    if (wants_get ? !get : !post) return wrong_method(wants_get ? "GET" : "POST");
    const auto form = Form(_request);
    if (!form) return Refusal(415, "request", "Send a form.");
    const auto id = SessionUser(_request);
    if (!id) return Refusal(401, "auth", "Not signed in.");
    auto user = store.User(*id);
    // A session whose account cannot be read is treated like no session.
    if (!user) return Refusal(401, "auth", "Not signed in.");

    if (path.rfind("/user/friend-", 0) == 0) return Friends(path, *form, *user);
    if (path == "/user/terms-agree") {
        // The word must match the configured one exactly. What is stored is the version in force
        // now, not one named by the client.
        if (Field(*form, "agree") != config.terms_agree_word)
            return Refusal(400, "terms", "Terms not agreed.");
        if (!store.SetTermsVersion(*id, config.terms_version))
            return Refusal(500, "server", "Try again later.");
        return JsonReply(200, Response(true));
    }
    if (path == "/user/username-set") {
        const std::string name = Field(*form, "username");
        const auto length = static_cast<int>(name.size());
        if (length < config.username_min || length > config.username_max)
            return Refusal(200, "username",
                           "Use " + std::to_string(config.username_min) + " to " +
                               std::to_string(config.username_max) + " characters.");
        if (!NameCharacters(name)) return Refusal(200, "username", "Use only a-z, 0-9, _ and -.");
        // The store decides whether the name is free while setting it. Asking beforehand would
        // leave a gap in which another user could take the name.
        switch (store.SetUsername(*id, name)) {
            case Store::NameResult::Set:
                break;
            case Store::NameResult::Taken:
                return Refusal(200, "username", "Username taken.");
            case Store::NameResult::Failed:
                return Refusal(500, "server", "Try again later.");
        }
        // The record was read before the change, so the new name is put in by hand instead of
        // reading the account again.
        user->username = name;
        Json body = Response(true);
        body["user"] = UserRecord(*user, true);
        return JsonReply(200, body);
    }
    if (path == "/user/get") {
        const auto other = Integer(Field(*form, "id"));
        if (!other) return Refusal(400, "request", "Bad id.");
        const auto found = store.User(*other);
        if (!found) return Refusal(404, "user", "No such user.");
        Json body = Response(true);
        // Asking for one's own id shows the real balance and bonus; for another id they stay
        // hidden.
        body["user"] = UserRecord(*found, *other == *id, store.FriendshipBetween(*id, *other));
        body["user"]["online"] = Online(*other);
        return JsonReply(200, body);
    }
    if (path == "/user/items") {
        std::string csv;
        // The comma goes before every item but the first: two items a and b give "a,b", and no
        // items give an empty string.
        for (const auto& item : store.Items(*id)) csv += (csv.empty() ? "" : ",") + item;
        return JsonReply(200, {{"items_csv", csv}});
    }
    if (path == "/user/loadout") {
        const Json loadout = Json::parse(Field(*form, "loadout"), nullptr, false);
        // An empty or missing field does not parse and is refused too, while "{}" is valid and
        // stands for a loadout with nothing in it.
        if (loadout.is_discarded() || !loadout.is_object()) return Refusal(400, "loadout", "Bad loadout.");
        Json kept = Json::object();
        // One unknown slot or bad value refuses the whole loadout, so nothing is stored in part.
        // The new loadout is not merged with the old one: slots left out here read back as empty.
        for (const auto& [slot, value] : loadout.items()) {
            const bool known_slot = std::any_of(std::begin(kLoadoutSlots), std::end(kLoadoutSlots),
                                                [&](const char* _s) { return slot == _s; });
            if (!known_slot || !value.is_string() ||
                value.get_ref<const std::string&>().size() > kMaxLoadoutValue ||
                !NameCharacters(value.get_ref<const std::string&>()))
                return Refusal(400, "loadout", "Bad loadout.");
            kept[slot] = value;
        }
        if (!store.SetLoadout(*id, Dump(kept))) return Refusal(500, "server", "Try again later.");
        return JsonReply(200, Response(true));
    }
    // "/user/buy"
    const auto item_id = Integer(Field(*form, "store_item_id"));
    if (!item_id) return Refusal(400, "request", "Bad store item.");
    if (config.menu_store != "1") return Refusal(200, "store", "The store is closed.");
    // The client names only an id; type, name and price come from the configuration, so the price
    // cannot be set by the request.
    const auto offer = std::find_if(config.store_items.begin(), config.store_items.end(),
                                    [&](const twd::StoreOffer& _o) { return _o.id == *item_id; });
    if (offer == config.store_items.end()) return Refusal(200, "store", "Not in the store.");
    // The item is recorded as type and name joined by a dash, so type "camp" and name "stone"
    // become "camp-stone". Changing either in the configuration makes it another item, which an
    // earlier buyer does not own.
    switch (store.Buy(*id, offer->type + "-" + offer->name, offer->price, clock())) {
        case Store::BuyResult::Bought:
            break;
        case Store::BuyResult::AlreadyOwned:
            return Refusal(200, "store", "Already owned.");
        case Store::BuyResult::TooFewCoins:
            return Refusal(200, "store", "Not enough coins.");
        case Store::BuyResult::NoUser:
            return Refusal(401, "auth", "Not signed in.");
        case Store::BuyResult::Failed:
            return Refusal(500, "server", "Try again later.");
    }
    Json body = Response(true);
    // Read again because the record from before still has the old balance. If this fails, the
    // purchase has already been made, so the answer stays a success without the user.
    if (const auto updated = store.User(*id)) body["user"] = UserRecord(*updated, true);
    return JsonReply(200, body);
}

}  // namespace twd
