#include "online/online_service.h"

#include <chrono>

#include "online/online_socket.h"
#include "platform/prefs.h"

namespace twd {

namespace {

std::string Breaker() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return CacheBreaker(std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

// A POST whose reply is an APIResponse.
void PostResponse(HttpClient& _http, const std::string& _url, const HttpClient::Fields& _fields,
                  OnlineService::ResponseDone _done) {
    _http.PostForm(_url, _fields, [done = std::move(_done)](const HttpResult& _r) {
        APIResponse reply;
        ReadApi(_r.body, reply);
        if (done) done(_r, reply);
    });
}

}  // namespace

OnlineService::OnlineService(Prefs& _prefs, Options _options)
    : prefs_(_prefs), options_(std::move(_options)) {
    login_apple_id = prefs_.GetString("login_apple_id");
    login_google_id = prefs_.GetString("login_google_id");
}

OnlineService::~OnlineService() = default;

HttpClient& OnlineService::http() {
    if (!http_) {
        HttpClient::Options http;
        http.cookie_file = options_.cookie_file;
        http.ca_file = options_.ca_file;
        http_ = std::make_unique<HttpClient>(http);
    }
    return *http_;
}

void OnlineService::Poll() {
    if (http_) http_->Poll();
    if (manager_) manager_->Poll();
}

std::int64_t OnlineService::online_id() const {
    return prefs_.GetInt("user_id", -1);
}

bool OnlineService::VersionCheck() const {
    return static_cast<double>(service_version) == data.version;
}

int OnlineService::CoinsGet() const {
    return prefs_.GetInt("user_coins", 0);
}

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

// ---- to be written: status, sign-in, session, terms, user name, socket ----

void OnlineService::StatusCheck(bool, bool, std::function<void(bool)> _done) {
    if (_done) _done(false);
}
void OnlineService::AuthorisationCheck(bool, std::function<void(bool)> _done) {
    if (_done) _done(false);
}
void OnlineService::SessionCheck(bool, std::function<void(bool)> _done) {
    if (_done) _done(false);
}
void OnlineService::StatusCheckFail(const std::string&) {}
void OnlineService::LoginLocal(const std::string&, const std::string&, bool) {}
void OnlineService::LoginPrompt(const std::string&) {}
void OnlineService::Logout(bool, bool) {}
void OnlineService::TermsAgree() {}
void OnlineService::UsernameSet(const std::string&, ResponseDone) {}
void OnlineService::Connect(bool) {}
void OnlineService::Disconnect() {}
void OnlineService::MMSearch(const std::string&) {}
void OnlineService::MMCancel(bool) {}
void OnlineService::MMEnded() {}
void OnlineService::MMResult(const std::string&) {}
void OnlineService::MMMeta(const std::string&) {}
void OnlineService::FriendsOnlineCountGet() {}
void OnlineService::FriendRequestCountGet() {}
void OnlineService::InviteReceived(const std::string&, const std::string&) {}
void OnlineService::NotificationAdd(const std::string&, const std::string&, std::int64_t) {}
void OnlineService::MatchQuit(int) {}

}  // namespace twd
