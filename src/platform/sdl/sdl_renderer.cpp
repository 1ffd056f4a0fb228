/*
 * Draws a scene in two passes, the world and then the interface. Nodes, tiles and text become
 * quads in quads_, already in screen pixels, and Flush sorts them by depth and hands them to SDL.
 * The pushes read the camera from screen_w_, screen_h_, ppu_, cam_x_ and cam_y_, so these are set
 * first, and code that draws into a picture swaps and restores them. Textures are named by their
 * index in textures_, which stays good when a slot's texture is remade. Pictures of tile groups,
 * texts and stretched art save work, with direct drawing as the fallback.
 */
#include "platform/sdl/sdl_renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>

#include "platform/files.h"
#include "platform/log.h"

namespace twd {

namespace fs = std::filesystem;

namespace {
constexpr int kAtlasSize = 1024;
constexpr float kSourcePixelsPerUnit = 16.0f;  // text is drawn at the art's pixel scale
constexpr const char* kJapaneseFontName = "dotgothic16";
constexpr int kCacheMargin = 2;  // cells of room for art larger than its cell
// The largest side of a cached picture; at 16 pixels per cell that is 256 cells.
constexpr int kCacheMaxPixels = 4096;
constexpr size_t kMaxTextPictures = 1024;

// Multiplies channels as fractions of 255, rounded to the nearest: 128 with 255 stays 128, and 128
// with 128 gives 64.
SDL_Color Multiply(Colour _a, Colour _b) {
    auto mul = [](uint8_t _x, uint8_t _y) { return static_cast<uint8_t>((_x * _y + 127) / 255); };
    return SDL_Color{mul(_a.r, _b.r), mul(_a.g, _b.g), mul(_a.b, _b.b), mul(_a.a, _b.a)};
}
}  // namespace

// Asks fontconfig first and then tries one fixed path; the result is empty when neither has the
// font.
std::string FindJapaneseFont() {
    std::string path;
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DotGothic16"));
        if (pattern) {
            // Both substitutions have to be applied to the pattern before the match is made.
            FcConfigSubstitute(config, pattern, FcMatchPattern);
            FcDefaultSubstitute(pattern);
            FcResult result;
            FcPattern* match = FcFontMatch(config, pattern, &result);
            if (match) {
                // These point into `match`, so the path is copied into the string before the
                // pattern is destroyed.
                FcChar8* family = nullptr;
                FcChar8* file = nullptr;
                // fontconfig always answers with some font; only take the one asked for.
                if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                    std::strstr(reinterpret_cast<const char*>(family), "DotGothic16") &&
                    FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
                    path = reinterpret_cast<const char*>(file);
                FcPatternDestroy(match);
            }
            FcPatternDestroy(pattern);
        }
        FcConfigDestroy(config);
    }
    if (path.empty()) {
        const char* debian = "/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf";
        if (Files::Exists(debian)) path = debian;
    }
    return path;
}

