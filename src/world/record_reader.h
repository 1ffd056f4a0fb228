#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace twd {

// Reads fields of an already split text record (a legacy list element, a data entry).
// Out-of-range indexes and values that do not parse give the default; reals parse in
// the invariant form (optional sign, "." decimal point, exponent).
namespace RecordReader {
int LoadDataInt(const std::vector<std::string>& _fields, size_t _index, int _default);
float LoadDataFloat(const std::vector<std::string>& _fields, size_t _index, float _default);
std::string LoadDataString(const std::vector<std::string>& _fields, size_t _index);
// Splits at every separator; an empty text gives one empty field.
std::vector<std::string> Split(std::string_view _text, char _separator);
// The strict number forms behind the loaders: the whole text must be the number
// (surrounding blanks aside). On failure `_out` is left alone.
bool ParseInt(std::string_view _text, int& _out);
bool ParseFloat(std::string_view _text, float& _out);
}  // namespace RecordReader

}  // namespace twd
