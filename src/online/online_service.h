#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "online/api_records.h"
#include "online/http_client.h"

namespace twd {

class GoogleSignIn;
class OnlineSocket;
class Prefs;

// A short notice from the service ("not").
struct Notification {
    std::string type;
    std::int64_t user_id = 0;
    std::string data;
    Notification(std::string _type, std::int64_t _user_id, std::string _data)
        : type(std::move(_type)), user_id(_user_id), data(std::move(_data)) {}
};

// What the service shows and where it sends the player, answered by the interface. Every
// method does nothing here, so the service runs without one (tools, tests).
class OnlineServiceView {
public:
    virtual ~OnlineServiceView() = default;
    virtual void OverlayConfirm(const std::string& /*tag*/, const std::string& /*text_code*/,
                                const std::string& /*yes_code*/, const std::string& /*no_code*/,
                                bool /*alert*/, int /*icon_no*/) {}
    virtual void MenuSet(const std::string& /*menu*/, bool /*back*/) {}
    virtual void MenuCheck(const std::string& /*menu*/) {}
    // The signed-in user's name, coins, level and rank on the menus.
    virtual void UserSetup(const APIUser* /*user, null when signed out*/) {}
    // Applies a loadout slot chosen on another device (the armoury's AssetSet).
    virtual void LoadoutApply(const std::string& /*slot*/, const std::string& /*value*/) {}
    // The online menu's match buttons and bonus text after a status check.
    virtual void StatusShown(const OnlineServiceData& /*data*/) {}
    virtual void Sound(const std::string& /*name*/) {}
    // App.MatchJoin: opens the room of a found match or an accepted invite.
    virtual void MatchJoin(const std::string& /*address*/, int /*match_id*/, const std::string& /*token*/,
                           bool /*custom*/) {}
    // App.InternetCheck: whether any network is reachable (with the overlay when not and asked).
    virtual bool InternetCheck(bool /*show_dialogue*/) { return true; }
    // The screen may sleep again (true) or is kept awake during a search (false).
    virtual void ScreenSleep(bool /*allowed*/) {}
    virtual void Vibrate() {}
    // The sign-in, terms and user-name dialogues.
    virtual void LoginDialogue(bool /*open*/) {}
    // A refused local sign-in: the reason's text code under the dialogue's fields.
    virtual void LoginError(const std::string& /*text_code*/) {}
    virtual void TermsPrompt(const std::string& /*details*/) {}
    virtual void TermsClose() {}
    // Opens the user-name dialogue in a mode ("set" or "search").
    virtual void UsernamePrompt(const std::string& /*action*/) {}
    virtual void UsernameClose() {}
    // The service's reason for refusing a user name, shown under the field.
    virtual void UsernameError(const std::string& /*text*/) {}
    // The sign-out button gives way to its spinner while the request runs.
    virtual void LogoutBusy(bool /*busy*/) {}
    // A notice arrived: the menu's notice animation and sound (only over the menu map).
    virtual void NotificationAlert() {}
    // Opens a web page in the system's browser (Google's consent page); false when it cannot.
    virtual bool OpenUrl(const std::string& /*url*/) { return false; }
};

// One row of the invite list: "match:username:address:match id:token".
struct InviteEntry {
    std::string type, username, address, token;
    int match_id = -1;
    static InviteEntry Parse(const std::string& _entry);
};

// The game's one client of its web service: HTTP requests (configuration, sign-in, terms,
// user name, friends, items, loadout, store) and the service socket (matchmaking,
// counters, invites, notices). Nothing blocks: `Poll`, called once a frame, runs both.
class OnlineService {
public:
    struct Options {
        // The service's base address ("http://host:port"); the rooms are told by the service.
        std::string address = "http://localhost:8080";
        // Where the session cookie is kept between runs; empty keeps it in memory.
        std::string cookie_file;
        // An extra certificate authority for https.
        std::string ca_file;
        // The word "/user/terms-agree" carries, shared with the service.
        std::string terms_agree_word = "agree";
        // The terms and the privacy policy the terms question links to; empty: the service's
        // own "/terms" and "/privacy".
        std::string url_terms, url_privacy;
        // Where a player deletes their account; empty hides the button.
        std::string url_delete;
        // Google sign-in through the browser: the OAuth client of the game (empty: none) and
        // where its consent page and token endpoint are.
        std::string google_client_id, google_client_secret;
        std::string google_auth_url = "https://accounts.google.com/o/oauth2/v2/auth";
        std::string google_token_url = "https://oauth2.googleapis.com/token";
        // The device fields sent with every sign-in.
        std::string device_model = "Desktop", device_name = "Desktop", device_type = "Desktop";
    };

    OnlineService(Prefs& _prefs, Options _options);
    ~OnlineService();
    OnlineService(const OnlineService&) = delete;
    OnlineService& operator=(const OnlineService&) = delete;

    void SetView(OnlineServiceView* _view) { view_ = _view ? _view : &none_; }
    OnlineServiceView& view() { return *view_; }
    // Runs the HTTP transfers and the socket; calls their callbacks.
    void Poll();
    const Options& options() const { return options_; }
    // The command line's service address (`--online-address`).
    void AddressSet(const std::string& _address) { options_.address = _address; }
    // `--account-delete-url`.
    void AccountDeleteUrlSet(const std::string& _url) { options_.url_delete = _url; }
    // Made on the first request, so the cookie file's place can be set after construction.
    HttpClient& http();
    void CookieFileSet(const std::string& _path) { options_.cookie_file = _path; }

