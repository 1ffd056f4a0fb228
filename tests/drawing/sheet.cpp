/*
 * Cuts a generated sheet into named images and paints tile layers with them, standing in for the
 * renderer. Load fills the table of pieces from a JSON list of rectangles and the matching PNG,
 * and Compose looks each cell up there by list name and piece number. Load therefore has to
 * succeed before anything can be painted.
 */
#include "sheet.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace twd::test {

bool TileSheet::Load(const std::string& _sheet) {
    const std::string base = std::string(TIDEWOLD_GENERATED_DIR) + "/sheets/" + _sheet;
    std::ifstream in(base + ".json");
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions off turns a missing or broken file into a discarded document, which
    // the check below reports through the error text.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    art::Image png;
    if (doc.is_discarded() || !doc.contains("sprites") || !art::ReadPng(base + ".png", png)) {
        error = "cannot read " + base + ".json / .png";
        return false;
    }
    for (auto& [name, s] : doc["sprites"].items())
        pieces_[name] = png.Crop(s["x"].get<int>(), s["y"].get<int>(), s["w"].get<int>(), s["h"].get<int>());
    return true;
}

// The pointer leads into the table itself, so it lasts only as long as the sheet does.
const art::Image* TileSheet::Find(const std::string& _name) const {
    auto it = pieces_.find(_name);
    return it == pieces_.end() ? nullptr : &it->second;
}

art::Image Compose(const TileSheet& _sheet, const std::vector<const Tilemap*>& _layers, int _x0, int _y0,
                   int _w, int _h) {
    constexpr int kT = 16;
    art::Image out(_w * kT, _h * kT);
    // Later layers cover earlier ones, so the caller must pass them from back to front.
    for (const Tilemap* layer : _layers) {
        layer->ForEach([&](int _x, int _y, const TileCell& _c) {
            if (_x < _x0 || _y < _y0 || _x >= _x0 + _w || _y >= _y0 + _h || _c.empty()) return;
            const art::Image* piece = _sheet.Find(layer->ListName(_c.list) + "-" + std::to_string(_c.piece));
            if (!piece || piece->w != kT || piece->h != kT) return;
            art::Image cell(kT, kT);
            for (int j = 0; j < kT; ++j)
                for (int i = 0; i < kT; ++i) {
                    // Undo the turn (counter-clockwise on screen), then the mirrors.
                    int si = i, sj = j;
                    // Works back from the target pixel to its source. With one quarter turn, the
                    // top right pixel 15,0 reads from the bottom right, 15,15.
                    for (int q = 0; q < (_c.rotation & 3); ++q) {
                        const int ni = kT - 1 - sj, nj = si;
                        si = ni;
                        sj = nj;
                    }
                    // Drawing mirrors before it turns, so the way back takes the mirrors last.
                    if (_c.mirror_x) si = kT - 1 - si;
                    if (_c.mirror_y) sj = kT - 1 - sj;
                    art::Rgba p = piece->At(si, sj);
                    // A channel of 255 keeps the pixel as it is; 128 takes 200 down to 100.
                    p.r = static_cast<uint8_t>(p.r * _c.colour.r / 255);
                    p.g = static_cast<uint8_t>(p.g * _c.colour.g / 255);
                    p.b = static_cast<uint8_t>(p.b * _c.colour.b / 255);
                    p.a = static_cast<uint8_t>(p.a * _c.colour.a / 255);
                    cell.At(i, j) = p;
                }
            out.Over(cell, (_x - _x0) * kT, (_y0 + _h - 1 - _y) * kT);
        });
    }
    return out;
}

}  // namespace twd::test
