#pragma once
#include <string>
#include <string_view>

namespace twd {

// Percent-encoding for a query or form value: everything but letters, digits and "-_.~".
std::string UrlEncode(std::string_view _text);
// The other way, for a query or form value: "%XX" and "+" (a space); a "%" not followed by
// two hex digits stays as it is.
std::string UrlDecode(std::string_view _text);

}  // namespace twd
