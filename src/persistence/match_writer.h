#pragma once
#include <string>

#include "persistence/match_save.h"

namespace twd {

class CamSeam;
class Match;

// The save document of a running match: one walk over the map (x outer, y inner) fills the
// tile lists, then players, castles and knights in the match's order.
namespace MatchWriter {
// `_cam` may be null: the camera fields then keep 0. `_date` goes in as written.
MatchSave Record(const Match& _match, const CamSeam* _cam, std::string _date);
// The indented document, dated now in local time.
std::string Save(const Match& _match, const CamSeam* _cam);
}  // namespace MatchWriter

}  // namespace twd
