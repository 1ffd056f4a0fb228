#pragma once
#include <functional>
#include <string>
#include <vector>

namespace twd::cli {

struct Command {
    const char* name;
    const char* summary;
    const char* help;
    std::function<int(const std::vector<std::string>&)> run;
};

const std::vector<Command>& Commands();

// Prints the reason on one line to stderr and returns 1.
int Fail(const std::string& _reason);

// Strict numbers for options: the whole text must be the number (an optional "-", digits,
// for reals a "." fraction and an exponent), nothing around it, and it must lie in the range.
bool ParseInteger(const std::string& _text, long long _lo, long long _hi, long long& _out);
bool ParseReal(const std::string& _text, double& _out);
// "--name must be a whole number from LO to HI: TEXT"
std::string IntegerWanted(const std::string& _option, long long _lo, long long _hi, const std::string& _text);

}  // namespace twd::cli
