/*
 * Turns the text of a JSON settings file into a checked ServiceConfig. A static table maps each
 * accepted name to a Reader, a small function that checks one JSON value and stores it in one
 * field. LoadServiceConfig works on a copy of the caller's config: it passes every member of the
 * document through its Reader, then tests rules that span several fields or depend on the final
 * values. The copy replaces the caller's config only when everything has passed.
 */
#include "server/service_config.h"

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "server/id_token.h"

namespace twd {

namespace {

using Json = nlohmann::json;
using Reader = std::function<bool(const Json&, ServiceConfig&)>;

// The returned Reader holds a pointer to a member, not a config, so one table entry can fill
// whichever ServiceConfig it is handed. `_max` is inclusive and counts bytes, not characters. An
// empty string is accepted here; settings that must not be empty are tested in LoadServiceConfig.
Reader Text(std::string ServiceConfig::*_field, std::size_t _max = 4096) {
    return [_field, _max](const Json& _v, ServiceConfig& _c) {
        // The type test has to come first: get_ref throws on a value that is not a string.
        if (!_v.is_string() || _v.get_ref<const std::string&>().size() > _max) return false;
        _c.*_field = _v.get<std::string>();
        return true;
    };
}

// Both bounds are inclusive and must fit in T, because nothing after the range check guards the
// cast.
template <typename T>
Reader Whole(T ServiceConfig::*_field, std::int64_t _min, std::int64_t _max) {
    return [_field, _min, _max](const Json& _v, ServiceConfig& _c) {
        // A number written with a fraction, such as 60.0, is not an integer to the JSON library
        // and fails here.
        if (!_v.is_number_integer()) return false;
        const auto value = _v.get<std::int64_t>();
        // Compared at 64 bits before narrowing: cast first, a port of 70000 would wrap to 4464 in
        // a uint16_t and pass as valid.
        if (value < _min || value > _max) return false;
        _c.*_field = static_cast<T>(value);
        return true;
    };
}

// Takes only JSON true or false; 1 or "true" is refused.
Reader Flag(bool ServiceConfig::*_field) {
    return [_field](const Json& _v, ServiceConfig& _c) {
        if (!_v.is_boolean()) return false;
        _c.*_field = _v.get<bool>();
        return true;
    };
}

// Reads a list of up to 32 strings of 1 to 255 bytes each. An empty array is valid, and one bad
// entry refuses the whole list.
Reader Texts(std::vector<std::string> ServiceConfig::*_field) {
    return [_field](const Json& _v, ServiceConfig& _c) {
        if (!_v.is_array() || _v.size() > 32) return false;
        std::vector<std::string> out;
        for (const auto& one : _v) {
            if (!one.is_string() || one.get_ref<const std::string&>().empty() ||
                one.get_ref<const std::string&>().size() > 255)
                return false;
            out.push_back(one.get<std::string>());
        }
        // Replaces the list rather than adding to it: a file that names one google_issuers entry
        // drops both defaults.
        _c.*_field = std::move(out);
        return true;
    };
}

// Accepts 1 to 64 characters from a-z, 0-9 and "_". With "-" and "," excluded, a code such as
// castle-marble splits at its only hyphen and can't break a comma-joined list.
bool Code(const std::string& _text) {
    return !_text.empty() && _text.size() <= 64 && std::all_of(_text.begin(), _text.end(), [](char _c) {
        return (_c >= 'a' && _c <= 'z') || (_c >= '0' && _c <= '9') || _c == '_';
    });
}

// Reads the whole store list or refuses it; offers gather in a local vector, so a bad item leaves
// `_c.store_items` as it was.
bool ReadOffers(const Json& _v, ServiceConfig& _c) {
    if (!_v.is_array()) return false;
    std::vector<StoreOffer> offers;
    for (const auto& item : _v) {
        // Four members are required and promo is the only optional one, so the count helps to
        // catch unknown names below.
        if (!item.is_object() || item.size() < 4 || item.size() > 5) return false;
        StoreOffer offer;
        const auto id = item.find("id");
        const auto type = item.find("type");
        const auto name = item.find("name");
        const auto price = item.find("price");
        const auto promo = item.find("promo");
        // With the four required members found, a size of 4 leaves no room for others. A size of 5
        // is accepted only if the fifth is promo: id, type, name, price and "colour" fails on the
        // last condition.
        if (id == item.end() || !id->is_number_integer() || type == item.end() || !type->is_string() ||
            name == item.end() || !name->is_string() || price == item.end() || !price->is_number_integer() ||
            (promo != item.end() && !promo->is_string()) || (promo == item.end() && item.size() != 4))
            return false;
        offer.id = id->get<std::int64_t>();
        offer.type = type->get<std::string>();
        offer.name = name->get<std::string>();
        offer.price = price->get<std::int64_t>();
        // A missing promo and an empty one end up the same, as an empty string.
        if (promo != item.end()) offer.promo = promo->get<std::string>();
        // The item's code, type-name, goes into comma-joined lists and the game's art names.
        if (offer.id < 0 || offer.price < 0 || !Code(offer.type) || !Code(offer.name) ||
            (!offer.promo.empty() && !Code(offer.promo)))
            return false;
        // Ids must be unique within the list. Only ids are compared, so two offers may share a
        // type and name.
        for (const auto& other : offers)
            if (other.id == offer.id) return false;
        offers.push_back(std::move(offer));
    }
    // An empty array gets this far too and leaves the store without offers.
    _c.store_items = std::move(offers);
    return true;
}

// Built once, on the first call, and shared afterwards. A new setting needs an entry here, or
// LoadServiceConfig refuses its name as unknown.
const std::map<std::string, Reader>& Readers() {
    static const std::map<std::string, Reader> readers = {
        {"service_address", Text(&ServiceConfig::service_address, 255)},
        {"service_port", Whole(&ServiceConfig::service_port, 0, 65535)},
        {"rooms_address", Text(&ServiceConfig::rooms_address, 255)},
        {"rooms_port", Whole(&ServiceConfig::rooms_port, 0, 65535)},
        {"tls_certificate_file", Text(&ServiceConfig::tls_certificate_file, 4096)},
        {"tls_key_file", Text(&ServiceConfig::tls_key_file, 4096)},
        {"rooms_public_address", Text(&ServiceConfig::rooms_public_address, 255)},
        {"room_tick_rate", Whole(&ServiceConfig::room_tick_rate, 1, 1000)},
        {"room_threads", Whole(&ServiceConfig::room_threads, 0, 256)},
        {"room_grace_seconds", Whole(&ServiceConfig::room_grace_seconds, 0, 3600)},
        {"room_join_seconds", Whole(&ServiceConfig::room_join_seconds, 1, 3600)},
        {"room_upload_limit", Whole(&ServiceConfig::room_upload_limit, 1024, 16'000'000)},
        {"room_order_rate", Whole(&ServiceConfig::room_order_rate, 1, 1000)},
        {"cookie_secure", Flag(&ServiceConfig::cookie_secure)},
        {"trust_forwarded_for", Flag(&ServiceConfig::trust_forwarded_for)},
        {"session_days", Whole(&ServiceConfig::session_days, 1, 3650)},
        {"max_body", Whole(&ServiceConfig::max_body, 1024, 16'000'000)},
        {"password_iterations", Whole(&ServiceConfig::password_iterations, 1000, 10'000'000)},
        {"login_attempts", Whole(&ServiceConfig::login_attempts, 1, 1000)},
        {"login_window_seconds", Whole(&ServiceConfig::login_window_seconds, 1, 86400)},
        {"account_creations", Whole(&ServiceConfig::account_creations, 1, 1'000'000)},
        {"account_creation_window_seconds",
         Whole(&ServiceConfig::account_creation_window_seconds, 1, 30 * 86400)},
        {"starting_coins", Whole(&ServiceConfig::starting_coins, 0, 1'000'000'000)},
        {"menu_online", Text(&ServiceConfig::menu_online, 16)},
        {"menu_store", Text(&ServiceConfig::menu_store, 16)},
        {"mm_quick", Whole(&ServiceConfig::mm_quick, 0, 1)},
        {"mm_ranked", Whole(&ServiceConfig::mm_ranked, 0, 1)},
        {"mm_custom", Whole(&ServiceConfig::mm_custom, 0, 1)},
        {"mm_quick_players", Whole(&ServiceConfig::mm_quick_players, 2, 4)},
        {"mm_ranked_players", Whole(&ServiceConfig::mm_ranked_players, 2, 4)},
        {"mm_fill_seconds", Whole(&ServiceConfig::mm_fill_seconds, 0, 3600)},
        {"mm_ranked_window", Whole(&ServiceConfig::mm_ranked_window, 0, 100000)},
        {"mm_ranked_widen", Whole(&ServiceConfig::mm_ranked_widen, 0, 100000)},
        {"room_secret", Text(&ServiceConfig::room_secret, 1024)},
        {"join_token_seconds", Whole(&ServiceConfig::join_token_seconds, 5, 3600)},
        {"username_min", Whole(&ServiceConfig::username_min, 1, 64)},
        {"username_max", Whole(&ServiceConfig::username_max, 1, 64)},
        {"friend_bonus_coins", Whole(&ServiceConfig::friend_bonus_coins, 0, 1'000'000'000)},
        {"terms_version", Whole(&ServiceConfig::terms_version, 1, 1'000'000)},
        {"terms_details", Text(&ServiceConfig::terms_details)},
        {"terms_text", Text(&ServiceConfig::terms_text, 65536)},
        {"privacy_text", Text(&ServiceConfig::privacy_text, 65536)},
        {"terms_agree_word", Text(&ServiceConfig::terms_agree_word, 64)},
        {"google_client_ids", Texts(&ServiceConfig::google_client_ids)},
        {"google_issuers", Texts(&ServiceConfig::google_issuers)},
        {"google_jwks_url", Text(&ServiceConfig::google_jwks_url, 2048)},
        {"apple_client_ids", Texts(&ServiceConfig::apple_client_ids)},
        {"apple_team_id", Text(&ServiceConfig::apple_team_id, 64)},
        {"apple_key_id", Text(&ServiceConfig::apple_key_id, 64)},
        {"apple_private_key_file", Text(&ServiceConfig::apple_private_key_file, 4096)},
        {"apple_jwks_url", Text(&ServiceConfig::apple_jwks_url, 2048)},
        {"apple_token_url", Text(&ServiceConfig::apple_token_url, 2048)},
        {"store_update_seconds", Whole(&ServiceConfig::store_update_seconds, 1, 365 * 86400)},
        {"store_items", ReadOffers},
    };
    return readers;
}

}  // namespace

// On failure `_config` keeps its old values and `_error` describes the first problem met; on
// success `_error` is not touched.
bool LoadServiceConfig(const std::string& _text, ServiceConfig& _config, std::string& _error) {
    // The false argument makes malformed text, including empty text, yield a discarded value
    // instead of an exception.
    const Json doc = Json::parse(_text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        _error = "the settings file is not a JSON object";
        return false;
    }
    // Starting from the caller's values is what lets settings absent from the file keep their
    // defaults.
    ServiceConfig config = _config;
    for (const auto& [name, value] : doc.items()) {
        const auto reader = Readers().find(name);
        if (reader == Readers().end()) {
            _error = "unknown setting \"" + name + "\"";
            return false;
        }
        if (!reader->second(value, config)) {
            _error = "setting \"" + name + "\" has a wrong type or is out of range";
            return false;
        }
    }
    // Cross-field rules wait until the loop is done, since either side may come from the file or
    // from the defaults: username_min of 25 alone fails against the default maximum of 20. Equal
    // values pass.
    if (config.username_min > config.username_max) {
        _error = "username_min is larger than username_max";
        return false;
    }
    // Comparing the two empty() results is an exclusive or: it fails when exactly one path is set.
    if (config.tls_certificate_file.empty() != config.tls_key_file.empty()) {
        _error = "tls_certificate_file and tls_key_file are set together or not at all";
        return false;
    }
    if (config.terms_agree_word.empty()) {
        _error = "terms_agree_word is empty";
        return false;
    }
    // "mm" results and invites are split on ":", so the rooms' address cannot hold one.
    if (config.rooms_address.empty() || config.rooms_address.find(':') != std::string::npos) {
        _error = "rooms_address must be a host name or IPv4 address, without \":\"";
        return false;
    }
    // Empty passes, and rooms_address then stands in for it.
    if (config.rooms_public_address.find(':') != std::string::npos) {
        _error = "rooms_public_address must be a host name or IPv4 address, without \":\"";
        return false;
    }
    // A short secret could be guessed from the tokens it signs.
    if (!config.room_secret.empty() && config.room_secret.size() < 16) {
        _error = "room_secret must be at least 16 characters (or empty for a random one)";
        return false;
    }
    // The keys that vouch for every Google sign-in travel only over verified TLS.
    if (!FetchableUrl(config.google_jwks_url)) {
        _error = "google_jwks_url must be an https address (or http on loopback)";
        return false;
    }
    // An empty issuer list matters only once a client id turns Google sign-in on.
    if (!config.google_client_ids.empty() && config.google_issuers.empty()) {
        _error = "google_issuers is empty";
        return false;
    }
    // Tested even while Apple sign-in is off, so a bad address is refused at load rather than when
    // a client id is added.
    if (!FetchableUrl(config.apple_jwks_url) || !FetchableUrl(config.apple_token_url)) {
        _error = "apple_jwks_url and apple_token_url must be https addresses (or http on loopback)";
        return false;
    }
    if (!config.apple_client_ids.empty() && (config.apple_team_id.empty() || config.apple_key_id.empty() ||
                                             config.apple_private_key_file.empty())) {
        _error = "apple_client_ids needs apple_team_id, apple_key_id and apple_private_key_file";
        return false;
    }
    // The only write to the caller's config; keep every check that can fail above it.
    _config = std::move(config);
    return true;
}

}  // namespace twd
