// The command-line tool, run as a program. CTest runs these with TIDEWOLD_CLI naming the
// binary (apps/CMakeLists.txt); without it they are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "load_support.h"

namespace twd {
namespace {

using load_test::DataDir;
using load_test::Fixture;

struct Outcome {
    int code = -1;
    std::string out, err;
};

class Cli : public testing::Test {
protected:
    void SetUp() override {
        const char* cli = std::getenv("TIDEWOLD_CLI");
        if (!cli || !*cli) GTEST_SKIP() << "TIDEWOLD_CLI is not set";
        cli_ = cli;
    }
    Outcome Call(const std::string& _args) {
        const std::string out = dir_.path + "/stdout", err = dir_.path + "/stderr";
        const std::string cmd =
            "'" + cli_ + "' --data-dir '" + dir_.path + "' " + _args + " >'" + out + "' 2>'" + err + "'";
        Outcome r;
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Files::ReadText(out).value_or("");
        r.err = Files::ReadText(err).value_or("");
        return r;
    }
    static std::vector<std::string> Keys(const nlohmann::ordered_json& _j) {
        std::vector<std::string> keys;
        for (auto it = _j.begin(); it != _j.end(); ++it) keys.push_back(it.key());
        return keys;
    }
    std::string Path(const std::string& _name) { return dir_.path + "/" + _name; }
    DataDir dir_;
    std::string cli_;
};

TEST_F(Cli, GenerateCheckResave) {
    Outcome g = Call("--seed 5 generate --width 20 --height 20 --players 3 --out '" + Path("gen.map") + "'");
    ASSERT_EQ(g.code, 0) << g.err;
    Outcome printed = Call("--seed 5 generate --width 20 --height 20 --players 3");
    ASSERT_EQ(printed.code, 0);
    EXPECT_EQ(printed.out, Files::ReadText(Path("gen.map")).value_or("") + "\n");
    MapExport doc;
    ASSERT_TRUE(Document::Read(printed.out, doc));
    EXPECT_EQ(doc.width, 20);
    EXPECT_EQ(doc.obj_castles.size(), 3u);

    Outcome c = Call("check '" + Fixture("castle_on_claim.map") + "'");
    ASSERT_EQ(c.code, 0) << c.err;
    const auto j = nlohmann::ordered_json::parse(c.out);
    EXPECT_EQ(Keys(j),
              (std::vector<std::string>{"width", "height", "land", "deep", "features", "pickups", "players",
                                        "castles", "knights", "roads", "settle_targets", "camera", "log"}));
    EXPECT_EQ(Keys(j["players"][0]), (std::vector<std::string>{"id", "colour_id", "team_id", "type", "name",
                                                               "resources", "tech_complete"}));
    EXPECT_EQ(Keys(j["players"][0]["resources"]),
              (std::vector<std::string>{"corn", "land", "stone", "wood"}));
    EXPECT_EQ(Keys(j["castles"][0]),
              (std::vector<std::string>{"id", "player_id", "level", "health", "x", "y", "claim_tiles"}));
    EXPECT_EQ(Keys(j["knights"][0]), (std::vector<std::string>{"id", "player_id", "health", "x", "y",
                                                               "target_x", "target_y", "castles"}));
    EXPECT_EQ(Keys(j["pickups"]), (std::vector<std::string>{"Chest", "wood", "stone"}));
    EXPECT_EQ(Keys(j["camera"]), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(j["land"], 36);
    EXPECT_EQ(j["log"][1], "Match.Load: Castle owner not found.");

    Outcome r = Call("resave '" + Fixture("bom.map") + "' '" + Path("out.map") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    MatchSave saved;
    ASSERT_TRUE(Document::Read(Files::ReadText(Path("out.map")).value_or(""), saved));
    EXPECT_EQ(saved.obj_castles.size(), 1u);
    EXPECT_EQ(saved.version, 2);
}

TEST_F(Cli, SimulateReportsTheRun) {
    Outcome s = Call(
        "--seed 2 simulate --generate 20:20:2 --difficulty Hard,Easy --seconds 30 --frame-time 0.05 --save "
        "'" +
        Path("end.map") + "'");
    ASSERT_EQ(s.code, 0) << s.err;
    const auto j = nlohmann::ordered_json::parse(s.out);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"winner_team", "gametime", "runtime", "frames", "players"}));
    EXPECT_GE(j["gametime"].get<double>(), 30.0);
    EXPECT_NEAR(j["frames"].get<int>() * 0.05, j["gametime"].get<double>(), 0.01);
    ASSERT_EQ(j["players"].size(), 2u);
    EXPECT_EQ(
        Keys(j["players"][0]),
        (std::vector<std::string>{"id", "team_id", "castles", "knights", "stat_castles_built",
                                  "stat_castles_captured", "stat_knights_defeated", "stat_knights_trained"}));
    MatchSave end;
    ASSERT_TRUE(Document::Read(Files::ReadText(Path("end.map")).value_or(""), end));
    EXPECT_EQ(end.obj_players[0].type, "cpu");
    // A simulation leaves the game's own autosave alone.
    EXPECT_FALSE(Files::Exists(Path("load-auto.map")));
}

TEST_F(Cli, BadInputExitsWithOneLine) {
    const std::string bad = "'" + Fixture("bad_item.map") + "'";
    for (const std::string& args :
         {std::string("generate --width x --height 20 --players 2"),
          std::string("generate --width 20 --players 2"),
          std::string("generate --width 20 --height 20 --players 9"), std::string("check"),
          std::string("check '") + Path("missing.map") + "'", "check " + bad, std::string("resave ") + bad,
          "resave " + bad + " '" + Path("never.map") + "'", std::string("simulate"),
          std::string("simulate --generate 20:20 "),
          std::string("simulate --generate 20:20:2 --difficulty Tough"),
          std::string("simulate --generate 20:20:2 --speed 2"),
          std::string("simulate --generate 20:20:2 --frame-time 0")}) {
        SCOPED_TRACE(args);
        Outcome r = Call(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    EXPECT_FALSE(Files::Exists(Path("never.map")));
    for (const char* cmd : {"generate", "check", "simulate", "resave"}) {
        Outcome h = Call(std::string(cmd) + " --help");
        EXPECT_EQ(h.code, 0) << cmd;
        EXPECT_NE(h.out.find("usage: tidewold-cli"), std::string::npos) << cmd;
    }
}

}  // namespace
}  // namespace twd
