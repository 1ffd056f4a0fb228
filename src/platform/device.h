#pragma once
#include <array>
#include <string>
#include <string_view>

namespace twd {

// What the game asks of the device beyond drawing, input and sound.
class Device {
public:
    virtual ~Device() = default;

    // 0 … 100, or -1 when the device has no battery or does not say.
    virtual int BatteryLevel() const = 0;
    virtual bool BatteryCharging() const = 0;
    // One of the game's language names (see LanguageName); "English" when unknown.
    virtual std::string SystemLanguage() const = 0;
    virtual std::string Model() const { return "Desktop"; }
    virtual std::string AppVersion() const;
    // The screen's refresh rate in its text form, e.g. "60" or "59.94".
    virtual std::string RefreshRateText() const = 0;
    virtual float Dpi() const = 0;
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    bool Landscape() const { return ScreenWidth() > ScreenHeight(); }

    virtual std::string Clipboard() const = 0;
    virtual void SetClipboard(const std::string& _text) = 0;
    // Opens an http or https address in the browser; anything else is refused (false).
    virtual bool OpenUrl(const std::string& _url) = 0;
    // Whether any network seems reachable; true when the device cannot tell.
    virtual bool NetworkReachable() const = 0;

    // Services a desktop or test device does not have.
    virtual void SetScreenSleep(bool _allowed) { (void)_allowed; }
    virtual void Vibrate() {}
    virtual void Share(const std::string& _text) { (void)_text; }

    // The eight languages the game ships, by name, with their two-letter codes.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLanguages{{
        {"English", "en"},
        {"French", "fr"},
        {"German", "de"},
        {"Italian", "it"},
        {"Japanese", "ja"},
        {"Norwegian", "no"},
        {"Portuguese", "pt"},
        {"Spanish", "es"},
    }};
    // Maps a locale ("fr", "pt_BR", "nb-NO", "ja_JP.UTF-8") to a language name; "English"
    // for anything the game does not ship.
    static std::string LanguageName(std::string_view _locale);
    // True for an absolute http:// or https:// address with a host and nothing that a
    // shell or the opener could read as an option or a second command.
    static bool IsWebAddress(std::string_view _url);
};

}  // namespace twd
