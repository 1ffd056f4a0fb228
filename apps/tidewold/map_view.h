#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/scene.h"

namespace twd {

// The land and deep-sea squares of a map document, enough to paint it.
struct MapPicture {
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> land, deep;
};

// Reads "width", "height", "data_land" and "data_deep" ("x:y" keys); keys that are
// malformed or off the map are skipped. False with `_error` set when the document is unusable.
bool ReadMapPicture(const std::string& _text, MapPicture* _out, std::string* _error);
// A small island made in code for a start without a map.
MapPicture DemoIsland(uint64_t _seed);

// Paints the plain pieces: "sea" everywhere, "deep" and "land" where the map says.
void PaintMap(Scene& _scene, const MapPicture& _map);

// Pans with drags and zooms with pinches and the wheel, keeping the map in view.
class MapViewCamera {
public:
    void Centre(Camera& _camera, const MapPicture& _map);
    // Sizes the view so a tile is 48 px × the screen multiplier at zoom 1.
    void Fit(Camera& _camera, int _screen_w, int _screen_h, float _dpi);
    void Handle(const InputEvent& _event, Camera& _camera, int _screen_w, int _screen_h);
    void Stick(float _x, float _y, Camera& _camera);
    float zoom = 1.0f;  // 2 shows twice as much map

private:
    void Clamp(Camera& _camera) const;
    float width_ = 0, height_ = 0;
};

}  // namespace twd
