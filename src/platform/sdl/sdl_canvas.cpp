/*
 * Sets up an SdlRenderer that draws into a 32-bit memory surface, then reads the result back as
 * single pixels or a PNG. A failed step in the constructor leaves renderer_ null, which ok()
 * reports.
 */
#include "platform/sdl/sdl_canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/sdl/sdl_renderer.h"

namespace twd {

SdlCanvas::SdlCanvas(int _width, int _height) : width_(_width), height_(_height) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) return;
    sdl_ = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl_) return;
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    renderer_ = std::make_unique<SdlRenderer>(sdl_);
}

SdlCanvas::~SdlCanvas() {
    // Released first because it was built on sdl_, which in turn draws into surface_.
    renderer_.reset();
    if (sdl_) SDL_DestroyRenderer(sdl_);
    if (surface_) SDL_FreeSurface(surface_);
}

Colour SdlCanvas::Pixel(int _x, int _y) const {
    if (!surface_ || _x < 0 || _y < 0 || _x >= width_ || _y >= height_) return Colour{0, 0, 0, 0};
    // SDL may still hold batched draw calls; without the flush the surface could lack the latest
    // drawing.
    SDL_RenderFlush(sdl_);
    const auto* row = static_cast<const uint8_t*>(surface_->pixels) + _y * surface_->pitch;
    uint32_t v = reinterpret_cast<const uint32_t*>(row)[_x];
    Colour c;
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

bool SdlCanvas::SavePng(const std::string& _path) const {
    if (!surface_) return false;
    SDL_RenderFlush(sdl_);
    return IMG_SavePNG(surface_, _path.c_str()) == 0;
}

}  // namespace twd