SdlRenderer::SdlRenderer(SDL_Renderer* _renderer)
    : renderer_(_renderer), targets_(SDL_RenderTargetSupported(_renderer) == SDL_TRUE) {
    SDL_RendererInfo info;
    // Asked of the renderer itself, so it holds whatever kind of renderer was requested.
    software_ = SDL_GetRendererInfo(_renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

SdlRenderer::~SdlRenderer() {
    // The SDL renderer must still exist here. Slots given up by ForgetOldTextPictures hold a null
    // texture and are skipped.
    for (auto& t : textures_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    if (ttf_atlas_) SDL_FreeSurface(ttf_atlas_);
    if (ttf_) TTF_CloseFont(ttf_);
}

// Returns the new index, or -1 with nothing added. The surface stays the caller's to free.
int SdlRenderer::AddTexture(SDL_Surface* _surface) {
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, _surface);
    if (!tex) return -1;
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    textures_.push_back({tex, _surface->w, _surface->h});
    return static_cast<int>(textures_.size()) - 1;
}

int SdlRenderer::LoadArt(const std::string& _generated) {
    std::error_code ec;
    std::vector<fs::path> sheets;
    // With the error code given, a missing folder yields an empty walk instead of an exception.
    for (auto& entry : fs::directory_iterator(fs::path(_generated) / "sheets", ec))
        if (entry.path().extension() == ".json") sheets.push_back(entry.path());
    // Folder order is not defined, and the first sheet to bring a sprite name keeps it, so sorting
    // makes the winner the same everywhere.
    std::sort(sheets.begin(), sheets.end());
    for (auto& json : sheets) {
        fs::path png = json;
        png.replace_extension(".png");
        LoadSheet(json.string(), png.string());
    }
    if (sprites_.empty())
        Log::Dev("no sprite sheets in " + _generated + "/sheets; the map draws as background only");
    LoadFonts(_generated);
    return static_cast<int>(sprites_.size());
}

void SdlRenderer::LoadSheet(const std::string& _json_path, const std::string& _png_path) {
    auto text = Files::ReadText(_json_path);
    std::string problems;
    auto index = text ? SheetIndex::Parse(*text, &problems) : std::nullopt;
    if (!index) {
        Log::Dev("sprite sheet " + _json_path + " is unusable: " + (text ? problems : "cannot read it"));
        return;
    }
    SDL_Surface* surface = IMG_Load(_png_path.c_str());
    if (!surface) {
        Log::Dev("sprite sheet picture " + _png_path + " does not load: " + SDL_GetError());
        return;
    }
    // The pixel test below relies on rectangles that lie inside the picture, so the index is given
    // the real size first.
    index->FitTo(surface->w, surface->h, &problems);
    int texture = AddTexture(surface);
    // A copy with known byte order, so that alpha is the fourth byte whatever format the file had.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (!problems.empty()) Log::Dev("sprite sheet " + _json_path + ": " + problems);
    if (texture < 0) {
        if (rgba) SDL_FreeSurface(rgba);
        return;
    }
    // Solid sprites are drawn without blending, which the software renderer does far faster.
    // Crisp ones (every pixel clear or solid) blend the same from a stretched picture.
    auto alphas = [&](const SpriteInfo& _i, bool _crisp) {
        if (!rgba) return false;
        for (int y = _i.y; y < _i.y + _i.h; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch;
            for (int x = _i.x; x < _i.x + _i.w * _i.frames; ++x) {
                uint8_t a = row[x * 4 + 3];
                if (a != 255 && !(_crisp && a == 0)) return false;
            }
        }
        return true;
    };
    // The finest sheet sets the scale of the cached pictures: with tiles of 16 and 32 pixels it is
    // 32.
    cache_ppu_ = std::max(cache_ppu_, index->tile);
    for (auto& [name, info] : index->sprites) {
        Sprite sprite{texture, info, index->tile, alphas(info, false), alphas(info, true)};
        if (!sprites_.emplace(name, sprite).second)
            Log::Dev("sprite " + name + " is on more than one sheet; keeping the first");
    }
    if (rgba) SDL_FreeSurface(rgba);
}

void SdlRenderer::LoadFonts(const std::string& _generated) {
    auto text = Files::ReadText(_generated + "/fonts/pixel.json");
    if (text) {
        std::string problems;
        auto index = FontIndex::Parse(*text, &problems);
        SDL_Surface* surface = index ? IMG_Load((_generated + "/fonts/pixel.png").c_str()) : nullptr;
        if (surface) {
            index->FitTo(surface->w, surface->h);
            pixel_font_texture_ = AddTexture(surface);
            SDL_FreeSurface(surface);
            // Taken over only once its texture exists, so glyph rectangles and texture are in
            // place together.
            if (pixel_font_texture_ >= 0) pixel_font_ = std::move(*index);
        } else {
            Log::Dev("pixel font in " + _generated + "/fonts is unusable " + problems);
        }
    }

    std::string ttf_path = FindJapaneseFont();
    // Evaluated left to right: the library is started only if a path was found and it is not
    // running yet, and the font is opened only after that.
    if (ttf_path.empty() || (!TTF_WasInit() && TTF_Init() != 0) ||
        !(ttf_ = TTF_OpenFont(ttf_path.c_str(), 16))) {
        Log::Dev("DotGothic16 is not available; Japanese text falls back to the pixel font");
        return;
    }
    ttf_height_ = std::max(1, TTF_FontHeight(ttf_));
    ttf_atlas_ = SDL_CreateRGBSurfaceWithFormat(0, kAtlasSize, kAtlasSize, 32, SDL_PIXELFORMAT_RGBA32);
    if (!ttf_atlas_) return;
    // Starts fully clear, so the gaps between glyphs stay invisible. The texture made below is
    // empty too, and UploadGlyphs fills it later.
    SDL_FillRect(ttf_atlas_, nullptr, 0);
    ttf_texture_ = AddTexture(ttf_atlas_);
}

// Finds a glyph, or renders it into the atlas on first use. Failures are stored as well, with ok
// false, so a character the font lacks is not tried again for each text. Null means the caller has
// to use another glyph.
const SdlRenderer::TtfGlyph* SdlRenderer::Ttf(char32_t _code) {
    if (!ttf_ || ttf_texture_ < 0) return nullptr;
    auto it = ttf_glyphs_.find(_code);
    if (it != ttf_glyphs_.end()) return it->second.ok ? &it->second : nullptr;
    TtfGlyph g{0, 0, 0, 0, 0, false};
    int minx, maxx, miny, maxy, advance;
    if (TTF_GlyphIsProvided32(ttf_, _code) &&
        TTF_GlyphMetrics32(ttf_, _code, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        SDL_Surface* rendered = TTF_RenderGlyph32_Solid(ttf_, _code, SDL_Color{255, 255, 255, 255});
        SDL_Surface* rgba =
            rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
        if (rgba) {
            // Glyphs fill rows from left to right. With the pen at 1018 a glyph 8 wide would end
            // at 1026, past 1024, so a new row starts below the tallest glyph of the last one. The
            // spare pixel keeps neighbours apart.
            if (ttf_pen_x_ + rgba->w > kAtlasSize) {
                ttf_pen_x_ = 0;
                ttf_pen_y_ += ttf_row_h_ + 1;
                ttf_row_h_ = 0;
            }
            if (ttf_pen_y_ + rgba->h <= kAtlasSize && rgba->w <= kAtlasSize) {
                SDL_Rect dst{ttf_pen_x_, ttf_pen_y_, rgba->w, rgba->h};
                // Copies the pixels with their alpha as they are; blending would mix them with the
                // clear atlas.
                SDL_SetSurfaceBlendMode(rgba, SDL_BLENDMODE_NONE);
                SDL_BlitSurface(rgba, nullptr, ttf_atlas_, &dst);
                g = TtfGlyph{dst.x, dst.y, dst.w, dst.h, advance, true};
                ttf_pen_x_ += rgba->w + 1;
                ttf_row_h_ = std::max(ttf_row_h_, rgba->h);
                // Only the surface has changed so far; the flag makes UploadGlyphs send it to the
                // texture before the next drawing.
                ttf_dirty_ = true;
            } else {
                Log::Dev("the Japanese glyph atlas is full; further glyphs are not drawn");
            }
        }
        if (rgba) SDL_FreeSurface(rgba);
        if (rendered) SDL_FreeSurface(rendered);
    }
    auto [pos, inserted] = ttf_glyphs_.emplace(_code, g);
    return pos->second.ok ? &pos->second : nullptr;
}

const SdlRenderer::Sprite* SdlRenderer::Find(const std::string& _name) {
    auto it = sprites_.find(_name);
    if (it != sprites_.end()) return &it->second;
    // "name-k" is frame k of a sprite drawn with several frames.
    size_t dash = _name.find_last_of('-');
    // The length limit leaves at most three digits, so stoi cannot overflow. "crab-2" needs a
    // sprite "crab" with at least 3 frames; at a width of 16 its rectangle starts 32 pixels
    // further right.
    if (dash != std::string::npos && dash + 1 < _name.size() &&
        _name.find_first_not_of("0123456789", dash + 1) == std::string::npos && _name.size() - dash <= 4) {
        auto base = sprites_.find(_name.substr(0, dash));
        int k = std::stoi(_name.substr(dash + 1));
        if (base != sprites_.end() && k < base->second.info.frames) {
            // Copied before the insertion, which may invalidate the iterator. Stored under its
            // full name, the frame is found at once the next time.
            Sprite one = base->second;
            one.info.x += k * one.info.w;
            one.info.frames = 1;
            return &sprites_.emplace(_name, one).first->second;
        }
    }
    // The emplace succeeds only the first time, so each missing name is logged once.
    if (missing_.emplace(_name, true).second) Log::Dev("no sprite named " + _name);
    return nullptr;
}

// Places one frame of a sprite. The point (_ax, _ay) is in world units, and the sprite is scaled,
// mirrored and turned about it; (_ox, _oy) moves the art's pivot away from that point beforehand.
// Corners are turned into screen pixels at once, so the camera fields must already be right.
void SdlRenderer::PushSprite(const Sprite& _s, int _frame, float _ax, float _ay, float _ox, float _oy,
                             float _sx, float _sy, bool _mirror_x, bool _mirror_y, float _radians,
                             SDL_Color _colour, float _z, bool _snap) {
    const SpriteInfo& i = _s.info;
    const Texture& tex = textures_[_s.texture];
    // The second modulo brings negative frames into range: -1 of 4 becomes 3. The frame count must
    // be above 0.
    int frame = ((_frame % i.frames) + i.frames) % i.frames;
    float tw = static_cast<float>(tex.w), th = static_cast<float>(tex.h);
    float u0 = (i.x + frame * i.w) / tw, u1 = (i.x + (frame + 1) * i.w) / tw;
    float v0 = i.y / th, v1 = (i.y + i.h) / th;
    float unit = 1.0f / static_cast<float>(_s.tile);
    // The pivot counts art pixels from the lower left corner. For a 16 by 16 sprite with tile 16,
    // pivot (8, 0) and no offset, the sprite spans -0.5 to 0.5 across and 0 to 1 upwards.
    float l = _ox - i.pivot_x * unit, r = _ox + (i.w - i.pivot_x) * unit;
    float b = _oy - i.pivot_y * unit, t = _oy + (i.h - i.pivot_y) * unit;
    // Mirroring is a negative scale about the anchor, so the offset is mirrored along with the
    // art.
    float mx = (_mirror_x ? -1.0f : 1.0f) * _sx, my = (_mirror_y ? -1.0f : 1.0f) * _sy;
    float c = std::cos(_radians), s = std::sin(_radians);
    const float lx[4] = {l, r, r, l}, ly[4] = {t, t, b, b};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    Quad q;
    q.z = _z;
    q.texture = _s.texture;
    // A translucent tint needs blending even when the art itself is solid.
    q.solid = _s.opaque && _colour.a == 255;
    q.crisp = _s.crisp;
    q.order = static_cast<uint32_t>(quads_.size());
    float min_x = 1e30f, max_x = -1e30f, min_y = 1e30f, max_y = -1e30f;
    for (int k = 0; k < 4; ++k) {
        float x = lx[k] * mx, y = ly[k] * my;
        float wx = _ax + x * c - y * s, wy = _ay + x * s + y * c;
        // World y grows upwards and screen y downwards: on a screen 720 high at 45 pixels per
        // unit, a point 2 units above the camera lands at 360 - 90 = 270.
        float px = (wx - cam_x_) * ppu_ + screen_w_ * 0.5f;
        float py = screen_h_ * 0.5f - (wy - cam_y_) * ppu_;
        // Neighbouring tiles share corner positions, so rounding them the same way leaves no seam
        // between them.
        if (_snap) {
            px = std::round(px);
            py = std::round(py);
        }
        q.v[k] = SDL_Vertex{{px, py}, _colour, {us[k], vs[k]}};
        min_x = std::min(min_x, px), max_x = std::max(max_x, px);
        min_y = std::min(min_y, py), max_y = std::max(max_y, py);
    }
    // Drops what lies outside the target, and what has shrunk or been rounded to no width or
    // height.
    if (max_x <= 0 || min_x >= screen_w_ || max_y <= 0 || min_y >= screen_h_ || min_x == max_x ||
        min_y == max_y)
        return;
    // Snapped sprites have sides along the axes, so Flush can draw them in software as rectangle
    // copies; these fields describe that copy.
    if (_snap) {
        q.upright = true;
        // Counts quarter turns from 0 to 3, counterclockwise: -90 degrees gives -1 and then 3.
        q.turns =
            static_cast<uint8_t>(((std::lround(_radians / (std::numbers::pi_v<float> * 0.5f)) % 4) + 4) % 4);
        q.flip = static_cast<uint8_t>((mx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (my < 0 ? SDL_FLIP_VERTICAL : 0));
        q.src = SDL_Rect{i.x + frame * i.w, i.y, i.w, i.h};
        float cx = (min_x + max_x) * 0.5f, cy = (min_y + max_y) * 0.5f;
        float w = max_x - min_x, h = max_y - min_y;
        // SDL turns the rectangle about its centre, so it needs the size from before the turn. A
        // 16 by 32 sprite turned once covers 32 by 16, and its rectangle is 16 by 32 about the
        // same centre.
        if (q.turns % 2 == 1) std::swap(w, h);
        q.dst = SDL_FRect{cx - w * 0.5f, cy - h * 0.5f, w, h};
    }
    quads_.push_back(q);
}

// Lays the text out, gathers its visible glyphs in glyphs_, then tries to show them as one
// picture. If that is off or fails, the glyphs themselves go into quads_.
void SdlRenderer::PushText(const Node& _node, float _alpha) {
    const TextRef& text = _node.text;
    if (text.value.empty() || (pixel_font_texture_ < 0 && ttf_texture_ < 0)) return;
    std::u32string codes = DecodeUtf8(text.value);
    // Each font keeps its own pixels (one font pixel is one art pixel), so both stay crisp;
    // a glyph the chosen font lacks comes from the other one.
    bool japanese = text.font == kJapaneseFontName && ttf_texture_ >= 0;
    float font_h = japanese || pixel_font_.height <= 0 ? static_cast<float>(ttf_height_)
                                                       : static_cast<float>(pixel_font_.height);
    auto pixel = [&](char32_t _c) -> const GlyphInfo* {
        if (pixel_font_texture_ < 0) return nullptr;
        auto it = pixel_font_.glyphs.find(_c);
        return it == pixel_font_.glyphs.end() ? nullptr : &it->second;
    };
    struct Pick {
        const GlyphInfo* pixel = nullptr;
        const TtfGlyph* ttf = nullptr;
    };
    // Tries the fonts in order and then the pixel font's question mark. Both pointers can end up
    // null; such a character takes half a line height of room and draws nothing.
    auto pick = [&](char32_t _c) {
        Pick p;
        if (japanese && (p.ttf = Ttf(_c))) return p;
        if ((p.pixel = pixel(_c))) return p;
        if ((p.ttf = Ttf(_c))) return p;
        p.pixel = pixel(U'?');
        return p;
    };
    auto advance = [&](char32_t _c) -> float {
        Pick p = pick(_c);
        if (p.ttf) return static_cast<float>(p.ttf->advance);
        if (p.pixel) return static_cast<float>(p.pixel->advance);
        return font_h * 0.5f;
    };
    // Positions are in font pixels, with y growing downwards, which is why `rect` subtracts it.
    auto placed = LayoutText(codes, advance, font_h * text.line_spacing, text.align);

    Vec3 pos = _node.WorldPosition();
    Vec2 scale = _node.WorldScale();
    // World units per font pixel: size 1 gives 1/16, which is 4 screen pixels at 64 pixels per
    // unit and scale 1.
    float k = text.size / kSourcePixelsPerUnit;
    float kx = k * scale.x, ky = k * scale.y;
    SDL_Color colour{_node.colour.r, _node.colour.g, _node.colour.b,
                     static_cast<uint8_t>(std::clamp(_alpha, 0.0f, 1.0f) * 255.0f + 0.5f)};
    auto rect = [&](int _texture, float _sx, float _sy, float _sw, float _sh, float _gx, float _gy, float _gw,
                    float _gh) {
        const Texture& tex = textures_[_texture];
        float tw = static_cast<float>(tex.w), th = static_cast<float>(tex.h);
        float left = pos.x + _gx * kx, top = pos.y - _gy * ky;
        float px0 = std::round((left - cam_x_) * ppu_ + screen_w_ * 0.5f);
        float py0 = std::round(screen_h_ * 0.5f - (top - cam_y_) * ppu_);
        // The far edges are measured from the rounded near ones, so a glyph 5.4 pixels wide is 5
        // wide wherever it stands. Moving the text then does not change its glyph sizes.
        float px1 = std::round(px0 + _gw * kx * ppu_), py1 = std::round(py0 + _gh * ky * ppu_);
        if (px1 <= 0 || px0 >= screen_w_ || py1 <= 0 || py0 >= screen_h_) return;
        float u0 = _sx / tw, u1 = (_sx + _sw) / tw, v0 = _sy / th, v1 = (_sy + _sh) / th;
        Quad q;
        q.z = pos.z;
        q.texture = _texture;
        q.solid = false;
        q.order = static_cast<uint32_t>(quads_.size());
        q.v[0] = SDL_Vertex{{px0, py0}, colour, {u0, v0}};
        q.v[1] = SDL_Vertex{{px1, py0}, colour, {u1, v0}};
        q.v[2] = SDL_Vertex{{px1, py1}, colour, {u1, v1}};
        q.v[3] = SDL_Vertex{{px0, py1}, colour, {u0, v1}};
        q.upright = true;
        q.src = SDL_Rect{static_cast<int>(_sx), static_cast<int>(_sy), static_cast<int>(_sw),
                         static_cast<int>(_sh)};
        q.dst = SDL_FRect{px0, py0, px1 - px0, py1 - py0};
        glyphs_.push_back(q);
    };
    glyphs_.clear();
    for (auto& p : placed) {
        // A space has already moved the glyphs after it, and needs no quad.
        if (p.code == U' ') continue;
        Pick g = pick(p.code);
        if (g.ttf) {
            rect(ttf_texture_, g.ttf->x, g.ttf->y, g.ttf->w, g.ttf->h, p.x, p.y, g.ttf->w, g.ttf->h);
        } else if (g.pixel) {
            rect(pixel_font_texture_, g.pixel->x, g.pixel->y, g.pixel->w, g.pixel->h, p.x, p.y, g.pixel->w,
                 g.pixel->h);
        }
    }
    if (glyphs_.empty()) return;
    if (!cache_text || !targets_ || !PushTextPicture(pos.z, colour)) {
        for (Quad& q : glyphs_) {
            // Numbered again here: the glyphs were made before any of them entered quads_, so they
            // all carry the same number.
            q.order = static_cast<uint32_t>(quads_.size());
            quads_.push_back(q);
        }
    }
}

// The glyphs of one text, drawn once into a picture of their screen size and then copied
// without stretching while the text, its colour and its place between screen pixels stay
// the same: a stretched, blended copy per glyph costs the software renderer several times
// more. False when no picture can be made.
bool SdlRenderer::PushTextPicture(float _z, SDL_Color _colour) {
    // The box around the glyphs in screen pixels; the picture gets exactly this size.
    int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (const Quad& q : glyphs_) {
        x0 = std::min(x0, static_cast<int>(q.dst.x)), y0 = std::min(y0, static_cast<int>(q.dst.y));
        x1 = std::max(x1, static_cast<int>(q.dst.x + q.dst.w)),
        y1 = std::max(y1, static_cast<int>(q.dst.y + q.dst.h));
    }
    int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0 || w > kCacheMaxPixels || h > kCacheMaxPixels) return false;
    // The key: colour and every glyph's source and place within the picture.
    std::string key(reinterpret_cast<const char*>(&_colour), 3);
    for (const Quad& q : glyphs_) {
        // Places count from the box's corner, so a text that moves by whole pixels has the same
        // key. The drawn sizes follow, because zooming changes those.
        int v[7] = {q.texture,
                    q.src.x,
                    q.src.y,
                    q.src.w,
                    q.src.h,
                    static_cast<int>(q.dst.x) - x0,
                    static_cast<int>(q.dst.y) - y0};
        key.append(reinterpret_cast<const char*>(v), sizeof v);
        int size[2] = {static_cast<int>(q.dst.w), static_cast<int>(q.dst.h)};
        key.append(reinterpret_cast<const char*>(size), sizeof size);
    }
    auto it = text_pictures_.find(key);
    if (it == text_pictures_.end()) {
        // Texts that change on every frame would only make pictures to throw away.
        if (text_pictures_.size() >= kMaxTextPictures) return false;
        int index = NewPicture(w, h);
        if (index < 0) return false;
        SDL_Texture* tex = textures_[index].texture;
        // Glyphs rendered during this text may exist only in the atlas surface, and the copies
        // below read the texture.
        UploadGlyphs();
        // Text is collected for the screen and for the world picture, so the target in use is
        // remembered and put back.
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);
        SDL_SetRenderTarget(renderer_, tex);
        // Cleared to transparent, so that only the glyphs show when the picture is blended.
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        // Copied, not blended: the picture takes the glyphs' own pixels in the text's colour.
        for (const Quad& q : glyphs_) {
            SDL_Texture* font = textures_[q.texture].texture;
            SDL_SetTextureBlendMode(font, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(font, _colour.r, _colour.g, _colour.b);
            SDL_SetTextureAlphaMod(font, 255);
            SDL_Rect dst{static_cast<int>(q.dst.x) - x0, static_cast<int>(q.dst.y) - y0,
                         static_cast<int>(q.dst.w), static_cast<int>(q.dst.h)};
            SDL_RenderCopy(renderer_, font, &q.src, &dst);
        }
        // The font textures are shared between texts, so blending and tint go back to neutral.
        for (const Quad& q : glyphs_) {
            SDL_Texture* font = textures_[q.texture].texture;
            SDL_SetTextureBlendMode(font, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(font, 255, 255, 255);
        }
        SDL_SetRenderTarget(renderer_, target);
        it = text_pictures_.emplace(std::move(key), TextPicture{index, 0}).first;
        ++text_redraws;
    }
    // Marks the picture as used now; ForgetOldTextPictures goes by this.
    it->second.last_frame = frame_;
    // The text's colour is already in the pixels, so the tint carries alpha alone.
    SDL_Color tint{255, 255, 255, _colour.a};
    Quad q;
    q.z = _z;
    q.texture = it->second.texture;
    q.solid = false;
    q.upright = true;
    q.order = static_cast<uint32_t>(quads_.size());
    float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
    q.v[0] = SDL_Vertex{{fx0, fy0}, tint, {0, 0}};
    q.v[1] = SDL_Vertex{{fx1, fy0}, tint, {1, 0}};
    q.v[2] = SDL_Vertex{{fx1, fy1}, tint, {1, 1}};
    q.v[3] = SDL_Vertex{{fx0, fy1}, tint, {0, 1}};
    q.src = SDL_Rect{0, 0, w, h};
    q.dst = SDL_FRect{fx0, fy0, fx1 - fx0, fy1 - fy0};
    quads_.push_back(q);
    return true;
}

// Pictures not drawn for a while are let go, so changing texts and art do not pile up.
void SdlRenderer::ForgetOldTextPictures() {
    constexpr uint64_t kKeepFrames = 120;
    auto forget = [&](auto& _pictures) {
        for (auto it = _pictures.begin(); it != _pictures.end();) {
            // Draw calls this every 60 frames, so a picture goes 121 to 180 frames after its last
            // use.
            if (frame_ - it->second.last_frame > kKeepFrames) {
                // An entry in stretched_ may be a mere note that some art was seen, with no
                // texture yet.
                if (it->second.texture >= 0) {
                    Texture& t = textures_[it->second.texture];
                    SDL_DestroyTexture(t.texture);
                    // The slot is emptied and not erased, since erasing would shift the indices
                    // held elsewhere. NewPicture hands it out again.
                    t = Texture{};
                    free_textures_.push_back(it->second.texture);
                }
                it = _pictures.erase(it);
            } else {
                ++it;
            }
        }
    };
    forget(text_pictures_);
    forget(stretched_);
}

// Sends the whole atlas, but once for a batch of new glyphs and not once for each.
void SdlRenderer::UploadGlyphs() {
    if (ttf_dirty_ && ttf_texture_ >= 0) {
        SDL_UpdateTexture(textures_[ttf_texture_].texture, nullptr, ttf_atlas_->pixels, ttf_atlas_->pitch);
        ttf_dirty_ = false;
    }
}

// Walks the tree in either pass, chosen by collect_screen_. `_in_screen` and `_hidden` pass down
// what the ancestors' "space" values decided. An inactive node takes its whole subtree with it.
void SdlRenderer::CollectNode(const Node& _node, bool _in_screen, bool _hidden) {
    if (!_node.active) return;
    auto it = _node.values.find("space");
    const std::string* space = it == _node.values.end() ? nullptr : &it->second;
    // "screen" starts the interface (drawn in its own pass); "none" keeps a part of the
    // interface that has no layout yet out of the picture, unless a child is placed on screen.
    bool screen = _in_screen || (space && *space == "screen");
    bool hidden = (_hidden || (space && *space == "none")) && !(space && *space == "screen");
    // The world pass leaves an interface subtree here and does not look at its children.
    if (!collect_screen_ && screen) return;
    // The interface pass still walks through world nodes without drawing them, because an
    // interface part may hang below one.
    bool draw = !hidden && (!collect_screen_ || screen);
    if (draw && (!_node.sprite.empty() || _node.has_text)) {
        float alpha = _node.WorldAlpha();
        if (alpha > 0.0f) {
            if (!_node.sprite.empty()) {
                if (const Sprite* s = Find(_node.sprite.name)) {
                    Vec3 pos = _node.WorldPosition();
                    Vec2 scale = _node.WorldScale();
                    Colour colour = _node.colour;
                    colour.a = static_cast<uint8_t>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
                    // Whole quarter turns keep the sides along the axes, so those sprites are
                    // snapped to pixels. At 45 degrees rounding the corners would bend the shape.
                    bool square = std::fmod(_node.rotation, 90.0f) == 0.0f;
                    PushSprite(*s, _node.sprite_frame, pos.x, pos.y, 0.0f, 0.0f, scale.x, scale.y,
                               _node.mirror_x, _node.mirror_y,
                               _node.rotation * std::numbers::pi_v<float> / 180.0f,
                               SDL_Color{colour.r, colour.g, colour.b, colour.a}, pos.z, square);
                }
            }
            if (_node.has_text) PushText(_node, alpha);
        }
    }
    // Reached even if this node drew nothing, since a child may be visible by itself.
    for (auto& child : _node.children()) CollectNode(*child, screen, hidden);
}

// Pushes a layer's cells as sprites named "list-piece". With `_cull` off the whole layer is taken,
// as the cached picture needs cells outside the view as well.
void SdlRenderer::PushLayer(const Tilemap& _layer, bool _cull) {
    // Building a name and looking it up for each cell would be slow, so the result is kept per
    // kind of tile, null results included.
    std::unordered_map<uint32_t, const Sprite*> cache;
    std::string name;
    _layer.ForEach([&](int _x, int _y, const TileCell& _cell) {
        if (_cell.empty() || _cell.piece < 0) return;
        if (_cull && (_x < view_l_ || _x > view_r_ || _y < view_b_ || _y > view_t_)) return;
        // List in the upper half, piece in the lower: list 2 with piece 5 gives 0x00020005. Going
        // through 16 bits keeps a negative list from filling the other bits.
        uint32_t key = (static_cast<uint32_t>(static_cast<uint16_t>(_cell.list)) << 16) |
                       static_cast<uint16_t>(_cell.piece);
        auto it = cache.find(key);
        if (it == cache.end()) {
            name = _layer.ListName(_cell.list);
            name += '-';
            name += std::to_string(_cell.piece);
            it = cache.emplace(key, Find(name)).first;
        }
        if (!it->second || _cell.colour.a == 0) return;
        // Cells turn and mirror about their centre; the pivot sits on the cell's corner.
        PushSprite(*it->second, 0, _x + 0.5f, _y + 0.5f, -0.5f, -0.5f, 1.0f, 1.0f, _cell.mirror_x,
                   _cell.mirror_y, (_cell.rotation & 3) * std::numbers::pi_v<float> * 0.5f,
                   Multiply(_cell.colour, _layer.colour), _layer.z, true);
    });
}

namespace {
// Packs the four channels into the low 32 bits, so equal numbers mean equal colours and adding 1
// cannot overflow.
uint64_t Bits(Colour _c) {
    return (uint64_t{_c.r} << 24) | (uint64_t{_c.g} << 16) | (uint64_t{_c.b} << 8) | _c.a;
}
}  // namespace

// Draws the group through its cached picture, redrawing the picture when a cell, a layer
// setting or the background changed. False when the group cannot be cached (a faded layer or
// cell, which would blend twice, or a map too large for one texture).
bool SdlRenderer::PushCachedGroup(const std::vector<const Tilemap*>& _group, bool _bottom,
                                  Colour _background) {
    // The names in order identify the group, so a different grouping gets a picture of its own.
    std::string key;
    for (const Tilemap* layer : _group) {
        if (layer->colour.a != 255) return false;
        key += layer->name + "|";
    }
    LayerCache& cache = caches_[key];
    // What the picture shows: each layer's cells and lists (known by its change stamp, so an
    // unchanged layer is not read), its tint, and the background under the bottom group.
    uint64_t background = _bottom ? Bits(_background) + 1 : 0;
    // Worked out before the resize below, which would hide a change in the number of layers.
    bool same = cache.valid && cache.background == background && cache.layers.size() == _group.size();
    cache.layers.resize(_group.size());
    int min_x = INT32_MAX, min_y = INT32_MAX, max_x = INT32_MIN, max_y = INT32_MIN;
    for (size_t i = 0; i < _group.size(); ++i) {
        const Tilemap& layer = *_group[i];
        LayerStamp& st = cache.layers[i];
        if (st.id != layer.id() || st.changes != layer.changes()) {
            same = false;
            st.id = layer.id();
            st.changes = layer.changes();
            st.faded = false;
            // An inverted range means "no cells yet": the first cell replaces it, and an empty
            // layer leaves the group's bounds alone.
            st.min_x = st.min_y = INT32_MAX, st.max_x = st.max_y = INT32_MIN;
            layer.ForEach([&](int _x, int _y, const TileCell& _c) {
                if (_c.empty()) return;
                // Fully clear cells do not count as faded, because PushLayer skips them.
                if (_c.colour.a != 255 && _c.colour.a != 0) st.faded = true;
                st.min_x = std::min(st.min_x, _x), st.max_x = std::max(st.max_x, _x);
                st.min_y = std::min(st.min_y, _y), st.max_y = std::max(st.max_y, _y);
            });
        }
        if (st.colour != Bits(layer.colour)) same = false, st.colour = Bits(layer.colour);
        if (st.faded) {
            cache.valid = false;  // the stamps moved on without the picture
            return false;
        }
        min_x = std::min(min_x, st.min_x), max_x = std::max(max_x, st.max_x);
        min_y = std::min(min_y, st.min_y), max_y = std::max(max_y, st.max_y);
    }
    cache.background = background;
    // True although nothing is pushed: covered_ stays false, so DrawWorld paints the background by
    // clearing.
    if (min_x > max_x) {
        cache.valid = false;
        return true;  // nothing to draw
    }
    // Room for art that reaches past its cell. Cells 0 to 9 become -2 to 11, which makes 14 cells.
    min_x -= kCacheMargin, min_y -= kCacheMargin;
    int cells_w = max_x + kCacheMargin - min_x + 1, cells_h = max_y + kCacheMargin - min_y + 1;
    if (static_cast<long>(cells_w) * cache_ppu_ > kCacheMaxPixels ||
        static_cast<long>(cells_h) * cache_ppu_ > kCacheMaxPixels) {
        cache.valid = false;
        return false;
    }

    // A new texture is needed only for a new size; a plain change of cells is drawn into the old
    // one.
    if (cache.texture < 0 || cache.cells_w != cells_w || cache.cells_h != cells_h) {
        // The screen's own format: the software renderer stretches it without converting.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) {
            Uint32 f = SDL_GetWindowPixelFormat(window);
            if (f != SDL_PIXELFORMAT_UNKNOWN && SDL_ISPIXELFORMAT_ALPHA(f)) format = f;
        }
        SDL_Texture* tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET,
                                             cells_w * cache_ppu_, cells_h * cache_ppu_);
        if (!tex) return false;
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
        if (cache.texture < 0) {
            textures_.push_back({tex, cells_w * cache_ppu_, cells_h * cache_ppu_});
            cache.texture = static_cast<int>(textures_.size()) - 1;
        } else {
            // The new texture takes over the old slot, so cache.texture stays good.
            SDL_DestroyTexture(textures_[cache.texture].texture);
            textures_[cache.texture] = {tex, cells_w * cache_ppu_, cells_h * cache_ppu_};
        }
        cache.cells_w = cells_w;
        cache.cells_h = cells_h;
        // A fresh texture has no defined content, so it has to be drawn even when no stamp
        // changed.
        cache.valid = false;
    }
    if (!same || !cache.valid || cache.min_x != min_x || cache.min_y != min_y) {
        // Draw the cells into the picture with a camera that maps one source pixel to one texel.
        std::vector<Quad> outer;
        outer.swap(quads_);
        int sw = screen_w_, sh = screen_h_;
        float ppu = ppu_, cx = cam_x_, cy = cam_y_;
        screen_w_ = cells_w * cache_ppu_;
        screen_h_ = cells_h * cache_ppu_;
        ppu_ = static_cast<float>(cache_ppu_);
        // The camera sits in the middle of the picture: 14 cells from -2 put it at 5.
        cam_x_ = min_x + cells_w * 0.5f;
        cam_y_ = min_y + cells_h * 0.5f;
        SDL_Texture* target = SDL_GetRenderTarget(renderer_);  // the screen or the world picture
        SDL_SetRenderTarget(renderer_, textures_[cache.texture].texture);
        // The bottom group gets an opaque background and can later be copied without blending;
        // other groups must let what is behind them show through.
        if (_bottom) {
            SDL_SetRenderDrawColor(renderer_, _background.r, _background.g, _background.b, 255);
        } else {
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        }
        SDL_RenderClear(renderer_);
        for (const Tilemap* layer : _group) PushLayer(*layer, false);
        // Flush changes both counters; putting them back keeps this redraw out of the frame's
        // numbers.
        size_t q = quads_drawn, b = batches_drawn;
        Flush();
        quads_drawn = q, batches_drawn = b;
        SDL_SetRenderTarget(renderer_, target);
        screen_w_ = sw, screen_h_ = sh, ppu_ = ppu, cam_x_ = cx, cam_y_ = cy;
        quads_.swap(outer);
        cache.min_x = min_x;
        cache.min_y = min_y;
        cache.valid = true;
        ++layer_redraws;
    }

    // Where the picture stands on the outer target. Its upper edge is at min_y + cells_h, since
    // world y grows upwards.
    float left = (min_x - cam_x_) * ppu_ + screen_w_ * 0.5f;
    float top = screen_h_ * 0.5f - (min_y + cells_h - cam_y_) * ppu_;
    float right = left + cells_w * ppu_, bottom = top + cells_h * ppu_;
    // Only the part on screen, so the stretch never touches texels that are not shown.
    float vl = std::max(left, 0.0f), vt = std::max(top, 0.0f);
    float vr = std::min(right, static_cast<float>(screen_w_)),
          vb = std::min(bottom, static_cast<float>(screen_h_));
    if (vl >= vr || vt >= vb) return true;
    float tw = static_cast<float>(cells_w * cache_ppu_), th = static_cast<float>(cells_h * cache_ppu_);
    auto u = [&](float _px) { return (_px - left) / (right - left); };
    auto v = [&](float _py) { return (_py - top) / (bottom - top); };
    // Whole texels, so the stretch scales by one factor everywhere.
    float u0 = std::floor(u(vl) * tw) / tw, u1 = std::ceil(u(vr) * tw) / tw;
    float v0 = std::floor(v(vt) * th) / th, v1 = std::ceil(v(vb) * th) / th;
    float x0 = left + u0 * (right - left), x1 = left + u1 * (right - left);
    float y0 = top + v0 * (bottom - top), y1 = top + v1 * (bottom - top);
    Quad quad;
    // Layers run from far to near, so this is the nearest one's depth. It can stand for the group
    // because no node lies between its layers.
    quad.z = _group.back()->z;
    quad.texture = cache.texture;
    quad.solid = _bottom;
    quad.upright = true;
    quad.order = static_cast<uint32_t>(quads_.size());
    SDL_Color white{255, 255, 255, 255};
    quad.v[0] = SDL_Vertex{{std::round(x0), std::round(y0)}, white, {u0, v0}};
    quad.v[1] = SDL_Vertex{{std::round(x1), std::round(y0)}, white, {u1, v0}};
    quad.v[2] = SDL_Vertex{{std::round(x1), std::round(y1)}, white, {u1, v1}};
    quad.v[3] = SDL_Vertex{{std::round(x0), std::round(y1)}, white, {u0, v1}};
    quad.src = SDL_Rect{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)), 0, 0};
    // Taken as the difference of two rounded edges, so the rectangle ends on the same texel as v1
    // and u1.
    quad.src.w = static_cast<int>(std::lround(u1 * tw)) - quad.src.x;
    quad.src.h = static_cast<int>(std::lround(v1 * th)) - quad.src.y;
    quad.dst =
        SDL_FRect{quad.v[0].position.x, quad.v[0].position.y, quad.v[2].position.x - quad.v[0].position.x,
                  quad.v[2].position.y - quad.v[0].position.y};
    quads_.push_back(quad);
    // A solid picture over the whole screen makes clearing it first wasted work.
    if (_bottom && quad.v[0].position.x <= 0 && quad.v[0].position.y <= 0 &&
        quad.v[2].position.x >= screen_w_ && quad.v[2].position.y >= screen_h_)
        covered_ = true;
    return true;
}

