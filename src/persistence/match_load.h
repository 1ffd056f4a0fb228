#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colour.h"
#include "platform/routine.h"

namespace twd {

class CamSeam;
class Clock;
class Map;
class Match;

// The difficulty table itself is the computer director's (ai/player_ai.h).
// The difficulty named by the sprite a skirmish row shows: its name from the 14th character on.
std::string DifficultyFromSprite(std::string_view _sprite_name);

// One row of the skirmish setup page, as the loader reads it.
struct SkirmishRow {
    Colour colour;       // the row's colour swatch
    int team_icon = -1;  // index of the row's team icon among the team icons; -1 when none matches
    std::string difficulty;
};
struct SkirmishSetup {
    std::vector<SkirmishRow> rows;
    // The map was generated for this skirmish: players are numbered by row, else by colour.
    bool generated = false;
    // Row 0 plays as a computer player too (headless simulations).
    bool all_computer = false;
};

struct LoadOptions {
    // The rows of the skirmish page; read while the interface is in its "skirmish" submenu.
    std::optional<SkirmishSetup> skirmish;
    // Online, the client player is the one with this web service id.
    int signed_in_user_id = -1;
    // False leaves the match without a player at this device (headless simulations).
    bool client_player = true;
    // Null: the camera is not moved.
    CamSeam* cam = nullptr;
};

struct LoadOutcome {
    bool finished = false;
    // The document held a field that does not parse: the match was unloaded again.
    bool failed = false;
    std::string error;
};

// Turns the document in `Match.map` into a running match, a slice of about 0.166 s of real
// time per frame. The match begins through its loading bar once the routine has ended.
// `_outcome` (may be null) must outlive the routine.
namespace MatchLoader {
inline constexpr double kSlice = 0.166;
// A document may come from the network: a side beyond this is refused rather than built.
inline constexpr int kMaxSide = 500;
inline constexpr const char* kLoadErrorText = "error_map_load";
Routine Load(Match& _match, LoadOptions _options, LoadOutcome* _outcome);

// The load's share of each frame. `co_await` it after every element of a walked list: once
// more than kSlice of real time has passed since the slice began, the routine waits for the
// next frame and a new slice begins. It answers whether the match being loaded is still
// there (it may be unloaded while the routine waits); when it is not, the walk must stop.
class Slice {
public:
    // The slice begins now, for the map the match holds now.
    explicit Slice(const Match& _match);
    bool present() const;

    bool await_ready() noexcept;
    void await_suspend(std::coroutine_handle<Routine::promise_type> _h) noexcept;
    bool await_resume() const noexcept { return present(); }

private:
    const Match& match_;
    const Map* map_;
    uint64_t unloads_;  // the match's unload count when the slice began
    const Clock* clock_;
    double start_;
};
}  // namespace MatchLoader

// Starts the load on the frame loop's routines.
Routines::Id AppMatchLoad(Match& _match, Routines& _routines, LoadOptions _options,
                          LoadOutcome* _outcome = nullptr);

}  // namespace twd
