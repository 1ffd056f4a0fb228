/*
 * Maps campaign numbers and button names to a series and mission number, and records wins in the
 * preference store. A win sets the mission's own key, named like its button, and can raise the
 * series counter from which the unlock rule is worked out. Both key spellings are the saved
 * format, so changing one leaves stored progress unread.
 */
#include "campaign/campaign_progress.h"

#include <cctype>
#include <cstdio>

#include "platform/prefs.h"

namespace twd {

namespace {

const char* CounterKey(Series _s) {
    switch (_s) {
        case Series::kRaid:
            return "raids_completed";
        case Series::kSiege:
            return "sieges_completed";
        default:
            return "quests_completed";
    }
}

const char* Prefix(Series _s) {
    switch (_s) {
        case Series::kRaid:
            return "Raid-";
        case Series::kSiege:
            return "Siege-";
        default:
            return "Quest-";
    }
}

}  // namespace

int CampaignProgress::CampaignNo(Mission _m) {
    // Relies on the enum order quest 0, raid 1, siege 2: raid 3 becomes 3 + 1 * 24 = 27.
    return _m.no + static_cast<int>(_m.series) * kSeriesSize;
}

Mission CampaignProgress::FromCampaignNo(int _no) {
    // The upper bounds are inclusive: 48 is raid 24 and 49 is siege 1. Numbers such as 0 or 73
    // fall through as quests with that number, which Complete then rejects.
    if (_no > kSeriesSize && _no <= 2 * kSeriesSize) return {Series::kRaid, _no - kSeriesSize};
    if (_no > 2 * kSeriesSize && _no <= 3 * kSeriesSize) return {Series::kSiege, _no - 2 * kSeriesSize};
    return {Series::kQuest, _no};
}

std::string CampaignProgress::ButtonName(Mission _m) {
    char number[16];
    // The padding to two digits matters because FromButtonName reads exactly the last two
    // characters.
    std::snprintf(number, sizeof number, "%02d", _m.no);
    return std::string(Prefix(_m.series)) + number;
}

std::optional<Mission> CampaignProgress::FromButtonName(const std::string& _name) {
    if (_name.size() < 3) return std::nullopt;
    const std::string lower = Lower(_name);
    Series s = lower.rfind("raid", 0) == 0    ? Series::kRaid
               : lower.rfind("siege", 0) == 0 ? Series::kSiege
                                              : Series::kQuest;
    char a = _name[_name.size() - 2], b = _name[_name.size() - 1];
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
        return std::nullopt;
    // "Raid-03" gives 0 * 10 + 3 = 3, while "Quest-00" and "Quest-25" are refused by the range
    // check below.
    int no = (a - '0') * 10 + (b - '0');
    if (no < 1 || no > kSeriesSize) return std::nullopt;
    return Mission{s, no};
}

std::string CampaignProgress::TabOf(const std::string& _map_name) {
    // Without a dash, find returns npos and the whole name is compared. The comparison is
    // case-sensitive and expects the lower-case file name.
    const std::string kind = _map_name.substr(0, _map_name.find('-'));
    return kind == "raid" ? "raids" : kind == "siege" ? "sieges" : "quests";
}

int CampaignProgress::Completed(Series _s) const {
    // A counter stored as text, negative or beyond the series is not ours: none won.
    const char* key = CounterKey(_s);
    const int sentinel = -1;
    int v = prefs_.GetInt(key, sentinel);
    return v < 0 || v > kSeriesSize ? 0 : v;
}

bool CampaignProgress::Won(Mission _m) const {
    return prefs_.GetInt(ButtonName(_m), 0) == 1;
}

void CampaignProgress::Complete(int _campaign_no) {
    const Mission m = FromCampaignNo(_campaign_no);
    if (m.no < 1 || m.no > kSeriesSize) return;
    prefs_.SetInt(ButtonName(m), 1);
    // The counter only rises: winning mission 2 again with the counter at 5 leaves it at 5.
    if (m.no > Completed(m.series)) prefs_.SetInt(CounterKey(m.series), m.no);
    prefs_.Save();
}

void CampaignProgress::Reset() {
    for (Series s : {Series::kQuest, Series::kRaid, Series::kSiege}) {
        prefs_.DeleteKey(CounterKey(s));
        // Every key a mission of the series may have written, not only the buttons shown.
        for (int i = 1; i <= kSeriesSize; ++i) prefs_.DeleteKey(ButtonName({s, i}));
    }
    prefs_.Save();
}

std::string CampaignProgress::Lower(std::string _s) {
    for (char& c : _s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return _s;
}

}  // namespace twd
