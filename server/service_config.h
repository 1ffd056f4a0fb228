#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace twd {

// One item the store offers; its code is type + "-" + name.
struct StoreOffer {
    std::int64_t id = 0;
    std::string type;
    std::string name;
    std::int64_t price = 0;
    std::string promo;
};

// Every setting of tidewold-server, with the defaults a fresh install runs on. The file
// is a JSON object of these names; docs/SERVER.md describes each.
struct ServiceConfig {
    std::string service_address = "localhost";
    std::uint16_t service_port = 8080;
    std::string rooms_address = "localhost";
    std::uint16_t rooms_port = 3000;
    // PEM files: with both set, the service is served over TLS (https and wss) itself, and
    // the session cookie is marked Secure.
    std::string tls_certificate_file;
    std::string tls_key_file;
    // The address players reach the rooms at, as "mm" results name it; empty: rooms_address.
    std::string rooms_public_address;
    int room_tick_rate = 60;                  // match frames a second
    int room_threads = 0;                     // threads running rooms; 0: one per core
    std::int64_t room_grace_seconds = 60;     // a dropped player may come back this long
    std::int64_t room_join_seconds = 30;      // a quick or ranked room waits this long for its seats
    std::int64_t room_upload_limit = 262144;  // bytes of an uploaded custom map
    int room_order_rate = 20;                 // orders a second a player may send (twice that in a burst)
    // Set when a TLS proxy fronts the service: the session cookie is then sent only over TLS.
    bool cookie_secure = false;
    // Set when a proxy fronts the service: the client's address is then the last one the
    // proxy wrote in X-Forwarded-For, not the proxy's own.
    bool trust_forwarded_for = false;
    std::int64_t session_days = 30;
    std::int64_t max_body = 65536;

    int password_iterations = 600'000;
    int login_attempts = 5;
    std::int64_t login_window_seconds = 900;
    // New local accounts one client address may open within the window.
    int account_creations = 10;
    std::int64_t account_creation_window_seconds = 3600;
    std::int64_t starting_coins = 0;

    std::string menu_online = "1";
    std::string menu_store = "1";
    int mm_quick = 1;
    int mm_ranked = 1;
    int mm_custom = 1;
    // Matchmaking: players per quick and ranked match; after `mm_fill_seconds` the longest
    // waiter starts with at least one other. Ranked players pair within `mm_ranked_window`
    // rating points, widened by `mm_ranked_widen` for each second waited.
    int mm_quick_players = 2;
    int mm_ranked_players = 2;
    int mm_fill_seconds = 30;
    int mm_ranked_window = 100;
    int mm_ranked_widen = 10;
    // Signs the join tokens the rooms check; empty: a random one made at start and kept only
    // in memory. `join_token_seconds` is how long a token admits its player.
    std::string room_secret;
    int join_token_seconds = 60;
    int username_min = 4;
    int username_max = 20;
    std::int64_t friend_bonus_coins = 0;

    int terms_version = 1;
    std::string terms_details;
    // What "/terms" and "/privacy" show (plain text), linked from the game's terms question.
    std::string terms_text =
        "Play fairly and be kind to other players. Accounts that cheat or abuse others may be closed.";
    std::string privacy_text =
        "This service keeps your user name, a salted hash of your password, your friends, your items "
        "and your match results, to run online play. Nothing is shared with anyone else.";
    std::string terms_agree_word = "agree";

    // Google sign-in: off while no client id is set. The ID token's audience must be one
    // of the client ids and its issuer one of the issuers; its keys come from the URL.
    std::vector<std::string> google_client_ids;
    std::vector<std::string> google_issuers = {"https://accounts.google.com", "accounts.google.com"};
    std::string google_jwks_url = "https://www.googleapis.com/oauth2/v3/certs";

    // Sign in with Apple: off while no client id is set. The game's authorisation code is
    // redeemed for the first client id with a client secret signed by the developer key
    // (a P-256 PEM file: `apple_private_key_file`, with its key id and the team id).
    std::vector<std::string> apple_client_ids;
    std::string apple_team_id;
    std::string apple_key_id;
    std::string apple_private_key_file;
    std::string apple_jwks_url = "https://appleid.apple.com/auth/keys";
    std::string apple_token_url = "https://appleid.apple.com/auth/token";

    std::int64_t store_update_seconds = 86400;
    std::vector<StoreOffer> store_items = {
        {1, "castle", "marble", 500, ""},
        {2, "castle", "timber", 400, "sale"},
        {3, "medal", "anchor", 150, ""},
        {4, "emote", "1", 200, ""},
    };
};

// Reads a settings file over the defaults. False, with `_error` naming the setting, for
// a file that is not a JSON object, an unknown name, a wrong type or a value out of range.
bool LoadServiceConfig(const std::string& _text, ServiceConfig& _config, std::string& _error);

}  // namespace twd
