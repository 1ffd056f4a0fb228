/*
 * Checks how a locale is turned into a language name and which addresses count as web addresses,
 * and that HeadlessDevice applies the address rule before it opens anything.
 */
#include <gtest/gtest.h>

#include "platform/headless/headless_device.h"

namespace twd {
namespace {

TEST(Device, LocalesMapToTheShippedLanguages) {
    // Letter case and whatever follows "_" or "-" do not matter. Three codes share Norwegian, and
    // an unsupported or empty locale falls back to English.
    const std::pair<const char*, const char*> cases[] = {
        {"en", "English"},   {"fr_FR", "French"},         {"de-AT", "German"},
        {"it", "Italian"},   {"ja_JP.UTF-8", "Japanese"}, {"nb-NO", "Norwegian"},
        {"nn", "Norwegian"}, {"no", "Norwegian"},         {"pt_BR", "Portuguese"},
        {"ES", "Spanish"},   {"ru", "English"},           {"", "English"},
        {"C", "English"},    {"english", "English"},
    };
    for (auto& [locale, name] : cases) EXPECT_EQ(Device::LanguageName(locale), name) << locale;
}

TEST(Device, OnlyWebAddressesMayBeOpened) {
    // An accepted address starts with http or https in either letter case and names a host. White
    // space, a user part before the host, or anything ahead of the scheme refuses it.
    const std::pair<const char*, bool> cases[] = {
        {"https://tidewold.example/store", true},
        {"HTTP://example.org", true},
        {"http://[::1]:8080/x?y=1#z", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.org", false},
        {"https://", false},
        {"https:///path", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n--help", false},
        {"https://user@example.org", false},
        {"-https://example.org", false},
        {"ftp://example.org", false},
    };
    for (auto& [url, ok] : cases) EXPECT_EQ(Device::IsWebAddress(url), ok) << url;
}

TEST(HeadlessDevice, RefusedAddressesAreNotOpened) {
    HeadlessDevice d;
    EXPECT_FALSE(d.OpenUrl("file:///tmp/x"));
    EXPECT_TRUE(d.OpenUrl("https://example.org"));
    // The whole list is compared, so the refused address must not have left an entry either.
    EXPECT_EQ(d.opened_urls, std::vector<std::string>{"https://example.org"});
}

}  // namespace
}  // namespace twd
