/*
 * Gets a MapPicture from a map document or from a seeded random shape, paints it on three tile
 * layers and moves a camera over it. ReadMapPicture and DemoIsland are the two sources, and
 * PaintMap takes the result of either. For the camera, Centre has to come first, because it stores
 * the map's size, which Clamp needs; Fit then sets the scale from the screen. Drags, pinches and
 * the stick change the position afterwards, and each such change ends in Clamp.
 */
#include "map_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/random.h"

namespace twd {

namespace {
// This also bounds the work of PaintMap, which sets one sea tile per square: at most 1024 × 1024 =
// 1,048,576.
constexpr int kMaxSide = 1024;

// "3:7" gives 3 and 7, while ":7", "3:" and "3:7a" fail. A minus sign is accepted here: "-1:4"
// parses, and Keys then drops it as off the map.
bool ParseKey(const std::string& _key, int* _x, int* _y) {
    size_t colon = _key.find(':');
    if (colon == std::string::npos) return false;
    const char* b = _key.data();
    auto [px, ex] = std::from_chars(b, b + colon, *_x);
    auto [py, ey] = std::from_chars(b + colon + 1, b + _key.size(), *_y);
    return ex == std::errc() && ey == std::errc() && px == b + colon && py == b + _key.size() && colon > 0;
}

// A field that is missing or not an array gives an empty list, so a document without "data_deep"
// is still usable. Order and duplicates are kept as they stand.
std::vector<std::pair<int, int>> Keys(const nlohmann::json& _doc, const char* _name, int _w, int _h) {
    std::vector<std::pair<int, int>> out;
    auto it = _doc.find(_name);
    if (it == _doc.end() || !it->is_array()) return out;
    for (auto& k : *it) {
        int x, y;
        if (k.is_string() && ParseKey(k.get<std::string>(), &x, &y) && x >= 0 && y >= 0 && x < _w && y < _h)
            out.emplace_back(x, y);
    }
    return out;
}

// Part of the demo's look: 1, 2, 2.5 or 3 by screen density.
float ScreenMultiplier(float _dpi, int _w, int _h) {
    // The shorter side decides, so turning the screen changes nothing. A small screen at 300 dpi
    // misses the 2.5 step and gets 2.
    bool small = std::min(_w, _h) <= 750;
    if (_dpi > 400) return 3.0f;
    if (_dpi > 260 && !small) return 2.5f;
    if (_dpi > 200) return 2.0f;
    return 1.0f;
}
}  // namespace

bool ReadMapPicture(const std::string& _text, MapPicture* _out, std::string* _error) {
    auto doc = nlohmann::json::parse(_text, nullptr, false);
    auto fail = [&](const char* _why) {
        if (_error) *_error = _why;
        return false;
    };
    if (doc.is_discarded() || !doc.is_object()) return fail("the map is not a JSON document");
    auto w = doc.find("width"), h = doc.find("height");
    if (w == doc.end() || h == doc.end() || !w->is_number_integer() || !h->is_number_integer())
        return fail("the map has no width and height");
    // Read as long long so that a width such as 5000000000 reaches the range check whole, instead
    // of being cut down to an int first.
    long long width = w->get<long long>(), height = h->get<long long>();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return fail("the map's size is out of range");
    // Every refusal lies above this first write, so a document that fails leaves _out as it was.
    _out->width = static_cast<int>(width);
    _out->height = static_cast<int>(height);
    _out->land = Keys(doc, "data_land", _out->width, _out->height);
    _out->deep = Keys(doc, "data_deep", _out->width, _out->height);
    return true;
}

MapPicture DemoIsland(uint64_t _seed) {
    Random rng(_seed);
    MapPicture m;
    m.width = 36;
    m.height = 26;
    float cx = m.width * 0.5f, cy = m.height * 0.5f;
    // A lumpy ellipse: the radius wobbles with a few random waves around the centre.
    float phase[3] = {rng.RangeFloat(0, 6.28f), rng.RangeFloat(0, 6.28f), rng.RangeFloat(0, 6.28f)};
    for (int x = 0; x < m.width; ++x) {
        for (int y = 0; y < m.height; ++y) {
            // Measured from the middle of the square in quarters of the map: r is 1 at 36 / 4 = 9
            // squares sideways or 26 / 4 = 6.5 up and down.
            float dx = (x + 0.5f - cx) / (m.width * 0.25f), dy = (y + 0.5f - cy) / (m.height * 0.25f);
            float a = std::atan2(dy, dx), r = std::hypot(dx, dy);
            // Whole multiples of the angle make the outline meet itself where atan2 jumps from pi
            // to -pi. The waves add up to at most 0.31, so the edge stays below 1.31 and the land
            // within about 11.8 squares sideways of the centre, clear of the border at 18.
            float edge = 1.0f + 0.15f * std::sin(3 * a + phase[0]) + 0.1f * std::sin(5 * a + phase[1]) +
                         0.06f * std::sin(7 * a + phase[2]);
            if (r < edge) {
                m.land.emplace_back(x, y);
            } else if (r > edge + 0.8f && rng.Below(100) < 45) {
                m.deep.emplace_back(x, y);
            }
        }
    }
    return m;
}

void PaintMap(Scene& _scene, const MapPicture& _map) {
    Tilemap& sea = _scene.Layer("sea");
    Tilemap& deep = _scene.Layer("deep");
    Tilemap& land = _scene.Layer("land");
    sea.z = 10;
    deep.z = 9;
    land.z = 8;
    // The layers belong to the scene and may hold an earlier map, whose squares would otherwise
    // show beyond a smaller one.
    sea.ClearAll();
    deep.ClearAll();
    land.ClearAll();
    for (int x = 0; x < _map.width; ++x)
        for (int y = 0; y < _map.height; ++y) sea.Set(x, y, "sea", 0);
    // Land goes in before the deep squares because the next loop asks for it: a square listed in
    // both is painted as land only.
    for (auto [x, y] : _map.land) land.Set(x, y, "land", 0);
    for (auto [x, y] : _map.deep)
        if (!land.Has(x, y)) deep.Set(x, y, "deep", 0);
}

void MapViewCamera::Centre(Camera& _camera, const MapPicture& _map) {
    width_ = static_cast<float>(_map.width);
    height_ = static_cast<float>(_map.height);
    _camera.position = {width_ * 0.5f, height_ * 0.5f};
    _camera.background = Colour{128, 218, 255, 255};
}

void MapViewCamera::Fit(Camera& _camera, int _screen_w, int _screen_h, float _dpi) {
    if (_screen_h <= 0) return;
    float multiplier = ScreenMultiplier(_dpi, _screen_w, _screen_h);
    // Half the screen's height in tiles: 720 pixels at multiplier 1 and zoom 1 give 720 / 48 / 2 =
    // 7.5, so 15 tiles fit from top to bottom. Multiplier 2 halves that to 3.75.
    _camera.half_height = zoom * (_screen_h / 48.0f / (multiplier * 2.0f));
}

// Holds the camera's centre on the map, not the edges of its view, which may pass the border.
// Until Centre has run both limits are 0 and the camera would be pinned to the origin.
void MapViewCamera::Clamp(Camera& _camera) const {
    _camera.position.x = std::clamp(_camera.position.x, 0.0f, width_);
    _camera.position.y = std::clamp(_camera.position.y, 0.0f, height_);
}

void MapViewCamera::Handle(const InputEvent& _e, Camera& _camera, int _screen_w, int _screen_h) {
    float upp = _camera.UnitsPerPixel(_screen_h);
    if (_e.kind == InputKind::Drag) {
        // The camera moves against the drag so that the map follows the finger. The y sign differs
        // because screen y grows downwards and world y upwards.
        _camera.position.x -= _e.delta.x * upp;
        _camera.position.y += _e.delta.y * upp;
        Clamp(_camera);
    } else if (_e.kind == InputKind::Pinch && _e.scale_delta > 0.0f) {
        Vec2 before = _camera.ScreenToWorld(_e.centre, _screen_w, _screen_h);
        float old_zoom = zoom;
        // A scale_delta above 1 lowers zoom, which shows less of the map. half_height follows the
        // clamped ratio and not scale_delta, so at the limit of 0.5 a further 1.1 changes neither.
        zoom = std::clamp(zoom / _e.scale_delta, 0.5f, 2.5f);
        _camera.half_height *= zoom / old_zoom;
        // Keep the point between the fingers where it was.
        Vec2 after = _camera.ScreenToWorld(_e.centre, _screen_w, _screen_h);
        _camera.position.x += before.x - after.x;
        _camera.position.y += before.y - after.y;
        Clamp(_camera);
    }
}

void MapViewCamera::Stick(float _x, float _y, Camera& _camera) {
    // The step grows with zoom so that it covers the same share of the view: a full push moves
    // 0.25 tiles a call at zoom 1 and 0.5 at zoom 2.
    _camera.position.x += 0.25f * _x * zoom;
    _camera.position.y += 0.25f * _y * zoom;
    Clamp(_camera);
}

}  // namespace twd
