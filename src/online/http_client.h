#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace twd {

struct HttpResult {
    // 0 when no reply came (then `error` says why).
    long status = 0;
    std::string body;
    std::string error;
};

// The game's HTTP requests to its web service, on libcurl's multi interface: `Poll`, called
// by the frame loop, moves every transfer on without waiting, and calls each request's
// callback from there. Cookies are shared by all requests and kept in a file that only the
// user can read, so a session outlives the run; nothing is cached.
class HttpClient {
public:
    using Done = std::function<void(const HttpResult&)>;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    struct Options {
        // Where cookies are kept between runs; empty keeps them in memory only.
        std::string cookie_file;
        long timeout_seconds = 15;
        // An extra certificate authority for https (the system's are always trusted).
        std::string ca_file;
    };

    explicit HttpClient(Options _options);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Each answers the request's id.
    int Get(const std::string& _url, Done _done);
    // An application/x-www-form-urlencoded body of the fields.
    int PostForm(const std::string& _url, const Fields& _fields, Done _done);
    // The callback is not called.
    void Cancel(int _id);
    void Poll();
    size_t pending() const;

    // "name=value; …" of the cookies the host has set, for a socket's handshake.
    std::string CookieHeader(const std::string& _host) const;
    // Forgets every cookie, in memory and in the file (signing out).
    void ClearCookies();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace twd
