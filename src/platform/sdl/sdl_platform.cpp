/*
 * Brings SDL up, runs the two halves of a frame and takes SDL down again. Create builds the window
 * and SDL renderer first, then the services that need them or the data folder. BeginFrame advances
 * the clock and passes the waiting events to the input; EndFrame draws the scene, saves a
 * requested screenshot and shows the result. The performance counter times both: frame_start_
 * serves the step and the pacing, start_ the input times. CheckPng works apart from the platform
 * object.
 */
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_device.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_renderer.h"

namespace twd {

namespace {
double Seconds(uint64_t _ticks) {
    return static_cast<double>(_ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

// On failure the message is put together before the half-built object is destroyed, so
// SDL_GetError still tells of the failed call. The destructor copes with a missing window or
// renderer.
std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& _o, std::string* _error) {
    auto fail = [&](const std::string& _what) -> std::unique_ptr<SdlPlatform> {
        if (_error) *_error = _what + ": " + SDL_GetError();
        return nullptr;
    };
    // Nearest-pixel scaling; the hint is read when a texture is created, so it is set before any
    // exist.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_SetHint(SDL_HINT_APP_NAME, "Tidewold");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        // Controllers are optional; a machine without joystick support still plays.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("cannot start SDL");
    }
    IMG_Init(IMG_INIT_PNG);

    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    p->start_ = SDL_GetPerformanceCounter();
    p->paced_ = _o.paced;
    p->frame_step_ = _o.frame_step;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (_o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (_o.hidden) flags |= SDL_WINDOW_HIDDEN;
    p->window_ = SDL_CreateWindow(_o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, _o.width,
                                  _o.height, flags);
    if (!p->window_) return fail("cannot open the window");

    const char* driver = SDL_GetCurrentVideoDriver();
    bool headless_driver =
        driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
    p->software_ = _o.software || headless_driver;
    // Unpaced, the display's refresh does not pace the frames either.
    if (!p->software_)
        p->sdl_renderer_ = SDL_CreateRenderer(
            p->window_, -1, SDL_RENDERER_ACCELERATED | (_o.paced ? SDL_RENDERER_PRESENTVSYNC : 0));
    // Reached when software drawing was chosen and also when the accelerated renderer failed;
    // software_ then records what is really in use.
    if (!p->sdl_renderer_) {
        p->software_ = true;
        p->sdl_renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!p->sdl_renderer_) return fail("cannot create a renderer");
    SDL_SetRenderDrawBlendMode(p->sdl_renderer_, SDL_BLENDMODE_BLEND);

    // A folder in the options wins. Otherwise, a non-empty environment variable means no folder is
    // set here, and without one SDL's per-user folder is used.
    if (!_o.data_dir.empty()) {
        Files::SetDataDir(_o.data_dir);
    } else if (const char* env = std::getenv("TIDEWOLD_DATA_DIR"); !env || !*env) {
        if (char* pref = SDL_GetPrefPath("Tidewold", "Tidewold")) {
            std::string dir = pref;
            SDL_free(pref);
            // SDL ends the folder with a separator, so a final slash is taken off.
            if (!dir.empty() && dir.back() == '/') dir.pop_back();
            Files::SetDataDir(dir);
        }
    }
    // Built after the data folder is chosen, because the path is worked out here.
    p->prefs_ = std::make_unique<Prefs>(Files::DataPath("prefs.json"));

    p->input_ = std::make_unique<SdlInput>();
    SDL_StopTextInput();  // text events only while a text field asks for them
    p->device_ = std::make_unique<SdlDevice>(p->window_, p->sdl_renderer_);
    p->audio_ = std::make_unique<SdlAudio>(Files::GeneratedPath("sound"), _o.audio);
    p->renderer_ = std::make_unique<SdlRenderer>(p->sdl_renderer_);
    p->renderer_->LoadArt(Files::GeneratedDir());
    // For comparing the cached layer pictures with drawing every cell.
    if (const char* env = std::getenv("TIDEWOLD_LAYER_CACHE"); env && std::strcmp(env, "0") == 0)
        p->renderer_->cache_layers = false;
    // For comparing the world, text and interface pictures with drawing straight onto the screen.
    if (const char* env = std::getenv("TIDEWOLD_PICTURES"); env && std::strcmp(env, "0") == 0) {
        p->renderer_->composite_world = false;
        p->renderer_->cache_text = false;
        p->renderer_->cache_sprites = false;
    }
    p->frame_start_ = SDL_GetPerformanceCounter();
    return p;
}

// The order matters: the drawing textures belong to sdl_renderer_ and go before it, and
// controllers are closed while SDL still runs.
SdlPlatform::~SdlPlatform() {
    renderer_.reset();
    audio_.reset();
    input_.reset();
    if (sdl_renderer_) SDL_DestroyRenderer(sdl_renderer_);
    if (window_) SDL_DestroyWindow(window_);
    IMG_Quit();
    SDL_Quit();
}

Input& SdlPlatform::input() {
    return *input_;
}
Audio& SdlPlatform::audio() {
    return *audio_;
}
Device& SdlPlatform::device() {
    return *device_;
}
int SdlPlatform::ScreenWidth() const {
    return device_->ScreenWidth();
}
int SdlPlatform::ScreenHeight() const {
    return device_->ScreenHeight();
}

bool SdlPlatform::BeginFrame() {
    uint64_t now = SDL_GetPerformanceCounter();
    // A stall (a dragged window, a debugger) must not become one giant step.
    double dt = std::min(Seconds(now - frame_start_), 0.25);
    // The first frame has no earlier one to measure from, so it gets a nominal length: 1/60 second
    // when no target rate is set.
    if (clock_.frame_count == 0) dt = 1.0 / (target_fps_ > 0 ? target_fps_ : 60);
    // fixed_step wins over frame_step_, and either replaces the measured time, the first frame's
    // included.
    if (fixed_step > 0)
        dt = fixed_step;
    else if (frame_step_ > 0)
        dt = frame_step_;
    frame_start_ = now;
    clock_.SettleCharges();
    clock_.Tick(dt);

    // Read again on each frame, since the window can be resized or moved to a screen of another
    // density.
    int win_w = 1, win_h = 1, px_w = 1, px_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    SDL_GetRendererOutputSize(sdl_renderer_, &px_w, &px_h);
    float sx = win_w > 0 ? static_cast<float>(px_w) / win_w : 1.0f;
    float sy = win_h > 0 ? static_cast<float>(px_h) / win_h : 1.0f;
    double t = Seconds(now - start_);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit_ = true;
        input_->Handle(e, sx, sy, px_w, px_h, t);
        // Repeats are skipped, or holding the key would flip the window back and forth.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)))
                ToggleFullscreen();
        }
    }
    // Runs after the queue is empty, so it sees the modifiers and controllers as the events left
    // them.
    input_->Update(t);
    input_->BeginFrame();
    return !quit_;
}

void SdlPlatform::EndFrame() {
    // Without drawing there is no pacing either, and a requested screenshot waits for a frame that
    // is drawn.
    if (!draw_frames) return;
    renderer_->Draw(scene_);
    // Pixels are read before presenting, because the back buffer's content is not defined
    // afterwards.
    if (!screenshot_path_.empty()) {
        screenshot_ok_ = SaveScreenshot(screenshot_path_);
        screenshot_path_.clear();
    }
    SDL_RenderPresent(sdl_renderer_);
    // Sleeps away the rest of the frame, counted from BeginFrame. At a target of 50, a frame lasts
    // 20 ms; after 12.4 ms of work 7.6 are left, cut to a 7 ms delay.
    if (paced_ && target_fps_ > 0) {
        double spent = Seconds(SDL_GetPerformanceCounter() - frame_start_);
        double left = 1.0 / target_fps_ - spent;
        if (left > 0.001) SDL_Delay(static_cast<Uint32>(left * 1000.0));
    }
}

bool SdlPlatform::Shot(const std::string& _path) {
    renderer_->Draw(scene_);
    return SaveScreenshot(_path);
}

void SdlPlatform::ToggleFullscreen() {
    // The flag has several bits, and a plain fullscreen window shares one, so that also counts as
    // full.
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Reads the current render target, so the scene must have been drawn just before, as both callers
// do.
bool SdlPlatform::SaveScreenshot(const std::string& _path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdl_renderer_, &w, &h);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok =
        SDL_RenderReadPixels(sdl_renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0 &&
        IMG_SavePNG(s, _path.c_str()) == 0;
    if (!ok) Log::Dev("cannot write the screenshot " + _path + ": " + SDL_GetError());
    SDL_FreeSurface(s);
    return ok;
}

// `_why` may be null and is written only when the answer is false.
bool CheckPng(const std::string& _path, std::string* _why) {
    auto why = [&](const std::string& _text) {
        if (_why) *_why = _text;
        return false;
    };
    IMG_Init(IMG_INIT_PNG);
    SDL_Surface* loaded = IMG_Load(_path.c_str());
    if (!loaded) return why(std::string("does not load: ") + IMG_GetError());
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!s) return why("cannot be converted");
    // Stops at the second colour, so only a picture of one colour is read to the end. Alpha is
    // part of the value compared.
    std::unordered_set<uint32_t> colours;
    for (int y = 0; y < s->h && colours.size() < 2; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w && colours.size() < 2; ++x) colours.insert(row[x]);
    }
    // Copied out because the surface is freed before they are tested.
    int w = s->w, h = s->h;
    SDL_FreeSurface(s);
    if (w == 0 || h == 0) return why("is empty");
    if (colours.size() < 2) return why("is one colour");
    return true;
}

}  // namespace twd
