#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace twd {

// Google sign-in on a desktop: the OAuth 2.0 flow for installed apps. The game opens the
// consent page in the system browser with a PKCE challenge and a random state; the browser
// comes back to a one-shot listener on a free loopback port with the authorisation code,
// which the caller redeems at the token endpoint with the verifier. Nothing blocks: the
// listener runs only inside `Poll`.
class GoogleSignIn {
public:
    struct Options {
        std::string client_id;
        std::string auth_url = "https://accounts.google.com/o/oauth2/v2/auth";
        std::string scope = "openid email profile";
    };
    // The browser's answer: the code (empty with `_error` set when refused or failed), the
    // verifier and redirect address the token request must repeat.
    using Done = std::function<void(const std::string& _code, const std::string& _verifier,
                                    const std::string& _redirect_uri, const std::string& _error)>;

    explicit GoogleSignIn(Options _options);
    ~GoogleSignIn();
    GoogleSignIn(const GoogleSignIn&) = delete;
    GoogleSignIn& operator=(const GoogleSignIn&) = delete;

    // Listens for the redirect and answers the consent page's address for the browser;
    // empty when no loopback port can be had.
    std::string Begin(Done _done);
    void Poll();
    bool waiting() const;

    // base64url (no padding) of the SHA-256 of the verifier: the "S256" challenge.
    static std::string Challenge(std::string_view _verifier);
    // `_length` characters of "A-Z a-z 0-9 - . _ ~" from the system's secure generator.
    static std::string RandomText(size_t _length);
    // The value of a query parameter of "path?a=1&b=2", decoded; empty when absent.
    static std::string QueryValue(std::string_view _target, std::string_view _name);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The claims of a JSON Web Token's payload as JSON text, unchecked (only to read what the
// service has already been given to check); empty when it is not one.
std::string JwtPayload(std::string_view _token);

}  // namespace twd
