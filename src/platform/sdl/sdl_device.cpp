/*
 * Answers questions about the machine, such as battery, language, display and network, by asking
 * SDL or the system on each call, and passes clipboard, link and screen-saver requests on. Queries
 * that fail mostly fall back to a fixed value, and only the network answer is cached.
 */
#include "platform/sdl/sdl_device.h"

#include <filesystem>
#include <fstream>

#include "platform/log.h"

namespace twd {

int SdlDevice::BatteryLevel() const {
    int percent = -1;
    SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    // Callers get -1 when there is no battery or its state is unknown.
    if (state == SDL_POWERSTATE_NO_BATTERY || state == SDL_POWERSTATE_UNKNOWN) return -1;
    return percent;
}

bool SdlDevice::BatteryCharging() const {
    SDL_PowerState state = SDL_GetPowerInfo(nullptr, nullptr);
    return state == SDL_POWERSTATE_CHARGING || state == SDL_POWERSTATE_CHARGED;
}

std::string SdlDevice::SystemLanguage() const {
    std::string language = "English";
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        if (locales[0].language) language = LanguageName(locales[0].language);
        // The list is one allocation, so a single free releases the language strings too; the name
        // must be taken before this.
        SDL_free(locales);
    }
    return language;
}

std::string SdlDevice::Model() const {
    return SDL_GetPlatform();
}

std::string SdlDevice::RefreshRateText() const {
    SDL_DisplayMode mode;
    // SDL returns a negative index on failure; the first display is used then.
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return "60";
    return std::to_string(mode.refresh_rate);
}

float SdlDevice::Dpi() const {
    float ddpi = 0;
    int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) return 96.0f;
    return ddpi;
}

int SdlDevice::ScreenWidth() const {
    int w = 0, h = 0;
    // This is the size in output pixels, which can exceed the window's size on high-density
    // displays.
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlDevice::ScreenHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

std::string SdlDevice::Clipboard() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlDevice::SetClipboard(const std::string& _text) {
    SDL_SetClipboardText(_text.c_str());
}

bool SdlDevice::OpenUrl(const std::string& _url) {
    if (!IsWebAddress(_url)) {
        Log::Dev("refused to open an address that is not http or https: " + _url.substr(0, 200));
        return false;
    }
    if (SDL_OpenURL(_url.c_str()) != 0) {
        Log::Dev(std::string("cannot open ") + _url + ": " + SDL_GetError());
        return false;
    }
    return true;
}

// Any network interface other than loopback that is up counts as reachable; where the
// system does not say (no /sys), the answer is yes and the request itself will tell.
bool SdlDevice::NetworkReachable() const {
    uint64_t now = SDL_GetTicks64();
    // An answer is reused for two seconds: one read at tick 5000 serves until 6999, and a call at
    // 7000 reads the interfaces again.
    if (reach_checked_ != 0 && now - reach_checked_ < 2000) return reachable_;
    // Zero means never checked, so a check made at tick 0 is stored as 1.
    reach_checked_ = now == 0 ? 1 : now;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it("/sys/class/net", ec);
    if (ec) return reachable_ = true;
    bool any = false;
    for (auto& entry : it) {
        if (entry.path().filename() == "lo") continue;
        std::ifstream state(entry.path() / "operstate");
        std::string word;
        state >> word;
        // Some drivers do not report their state and show "unknown" even while working, so that
        // counts as up.
        if (word == "up" || word == "unknown") any = true;
    }
    return reachable_ = any;
}

void SdlDevice::SetScreenSleep(bool _allowed) {
    if (_allowed) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace twd