// Runs a whole frame: reset, world, interface, upkeep. The world may be drawn small into a picture
// and stretched; the interface is drawn straight at screen size over it.
void SdlRenderer::Draw(const Scene& _scene) {
    SDL_GetRendererOutputSize(renderer_, &screen_w_, &screen_h_);
    const Camera& cam = _scene.camera;
    quads_drawn = batches_drawn = 0;
    covered_ = false;
    composited = false;
    // A minimised window or a camera without height would lead to a division by zero or an empty
    // view, so only the background is painted.
    if (screen_w_ <= 0 || screen_h_ <= 0 || cam.half_height <= 0) {
        SDL_SetRenderDrawColor(renderer_, cam.background.r, cam.background.g, cam.background.b, 255);
        SDL_RenderClear(renderer_);
        return;
    }
    const int out_w = screen_w_, out_h = screen_h_;
    // half_height is half the visible height in units: 720 pixels with 8 give 45 pixels per unit.
    ppu_ = screen_h_ / (2.0f * cam.half_height);
    cam_x_ = cam.position.x;
    cam_y_ = cam.position.y;

    WorldPicture picture;
    // When this fails it has touched neither camera nor target, and DrawWorld draws straight to
    // the screen.
    composited = composite_world && targets_ && BeginWorldPicture(&picture);
    DrawWorld(_scene);
    if (composited) EndWorldPicture(picture);

    // The interface on top, in screen space: (0, 0) at the centre, kScreenUnits tall.
    screen_w_ = out_w;
    screen_h_ = out_h;
    // Flush leaves its quads in place, so the world's have to go or they would be drawn twice.
    quads_.clear();
    collect_screen_ = true;
    ppu_ = screen_h_ / kScreenUnits;
    cam_x_ = cam_y_ = 0;
    CollectNode(const_cast<Scene&>(_scene).root());
    collect_screen_ = false;
    if (cache_sprites && targets_ && software_) UseStretchedPictures();
    if (!quads_.empty()) Flush();
    // Counted up after both passes, so uses within one frame carry the same stamp.
    ++frame_;
    if (frame_ % 60 == 0) ForgetOldTextPictures();
}

