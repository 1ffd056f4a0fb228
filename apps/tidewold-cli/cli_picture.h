#pragma once
#include <string>
#include <vector>

namespace twd::cli {

// Builds a map document from a text picture with settings lines.
int Picture(const std::vector<std::string>& _args);
extern const char* const kPictureHelp;

}  // namespace twd::cli
