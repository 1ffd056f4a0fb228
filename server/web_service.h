#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "server/engineio_server.h"
#include "server/id_token.h"
#include "server/service_config.h"
#include "server/store.h"

namespace twd {

// The service's HTTP endpoints: the online settings, local sign-in, sessions, the user's
// record, items, loadout and the store. Requests come parsed; the answer is built at once.
class WebService {
public:
    // `_clock` gives seconds since 1970. Google sign-in checks its tokens with `_google`;
    // without one, a verifier fetching the configured key set is made when client ids are set.
    WebService(Store& _store, ServiceConfig _config, std::function<std::int64_t()> _clock,
               std::shared_ptr<IdTokenVerifier> _google = nullptr);

    // Where refusals worth an operator's look are written (event, detail). It may be called
    // from the offload threads. Never given a token or a password.
    using Log = std::function<void(std::string_view _event, std::string_view _detail)>;
    void SetLog(Log _log);

    // What the service socket learns from these endpoints; each may be empty. Called on the
    // serving thread.
    struct Hooks {
        // A session was ended by logging out (the digest of its cookie).
        std::function<void(const std::string& _digest)> signed_out;
        // `_from` asked `_to` to be friends.
        std::function<void(std::int64_t _from, std::int64_t _to)> friend_requested;
        // `_by` accepted the request `_asker` had made.
        std::function<void(std::int64_t _by, std::int64_t _asker)> friend_accepted;
        // Whether a user is connected to the service socket now.
        std::function<bool(std::int64_t _user)> online;
    };
    void SetHooks(Hooks _hooks) { hooks = std::move(_hooks); }

    // The store's key for the session cookie among these request headers; nothing when the
    // headers carry no well-formed session cookie.
    static std::optional<std::string> SessionDigest(const std::map<std::string, std::string>& _headers);

    using Respond = std::function<void(HttpReply)>;
    // Runs `_slow` away from the serving thread, then `_then` back on it.
    using Offload = std::function<void(std::function<void()> _slow, std::function<void()> _then)>;

    // Answers through `_respond`, on the serving thread. Password work goes through
    // `_offload` so one sign-in does not hold up every other request.
    void Serve(const HttpExchange& _request, const Respond& _respond, const Offload& _offload);
    // The same, all at once.
    HttpReply Handle(const HttpExchange& _request);

    static constexpr const char* kCookie = "tidewold_session";

private:
    struct Attempts {
        int failures = 0;
        std::int64_t since = 0;
    };

    // A local sign-in between its checks and its answer.
    struct SignIn {
        std::map<std::string, std::string> form;
        std::string login;
        std::string password;
        bool create = false;
        std::string name_key;
        std::string address_key;
        std::int64_t user = -1;
        std::string stored;  // the hash to check, or the new one
        bool good = false;
    };

    HttpReply Answer(const HttpExchange& _request);
    void AuthLocal(const HttpExchange& _request, const Respond& _respond, const Offload& _offload);
    HttpReply FinishSignIn(const SignIn& _work);
    void AuthGoogle(const HttpExchange& _request, const Respond& _respond, const Offload& _offload);
    // A new session for `_user`, answered with the user and the cookie.
    HttpReply OpenSession(std::int64_t _user, const std::map<std::string, std::string>& _form, int _status);
    HttpReply Login(const HttpExchange& _request);
    HttpReply Logout(const HttpExchange& _request);
    HttpReply StoreOffer() const;
    // Grants the friends bonus to either user who now has enough friends.
    void Befriended(std::int64_t _a, std::int64_t _b);
    HttpReply Friends(const std::string& _path, const std::map<std::string, std::string>& _form,
                      const StoredUser& _user);

    std::optional<std::int64_t> SessionUser(const HttpExchange& _request);
    bool Online(std::int64_t _user) const { return hooks.online && hooks.online(_user); }
    bool Limited(const std::string& _key, int _limit);
    void Failed(const std::string& _key);

    Store& store;
    ServiceConfig config;
    std::function<std::int64_t()> clock;
    std::unordered_map<std::string, Attempts> attempts;
    std::shared_ptr<IdTokenVerifier> google;
    std::shared_ptr<Log> log;
    Hooks hooks;
    std::string decoy;  // checked against when the name is unknown
};

}  // namespace twd
