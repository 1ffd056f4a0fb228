// A room server alone, for the tests: rooms are opened, users made and join tokens signed
// by commands on stdin (one JSON object a line), in place of the service's matchmaking.
// Answers and each finished room's final state go to stdout, the log to stderr.
#include <cstdio>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "persistence/headless_match.h"
#include "platform/files.h"
#include "server/join_token.h"
#include "server/room_server.h"
#include "server/store.h"

namespace {

using Json = nlohmann::json;
// Runs a room server on the loopback address and drives it from stdin: each line is parsed as a
// JSON command, carried out on the store or the room server, and answered with a JSON line on
// stdout. The port is left at 0 and the one in use is told in the "listening" line, so a driver
// has to read that before it connects. Finished matches are written to the same stream, so a
// reader tells the lines apart by their "event" value. The end of stdin ends the loop and stops
// the rooms.
std::mutex writing;

// Out and Err share one lock, so lines from the room server's callbacks and from the command loop
// cannot run into each other. Invalid UTF-8 is replaced because dump would otherwise throw on it,
// and endl flushes, so a reader on a pipe gets the line at once.
void Out(const Json& _line) {
    std::lock_guard lock(writing);
    std::cout << _line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

// A detail that is not an object is wrapped first: the string "no file" becomes {"detail": "no
// file", "event": "data-failed"}. An "event" key already in the detail is overwritten.
void Err(std::string_view _event, const Json& _detail) {
    Json line = _detail.is_object() ? _detail : Json{{"detail", _detail}};
    line["event"] = _event;
    std::lock_guard lock(writing);
    std::cerr << line.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
    twd::Files::SetExecutable(argv[0]);
    std::string data_dir = ".";
    twd::RoomServerOptions options;
    options.address = "127.0.0.1";
    options.port = 0;
    options.threads = 2;
    // Arguments are read in pairs, name then value, so a name without a value at the end is not
    // looked at: with --data DIR --grace, argc is 4 and the loop ends at i = 3.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--data")
            data_dir = value;
        else if (arg == "--tick-rate")
            options.settings.tick_rate = std::stoi(value);
        else if (arg == "--grace")
            options.settings.grace_seconds = std::stod(value);
        else if (arg == "--join")
            options.settings.join_seconds = std::stod(value);
        else if (arg == "--ready")
            options.settings.ready_seconds = std::stod(value);
        else if (arg == "--countdown")
            options.settings.countdown_seconds = std::stod(value);
        else if (arg == "--order-rate")
            options.settings.order_rate = std::stoi(value);
        else if (arg == "--upload-limit")
            options.settings.upload_limit = std::stoul(value);
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    twd::GameData data;
    std::string error;
    if (!twd::HeadlessMatch::PackageData(data, &error)) {
        Err("data-failed", error);
        return 1;
    }
    auto store = twd::OpenSqliteStore(data_dir + "/tidewold.sqlite3", &error);
    if (!store) {
        Err("store-failed", error);
        return 1;
    }
    // This same secret is the default of the "token" command below, which is how its tokens fit
    // this room server.
    options.secret = twd::JoinSecretGenerate();
    options.log = Err;
    options.on_finished = [](const Json& _dump) { Out({{"event", "finished"}, {"dump", _dump}}); };
    twd::NullRoomEvents events;
    // The data, the store and the events are declared before the room server, so they are
    // destroyed after it and outlive the pointers it was given.
    twd::RoomServer rooms(options, data, store.get(), &events);
    if (!rooms.Start(&error)) {
        Err("listen-failed", error);
        return 1;
    }
    Out({{"event", "listening"}, {"port", rooms.Port()}});
    std::string line;
    while (std::getline(std::cin, line)) {
        // With exceptions turned off, a malformed line gives a discarded value, which is not an
        // object. It is skipped without an answer, as is an object that has no "cmd".
        const Json cmd = Json::parse(line, nullptr, false);
        if (!cmd.is_object() || !cmd.contains("cmd")) continue;
        const std::string what = cmd.value("cmd", "");
        const auto now =
            options.unix_now ? options.unix_now() : static_cast<std::int64_t>(std::time(nullptr));
        if (what == "user") {
            // A local account with a username, as sign-in and the username step leave it.
            const std::string name = cmd.value("name", "");
            const auto id = store->CreateLocalUser(name, "test-hash", 0, now);
            // No id means that no account was made; the username step is then left out and the
            // answer carries -1.
            if (id) store->SetUsername(*id, name);
            Out({{"event", "user"}, {"id", id ? *id : -1}});
        } else if (what == "friends") {
            // Two users who asked each other: friends.
            const auto a = cmd.value("a", std::int64_t{0}), b = cmd.value("b", std::int64_t{0});
            store->RequestFriend(a, b, now);
            // The second request goes the other way, from b to a, and its outcome is the one
            // reported. An empty result is answered with an empty state.
            const auto f = store->RequestFriend(b, a, now);
            Out({{"event", "friends"}, {"state", f ? f->state : ""}});
        } else if (what == "get") {
            const auto u = store->User(cmd.value("id", std::int64_t{0}));
            Out({{"event", "got"},
                 {"user", u ? Json{{"id", u->id}, {"elo", u->elo}, {"xp", u->xp}, {"rank_name", u->rank_name}}
                            : Json()}});
        } else if (what == "open") {
            twd::RoomOpening opening;
            opening.kind = cmd.value("kind", "quick");
            for (const auto& u : cmd.value("users", Json::array())) {
                twd::RoomSeat seat;
                seat.user_id = u.get<std::int64_t>();
                // A user id that the store does not know still takes a seat, with the other fields
                // at RoomSeat's defaults.
                if (const auto stored = store->User(seat.user_id)) {
                    seat.username = stored->username;
                    seat.rating = stored->elo;
                    seat.xp = stored->xp;
                }
                opening.seats.push_back(seat);
            }
            std::string why;
            // Only OpenWithDocument is given a place for its reason, so a room that Open does not
            // make is answered with match -1 and an empty error.
            const auto id = cmd.contains("document")
                                ? rooms.OpenWithDocument(opening, cmd.value("document", ""), &why)
                                : rooms.Open(opening);
            Out({{"event", "opened"}, {"match", id ? *id : -1}, {"error", why}});
        } else if (what == "token") {
            // The defaults give a token under the server's own secret that lasts 60 seconds. A
            // command may name another secret, or a negative expires_in, which puts the expiry in
            // the past.
            const std::string secret = cmd.value("secret", options.secret);
            Out({{"event", "token"},
                 {"token", twd::JoinTokenIssue(secret, cmd.value("user", std::int64_t{0}),
                                               cmd.value("match", std::int64_t{0}),
                                               now + cmd.value("expires_in", std::int64_t{60}))}});
        }
    }
    rooms.Stop();
    return 0;
}
