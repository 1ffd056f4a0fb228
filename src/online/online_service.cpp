/*
 * Talks to the online service over two channels: HTTP requests for accounts, friends, store and
 * status, and one socket for matchmaking, invites, counters and notifications. Poll drives both,
 * along with a browser sign-in in progress, so its caller has to keep calling it. A sign-in stores
 * an account id in the preferences, SessionCheck turns the HTTP session into client_user, and
 * Connect then lends that session's cookies to the socket. Logout undoes all of this. What the
 * player should see goes through view(), and a found match is handed on there by MatchJoin.
 */
#include "online/online_service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>

#include "online/google_signin.h"
#include "online/online_socket.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace twd {

namespace {

// Marks a literal text code for the translation checks; the interface translates it.
constexpr const char* TextCode(const char* _code) {
    return _code;
}

// The clock's microseconds go into the query string, so that successive requests differ and a
// cached copy of an earlier reply does not answer them.
std::string Breaker() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return CacheBreaker(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// A POST whose reply is an APIResponse.
void PostResponse(HttpClient& _http, const std::string& _url, const HttpClient::Fields& _fields,
                  OnlineService::ResponseDone _done) {
    // The body is read whatever the HTTP status, unlike in ItemsGet and StoreGet, which read it on
    // success alone. Callers get the raw result beside the reply and have to look at it to tell a
    // failed request from a refusal by the service.
    _http.PostForm(_url, _fields, [done = std::move(_done)](const HttpResult& _r) {
        APIResponse reply;
        ReadApi(_r.body, reply);
        if (done) done(_r, reply);
    });
}

}  // namespace

// The remembered sign-in ids are loaded at once because AuthorisationCheck decides from them
// whether there is a session worth asking about.
OnlineService::OnlineService(Prefs& _prefs, Options _options)
    : prefs_(_prefs), options_(std::move(_options)) {
    login_apple_id = prefs_.GetString("login_apple_id");
    login_google_id = prefs_.GetString("login_google_id");
    login_local_id = prefs_.GetString("login_local_id");
}

// Defined here, where the client, sign-in and socket headers are included, because a unique_ptr
// needs the complete type to delete what it owns.
OnlineService::~OnlineService() = default;

// Built on first use, with the cookie and certificate files as options_ holds them at that moment;
// changing those options later does not reach the existing client. Connect also comes through here
// for its cookies.
HttpClient& OnlineService::http() {
    if (!http_) {
        HttpClient::Options http;
        http.cookie_file = options_.cookie_file;
        http.ca_file = options_.ca_file;
        http_ = std::make_unique<HttpClient>(http);
    }
    return *http_;
}

// Handlers run inside these calls may start requests, sign out or replace the socket, so each
// member is tested just before its own turn.
void OnlineService::Poll() {
    if (http_) http_->Poll();
    if (google_) google_->Poll();
    if (manager_) manager_->Poll();
    // The current socket's Poll has returned by now, so a socket that closed itself through a "dc"
    // event can be destroyed here. Destroying it inside Disconnect would free the object whose
    // handler is still running.
    retired_.clear();
}

// Gives -1 while no account is known. Logout deletes the stored key, which brings the -1 back.
std::int64_t OnlineService::online_id() const {
    return prefs_.GetInt("user_id", -1);
}

// The versions have to be equal: a newer service closes the online menus in StatusCheck just as an
// older one does.
bool OnlineService::VersionCheck() const {
    // As the client's own float: 0.8 read from the reply is not the float 0.8 widened.
    return static_cast<float>(data.version) == service_version;
}

int OnlineService::CoinsGet() const {
    return prefs_.GetInt("user_coins", 0);
}

// Written to disk at once. The next successful SessionCheck replaces the number with the service's
// own count.
void OnlineService::CoinsSet(int _coins) {
    prefs_.SetInt("user_coins", _coins);
    prefs_.Save();
}

// ---- plain requests ----

void OnlineService::FriendsList(ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/friend-list", {}, std::move(_done));
}

void OnlineService::FriendRequestList(int /*_page*/, ResponseDone _done) {
    // The list is asked for from its start, one page of the menu's rows.
    PostResponse(http(), options_.address + "/user/friend-request-list", {{"page", "0"}, {"count", "7"}},
                 std::move(_done));
}

void OnlineService::FriendFind(const std::string& _name, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/friend-find", {{"username", _name}}, std::move(_done));
}

void OnlineService::FriendRequest(std::int64_t _user_id, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/friend-request", {{"user_id", std::to_string(_user_id)}},
                 std::move(_done));
}