// The interface's art is drawn several screen pixels per art pixel. The software renderer
// stretches and blends in one pass pixel by pixel, several times slower than it blends
// without stretching, so art shown at the same size on consecutive frames is stretched once
// into a picture of its screen size and copied from there. The picture holds the texels the
// stretch picks, and the copy applies the same tint and blend, so the screen shows the same
// pixels: except that SDL rounds a blend without stretching differently where a pixel is
// half clear and nothing tints it, so such art is left to the stretch.
void SdlRenderer::UseStretchedPictures() {
    for (Quad& q : quads_) {
        // The copy in Flush that uses such a picture neither turns nor flips.
        if (!q.upright || q.turns != 0 || q.flip != 0) continue;
        int w = static_cast<int>(q.dst.w), h = static_cast<int>(q.dst.h);
        if (w == q.src.w && h == q.src.h) continue;  // not stretched
        // Only whole-pixel places and sizes qualify; anything else would still be resampled when
        // copied.
        if (w <= 0 || h <= 0 || w > kCacheMaxPixels || h > kCacheMaxPixels ||
            static_cast<float>(w) != q.dst.w || static_cast<float>(h) != q.dst.h ||
            std::floor(q.dst.x) != q.dst.x || std::floor(q.dst.y) != q.dst.y)
            continue;
        const SDL_Color& c = q.v[0].color;
        bool tinted = c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255;
        if (!q.solid && !q.crisp && !tinted) continue;
        const StretchKey key{{q.texture, q.src.x, q.src.y, q.src.w, q.src.h, w, h}};
        // A first sighting stores only the frame number, with -1 for the texture.
        auto [it, fresh] = stretched_.try_emplace(key, TextPicture{-1, frame_});
        TextPicture& pic = it->second;
        if (pic.texture < 0) {
            // Only art that stays: a size in a zoom or a tween is drawn straight.
            bool again = !fresh && pic.last_frame + 1 == frame_;
            pic.last_frame = frame_;
            // The limit counts mere sightings as well as pictures.
            if (!again || stretched_.size() > kMaxTextPictures) continue;
            pic.texture = NewPicture(w, h);
            if (pic.texture < 0) continue;
            // Read after NewPicture, which may grow textures_ and move its entries.
            SDL_Texture* art = textures_[q.texture].texture;
            SDL_Texture* target = SDL_GetRenderTarget(renderer_);
            SDL_SetRenderTarget(renderer_, textures_[pic.texture].texture);
            // The picture takes the art's raw pixels and alpha; tint and blending are applied
            // once, when Flush copies it.
            SDL_SetTextureBlendMode(art, SDL_BLENDMODE_NONE);
            SDL_SetTextureColorMod(art, 255, 255, 255);
            SDL_SetTextureAlphaMod(art, 255);
            SDL_RenderCopy(renderer_, art, &q.src, nullptr);
            SDL_SetRenderTarget(renderer_, target);
            ++sprite_redraws;
        }
        pic.last_frame = frame_;
        // q.texture is left alone, so the quad keeps its place in the sort.
        q.picture = pic.texture;
    }
}

