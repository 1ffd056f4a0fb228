/*
 * Checks the date text of a save: the year counts from 2000 without padding, the other numbers
 * have two digits, and the hour follows the twelve-hour clock.
 */
#include "persistence/save_date.h"

#include <gtest/gtest.h>

namespace twd {
namespace {

// std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
std::tm At(int _year, int _month, int _day, int _hour, int _minute) {
    std::tm t{};
    t.tm_year = _year - 1900;
    t.tm_mon = _month - 1;
    t.tm_mday = _day;
    t.tm_hour = _hour;
    t.tm_min = _minute;
    return t;
}

TEST(SaveDate, Format) {
    struct Case {
        std::tm when;
        const char* text;
    };
    for (const Case& c : {
             Case{At(2024, 3, 5, 14, 7), "24-03-05 02:07 PM"},
             Case{At(2009, 11, 30, 9, 5), "9-11-30 09:05 AM"},
             Case{At(2026, 1, 1, 0, 0), "26-01-01 12:00 AM"},
             Case{At(2000, 12, 31, 12, 30), "0-12-31 12:30 PM"},
             Case{At(2031, 7, 9, 23, 59), "31-07-09 11:59 PM"},
             Case{At(2010, 6, 15, 11, 59), "10-06-15 11:59 AM"},
         })
        EXPECT_EQ(SaveDate(c.when), c.text);
}

}  // namespace
}  // namespace twd