void OnlineService::FriendRequestResponse(std::int64_t _friend_id, bool _accept, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/friend-request-response",
                 {{"id", std::to_string(_friend_id)}, {"action", _accept ? "accept" : "reject"}},
                 std::move(_done));
}

void OnlineService::FriendRemove(std::int64_t _friend_id, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/friend-remove",
                 {{"friend_id", std::to_string(_friend_id)}}, std::move(_done));
}

void OnlineService::UserGet(const std::string& _id, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/get", {{"id", _id}}, std::move(_done));
}

void OnlineService::ItemsGet(std::function<void(const HttpResult&, const APIUserItems&)> _done) {
    http().Get(options_.address + "/user/items", [done = std::move(_done)](const HttpResult& _r) {
        APIUserItems items;
        if (Ok(_r)) ReadApi(_r.body, items);
        if (done) done(_r, items);
    });
}

void OnlineService::LoadoutUpload(const std::string& _loadout_json) {
    // Without an account there is nothing to attach the loadout to, so the call does nothing. When
    // it is sent, the null callback means a failure is not reported.
    if (!logged_in()) return;
    http().PostForm(options_.address + "/user/loadout", {{"loadout", _loadout_json}}, nullptr);
}

void OnlineService::StoreGet(std::function<void(const HttpResult&, const APIResponseStore&)> _done) {
    http().Get(options_.address + "/user/store.json?" + Breaker(),
               [done = std::move(_done)](const HttpResult& _r) {
                   APIResponseStore store;
                   if (Ok(_r)) ReadApi(_r.body, store);
                   if (done) done(_r, store);
               });
}

void OnlineService::StoreBuy(std::int64_t _store_item_id, ResponseDone _done) {
    PostResponse(http(), options_.address + "/user/buy", {{"store_item_id", std::to_string(_store_item_id)}},
                 std::move(_done));
}

// ---- status, sign-in, session, terms, user name ----