// A picture the renderer can draw into, in a free slot of the textures; -1 when none is made.
int SdlRenderer::NewPicture(int _w, int _h) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _w, _h);
    if (!tex) return -1;
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    // Reusing emptied slots keeps textures_ from growing as pictures come and go.
    if (!free_textures_.empty()) {
        int index = free_textures_.back();
        free_textures_.pop_back();
        textures_[index] = {tex, _w, _h};
        return index;
    }
    textures_.push_back({tex, _w, _h});
    return static_cast<int>(textures_.size()) - 1;
}

// Tile layers and nodes outside the interface, through the camera set up in screen_w_,
// screen_h_, ppu_, cam_x_ and cam_y_, onto the current target.
void SdlRenderer::DrawWorld(const Scene& _scene) {
    const Camera& cam = _scene.camera;
    // Half the view in cells: 1280 pixels at 45 per unit give 14.2.
    float half_w = screen_w_ * 0.5f / ppu_, half_h = screen_h_ * 0.5f / ppu_;
    // Cells a little outside the view may still reach into it with oversized art.
    view_l_ = cam_x_ - half_w - kCacheMargin, view_r_ = cam_x_ + half_w + kCacheMargin;
    view_b_ = cam_y_ - half_h - kCacheMargin, view_t_ = cam_y_ + half_h + kCacheMargin;

    quads_.clear();
    CollectNode(const_cast<Scene&>(_scene).root());
    // Only depths of quads that were kept are listed, so a node outside the view does not split
    // the layers.
    std::vector<float> node_z;
    node_z.reserve(quads_.size());
    for (auto& q : quads_) node_z.push_back(q.z);
    std::sort(node_z.begin(), node_z.end());
    // Both ends count, so a node at a layer's own depth separates it from the layer behind. The
    // search finds the first depth not below `_lo` and checks that it is within `_hi`.
    auto node_between = [&](float _lo, float _hi) {
        auto it = std::lower_bound(node_z.begin(), node_z.end(), _lo);
        return it != node_z.end() && *it <= _hi;
    };

    std::vector<const Tilemap*> layers;
    for (auto& [layer_name, layer] : _scene.layers())
        if (layer.visible && layer.colour.a > 0) layers.push_back(&layer);
    // Far layers first, as Flush draws them; layers of equal depth keep the scene's order.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const Tilemap* _a, const Tilemap* _b) { return _a->z > _b->z; });
    std::vector<const Tilemap*> group;
    auto finish = [&](bool _first) {
        if (group.empty()) return;
        // Only the farthest group may carry the background, and only if no node is at its depth or
        // farther: the opaque picture would cover such a node.
        bool bottom = _first && (node_z.empty() || node_z.back() < group.front()->z);
        if (!cache_layers || !targets_ || !PushCachedGroup(group, bottom, cam.background))
            for (const Tilemap* l : group) PushLayer(*l, true);
        group.clear();
    };
    bool first = true;
    for (const Tilemap* layer : layers) {
        // With layers at 5, 3 and 1 and a node at 2, the first two share a picture and the last
        // gets its own, so the node can be drawn between them.
        if (!group.empty() && node_between(layer->z, group.back()->z)) {
            finish(first);
            first = false;
        }
        group.push_back(layer);
    }
    finish(first);

    // Clearing this late erases nothing, because up to here quads for this target have only been
    // queued.
    if (!covered_) {
        SDL_SetRenderDrawColor(renderer_, cam.background.r, cam.background.g, cam.background.b, 255);
        SDL_RenderClear(renderer_);
    }
    Flush();
}