    // Replies of the plain requests: the transfer's result and the reply read as a record
    // (at its defaults when the body is not one).
    using ResponseDone = std::function<void(const HttpResult&, const APIResponse&)>;
    static bool Ok(const HttpResult& _r) { return _r.status >= 200 && _r.status < 300; }

    OnlineServiceData data;
    float service_version = 0.8f;
    std::string login_apple_id, login_google_id;
    std::string online_menu_next;
    std::vector<APIUser> friends_list_cache;
    bool friend_searching = false;
    std::optional<APIUser> client_user;

    // The stored "user_id" (-1 when nobody has signed in on this device).
    std::int64_t online_id() const;
    bool logged_in() const { return online_id() >= 0; }

    void StatusCheck(bool _shop, bool _prompt, std::function<void(bool)> _done);
    void AuthorisationCheck(bool _prompts, std::function<void(bool)> _done);
    void SessionCheck(bool _prompts, std::function<void(bool)> _done);
    bool VersionCheck() const;
    void StatusCheckFail(const std::string& _error_type);
    // Our server's own accounts: user name and password, `_create` opens a new account.
    void LoginLocal(const std::string& _username, const std::string& _password, bool _create);
    void LoginPrompt(const std::string& _type);
    void Logout(bool _local_only, bool _prompt);
    void TermsAgree();
    void UsernameSet(const std::string& _username, ResponseDone _done);
    void TermsPrompt(const std::string& _details);
    // The four device fields of a sign-in request.
    void DeviceFields(HttpClient::Fields& _fields) const;
    // The local account this device signed in with (the stored "login_local_id").
    std::string login_local_id;

    // Friends (the interface shows the answers).
    void FriendsList(ResponseDone _done);
    void FriendRequestList(int _page, ResponseDone _done);
    void FriendFind(const std::string& _name, ResponseDone _done);
    void FriendRequest(std::int64_t _user_id, ResponseDone _done);
    void FriendRequestResponse(std::int64_t _friend_id, bool _accept, ResponseDone _done);
    void FriendRemove(std::int64_t _friend_id, ResponseDone _done);
    void UserGet(const std::string& _id, ResponseDone _done);

    // Items, loadout and the store.
    void ItemsGet(std::function<void(const HttpResult&, const APIUserItems&)> _done);
    void LoadoutUpload(const std::string& _loadout_json);
    void StoreGet(std::function<void(const HttpResult&, const APIResponseStore&)> _done);
    void StoreBuy(std::int64_t _store_item_id, ResponseDone _done);
    int CoinsGet() const;
    void CoinsSet(int _coins);
    bool CoinsCheck(int _cost) const { return CoinsGet() >= _cost; }

    // The service socket.
    bool connected = false;
    bool matchmaking = false;
    std::vector<std::string> invites;
    std::vector<Notification> notifications;
    void Connect(bool _silent);
    void Disconnect();
    void MMSearch(const std::string& _type);
    void MMCancel(bool _disconnect);
    void MMEnded();
    void MMResult(const std::string& _result);
    void MMMeta(const std::string& _data);
    void FriendsOnlineCountGet();
    void FriendRequestCountGet();
    void InviteReceived(const std::string& _type, const std::string& _result);
    void NotificationAdd(const std::string& _type, const std::string& _data, std::int64_t _user_id);
    // "mq": the player left a running online match.
    void MatchQuit(int _match_id);
    void FriendsOnlineCountSet(const std::string& _count);
    void FriendRequestCountSet(const std::string& _count);
    // An invite row's accept: opens the custom match it names.
    void InviteAccept(const std::string& _entry);
    bool socket_exists() const { return manager_ != nullptr; }
    // Google sign-in can be offered (a client id is set).
    bool google_available() const { return !options_.google_client_id.empty(); }
    // Sets the Google client (the command line's or a test's).
    void GoogleClientSet(const std::string& _client_id, const std::string& _client_secret,
                         const std::string& _auth_url, const std::string& _token_url);

    // What the menus show of the socket, read by the interface each frame.
    // The connecting page: status, search progress and the kind's icon (-1 none).
    std::string mm_status, mm_progress;
    int mm_kind = -1;
    // Digits 0 … 9 of the two counters, and the menu's notice counter as text.
    int friends_online_count = 0, friend_request_count = 0;
    std::string notification_counter = "0";
    // Counts changes of `invites`, so the list is redrawn only when it changed.
    int invites_version = 0;
    // A logout request is in flight.
    bool logout_busy = false;
    // The search's progress text: seconds below a minute, else m:ss; other text unchanged.
    static std::string MetaText(const std::string& _data);
    // 0 … 9 from a counter's text (0 when it is not a number).
    static int CounterDigit(const std::string& _count);

private:
    Prefs& prefs_;
    Options options_;
    std::unique_ptr<HttpClient> http_;
    std::unique_ptr<OnlineSocket> manager_;
    std::unique_ptr<GoogleSignIn> google_;
    void GoogleCode(const std::string& _code, const std::string& _verifier, const std::string& _redirect_uri,
                    const std::string& _error);
    void GoogleFailed(const std::string& _text_code);
    // Sockets closed from inside their own handlers, destroyed after their Poll returns.
    std::vector<std::unique_ptr<OnlineSocket>> retired_;
    void SearchEnded();
    OnlineServiceView none_;
    OnlineServiceView* view_ = &none_;
};

}  // namespace twd