namespace {

// The preference keys a sign-out forgets.
constexpr const char* kSignOutKeys[] = {
    "user_id",        "login_apple_id",   "login_google_id", "login_local_id",
    "items",          "loadout-camp",     "loadout-hut",     "loadout-outpost",
    "loadout-castle", "loadout-fortress", "loadout-medal1",  "loadout-medal2",
    "loadout-medal3", "loadout-medal4",   "loadout-medal5",  "loadout-medal6"};

// Accepts a text only if all of it is one number: "42" passes, while "", "42x", " 42" and a value
// too big for long long fail. After a failure _out may still have changed ("42x" stores 42), so a
// caller that uses it regardless must reset it first.
bool ReadWhole(const std::string& _text, long long& _out) {
    const char* b = _text.data();
    const char* e = b + _text.size();
    auto r = std::from_chars(b, e, _out);
    return !_text.empty() && r.ec == std::errc() && r.ptr == e;
}

// Empty fields are kept and the result has at least one element: "a::b" gives "a", "", "b", and an
// empty text gives one empty string. Callers may therefore read element 0 without a check.
std::vector<std::string> Split(const std::string& _text, char _sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = _text.find(_sep, start);
        out.push_back(_text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return out;
}

// An event argument as text (the service sends text; a number is taken as its digits).
std::string ArgText(const OnlineSocket::Json& _args, size_t _i) {
    // A missing argument reads as an empty text, so handlers need no length check of their own.
    // Values that are neither text nor whole numbers come out as their JSON form, such as "true".
    if (!_args.is_array() || _i >= _args.size()) return "";
    const auto& v = _args[_i];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return v.dump();
}

}  // namespace

// Reads the form InviteReceived stores: "match:ann:host:12:tok" gives type "match", username
// "ann", address "host", match 12 and token "tok". The colon separates the fields, so no field can
// contain one. Fields that are absent, and a match number that is not a whole number from 0 to the
// int maximum, leave the defaults in place.
InviteEntry InviteEntry::Parse(const std::string& _entry) {
    InviteEntry e;
    const auto f = Split(_entry, ':');
    e.type = f[0];
    if (f.size() > 1) e.username = f[1];
    if (e.type == "match") {
        if (f.size() > 2) e.address = f[2];
        long long id = -1;
        if (f.size() > 3 && ReadWhole(f[3], id) && id >= 0 && id <= std::numeric_limits<int>::max())
            e.match_id = static_cast<int>(id);
    }
    if (f.size() > 4) e.token = f[4];
    return e;
}

// Shared by the local and Google sign-ins, so that both describe the device to the service in the
// same way.
void OnlineService::DeviceFields(HttpClient::Fields& _fields) const {
    _fields.push_back({"login_app", "Tidewold"});
    _fields.push_back({"login_device_model", options_.device_model});
    _fields.push_back({"login_device_name", options_.device_name});
    _fields.push_back({"login_device_type", options_.device_type});
}

// Answers through _done whether the online menu, or with _shop the store, may open. Each path ends
// in one call of _done; without internet it comes before this method returns, otherwise when the
// reply arrives.
void OnlineService::StatusCheck(bool _shop, bool _prompt, std::function<void(bool)> _done) {
    if (!view().InternetCheck(_prompt)) {
        if (_done) _done(false);
        return;
    }
    http().Get(options_.address + "/online.json?" + Breaker(),
               [this, _shop, _prompt, done = std::move(_done)](const HttpResult& _r) {
                   if (!Ok(_r)) {
                       view().OverlayConfirm("", TextCode("error"), TextCode("button_ok"),
                                             TextCode("button_ok"), true, 3);
                       // Status 0 means that no reply came at all. An HTTP error such as 500 shows
                       // "error_response", while status 0 shows "error_service_issue".
                       if (_prompt) StatusCheckFail(_r.status != 0 ? "response" : "service_issue");
                       if (done) done(false);
                       return;
                   }
                   // An empty object counts as closed. It returns before data is touched, so the
                   // values of the last full reply stay.
                   if (_r.body == "{}") {
                       if (done) done(false);
                       return;
                   }
                   // Every read starts from the defaults: a field the reply lacks has its default.
                   OnlineServiceData fresh;
                   ReadApi(_r.body, fresh);
                   data = fresh;
                   view().StatusShown(data);
                   // The switches arrive as text, and anything but "1" is closed. data is already
                   // replaced at this point, which VersionCheck relies on.
                   const bool open = (_shop ? data.menu_store : data.menu_online) == "1";
                   if (done) done(open && VersionCheck());
               });
}

// The argument is the tail of a text code: "login" becomes "error_login". A new error type
// therefore needs a translated text under the joined name.
void OnlineService::StatusCheckFail(const std::string& _error_type) {
    view().OverlayConfirm("online-error", "error_" + _error_type, TextCode("button_back"),
                          TextCode("button_cancel"), true, 0);
}

// A remembered id is only a hint that a session may exist; SessionCheck asks the service whether
// it still holds. With no id the answer is false without any request.
void OnlineService::AuthorisationCheck(bool _prompts, std::function<void(bool)> _done) {
    if (!view().InternetCheck(false)) {
        if (_done) _done(false);
        return;
    }
    // Sign in with Apple exists only on Apple's platforms.
    // Without a platform's Google client there is no silent sign-in to ask: the service's
    // session stands for the account.
    if (!login_local_id.empty() || !login_google_id.empty()) {
        SessionCheck(_prompts, std::move(_done));
        return;
    }
    Log::App("not logged in before?");
    if (_done) _done(false);
}

// Asks the service whom the stored cookies belong to. A reply with a user fills client_user and
// the preferences, a pending action keeps the session but answers false, and any other readable
// refusal signs this device out.
void OnlineService::SessionCheck(bool _prompts, std::function<void(bool)> _done) {
    http().Get(options_.address + "/user/login?t=" + Breaker(),
               [this, _prompts, done = std::move(_done)](const HttpResult& _r) {
                   auto finish = [&](bool _ok) {
                       if (done) done(_ok);
                   };
                   // No reply says nothing about the session, so the account ids and cookies are
                   // kept and a later check can still succeed.
                   if (_r.status == 0) {
                       if (_prompts) StatusCheckFail("service_issue");
                       return finish(false);
                   }
                   if (!Ok(_r)) {
                       // The body is the service's error text; it carries no secret.
                       Log::App("login fail: " + std::to_string(_r.status) + " " + _r.body);
                       // This message is shown even when _prompts is false. The stored ids stay
                       // here too, since an HTTP error does not prove that the session has ended.
                       StatusCheckFail("login");
                       return finish(false);
                   }
                   APIResponse reply;
                   ReadApi(_r.body, reply);
                   if (reply.success && reply.has_user) {
                       client_user = reply.user;
                       // The view gets the address of the member's copy; the local reply is gone
                       // once this callback returns.
                       view().UserSetup(&*client_user);
                       const APIUserLoadout& l = reply.user.loadout;
                       const std::pair<const char*, const std::string*> slots[] = {
                           {"medal1", &l.medal1}, {"medal2", &l.medal2},    {"medal3", &l.medal3},
                           {"medal4", &l.medal4}, {"medal5", &l.medal5},    {"medal6", &l.medal6},
                           {"camp", &l.camp},     {"hut", &l.hut},          {"outpost", &l.outpost},
                           {"castle", &l.castle}, {"fortress", &l.fortress}};
                       // Only slots where the service holds a value that differs from this
                       // device's are applied. An unset castle counts as "classic", so a service
                       // value of "classic" on a fresh device causes no change, while an empty
                       // service value never clears a local choice.
                       for (auto& [slot, value] : slots) {
                           const std::string local =
                               prefs_.GetString(std::string("loadout-") + slot,
                                                std::string(slot) == "castle" ? "classic" : "");
                           if (!value->empty() && *value != local) view().LoadoutApply(slot, *value);
                       }
                       prefs_.SetInt("user_id", static_cast<int>(reply.user.id));
                       prefs_.SetInt("user_coins", static_cast<int>(reply.user.coins));
                       prefs_.Save();
                       return finish(true);
                   }
                   // The account is recognised but has to agree to the terms or choose a name
                   // first. There is no Logout on this path, because TermsAgree and UsernameSet
                   // need the session to finish the step. Only the first error is looked at.
                   if (!reply.errors.empty() && reply.errors[0].type == "action-required") {
                       if (_prompts) {
                           if (reply.errors[0].error == "Agree TOS.") {
                               TermsPrompt(reply.errors[0].details);
                           } else if (reply.errors[0].error == "Set username.") {
                               view().UsernamePrompt("set");
                           } else {
                               Log::App("Unknown error.");
                           }
                       }
                       return finish(false);
                   }
                   // The service answered but knows no such session, so a sign-out request would
                   // be pointless: the local state and cookies are dropped without a prompt.
                   Logout(true, false);
                   finish(false);
               });
}

// Signs in to an account kept by the service itself, or makes one when _create is set; both use
// the same request and differ by one field. The dialogue closes first and opens again only if the
// service refuses.
void OnlineService::LoginLocal(const std::string& _username, const std::string& _password, bool _create) {
    view().LoginDialogue(false);
    HttpClient::Fields fields{{"username", _username}, {"password", _password}};
    if (_create) fields.push_back({"create", "1"});
    DeviceFields(fields);
    http().PostForm(options_.address + "/auth-local", fields, [this, _username](const HttpResult& _r) {
        if (Ok(_r)) {
            Log::Dev("local success");
            // The name is what marks this device as signed in for AuthorisationCheck. The password
            // goes into the request and is not stored here.
            login_local_id = _username;
            prefs_.SetString("login_local_id", _username);
            prefs_.Save();
            if (!online_menu_next.empty()) view().MenuCheck(online_menu_next);
            return;
        }
        // Without a reply there is no reason to show beside the fields, so the dialogue stays
        // closed and the player returns to the main menu.
        if (_r.status == 0) {
            Log::Dev("local failure");
            view().OverlayConfirm("", TextCode("error_login_http"), TextCode("button_ok"),
                                  TextCode("button_cancel"), true, 1);
            view().MenuSet("main", false);
            return;
        }
        // The dialogue opens again with the reason, keeping the name typed.
        const char* code = _r.status == 401   ? TextCode("error_server_local_login")
                           : _r.status == 409 ? TextCode("error_server_local_taken")
                           : _r.status == 429 ? TextCode("error_server_local_limit")
                           : _r.status == 400 ? TextCode("error_server_local_fields")
                                              : TextCode("error_login_http");
        view().LoginDialogue(true);
        view().LoginError(code);
    });
}

// The id and secret are replaced even by empty texts, but an empty URL keeps the one already set.
// LoginPrompt copies the id and sign-in URL when it starts, so call this before it.
void OnlineService::GoogleClientSet(const std::string& _client_id, const std::string& _client_secret,
                                    const std::string& _auth_url, const std::string& _token_url) {
    options_.google_client_id = _client_id;
    options_.google_client_secret = _client_secret;
    if (!_auth_url.empty()) options_.google_auth_url = _auth_url;
    if (!_token_url.empty()) options_.google_token_url = _token_url;
}

// Starts the Google sign-in, whose answer comes later: the player signs in on a browser page, Poll
// drives the wait, and GoogleCode receives the result.
void OnlineService::LoginPrompt(const std::string& _type) {
    view().LoginDialogue(false);
    if (_type == "apple") {
        Log::App("Apple auth not available on this platform.");
        return;
    }
    if (_type != "google" || !google_available()) {
        Log::App("Invalid LoginPrompt type or not compatible with Google login plugin.");
        return;
    }
    GoogleSignIn::Options o;
    o.client_id = options_.google_client_id;
    o.auth_url = options_.google_auth_url;
    // Replacing the object drops any earlier attempt still waiting, so one sign-in at most is
    // open.
    google_ = std::make_unique<GoogleSignIn>(o);
    const std::string page = google_->Begin(
        [this](const std::string& _code, const std::string& _verifier, const std::string& _redirect,
               const std::string& _error) { GoogleCode(_code, _verifier, _redirect, _error); });
    // Without an open page the player could never answer, so the attempt is dropped at once
    // instead of being polled for nothing.
    if (page.empty() || !view().OpenUrl(page)) {
        Log::Dev("Google Login Failed");
        google_.reset();
        view().MenuSet("main", false);
    }
}

void OnlineService::GoogleFailed(const std::string& _text_code) {
    view().OverlayConfirm("", _text_code, TextCode("button_ok"), TextCode("button_cancel"), true, 1);
    view().MenuSet("main", false);
}

// Second half of the Google sign-in, in two chained requests: the code is exchanged for an id
// token at Google's token URL, then that token is posted to the service, whose acceptance is what
// signs the player in. The verifier and redirect address must be the ones the browser page was
// opened with, or the exchange is refused.
void OnlineService::GoogleCode(const std::string& _code, const std::string& _verifier,
                               const std::string& _redirect_uri, const std::string& _error) {
    if (_code.empty()) {
        // Refused or abandoned in the browser: nothing to tell beyond the log.
        Log::Dev("Google Login Failed: " + _error);
        view().MenuSet("main", false);
        return;
    }
    HttpClient::Fields token{{"grant_type", "authorization_code"},
                             {"code", _code},
                             {"client_id", options_.google_client_id},
                             {"code_verifier", _verifier},
                             {"redirect_uri", _redirect_uri}};
    // Left out when none is configured, rather than sent as an empty field.
    if (!options_.google_client_secret.empty())
        token.push_back({"client_secret", options_.google_client_secret});
    http().PostForm(options_.google_token_url, token, [this](const HttpResult& _r) {
        // With exceptions switched off, a malformed body parses to a discarded value. That is not
        // an object, so it ends as an empty token below instead of throwing out of the callback.
        const auto reply = nlohmann::json::parse(_r.body, nullptr, false);
        const std::string id_token =
            Ok(_r) && reply.is_object() && reply.contains("id_token") && reply["id_token"].is_string()
                ? reply["id_token"].get<std::string>()
                : std::string();
        if (id_token.empty()) {
            Log::Dev("Google Login Failed");
            view().MenuSet("main", false);
            return;
        }
        // Only read for the account's id and names; the service checks the token itself.
        const auto claims = nlohmann::json::parse(JwtPayload(id_token), nullptr, false);
        // A claim that is missing or not text reads as empty, so the optional names are simply
        // left out of the request.
        auto claim = [&](const char* _name) {
            return claims.is_object() && claims.contains(_name) && claims[_name].is_string()
                       ? claims[_name].get<std::string>()
                       : std::string();
        };
        HttpClient::Fields fields{{"id_token", id_token}};
        DeviceFields(fields);
        if (!claim("given_name").empty()) fields.push_back({"name_first", claim("given_name")});
        if (!claim("family_name").empty()) fields.push_back({"name_last", claim("family_name")});
        // "sub" is the account's lasting identifier in an OpenID token, unlike a name, which may
        // change.
        const std::string account = claim("sub");
        http().PostForm(options_.address + "/auth-google", fields, [this, account](const HttpResult& _a) {
            if (Ok(_a)) {
                Log::Dev("google success");
                // Stored only after the service has accepted the token, so a refused sign-in
                // leaves no id behind for AuthorisationCheck.
                login_google_id = account;
                prefs_.SetString("login_google_id", account);
                prefs_.Save();
                if (!online_menu_next.empty()) view().MenuCheck(online_menu_next);
            } else if (_a.status != 0) {
                Log::Dev("google failure");
                GoogleFailed(TextCode("error_server_google_login"));
            } else {
                GoogleFailed(TextCode("error_server_google_error"));
            }
        });
    });
}

// Local state goes first, so the player is signed out here whatever the service answers. With
// _local_only, or without internet, no request is made; otherwise the cookies must outlast the
// sending of it, since they tell the service which session to end.
void OnlineService::Logout(bool _local_only, bool _prompt) {
    google_.reset();
    client_user.reset();
    login_apple_id.clear();
    login_google_id.clear();
    login_local_id.clear();
    view().UserSetup(nullptr);
    // The loadout goes as well, so that the next account's SessionCheck compares its slots with an
    // unset device and not with the previous player's choices.
    for (const char* key : kSignOutKeys) prefs_.DeleteKey(key);
    prefs_.Save();
    // The socket spoke for the session that ends here.
    Disconnect();
    if (_local_only || !view().InternetCheck(true)) {
        http().ClearCookies();
        return;
    }
    logout_busy = true;
    view().LogoutBusy(true);
    http().PostForm(options_.address + "/user/logout", {}, [this, _prompt](const HttpResult& _r) {
        // The service has been told (or cannot be): this device keeps no session either way.
        http().ClearCookies();
        if (_r.status == 0) {
            // The leading letter is left off so that "Timeout" and "timeout", or "Timed out" and
            // "timed out", both match. A timeout gets its own text.
            const bool slow = _r.error.find("imeout") != std::string::npos ||
                              _r.error.find("imed out") != std::string::npos;
            StatusCheckFail(slow ? "login_http_other" : "login_http");
        } else {
            APIResponse reply;
            ReadApi(_r.body, reply);
            if (Ok(_r) && reply.success) {
                if (_prompt)
                    view().OverlayConfirm("", TextCode("logout"), TextCode("button_ok"),
                                          TextCode("button_cancel"), true, -1);
            } else if (_prompt) {
                view().OverlayConfirm("", TextCode("error_logout"), TextCode("button_ok"),
                                      TextCode("button_cancel"), true, 1);
            }
        }
        logout_busy = false;
        view().LogoutBusy(false);
    });
}

void OnlineService::TermsPrompt(const std::string& _details) {
    view().TermsPrompt(_details);
}

// Continues what SessionCheck interrupted: after the agreement the menu the player was heading for
// is checked again, or "online" if none was noted.
void OnlineService::TermsAgree() {
    view().TermsClose();
    http().PostForm(options_.address + "/user/terms-agree", {{"agree", options_.terms_agree_word}},
                    [this](const HttpResult& _r) {
                        if (Ok(_r)) {
                            view().MenuCheck(online_menu_next.empty() ? "online" : online_menu_next);
                        } else {
                            view().OverlayConfirm("", TextCode("error"), TextCode("button_ok"),
                                                  TextCode("button_ok"), true, 3);
                        }
                    });
}

// _done runs on every outcome. reply is filled only after a successful HTTP status; otherwise it
// holds its defaults, and _done has to look at the raw result.
void OnlineService::UsernameSet(const std::string& _username, ResponseDone _done) {
    http().PostForm(
        options_.address + "/user/username-set", {{"username", _username}},
        [this, done = std::move(_done)](const HttpResult& _r) {
            APIResponse reply;
            if (_r.status == 0) {
                view().UsernameClose();
                view().MenuSet("main", false);
                view().OverlayConfirm("online-error", TextCode("error_service_issue"),
                                      TextCode("button_back"), TextCode("button_cancel"), true, 0);
            } else if (Ok(_r)) {
                ReadApi(_r.body, reply);
                if (reply.success) {
                    view().UsernameClose();
                    view().MenuCheck("online");
                } else {
                    // The dialogue stays open with the service's first error, so the player can
                    // try another name.
                    view().UsernameError(reply.errors.empty() ? "Unknown error!" : reply.errors[0].error);
                }
            }
            if (done) done(_r, reply);
        });
}

// ---- the service socket ----

void OnlineService::Connect(bool /*_silent*/) {
    // Closes an earlier socket first, which also ends a search running on it, so two sockets never
    // report to this object together.
    Disconnect();
    UrlParts parts;
    if (!ParseServiceUrl(options_.address, parts)) {
        Log::App("(OnlineService) Manager error..cannot use the address " + options_.address);
        return;
    }
    OnlineSocket::Options o;
    o.url = options_.address;
    o.query = {{"gc", "twd"}};
    // The cookies are copied now and make the socket speak for the signed-in account. Connect
    // therefore belongs after the sign-in, and a new session needs a new Connect.
    o.cookie = http().CookieHeader(parts.host);
    o.ca_file = options_.ca_file;
    manager_ = std::make_unique<OnlineSocket>(std::move(o));
    // The handlers are all registered before m.Connect() at the end, so that no early event finds
    // its handler missing.
    OnlineSocket& m = *manager_;
    m.On("connect", [this](const OnlineSocket::Json&) {
        // Set before the request below, because FriendsOnlineCountGet sends nothing while this is
        // false.
        connected = true;
        FriendsOnlineCountGet();
    });
    m.On("disconnect", [this](const OnlineSocket::Json&) {
        connected = false;
        // A dropped connection loses the search, and the player is told so. Disconnect, called on
        // purpose, ends it without a message.
        if (matchmaking) MMCancel(true);
    });
    m.On("connect_error",
         [](const OnlineSocket::Json& _a) { Log::App("(OnlineService) Manager error.." + ArgText(_a, 0)); });
    m.On("dc", [this](const OnlineSocket::Json&) { Disconnect(); });
    m.On("mm", [this](const OnlineSocket::Json& _a) { MMResult(ArgText(_a, 0)); });
    m.On("mm-meta", [this](const OnlineSocket::Json& _a) { MMMeta(ArgText(_a, 0)); });
    m.On("online-count", [this](const OnlineSocket::Json& _a) { FriendsOnlineCountSet(ArgText(_a, 0)); });
    m.On("request-count", [this](const OnlineSocket::Json& _a) { FriendRequestCountSet(ArgText(_a, 0)); });
    m.On("inv-m", [this](const OnlineSocket::Json& _a) { InviteReceived("match", ArgText(_a, 0)); });
    m.On("not", [this](const OnlineSocket::Json& _a) {
        // The arguments are type, data and user id; a notification without an id keeps 0.
        long long user = 0;
        ReadWhole(ArgText(_a, 2), user);
        NotificationAdd(ArgText(_a, 0), ArgText(_a, 1), user);
    });
    m.Connect();
}

// May be called with no socket open. Afterwards manager_ is null, which is why the senders test it
// before they emit.
void OnlineService::Disconnect() {
    if (manager_) {
        manager_->Close();
        // It may be this socket's own handler that closes it: it goes once its Poll is done.
        retired_.push_back(std::move(manager_));
    }
    connected = false;
    if (matchmaking) SearchEnded();
}

// Shared end of a search, whether found, failed or cancelled. It lets the screen sleep again,
// which MMSearch had prevented.
void OnlineService::SearchEnded() {
    matchmaking = false;
    view().ScreenSleep(true);
}

void OnlineService::MMSearch(const std::string& _type) {
    view().ScreenSleep(false);
    view().MenuSet("connecting", false);
    mm_status = "Connecting..";
    mm_progress.clear();
    mm_kind = -1;
    mm_status = "...";
    // Quick is 0, ranked is 1 and any other type is 2.
    mm_kind = _type == "quick" ? 0 : _type == "ranked" ? 1 : 2;
    if (manager_) manager_->Emit("mm", OnlineSocket::Json::array({"twd", _type}));
}

// Takes "ok" (search started), "dup" (refused as a duplicate) or a found match as
// "address:match:token". A leading 'c' on the match marks a custom room: "host:c42:tok" joins
// match 42 on host as custom, "host:42:tok" as an ordinary one.
void OnlineService::MMResult(const std::string& _result) {
    if (_result == "ok") {
        matchmaking = true;
        mm_status = "Searching..";
        return;
    }
    if (_result == "dup") {
        SearchEnded();
        view().OverlayConfirm("", TextCode("error_mm_duplicate"), TextCode("ok"), TextCode("no"), true, 3);
        view().MenuSet("", true);
        return;
    }
    const auto f = Split(_result, ':');
    std::string match = f.size() == 3 ? f[1] : "";
    const bool custom = !match.empty() && match[0] == 'c';
    // The mark has to go before ReadWhole, which would reject "c42" as not being a number.
    if (custom) match.erase(0, 1);
    long long id = -1;
    // The range is tested while the id is still a long long, before the cast to int below could
    // change it. A bare "c" fails here too, since nothing is left to read.
    if (f.size() != 3 || !ReadWhole(match, id) || id < 0 || id > std::numeric_limits<int>::max()) {
        SearchEnded();
        mm_status = "Matchmaking error..";
        view().OverlayConfirm("online-error", TextCode("error_maintenance"), TextCode("button_ok"), "", true,
                              0);
        return;
    }
    view().Vibrate();
    mm_status = "Match found!";
    view().Sound("match_ready");
    view().MatchJoin(f[0], static_cast<int>(id), f[2], custom);
    // Clears matchmaking without sending "mm-cancel". If this socket drops during the match, its
    // handler then shows no matchmaking error.
    SearchEnded();
}

// Seconds become a clock text: "45" stays "45", "65" gives "1:05" and "3661" gives "61:01", as
// minutes are not carried into hours. A text that is not a whole number is shown as it came.
std::string OnlineService::MetaText(const std::string& _data) {
    long long s = 0;
    if (!ReadWhole(_data, s)) return _data;
    if (s < 60) return std::to_string(s);
    const long long rest = s % 60;
    return std::to_string(s / 60) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
}

void OnlineService::MMMeta(const std::string& _data) {
    mm_progress = MetaText(_data);
}

// Serves both the player's own cancel, which is sent to the service, and a lost connection, where
// nothing can be sent and a message is shown instead.
void OnlineService::MMCancel(bool _disconnect) {
    if (!matchmaking) return;
    SearchEnded();
    if (_disconnect) {
        view().OverlayConfirm("", TextCode("error_mm_disconnect"), TextCode("ok"), "", true, 0);
    } else if (manager_) {
        manager_->Emit("mm-cancel");
    }
}

void OnlineService::MMEnded() {
    SearchEnded();
}

// Limits a count to one digit: "12" gives 9 and "-3" gives 0. The reset matters for a text like
// "7x", where ReadWhole fails but has already stored 7.
int OnlineService::CounterDigit(const std::string& _count) {
    long long n = 0;
    if (!ReadWhole(_count, n)) n = 0;
    return static_cast<int>(std::clamp<long long>(n, 0, 9));
}

// Only asks; the number arrives later as an "online-count" event and is stored by
// FriendsOnlineCountSet.
void OnlineService::FriendsOnlineCountGet() {
    if (manager_ && connected) manager_->Emit("online-count");
}

void OnlineService::FriendRequestCountGet() {
    if (manager_ && connected) manager_->Emit("request-count");
}

void OnlineService::FriendsOnlineCountSet(const std::string& _count) {
    friends_online_count = CounterDigit(_count);
}

void OnlineService::FriendRequestCountSet(const std::string& _count) {
    friend_request_count = CounterDigit(_count);
}

void OnlineService::InviteReceived(const std::string& _type, const std::string& _result) {
    // The type is put in front so that InviteEntry::Parse finds it as the first field. The list
    // keeps the newest five, dropping the oldest.
    invites.push_back(_type + ":" + _result);
    while (invites.size() > 5) invites.erase(invites.begin());
    // Once the list is full its size stays at 5 although its entries change, so this number is
    // what shows that there is something new.
    ++invites_version;
    view().Sound("match_ready");
}

// An invited match is joined as a custom room, hence the fixed true. The entry is not removed from
// invites here.
void OnlineService::InviteAccept(const std::string& _entry) {
    const InviteEntry e = InviteEntry::Parse(_entry);
    if (e.type != "match") return;
    view().MenuSet("connecting", false);
    view().MatchJoin(e.address, e.match_id, e.token, true);
}

void OnlineService::NotificationAdd(const std::string& _type, const std::string& _data,
                                    std::int64_t _user_id) {
    notifications.emplace_back(_type, _user_id, _data);
    long long n = 0;
    // The counter is text and stops at 9: "3" becomes "4", while "8" and "9" both give "9". A text
    // that is not a number is left alone.
    if (ReadWhole(notification_counter, n)) notification_counter = std::to_string(n >= 8 ? 9 : n + 1);
    view().NotificationAlert();
}

void OnlineService::MatchQuit(int _match_id) {
    // Sent only over a live connection; otherwise the notice is dropped and not kept for later.
    if (manager_ && connected) manager_->Emit("mq", OnlineSocket::Json::array({_match_id}));
}

}  // namespace twd