// The world picture covers the screen with whole art pixels: columns c0 … c0 + w and rows
// r0 … r0 + h of the art's pixel grid (world units times the art's pixels per tile).
bool SdlRenderer::BeginWorldPicture(WorldPicture* _p) {
    const double a = cache_ppu_;
    // Below one screen pixel per art pixel the picture would outgrow the screen.
    if (ppu_ < cache_ppu_) return false;
    double half_w = screen_w_ * 0.5 / ppu_, half_h = screen_h_ * 0.5 / ppu_;
    // Edges are rounded outwards to whole art pixels. At 16 art pixels per unit, 45 screen pixels
    // per unit and a width of 1280 round camera 0, the view reaches 227.6 columns each way: c0 is
    // -228 and w is 456.
    _p->c0 = static_cast<int>(std::floor((cam_x_ - half_w) * a));
    _p->r0 = static_cast<int>(std::floor((cam_y_ - half_h) * a));
    _p->w = static_cast<int>(std::ceil((cam_x_ + half_w) * a)) - _p->c0;
    _p->h = static_cast<int>(std::ceil((cam_y_ + half_h) * a)) - _p->r0;
    // Room for the largest picture at this scale, so moving the camera never makes a new one.
    int room_w = static_cast<int>(std::ceil(screen_w_ * a / ppu_)) + 2;
    int room_h = static_cast<int>(std::ceil(screen_h_ * a / ppu_)) + 2;
    if (_p->w <= 0 || _p->h <= 0 || _p->w > room_w || _p->h > room_h || room_w > kCacheMaxPixels ||
        room_h > kCacheMaxPixels)
        return false;
    // Kept until the window's size or the zoom changes the room needed.
    if (world_texture_ < 0 || textures_[world_texture_].w != room_w ||
        textures_[world_texture_].h != room_h) {
        // The screen's own format, so the software renderer stretches it as a plain copy.
        Uint32 format = SDL_PIXELFORMAT_ARGB8888;
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        if (software_ && window) {
            Uint32 f = SDL_GetWindowPixelFormat(window);
            if (f != SDL_PIXELFORMAT_UNKNOWN && SDL_BYTESPERPIXEL(f) == 4 && !SDL_ISPIXELFORMAT_INDEXED(f))
                format = f;
        }
        SDL_Texture* tex = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, room_w, room_h);
        if (!tex) return false;
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        if (world_texture_ < 0) {
            textures_.push_back({tex, room_w, room_h});
            world_texture_ = static_cast<int>(textures_.size()) - 1;
        } else {
            SDL_DestroyTexture(textures_[world_texture_].texture);
            textures_[world_texture_] = {tex, room_w, room_h};
        }
    }
    // Saved before the lines below overwrite them; EndWorldPicture needs them to restore the view.
    _p->screen_ppu = ppu_;
    _p->cam_x = cam_x_;
    _p->cam_y = cam_y_;
    _p->screen_w = screen_w_;
    _p->screen_h = screen_h_;
    // One art pixel per texel, the picture's corner on the grid.
    SDL_SetRenderTarget(renderer_, textures_[world_texture_].texture);
    screen_w_ = _p->w;
    screen_h_ = _p->h;
    ppu_ = static_cast<float>(cache_ppu_);
    // The middle of the whole-pixel area, not the real camera, so art pixels fall exactly on
    // texels. EndWorldPicture makes up for the shift.
    cam_x_ = static_cast<float>((_p->c0 + _p->w * 0.5) / a);
    cam_y_ = static_cast<float>((_p->r0 + _p->h * 0.5) / a);
    return true;
}

