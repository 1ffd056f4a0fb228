/*
 * Answers device queries straight from public fields, so a test sets a field and the next query
 * returns it. What the program does to the device, such as copying text or opening an address, is
 * stored here for the test to read back.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/device.h"

namespace twd {

// A device with fixed, settable answers.
class HeadlessDevice : public Device {
public:
    int battery_level = -1;
    bool battery_charging = false;
    std::string language = "English";
    std::string model = "Headless";
    // Only the text that is reported; changing it does not alter the frame step, which
    // HeadlessPlatform keeps itself.
    std::string refresh_rate_text = "60";
    float dpi = 96.0f;
    // HeadlessPlatform reports these as its own screen size too, so one change reaches both.
    int screen_width = 1280, screen_height = 720;
    std::string clipboard;
    bool network_reachable = true;
    std::vector<std::string> opened_urls;  // addresses accepted by OpenUrl

    int BatteryLevel() const override { return battery_level; }
    bool BatteryCharging() const override { return battery_charging; }
    std::string SystemLanguage() const override { return language; }
    std::string Model() const override { return model; }
    std::string RefreshRateText() const override { return refresh_rate_text; }
    float Dpi() const override { return dpi; }
    int ScreenWidth() const override { return screen_width; }
    int ScreenHeight() const override { return screen_height; }
    std::string Clipboard() const override { return clipboard; }
    void SetClipboard(const std::string& _text) override { clipboard = _text; }
    bool OpenUrl(const std::string& _url) override {
        // Checked before recording, so a refused address leaves no trace; one opened twice is
        // listed twice.
        if (!IsWebAddress(_url)) return false;
        opened_urls.push_back(_url);
        return true;
    }
    bool NetworkReachable() const override { return network_reachable; }
};

}  // namespace twd
