/*
 * Answers the game's questions about the machine through the Device interface, using a window and
 * an SDL renderer that it is handed and stores as plain pointers.
 */
#pragma once
#include <SDL.h>

#include "platform/device.h"

namespace twd {

class SdlDevice : public Device {
public:
    SdlDevice(SDL_Window* _window, SDL_Renderer* _renderer) : window_(_window), renderer_(_renderer) {}

    int BatteryLevel() const override;
    bool BatteryCharging() const override;
    std::string SystemLanguage() const override;
    std::string Model() const override;
    std::string RefreshRateText() const override;
    float Dpi() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::string Clipboard() const override;
    void SetClipboard(const std::string& _text) override;
    bool OpenUrl(const std::string& _url) override;
    bool NetworkReachable() const override;
    void SetScreenSleep(bool _allowed) override;

private:
    // Borrowed pointers: SdlPlatform creates both and destroys them.
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    // Mutable, so that the const queries above may write them.
    mutable uint64_t reach_checked_ = 0;
    mutable bool reachable_ = true;
};

}  // namespace twd