// Stretches the world picture onto the screen without blending. Each art pixel lands where
// the camera puts its corners, rounded to screen pixels; the art pixels cut by the screen's
// edges are copied separately, because the software renderer stretches a copy that reaches
// past the screen through a temporary picture of the whole copy.
void SdlRenderer::EndWorldPicture(const WorldPicture& _p) {
    // The target goes back to the screen first, then the camera that the edge positions below
    // depend on.
    SDL_SetRenderTarget(renderer_, nullptr);
    screen_w_ = _p.screen_w;
    screen_h_ = _p.screen_h;
    ppu_ = _p.screen_ppu;
    cam_x_ = _p.cam_x;
    cam_y_ = _p.cam_y;
    const double a = cache_ppu_;
    // Screen position of the left edge of column `_k`. With c0 at -228, 16 art pixels and 45
    // screen pixels per unit and a width of 1280, edge 0 is at -1.25, rounded to -1, and edge 1 at
    // 1.56, rounded to 2.
    auto column_x = [&](int _k) {
        return static_cast<int>(std::round(((_p.c0 + _k) / a - cam_x_) * ppu_ + screen_w_ * 0.5));
    };
    auto row_y = [&](int _k) {  // rows counted from the top
        return static_cast<int>(std::round(screen_h_ * 0.5 - ((_p.r0 + _p.h - _k) / a - cam_y_) * ppu_));
    };
    // Split points: [0, inner_begin) and [inner_end, w) are the cut art pixels.
    struct Span {
        int src0, src1, dst0, dst1;
    };
    // Cuts one axis into at most three pieces and returns their number. In the example of 456
    // columns on 1280 pixels, column 0 is squeezed into 0 to 2, columns 1 to 454 fill 2 to 1278,
    // and column 455 takes 1278 to 1280. A piece is left out when the picture's edge does not pass
    // the screen's.
    auto spans = [](int _count, int _limit, auto _edge, Span* _out) {
        int begin = _edge(0) >= 0 ? 0 : 1;
        int end = _edge(_count) <= _limit ? _count : _count - 1;
        int n = 0;
        if (begin > 0) _out[n++] = {0, begin, 0, _edge(begin)};
        if (end > begin) _out[n++] = {begin, end, _edge(begin), _edge(end)};
        if (end < _count) _out[n++] = {end, _count, _edge(end), _limit};
        return n;
    };
    Span xs[3], ys[3];
    int nx = spans(_p.w, screen_w_, column_x, xs), ny = spans(_p.h, screen_h_, row_y, ys);
    SDL_Texture* tex = textures_[world_texture_].texture;
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            SDL_Rect src{xs[i].src0, ys[j].src0, xs[i].src1 - xs[i].src0, ys[j].src1 - ys[j].src0};
            SDL_Rect dst{xs[i].dst0, ys[j].dst0, xs[i].dst1 - xs[i].dst0, ys[j].dst1 - ys[j].dst0};
            // A cut art pixel can round to no width at all.
            if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) continue;
            SDL_RenderCopy(renderer_, tex, &src, &dst);
            ++batches_drawn;
        }
    }
}

