#pragma once
#include <string>
#include <vector>

namespace twd::cli {

int Tournament(const std::vector<std::string>& _args);
const char* TournamentHelp();
// The difficulty at each seat of match k: seats rotate through the list.
std::vector<std::string> SeatsFor(const std::vector<std::string>& _difficulties, int _players, int _match);

}  // namespace twd::cli
