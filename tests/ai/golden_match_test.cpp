// Whole seeded matches between computer players, checked against results recorded with
// `tidewold-cli tournament --json`. Any change to the rules, the brain or the balance table
// that alters play shows here; when the change is meant, record the fixtures again with
// the command in the table.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../../apps/tidewold-cli/skirmish_runner.h"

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
        cli::SkirmishSpec spec;
        spec.size = m["size"].get<int>();
        spec.seed = m["seed"].get<uint64_t>();
        spec.cap_seconds = g.cap_minutes * 60;
        for (int i = 0; i < g.players; ++i)
            spec.difficulties.push_back(g.difficulties[static_cast<size_t>(i + k) % g.difficulties.size()]);
        ASSERT_EQ(nlohmann::json(spec.difficulties), m["difficulties"]) << "seat rotation, match " << k;
        const cli::SkirmishResult r = cli::RunSkirmish(spec, data);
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

}  // namespace
}  // namespace twd
