#pragma once
#include <ctime>
#include <string>

namespace twd {

// The date text of a save, "y-MM-dd hh:mm tt": year without century and without a
// leading zero (2024 gives "24", 2009 gives "9"), two-digit month and day, the 12-hour
// clock with two digits, then "AM" or "PM". Midnight is "12:00 AM", noon "12:00 PM".
std::string SaveDate(const std::tm& _local);
// The same for a moment, broken down in the device's local time zone.
std::string SaveDateAt(std::time_t _moment);

}  // namespace twd
