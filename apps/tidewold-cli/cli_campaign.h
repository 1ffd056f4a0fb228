#pragma once
#include <string>
#include <vector>

namespace twd::cli {

// Plays the campaign's missions with the person's seat taken by computer difficulties.
int Campaign(const std::vector<std::string>& _args);
extern const char* const kCampaignHelp;

}  // namespace twd::cli
