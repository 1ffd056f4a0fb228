#pragma once
#include <string>
#include <string_view>

namespace twd {

// Percent-encoding for a query or form value: everything but letters, digits and "-_.~".
std::string UrlEncode(std::string_view _text);

}  // namespace twd
