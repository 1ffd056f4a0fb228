/*
 * Builds the date text of a save by hand from broken-down time, so it does not depend on the C
 * locale.
 */
#include "persistence/save_date.h"

#include <cstdio>

namespace twd {

std::string SaveDate(const std::tm& _local) {
    long year = (static_cast<long>(_local.tm_year) + 1900) % 100;
    if (year < 0) year += 100;
    int hour = _local.tm_hour % 12;
    if (hour == 0) hour = 12;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%ld-%02ld-%02d %02d:%02d %s", year, static_cast<long>(_local.tm_mon) + 1,
                  _local.tm_mday, hour, _local.tm_min, _local.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

std::string SaveDateAt(std::time_t _moment) {
    std::tm local{};
    // A moment that cannot be broken down gives an empty date, and the save goes on.
    if (!localtime_r(&_moment, &local)) return {};
    return SaveDate(local);
}

}  // namespace twd