// Sorts the collected quads and draws them onto the current target, leaving quads_ filled for the
// caller to clear.
void SdlRenderer::Flush() {
    UploadGlyphs();  // glyphs met while collecting this batch
    sorted_.resize(quads_.size());
    // Indices are sorted in place of the quads, which are much larger to move.
    for (uint32_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
    std::sort(sorted_.begin(), sorted_.end(), [&](uint32_t _a, uint32_t _b) {
        const Quad& a = quads_[_a];
        const Quad& b = quads_[_b];
        if (a.z != b.z) return a.z > b.z;  // far first: smaller z lands on top
        // At equal depth the texture comes before the order of pushing, which makes for fewer
        // batches. So of two overlapping quads with different textures the higher index lands on
        // top.
        if (a.texture != b.texture) return a.texture < b.texture;
        if (a.solid != b.solid) return a.solid;
        // std::sort may swap equal elements; the number keeps overlapping quads in the order they
        // were pushed.
        return a.order < b.order;
    });
    size_t i = 0;
    while (i < sorted_.size()) {
        const Quad& head = quads_[sorted_[i]];
        int texture = head.texture;
        bool solid = head.solid;
        // A stretched picture stands in for the art, while batches still go by the art's own
        // texture.
        SDL_Texture* tex = textures_[head.picture >= 0 ? head.picture : texture].texture;
        SDL_SetTextureBlendMode(tex, solid ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // In software each upright quad is a rectangle copy by itself, with its colour set on the
        // texture. One corner's colour will do, as the four are the same.
        if (software_ && head.upright) {
            const SDL_Color& c = head.v[0].color;
            SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
            SDL_SetTextureAlphaMod(tex, c.a);
            if (head.picture >= 0) {
                const Texture& p = textures_[head.picture];
                SDL_Rect all{0, 0, p.w, p.h};
                SDL_RenderCopyF(renderer_, tex, &all, &head.dst);
            } else if (head.turns == 0 && head.flip == 0) {
                SDL_RenderCopyF(renderer_, tex, &head.src, &head.dst);
            } else {
                // SDL turns clockwise and `turns` counts counterclockwise, hence the minus.
                SDL_RenderCopyExF(renderer_, tex, &head.src, &head.dst, -90.0 * head.turns, nullptr,
                                  static_cast<SDL_RendererFlip>(head.flip));
            }
            ++batches_drawn;
            ++i;
            continue;
        }
        // Here colours travel in the vertices, so the tint that a rectangle copy left on the
        // texture is set back to neutral.
        if (software_) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
        }
        batch_vertices_.clear();
        batch_indices_.clear();
        // Collects neighbours in the sorted order, so depth may change within a batch and the
        // drawing order still holds. The first quad passes the test by itself, which means the
        // outer loop moves on.
        for (; i < sorted_.size(); ++i) {
            const Quad& q = quads_[sorted_[i]];
            if (q.texture != texture || q.solid != solid || (software_ && q.upright)) break;
            int base = static_cast<int>(batch_vertices_.size());
            batch_vertices_.insert(batch_vertices_.end(), q.v, q.v + 4);
            // Two triangles per quad that share the diagonal from corner 0 to corner 2; the second
            // quad in a batch uses 4, 5, 6 and 4, 6, 7.
            for (int k : {0, 1, 2, 0, 2, 3}) batch_indices_.push_back(base + k);
        }
        SDL_RenderGeometry(renderer_, tex, batch_vertices_.data(), static_cast<int>(batch_vertices_.size()),
                           batch_indices_.data(), static_cast<int>(batch_indices_.size()));
        ++batches_drawn;
    }
    quads_drawn = quads_.size();
}

}  // namespace twd
