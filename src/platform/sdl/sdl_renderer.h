#pragma once
#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/headless/art_index.h"
#include "platform/scene.h"

typedef struct _TTF_Font TTF_Font;

namespace twd {

// Draws a Scene with SDL_Renderer: every visible tile layer and every active node with a
// sprite or text, farthest (largest z) first, batched per texture.
// Text: the font "dotgothic16" draws with DotGothic16 (when installed), any other font name
// with our pixel font; a glyph one font lacks is taken from the other. Text of size 1 draws
// one font pixel as one art pixel (1/16 of a tile).
class SdlRenderer {
public:
    explicit SdlRenderer(SDL_Renderer* _renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Loads every sheet of `_generated`/sheets and the fonts; returns the sprites found.
    int LoadArt(const std::string& _generated);
    void Draw(const Scene& _scene);

    bool HasSprite(const std::string& _name) const { return sprites_.count(_name) > 0; }
    size_t sheets() const { return textures_.size(); }
    // Quads and batches of the last Draw, and layer pictures redrawn since the start.
    size_t quads_drawn = 0, batches_drawn = 0, layer_redraws = 0;
    // Off: every cell is drawn every frame (for comparison and for renderers without targets).
    bool cache_layers = true;
    // On: the world (tile layers and nodes outside the interface) is put together at the art's
    // own resolution, one texel per art pixel, and stretched onto the screen in one unblended
    // copy; the interface is then drawn at the screen's resolution. Off: the world is drawn
    // straight onto the screen. Either way without render targets or below one screen pixel
    // per art pixel.
    bool composite_world = true;
    // Whether the last Draw went through the world picture.
    bool composited = false;
    // On: each text is drawn once into a picture and copied from there while it is unchanged.
    bool cache_text = true;
    size_t text_redraws = 0;
    // On (software renderer only): interface art is stretched once into a picture of its size
    // on screen and copied from there while it keeps that size.
    bool cache_sprites = true;
    size_t sprite_redraws = 0;
    // The interface's screen space: (0, 0) at the screen's centre, this many units tall.
    static constexpr float kScreenUnits = 15.0f;

private:
    struct Sprite {
        int texture;
        SpriteInfo info;
        int tile;
        bool opaque;  // every pixel of every frame is solid
        bool crisp;   // every pixel of every frame is clear or solid
    };
    struct Texture {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    struct Quad {
        float z;
        int texture;
        bool solid;          // may overwrite what lies below without blending
        bool crisp = false;  // no half-clear pixel
        // The art stretched to the quad's size, drawn in its place (the art's texture still
        // sorts the quad among others at its depth); -1 for none.
        int picture = -1;
        // Upright (turned by quarter turns only): the software renderer draws it as a copy,
        // which samples the art exactly where its triangle filler can be a texel off.
        bool upright = false;
        uint8_t turns = 0;  // counter-clockwise
        uint8_t flip = 0;   // SDL_RendererFlip, applied before turning
        uint32_t order;
        SDL_Rect src;
        SDL_FRect dst;  // before turning, about its centre
        SDL_Vertex v[4];
    };
    // Tile layers next to each other in depth, with no node between them, drawn once into a
    // texture at the art's own resolution and then scaled as one picture while unchanged.
    struct LayerStamp {
        uint64_t id = 0, changes = 0, colour = 0;
        bool faded = false;  // a cell between clear and solid: the group is drawn cell by cell
        int min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    };
    struct LayerCache {
        int texture = -1;
        std::vector<LayerStamp> layers;  // in the group's order
        uint64_t background = 0;
        bool valid = false;
        int min_x = 0, min_y = 0, cells_w = 0, cells_h = 0;
    };
    // Where the world picture sits on the art's pixel grid, and the screen's camera.
    struct WorldPicture {
        int c0 = 0, r0 = 0, w = 0, h = 0;
        int screen_w = 0, screen_h = 0;
        float screen_ppu = 1, cam_x = 0, cam_y = 0;
    };
    struct TtfGlyph {
        int x, y, w, h, advance;
        bool ok;
    };

    int AddTexture(SDL_Surface* _surface);
    void LoadSheet(const std::string& _json_path, const std::string& _png_path);
    void LoadFonts(const std::string& _generated);
    const Sprite* Find(const std::string& _name);
    // The sprite's pivot goes to (_ax + _ox, _ay + _oy); mirrors, scale and turn act about (_ax, _ay).
    void PushSprite(const Sprite& _s, int _frame, float _ax, float _ay, float _ox, float _oy, float _sx,
                    float _sy, bool _mirror_x, bool _mirror_y, float _radians, SDL_Color _colour, float _z,
                    bool _snap);
    void PushText(const Node& _node, float _alpha);
    void CollectNode(const Node& _node, bool _in_screen = false, bool _hidden = false);
    void PushLayer(const Tilemap& _layer, bool _cull);
    bool PushCachedGroup(const std::vector<const Tilemap*>& _group, bool _bottom, Colour _background);
    const TtfGlyph* Ttf(char32_t _code);
    bool PushTextPicture(float _z, SDL_Color _colour);
    void ForgetOldTextPictures();
    void UseStretchedPictures();
    int NewPicture(int _w, int _h);
    void UploadGlyphs();
    void DrawWorld(const Scene& _scene);
    bool BeginWorldPicture(WorldPicture* _p);
    void EndWorldPicture(const WorldPicture& _p);
    void Flush();

    SDL_Renderer* renderer_;
    std::vector<Texture> textures_;
    std::unordered_map<std::string, Sprite> sprites_;
    std::unordered_map<std::string, bool> missing_;  // names already reported

    FontIndex pixel_font_;
    int pixel_font_texture_ = -1;
    TTF_Font* ttf_ = nullptr;
    int ttf_texture_ = -1;
    SDL_Surface* ttf_atlas_ = nullptr;
    bool ttf_dirty_ = false;
    int ttf_pen_x_ = 0, ttf_pen_y_ = 0, ttf_row_h_ = 0, ttf_height_ = 16;
    std::unordered_map<char32_t, TtfGlyph> ttf_glyphs_;

    std::map<std::string, LayerCache> caches_;
    int world_texture_ = -1;
    struct TextPicture {
        int texture;
        uint64_t last_frame;
    };
    std::unordered_map<std::string, TextPicture> text_pictures_;
    // Stretched interface art by texture, source and size; texture -1 until seen twice. A
    // plain key, as every screen quad is looked up every frame.
    struct StretchKey {
        std::array<int, 7> v;  // texture, source x, y, w, h, size on screen w, h
        bool operator==(const StretchKey&) const = default;
    };
    struct StretchHash {
        size_t operator()(const StretchKey& _k) const {
            uint64_t h = 1469598103934665603ULL;
            for (int x : _k.v) h = (h ^ static_cast<uint32_t>(x)) * 1099511628211ULL;
            return static_cast<size_t>(h);
        }
    };
    std::unordered_map<StretchKey, TextPicture, StretchHash> stretched_;
    std::vector<int> free_textures_;  // slots of pictures let go
    uint64_t frame_ = 0;
    std::vector<Quad> glyphs_;  // of the text being collected
    int cache_ppu_ = 16;
    bool targets_ = false;
    bool software_ = false;
    bool covered_ = false;  // this frame's bottom picture fills the screen

    // Per frame.
    int screen_w_ = 0, screen_h_ = 0;
    float ppu_ = 1, cam_x_ = 0, cam_y_ = 0;
    // Nodes under one whose value "space" is "screen" form the interface, drawn last; "none"
    // leaves a subtree out of the picture.
    bool collect_screen_ = false;
    float view_l_ = 0, view_r_ = 0, view_b_ = 0, view_t_ = 0;
    std::vector<Quad> quads_;
    std::vector<uint32_t> sorted_;
    std::vector<SDL_Vertex> batch_vertices_;
    std::vector<int> batch_indices_;
};

// Finds DotGothic16 through fontconfig or its Debian folder; empty when not installed.
std::string FindJapaneseFont();

}  // namespace twd
