#pragma once
#include <string>
#include <vector>

namespace twd::cli {

// Commands that make, read, run and write match documents.
int Generate(const std::vector<std::string>& _args);
int Check(const std::vector<std::string>& _args);
int Simulate(const std::vector<std::string>& _args);
int Resave(const std::vector<std::string>& _args);

extern const char* const kGenerateHelp;
extern const char* const kCheckHelp;
extern const char* const kSimulateHelp;
extern const char* const kResaveHelp;

}  // namespace twd::cli
