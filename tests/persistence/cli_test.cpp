// The command-line tool, run as a program. CTest runs these with TIDEWOLD_CLI naming the
// binary (apps/CMakeLists.txt); without it they are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "load_support.h"

namespace twd {
namespace {

using load_test::DataDir;
using load_test::Fixture;

// The code stays -1 unless the shell exits normally, so a run that broke off can match neither the
// 0 nor the 1 the tests expect.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Each test gets its own DataDir, which serves as the tool's data folder and also holds the
// captured output and whatever files the test writes. Call runs the binary, and the tests read its
// result as plain text, as JSON or as a document.
class Cli : public testing::Test {
protected:
    void SetUp() override {
        const char* cli = std::getenv("TIDEWOLD_CLI");
        // Skipping in SetUp also keeps the test body from running, so Call is never reached with
        // an empty cli_.
        if (!cli || !*cli) GTEST_SKIP() << "TIDEWOLD_CLI is not set";
        cli_ = cli;
    }
    // The arguments go through a shell as written, so callers must put single quotes around paths
    // and around empty or spaced values, and no path may itself hold a single quote. _args follows
    // the --data-dir added here, which lets a caller give another one after it.
    Outcome Call(const std::string& _args) {
        // The redirections empty both files on each call, so a result never holds output from an
        // earlier run.
        const std::string out = dir_.path + "/stdout", err = dir_.path + "/stderr";
        const std::string cmd =
            "'" + cli_ + "' --data-dir '" + dir_.path + "' " + _args + " >'" + out + "' 2>'" + err + "'";
        Outcome r;
        // system returns a wait status, not an exit code, and WEXITSTATUS has a meaning only when
        // WIFEXITED holds.
        const int status = std::system(cmd.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Files::ReadText(out).value_or("");
        r.err = Files::ReadText(err).value_or("");
        return r;
    }
    // Returns the keys in document order. ordered_json keeps them as written, where the plain json
    // type would sort them and hide a change of order.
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
    // The same seed and sizes must give the same map whether it goes to a file or to the screen;
    // the printed form only adds a newline at the end.
    EXPECT_EQ(printed.out, Files::ReadText(Path("gen.map")).value_or("") + "\n");
    MapExport doc;
    ASSERT_TRUE(Document::Read(printed.out, doc));
    EXPECT_EQ(doc.width, 20);
    // One castle for each of the three players asked for.
    EXPECT_EQ(doc.obj_castles.size(), 3u);

    Outcome c = Call("check '" + Fixture("castle_on_claim.map") + "'");
    ASSERT_EQ(c.code, 0) << c.err;
    const auto j = nlohmann::ordered_json::parse(c.out);
    // These lists pin order as well as names, so adding, dropping or moving a key in the report
    // means changing the list here too.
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
    // A castle whose owner is not found does not make check fail: the exit code above is 0 and the
    // complaint goes into the log instead.
    EXPECT_EQ(j["log"][1], "Match.Load: Castle owner not found.");

    Outcome r = Call("resave '" + Fixture("bom.map") + "' '" + Path("out.map") + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // resave writes the saved-match form, so the output is read as a MatchSave and carries version
    // 2, the value a new MatchSave starts with.
    MatchSave saved;
    ASSERT_TRUE(Document::Read(Files::ReadText(Path("out.map")).value_or(""), saved));
    EXPECT_EQ(saved.obj_castles.size(), 1u);
    EXPECT_EQ(saved.version, 2);
}

TEST_F(Cli, SimulateReportsTheRun) {
    // 20:20:2 asks for a 20 by 20 map with two players, and the comma list gives each of the two a
    // difficulty. Other tests here pass a single difficulty for two players.
    Outcome s = Call(
        "--seed 2 simulate --generate 20:20:2 --difficulty Hard,Easy --seconds 30 --frame-time 0.05 --save "
        "'" +
        Path("end.map") + "'");
    ASSERT_EQ(s.code, 0) << s.err;
    const auto j = nlohmann::ordered_json::parse(s.out);
    EXPECT_EQ(Keys(j), (std::vector<std::string>{"winner_team", "gametime", "runtime", "frames", "players"}));
    // Time advances in whole frames, so the end may lie slightly past 30. At 0.05 a frame, 30
    // seconds take about 600 frames, and the next check ties the frame count to the clock.
    EXPECT_GE(j["gametime"].get<double>(), 30.0);
    EXPECT_NEAR(j["frames"].get<int>() * 0.05, j["gametime"].get<double>(), 0.01);
    ASSERT_EQ(j["players"].size(), 2u);
    EXPECT_EQ(
        Keys(j["players"][0]),
        (std::vector<std::string>{"id", "team_id", "castles", "knights", "stat_castles_built",
                                  "stat_castles_captured", "stat_knights_defeated", "stat_knights_trained"}));
    MatchSave end;
    ASSERT_TRUE(Document::Read(Files::ReadText(Path("end.map")).value_or(""), end));
    // Player 0 is saved as cpu too, since nobody sits at the controls in a simulation.
    EXPECT_EQ(end.obj_players[0].type, "cpu");
    // A simulation leaves the game's own autosave alone.
    EXPECT_FALSE(Files::Exists(Path("load-auto.map")));
}

TEST_F(Cli, BadInputExitsWithOneLine) {
    // Already quoted, so the rows below join it to a command without adding quotes.
    const std::string bad = "'" + Fixture("bad_item.map") + "'";
    // Neither may block the tool or be taken for a missing file.
    ASSERT_EQ(::mkfifo(Path("fifo.map").c_str(), 0600), 0);
    // Rows cover missing options as well as bad values: 20:20 lacks the player count, 0.5x has
    // text after the number, and inf is something number parsers accept but no usable length of
    // time.
    for (const std::string& args :
         {std::string("generate --width x --height 20 --players 2"),
          std::string("generate --width 20 --players 2"),
          std::string("generate --width 20 --height 20 --players 9"), std::string("check"),
          std::string("check '") + Path("missing.map") + "'", "check " + bad, std::string("resave ") + bad,
          "resave " + bad + " '" + Path("never.map") + "'", std::string("simulate"),
          std::string("simulate --generate 20:20 "),
          std::string("simulate --generate 20:20:2 --difficulty Tough"),
          std::string("simulate --generate 20:20:2 --speed 2"),
          std::string("simulate --generate 20:20:2 --frame-time 0"),
          std::string("simulate --generate 20:20:2 --frame-time 0.5x"),
          std::string("simulate --generate 20:20:2 --seconds inf"), std::string("check '") + dir_.path + "'",
          "check '" + Path("fifo.map") + "'"}) {
        SCOPED_TRACE(args);
        Outcome r = Call(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(r.err.empty());
        // The first newline must also be the last character, which makes the message exactly one
        // line. On empty text find gives npos and size() - 1 wraps round to the same value, so
        // this check would pass; that is why emptiness is checked on its own before it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // A refused input must not leave an output file behind.
    EXPECT_FALSE(Files::Exists(Path("never.map")));
    // Asking for help is no error: it exits with 0 and prints to stdout, the stream that stays
    // empty in the failing calls above.
    for (const char* cmd : {"generate", "check", "simulate", "resave"}) {
        Outcome h = Call(std::string(cmd) + " --help");
        EXPECT_EQ(h.code, 0) << cmd;
        EXPECT_NE(h.out.find("usage: tidewold-cli"), std::string::npos) << cmd;
    }
}

// Every number is read whole and in its range, and the message gives the range.
TEST_F(Cli, NumbersAreStrictAndSayTheirRange) {
    struct Case {
        std::string args, says;
    };
    // The upper bound is the largest unsigned 64-bit value. One row goes a single step past it and
    // must be refused, and the last call of the test passes the bound itself, which must be
    // accepted.
    const std::string seed_range = "must be a whole number from 0 to 18446744073709551615";
    // The text in says is searched for within stderr, so a row may give just the part it cares
    // about. The C function strtoull accepts a leading space, a plus sign and even -1, which it
    // wraps round to a huge value; the rows with those forms make sure the tool does not.
    for (const Case& c : {Case{"--seed 12x version", "--seed " + seed_range + ": \"12x\""},
                          Case{"--seed abc version", "--seed " + seed_range},
                          Case{"--seed '' version", "--seed " + seed_range + ": \"\""},
                          Case{"--seed -1 version", "--seed " + seed_range + ": \"-1\""},
                          Case{"--seed 18446744073709551616 version", "--seed " + seed_range},
                          Case{"tournament --size 20 --difficulties Easy,Hard --matches 9999999999999999999",
                               "--matches must be a whole number from 1 to 100000: \"9999999999999999999\""},
                          Case{"tournament --size 20 --difficulties Easy,Hard --matches 2 --jobs +2",
                               "--jobs must be a whole number from 1 to 64"},
                          Case{"generate --width ' 20' --height 20 --players 2",
                               "--width must be a whole number from 10 to 200"},
                          Case{"simulate --generate 20:20:2 --seconds 2e6",
                               "--seconds must be a number above 0 and at most 1000000"},
                          Case{"simulate --generate 20:20:2 --frame-time 1.5",
                               "--frame-time must be a number above 0 and at most 1"}}) {
        SCOPED_TRACE(c.args);
        Outcome r = Call(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The variable supplies a seed under the same rule as --seed: the space after the 7 is enough
    // for a refusal, and the message names the variable instead of the option.
    setenv("TIDEWOLD_SEED", "7 ", 1);
    Outcome env = Call("version");
    // Unset straight after the call, since later runs inherit this process's environment and the
    // bad seed would spoil them.
    unsetenv("TIDEWOLD_SEED");
    EXPECT_EQ(env.code, 1);
    EXPECT_NE(env.err.find("TIDEWOLD_SEED " + seed_range), std::string::npos) << env.err;
    EXPECT_EQ(Call("--seed 18446744073709551615 version").code, 0);
}

TEST_F(Cli, SimulateCountsItsTimeFromTheStartAtAnyFrameTime) {
    const std::string limits = std::string(TIDEWOLD_FIXTURES) + "/limits/";
    struct Case {
        std::string file;
        double seconds, frame_time;
        double start;  // the document's clock, as the match holds it
    };
    // Near 600000 neighbouring floats lie 0.0625 apart, so adding 1/60 or 0.002 to a clock held as
    // a float would round back to the same value and time would stand still. The negative clock is
    // expected to start from 0, not from its stored value.
    for (const Case& c :
         {Case{"clock_late.map", 30, 1.0 / 60, 600000}, Case{"clock_negative.map", 5, 1.0 / 60, 0},
          Case{"clock_late.map", 2, 0.002, 600000}}) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.frame_time));
        // The cases share one folder, so an autosave left by an earlier one would be taken for
        // this one's.
        std::remove(Path("load-auto.map").c_str());
        char frame[32];
        // Seventeen significant digits let a double read back exactly. std::to_string stops at six
        // decimals and would hand over 0.016667 for 1/60.
        std::snprintf(frame, sizeof frame, "%.17g", c.frame_time);
        Outcome r =
            Call("--seed 4 simulate '" + limits + c.file + "' --difficulty Easy --autosave --seconds " +
                 std::to_string(c.seconds) + " --frame-time " + frame);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::ordered_json::parse(r.out);
        const int frames = j["frames"].get<int>();
        // For 30 seconds at 1/60 this expects about 1800 frames; two frames of slack allow for
        // rounding at the end of the run.
        EXPECT_NEAR(frames * c.frame_time, c.seconds, 2 * c.frame_time);
        EXPECT_NEAR(j["gametime"].get<double>() - c.start, c.seconds, 0.01);
        // The clock still moves, so the 20-second autosave comes round.
        EXPECT_EQ(Files::Exists(Path("load-auto.map")), c.seconds > 20);
    }
}

TEST_F(Cli, AFailedAutosaveFailsTheRun) {
    // A regular file stands where a folder is needed, so plain/saves cannot be created whatever
    // the user's permissions are.
    ASSERT_TRUE(Files::WriteTextAtomic(Path("plain"), "x"));
    // This --data-dir comes after the one Call adds and must win, or the save would succeed in the
    // normal folder. The 25 seconds leave room for exactly one autosave at 20 seconds.
    Outcome r = Call("--data-dir '" + Path("plain/saves") +
                     "' --seed 4 simulate --generate 20:20:2 --difficulty Easy --autosave --seconds 25");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the automatic save failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("load-auto"), std::string::npos) << r.err;
    // Unlike the bad-input cases, the run goes on to its end and still prints its report; only the
    // exit code and stderr tell of the failure, next to the single entry in save_failures.
    const auto j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["save_failures"].size(), 1u);
}

TEST_F(Cli, PictureBuildsAMapThatLoads) {
    const std::string source = Path("m.txt");
    // Setting lines come first, then the tiles after the word picture. Five rows give y 4 at the
    // top down to 0. The A is the castle at 2,1; the B at 7,2 takes level 2 from the castle line;
    // the a at 2,2 takes health 3 from the knight line; and the 1 in the bottom row is the second
    // knight, at 3,0.
    ASSERT_TRUE(Files::WriteTextAtomic(source,
                                       "# two players on a small island\n"
                                       "tutorial_no 26\nfog 0\ncam 4 2\n"
                                       "player 0 type player wood 12\n"
                                       "player 1 type cpu difficulty Hard team 1\n"
                                       "castle 7 2 level 2\nknight 2 2 health 3\ntech 0 spying-1\n"
                                       "picture\n"
                                       "~~~~~~~~~~\n"
                                       "~..T..~~.~\n"
                                       "~.a..$.B.~\n"
                                       "~.A.~~S..~\n"
                                       "~~~1~~~~~~\n"));
    Outcome built = Call("picture '" + source + "' --out '" + Path("m.map") + "'");
    ASSERT_EQ(built.code, 0) << built.err;
    Outcome c = Call("check '" + Path("m.map") + "'");
    ASSERT_EQ(c.code, 0) << c.err;
    const auto j = nlohmann::ordered_json::parse(c.out);
    EXPECT_EQ(j["width"], 10);
    EXPECT_EQ(j["height"], 5);
    EXPECT_EQ(j["pickups"]["Chest"], 1);
    ASSERT_EQ(j["castles"].size(), 2u);
    // The top row is the highest y; objects are listed x outer, y inner.
    EXPECT_EQ(j["castles"][0]["x"], 2);
    EXPECT_EQ(j["castles"][0]["y"], 1);
    EXPECT_EQ(j["castles"][1]["level"], 2);
    ASSERT_EQ(j["knights"].size(), 2u);
    EXPECT_EQ(j["knights"][0]["health"], 3);
    EXPECT_EQ(j["knights"][1]["y"], 0);
    EXPECT_EQ(j["players"][0]["resources"]["wood"], 12);
    EXPECT_EQ(j["players"][0]["tech_complete"][0], "spying-1");
    EXPECT_EQ(j["players"][1]["type"], "cpu");
    MapExport doc;
    ASSERT_TRUE(Document::Read(Files::ReadText(Path("m.map")).value_or(""), doc));
    EXPECT_EQ(doc.tutorial_no, 26);
    // No setting in the text gives a name, so m can only come from the file names.
    EXPECT_EQ(doc.name, "m");
    EXPECT_FALSE(doc.fog);

    // Mistakes name their line or tile and write nothing.
    for (const auto& [text, says] : std::vector<std::pair<std::string, std::string>>{
             {"player 0\nplayer 1\npicture\n~?~\n", "unknown picture character"},
             {"player 0\nplayer 1 difficulty Hardest\npicture\n~~\n", ":2: difficulty"},
             {"player 0\nplayer 1\ncastle 1 1 level 2\npicture\n~~~\n~.~\n~~~\n",
              "where the picture has none"},
             {"player 0\npicture\n~A~\n", "at least two players"},
             {"player 0\nplayer 1\npicture\n~C~\n", "player not listed"}}) {
        // Each mistake overwrites the same source, while the output name bad.map is used nowhere
        // else, so its absence proves that nothing was written.
        ASSERT_TRUE(Files::WriteTextAtomic(source, text));
        Outcome bad = Call("picture '" + source + "' --out '" + Path("bad.map") + "'");
        EXPECT_EQ(bad.code, 1) << text;
        // The text :2: is the line number, as the wrong difficulty stands on the second line. In
        // the third case the tile at 1,1 is a plain dot, so the castle line has no castle to apply
        // to.
        EXPECT_NE(bad.err.find(says), std::string::npos) << bad.err;
        EXPECT_FALSE(Files::ReadText(Path("bad.map")));
    }
}

TEST_F(Cli, CampaignCountsTheSeatsWins) {
    // Seeds count up from --seed, so 3 with two seeds plays matches with seeds 3 and 4, listed in
    // that order.
    Outcome r = Call("--seed 3 campaign --difficulties Insane --seeds 2 --jobs 2 --json quest-01");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    ASSERT_EQ(j["missions"].size(), 1u);
    const auto& cell = j["missions"][0]["Insane"];
    EXPECT_EQ(j["missions"][0]["mission"], "quest-01");
    EXPECT_EQ(cell["runs"], 2);
    ASSERT_EQ(cell["matches"].size(), 2u);
    EXPECT_EQ(cell["matches"][0]["seed"], 3);
    EXPECT_EQ(cell["matches"][1]["seed"], 4);
    // The first quest's opponent never attacks: the seat wins every run.
    EXPECT_EQ(cell["wins"], 2);
    // The same seeds play the same matches.
    Outcome again = Call("--seed 3 campaign --difficulties Insane --seeds 2 --json quest-01");
    EXPECT_EQ(again.out, r.out);

    // An unknown mission fails the command, and the message repeats the name given.
    Outcome missing = Call("campaign quest-99");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("quest-99"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace twd
