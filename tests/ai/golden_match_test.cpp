// Whole seeded matches between computer players, checked against results recorded with
// `tidewold-cli tournament --json`. Any change to the rules, the brain or the balance table
// that alters play shows here; when the change is meant, record the fixtures again with
// the command in the table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ai/knight_ai.h"
#include "persistence/skirmish_runner.h"
#include "simulation/castle.h"
#include "simulation/knight.h"
#include "simulation/player.h"

namespace twd {
namespace {

struct Golden {
    const char* file;
    // The command that recorded it: tidewold-cli --seed <seed> tournament --size <size>
    // --players <players> --difficulties <list> --matches <n> --cap <cap> --json
    int players;
    std::vector<std::string> difficulties;
    float cap_minutes;
};

class GoldenMatch : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenMatch, ReplaysAsRecorded) {
    const Golden& g = GetParam();
    std::ifstream in(std::string(TIDEWOLD_FIXTURES) + "/golden/" + g.file);
    ASSERT_TRUE(in.good()) << g.file;
    std::stringstream text;
    text << in.rdbuf();
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    ASSERT_TRUE(doc.is_object() && doc.contains("matches")) << g.file;
    GameData data;
    std::string error;
    ASSERT_TRUE(HeadlessMatch::PackageData(data, &error)) << error;
    int k = 0;
    for (const auto& m : doc["matches"]) {
        SkirmishSpec spec;
        spec.size = m["size"].get<int>();
        spec.seed = m["seed"].get<uint64_t>();
        spec.cap_seconds = g.cap_minutes * 60;
        for (int i = 0; i < g.players; ++i)
            spec.difficulties.push_back(g.difficulties[static_cast<size_t>(i + k) % g.difficulties.size()]);
        ASSERT_EQ(nlohmann::json(spec.difficulties), m["difficulties"]) << "seat rotation, match " << k;
        const SkirmishResult r = RunSkirmish(spec, data);
        EXPECT_TRUE(r.error.empty()) << r.error;
        const int want_team = m["winner_team"].is_null() ? -1 : m["winner_team"].get<int>();
        EXPECT_EQ(r.winner_team, want_team) << "seed " << spec.seed;
        EXPECT_EQ(nlohmann::json(r.winner_difficulties), m["winner_difficulties"]) << "seed " << spec.seed;
        EXPECT_FLOAT_EQ(r.gametime, m["gametime"].get<float>()) << "seed " << spec.seed;
        ++k;
    }
    EXPECT_GT(k, 0);
}

INSTANTIATE_TEST_SUITE_P(Recorded, GoldenMatch,
                         ::testing::Values(Golden{"duel-20-hard-easy.json", 2, {"Hard", "Easy"}, 20},
                                           Golden{
                                               "four-20.json", 4, {"Easy", "Medium", "Hard", "Insane"}, 8}),
                         [](const auto& _info) {
                             std::string n = _info.param.file;
                             std::string out;
                             for (char c : n.substr(0, n.find('.')))
                                 if (std::isalnum(static_cast<unsigned char>(c))) out += c;
                             return out;
                         });

// `simulate` runs of the command-line tool, compared with their recorded output in full.
struct GoldenRun {
    const char* file;
    const char* args;
};

class GoldenSimulate : public ::testing::TestWithParam<GoldenRun> {};

std::string ReadAll(const std::string& _path) {
    std::ifstream in(_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_P(GoldenSimulate, PrintsWhatWasRecorded) {
    // The tool is built beside the tests: <build>/apps/tidewold-cli.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto cli = self.parent_path().parent_path() / "apps" / "tidewold-cli";
    if (ec || !std::filesystem::exists(cli)) GTEST_SKIP() << "no tidewold-cli beside the tests";
    const std::string out = testing::TempDir() + "golden-simulate-" + std::to_string(getpid()) + ".json";
    const std::string cmd = "'" + cli.string() + "' " + GetParam().args + " > '" + out + "'";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    const std::string want = ReadAll(std::string(TIDEWOLD_FIXTURES) + "/golden/" + GetParam().file);
    ASSERT_FALSE(want.empty()) << GetParam().file;
    EXPECT_EQ(ReadAll(out), want) << "recorded with: tidewold-cli " << GetParam().args;
    std::remove(out.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Recorded, GoldenSimulate,
    ::testing::Values(
        GoldenRun{"simulate-20-hard-easy.json",
                  "--seed 3 simulate --generate 20:20:2 --difficulty Hard,Easy --seconds 1200"},
        GoldenRun{"simulate-20-four.json",
                  "--seed 5 simulate --generate 20:20:4 --difficulty Easy,Medium,Hard,Insane --seconds 600"},
        GoldenRun{"simulate-30-insane-medium.json",
                  "--seed 9 simulate --generate 30:30:2 --difficulty Insane,Medium --seconds 900"}),
    [](const auto& _info) {
        std::string out;
        for (char c : std::string(_info.param.file).substr(0, std::string(_info.param.file).find('.')))
            if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        return out;
    });

}  // namespace
}  // namespace twd

namespace twd {
namespace {

// The brains skip probes that cannot change their choice, except while tracing (the trace
// shows every probe's length). A traced and an untraced match from one seed must therefore
// play out alike, knight by knight.
TEST(BrainShortcuts, ChangeNothingThatHappens) {
    GameData data;
    std::string error;
    ASSERT_TRUE(HeadlessMatch::PackageData(data, &error)) << error;
    auto play = [&](bool _trace, int _size, uint64_t _seed) {
        KnightAI::debug_ai = _trace;
        SkirmishSpec spec;
        spec.size = _size;
        spec.seed = _seed;
        spec.difficulties = {"Easy", "Medium", "Hard", "Insane"};
        spec.cap_seconds = 8 * 60;
        Skirmish s(spec, data);
        std::vector<std::string> seen;
        for (long frame = 1; !s.over(); ++frame) {
            s.Step();
            if (frame % 600 != 0) continue;  // every ten game seconds
            std::string line = std::to_string(frame);
            for (const Knight* k : s.match().knights)
                line += " " + std::to_string(k->id) + "@" + k->coord.text() + "/" + std::to_string(k->health);
            for (const Castle* c : s.match().castles)
                line += " c" + std::to_string(c->id) + "=" + std::to_string(c->player ? c->player->id : -1);
            seen.push_back(line);
        }
        KnightAI::debug_ai = false;
        return seen;
    };
    for (const auto& [size, seed] : {std::pair{20, 11}, std::pair{30, 12}, std::pair{40, 13}}) {
        const auto traced = play(true, size, static_cast<uint64_t>(seed));
        const auto quick = play(false, size, static_cast<uint64_t>(seed));
        ASSERT_FALSE(quick.empty());
        EXPECT_EQ(traced, quick) << "size " << size << " seed " << seed;
    }
}

}  // namespace
}  // namespace twd
