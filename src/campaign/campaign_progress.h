#pragma once
#include <optional>
#include <string>

namespace twd {

class Prefs;

// The three mission series of the campaign.
enum class Series { kQuest, kRaid, kSiege };

// One mission: its series and its number in that series (from 1).
struct Mission {
    Series series = Series::kQuest;
    int no = 1;
    bool operator==(const Mission&) const = default;
};

// The campaign's numbering and the player's progress, kept in the preference store: a
// counter per series (the highest mission won) and a key per mission won. Values of the
// wrong kind or out of range, written by anything but this class, count as absent.
class CampaignProgress {
public:
    // Missions a series can hold; its campaign numbers are spaced by this.
    static constexpr int kSeriesSize = 24;
    // Buttons each tab shows (missions beyond them are not offered).
    static constexpr int kButtons[3] = {12, 8, 6};

    explicit CampaignProgress(Prefs& _prefs) : prefs_(_prefs) {}

    // The map document's campaign number: quests 1 … 24, raids 25 … 48, sieges 49 … 72.
    static int CampaignNo(Mission _m);
    // Any other number than a raid's or a siege's is read as a quest.
    static Mission FromCampaignNo(int _no);
    // "Quest-01", "Raid-03", "Siege-12": the button's name and the progress key.
    static std::string ButtonName(Mission _m);
    // The map file in the package: the button's name in lower case ("quest-01").
    static std::string FileName(Mission _m) { return Lower(ButtonName(_m)); }
    // A button's name read back: the series from its prefix, the number from its last two
    // characters. Nothing when it names no mission.
    static std::optional<Mission> FromButtonName(const std::string& _name);
    // The tab that shows a map's series: "raids", "sieges", else "quests".
    static std::string TabOf(const std::string& _map_name);
    static int Buttons(Series _s) { return kButtons[static_cast<int>(_s)]; }

    // The highest mission won in the series (0 when none).
    int Completed(Series _s) const;
    // Whether that mission has been won.
    bool Won(Mission _m) const;
    // The unlock rule: mission n is playable once n − 1 missions of its series are won.
    bool Playable(Mission _m) const { return _m.no >= 1 && _m.no <= Completed(_m.series) + 1; }

    // Records a win of a campaign number and saves the store.
    void Complete(int _campaign_no);
    // Forgets all progress and saves the store.
    void Reset();

private:
    static std::string Lower(std::string _s);
    Prefs& prefs_;
};

}  // namespace twd
