// How many 4-player rooms one core runs at 60 frames a second: rooms of four computer
// players on generated 30 × 30 islands, each frame the match step, the comparison that
// finds what changed and every event it sends encoded as a Socket.IO packet for each of
// the four members, as the room server writes them. All rooms run on this one thread.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "online/socketio_packet.h"
#include "persistence/headless_match.h"
#include "platform/random.h"
#include "server/room.h"

namespace {

using namespace twd;

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Encodes what a room sends, as the server does for each member's socket, and keeps the count.
class EncodingSink : public RoomSink {
public:
    void Emit(int, std::string_view _event, nlohmann::ordered_json _args) override {
        const SocketIoPacket packet{SocketIoType::Event, "/1", {}, SocketIo::EventPayload(_event, _args)};
        const std::string text = SocketIo::Encode(packet).text;
        bytes += text.size();
        ++events;
        // FNV-1a over everything sent: two builds that send the same have the same hash.
        for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    std::uint64_t hash = 14695981039346656037ull;
    void Drop(int) override {}
    std::size_t bytes = 0;
    std::size_t events = 0;
};

// Arguments: the number of rooms and the game seconds of the run. The rooms open one after
// another over its first half; the second half, with all of them running, is measured.
void BM_Rooms(benchmark::State& _state) {
    const int rooms = static_cast<int>(_state.range(0));
    const int frames = static_cast<int>(_state.range(1)) * 60;
    GameData data;
    std::string error;
    if (!HeadlessMatch::PackageData(data, &error)) {
        _state.SkipWithError(error.c_str());
        return;
    }
    RoomSettings settings;
    settings.countdown_seconds = 0;
    EncodingSink sink;
    double cpu = 0, worst_second = 0;
    // Every measured second's CPU time: its median and 99th percentile are steadier on a
    // shared machine than the single busiest one.
    std::vector<double> seconds;
    // When the busiest second ran, on the monotonic clock: `perf record -k CLOCK_MONOTONIC`
    // and then `perf report --time FROM,TO` show where that second's time went.
    double worst_from = 0, worst_to = 0;
    std::size_t knights = 0;
    for (auto _ : _state) {
        Random::Shared().Seed(7);
        std::vector<std::unique_ptr<Room>> all;
        double now = 0;
        for (int r = 0; r < rooms; ++r) {
            RoomOpening opening{"quick", {}};
            for (int s = 0; s < 4; ++s) opening.seats.push_back(RoomSeat{r * 4 + s + 1, "p", 1000, 0, ""});
            auto room =
                std::make_unique<Room>(r + 1, opening, data, settings, sink, nullptr, nullptr, nullptr, now);
            room->computer_stand_ins = true;
            for (int s = 0; s < 4; ++s) room->Join(r * 4 + s + 1, r * 4 + s + 1, now);
            for (int s = 0; s < 4; ++s)
                room->Command(r * 4 + s + 1, "rdy", nlohmann::ordered_json::array(), now);
            room->Tick(now);
            room->Tick(now);
            all.push_back(std::move(room));
        }
        // Rooms open one after another over the first half, as a server's do, so that the
        // measured half sees rooms of every age rather than all in the same second of play.
        const int stagger = frames / 2;
        for (int f = 0; f < stagger; ++f) {
            now += 1.0 / 60;
            const std::size_t open = static_cast<std::size_t>(
                std::min<long>(rooms, static_cast<long>(f + 1) * rooms / stagger + 1));
            for (std::size_t r = 0; r < open; ++r) all[r]->Tick(now);
        }
        sink.bytes = 0;
        double second_start = ThreadSeconds();
        double second_wall = MonotonicSeconds();
        const double start = second_start;
        for (int f = 0; f < frames - stagger; ++f) {
            now += 1.0 / 60;
            for (auto& room : all) room->Tick(now);
            if (f % 60 == 59) {
                const double t = ThreadSeconds();
                seconds.push_back(t - second_start);
                if (t - second_start > worst_second) {
                    worst_second = t - second_start;
                    worst_from = second_wall;
                    worst_to = MonotonicSeconds();
                }
                second_start = t;
                second_wall = MonotonicSeconds();
            }
        }
        cpu = ThreadSeconds() - start;
        knights = 0;
        for (auto& room : all)
            if (room->headless()) knights += room->headless()->match->knights.size();
    }
    const int measured = frames - frames / 2;
    const double per_room_frame = cpu / (static_cast<double>(rooms) * measured);
    _state.counters["us_per_room_frame"] = per_room_frame * 1e6;
    // One core's second holds this many rooms' 60 frames, on average and in the busiest second.
    _state.counters["rooms_per_core"] = 1.0 / (60.0 * per_room_frame);
    _state.counters["rooms_per_core_busiest"] = static_cast<double>(rooms) / worst_second;
    // TIDEWOLD_BENCH_SECONDS=FILE writes each measured second's CPU time, in order.
    if (const char* path = std::getenv("TIDEWOLD_BENCH_SECONDS"))
        if (FILE* f = std::fopen(path, "w")) {
            for (double t : seconds) std::fprintf(f, "%.6f\n", t);
            std::fclose(f);
        }
    if (!seconds.empty()) {
        std::sort(seconds.begin(), seconds.end());
        _state.counters["rooms_per_core_median_second"] =
            static_cast<double>(rooms) / seconds[seconds.size() / 2];
        _state.counters["rooms_per_core_p99_second"] =
            static_cast<double>(rooms) / seconds[std::min(seconds.size() - 1, seconds.size() * 99 / 100)];
    }
    _state.counters["knights_per_room"] = static_cast<double>(knights) / rooms;
    std::fprintf(stderr, "busiest second: monotonic %.6f,%.6f; sent %zu events, hash %016llx\n", worst_from,
                 worst_to, sink.events, static_cast<unsigned long long>(sink.hash));
    _state.counters["bytes_per_room_second"] =
        static_cast<double>(sink.bytes) / (static_cast<double>(rooms) * measured / 60.0);
}

}  // namespace

BENCHMARK(BM_Rooms)
    ->Args({20, 120})
    ->Args({100, 600})
    ->Args({50, 1800})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
