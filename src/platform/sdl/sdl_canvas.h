#pragma once
#include <memory>
#include <string>

#include "platform/colour.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace twd {

class SdlRenderer;

// A software renderer drawing into memory: no window and no video driver needed. For
// render checks, benchmarks and pictures made without a screen.
class SdlCanvas {
public:
    SdlCanvas(int _width, int _height);
    ~SdlCanvas();
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    SdlRenderer& renderer() { return *renderer_; }
    Colour Pixel(int _x, int _y) const;
    bool SavePng(const std::string& _path) const;
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
};

}  // namespace twd
