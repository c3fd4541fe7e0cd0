#pragma once
// What the whole-game runs' children share (see game_run.h for the parent's
// side): the line file a child writes for its test, the game's own script
// state read as text, a listener that hands the bus's messages (the main
// loop's tick among them) to the test's driver, the mouse's buttons as SDL's
// events, and a frame read back from the device on the render thread.
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/kernel/message_bus.h"
#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "entity/animated_entity.h"
#include "game/game_app.h"
#include "game/main_window.h"
#include "platform/random.h"
#include "platform/window/window.h"
#include "render/camera/active_camera.h"
#include "render/camera/camera.h"
#include "render/device/render_device.h"
#include "script/script_server.h"

namespace vk2::game_test {

// The child's line file for the test; Report and Reportf write nothing
// while it is not open.
inline std::FILE* g_out = nullptr;

inline void Report(const std::string& line)
{
    if (!g_out) return;
    std::fprintf(g_out, "%s\n", line.c_str());
    std::fflush(g_out);
}

inline void Reportf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
inline void Reportf(const char* fmt, ...)
{
    if (!g_out) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(g_out, fmt, args);
    va_end(args);
    std::fputc('\n', g_out);
    std::fflush(g_out);
}

// A Lua expression on the game's own script state, as its tostring; the
// script server's error when it does not run.
inline std::string LuaString(const std::string& expression)
{
    const std::string text = "__game_test = tostring((" + expression + "))";
    if (!g_scriptServer.ExecString(text.c_str(), "game_test"))
        return std::string("error: ") + g_scriptServer.GetLastError();
    const char* out = "";
    g_scriptServer.Globals().GetString("__game_test", out);
    return out;
}

// No menu but the current one is on screen: a hidden menu slides out for a
// moment, drawn over the board, before it goes.
inline bool NoMenuClosing()
{
    return LuaString("(function() local m = SystemGetGlobalObject('UiManager') "
                     "for _, menu in pairs(UiMenu.menus) do local t = UI[menu.path] "
                     "if t and t.w and menu ~= UiMenu.current and m:IsWindowOnScreen(t.w:GetUiHandle()) "
                     "then return 'closing' end end return 'settled' end)()") == "settled";
}

// The placement, the side to move and the castling rights of a FEN.
inline std::string FenHead(const std::string& fen)
{
    std::istringstream in(fen);
    std::string placement, side, castling;
    in >> placement >> side >> castling;
    return placement + " " + side + " " + castling;
}

// Hands every message the bus delivers to it to a function of the test's.
class FunctionListener : public BusListener {
public:
    explicit FunctionListener(std::function<void(const BusMessage&)> onMessage) : onMessage_(std::move(onMessage)) {}
    void OnMessage(const BusMessage& message) override { onMessage_(message); }

private:
    std::function<void(const BusMessage&)> onMessage_;
};

// A listener for the rest of the child's life on the run's bus (made when
// the run has none yet), enabled for the tick; its slot, for subscriptions.
inline int ListenToBus(std::function<void(const BusMessage&)> onMessage)
{
    MessageBus* bus = GetMessageBus();
    if (!bus) bus = CreateMessageBus();
    const int slot = bus->AddListener(new FunctionListener(std::move(onMessage)));
    bus->EnableListener(slot, true);
    return slot;
}

// onTick on each tick of the main loop, on the main thread before the
// application's frame.
inline int ListenToTicks(std::function<void()> onTick)
{
    return ListenToBus([onTick = std::move(onTick)](const BusMessage& message) {
        if (message.id == kMsgTick) onTick();
    });
}

// The engine seeds its generator from the clock as it starts, which is
// after a run's `prepare`: a seed set there is lost, and runs started in
// different seconds differ. This seeds it on the run's first tick instead.
inline void SeedOnFirstTick(uint32_t seed)
{
    auto seeded = std::make_shared<bool>(false);
    ListenToTicks([seeded, seed] {
        if (*seeded) return;
        plat::SeedRandom(seed);
        *seeded = true;
    });
}

// A press (down) or release of a mouse button (SDL_BUTTON_LEFT, ...) at a
// window pixel, as SDL's event for the main window.
inline void PushMouseButton(int x, int y, Uint8 button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = GetMainWindow()->Native()->Id();
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

// A colour's chromaticity: its channels over the largest (0 for black).
struct Chroma {
    float r = 0, g = 0, b = 0, top = 0;
};
inline Chroma ChromaOf(uint32_t rgb) {
    const float r = float((rgb >> 16) & 255), g = float((rgb >> 8) & 255), b = float(rgb & 255);
    const float top = std::max({r, g, b});
    if (top <= 0) return {};
    return {r / top, g / top, b / top, top};
}
inline float ChromaDistance(const Chroma& a, const Chroma& b) {
    return std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b)});
}

// A frame of the window's size read back on the render thread once the tick
// asks for one (state 1: asked, 2: read); OnPresented is the shell's
// frame-presented observer's work.
struct FrameCapture {
    FrameCapture() = default;
    FrameCapture(int w, int h) : width(w), height(h) {}

    int width = 640, height = 480;
    std::atomic<int> state{0};
    std::vector<uint32_t> pixels;  // 0xRRGGBB

    // Asks for a frame; true once it has been read, ready to ask again.
    bool Taken()
    {
        if (state.load() == 0) state.store(1);
        if (state.load() != 2) return false;
        state.store(0);
        return true;
    }

    uint32_t At(int x, int y) const
    {
        return x >= 0 && x < width && y >= 0 && y < height ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0u;
    }

    void OnPresented(const char* kind)
    {
        if (std::strcmp(kind, "frame") != 0 || state.load() != 1) return;
        plat::GpuDevice* d = rend::GetDevice();
        plat::GpuHandle surface = plat::kNoGpuHandle;
        pixels.assign(size_t(width) * size_t(height), 0u);
        if (d->CreateOffscreenPlainSurface(width, height, plat::FMT_X8R8G8B8, plat::POOL_SYSTEMMEM, &surface) ==
                plat::GPU_OK &&
            d->GetRenderTargetData(rend::BackBufferSurface(), surface) == plat::GPU_OK) {
            plat::GpuLockedRect lr;
            if (d->LockRect(surface, 0, 0, nullptr, plat::LOCK_READONLY, &lr) == plat::GPU_OK) {
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) {
                        uint32_t p = 0;
                        std::memcpy(&p, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * 4, 4);
                        pixels[size_t(y) * size_t(width) + size_t(x)] = p & 0xFFFFFFu;
                    }
                d->UnlockRect(surface, 0, 0);
            }
        }
        if (surface != plat::kNoGpuHandle) d->Release(surface);
        state.store(2);
    }
};

// A world point in the pixels of a width x height window, through the
// active camera's matrices; false behind the camera.
inline bool ProjectToScreen(const Vec3& point, int width, int height, int& x, int& y)
{
    rend::Camera* camera = rend::GetActiveCamera();
    if (!camera) return false;
    Matrix44 view, proj;
    camera->GetViewMatrix(&view);
    camera->GetProjectionMatrix(&proj);
    const Matrix44 m = Matrix44::Multiply(view, proj);
    const float p[4] = {point.x, point.y, point.z, 1};
    float c[4] = {};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) c[j] += p[i] * m.m[i][j];
    if (c[3] <= 0) return false;
    x = int((c[0] / c[3] + 1) * 0.5f * float(width) + 0.5f);
    y = int((1 - c[1] / c[3]) * 0.5f * float(height) + 0.5f);
    return true;
}

// The same, and inside the window.
inline bool PointOnScreen(const Vec3& point, int width, int height, int& x, int& y)
{
    return ProjectToScreen(point, width, height, x, y) && x >= 0 && x < width && y >= 0 && y < height;
}

// The centre of a board square (row = rank, column = file) in the pixels of a
// width x height window.
inline bool SquareOnScreen(int row, int column, int width, int height, int& x, int& y)
{
    return ProjectToScreen(Vec3(18.0f - 4.0f * float(row), 0, -18.0f + 4.0f * float(column)), width, height, x, y);
}

// Pixel comparisons of 0xRRGGBB colours: the largest channel difference,
// and whether every channel of `dim` is at most `factor` of `bright`'s.
inline int MaxChannelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {16, 8, 0}) most = std::max(most, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return most;
}

inline bool DarkerBy(uint32_t dim, uint32_t bright, double factor)
{
    for (int shift : {16, 8, 0})
        if (double((dim >> shift) & 255) > double((bright >> shift) & 255) * factor) return false;
    return true;
}

// A mouse motion to a window pixel, as SDL's event for the main window.
inline void PushMotion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = GetMainWindow()->Native()->Id();
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = 1;
    SDL_PushEvent(&e);
}

// A run of steps, one a tick: a step answers true when it is done; one that
// takes more than its frames fails the run ("FAIL <name>: timed out"), and
// "DONE" follows the last. Either way the window is asked to close.
struct RunStep {
    std::string name;
    int frames;
    std::function<bool()> run;
};

struct StepRun {
    std::vector<RunStep> steps;
    size_t current = 0;
    int frame = 0;
    bool done = false;

    void Quit()
    {
        done = true;
        plat::PushCloseRequest(GetMainWindow()->Native());
    }
    void Tick()
    {
        if (done) return;
        if (current >= steps.size()) {
            Reportf("DONE");
            Quit();
            return;
        }
        if (steps[current].run()) {
            ++current;
            frame = 0;
        } else if (++frame > steps[current].frames) {
            Reportf("FAIL %s: timed out", steps[current].name.c_str());
            Quit();
        }
    }
};

// The child's start for a run of `steps`: its report file, then one step a
// tick.
inline StepRun*& CurrentStepRun()
{
    static StepRun* run = nullptr;
    return run;
}
inline std::function<void()> StartSteps(std::string outPath, std::vector<RunStep> steps)
{
    return [outPath, steps]() {
        g_out = std::fopen(outPath.c_str(), "w");
        CurrentStepRun() = new StepRun();
        CurrentStepRun()->steps = steps;
        ListenToTicks([] {
            if (CurrentStepRun()) CurrentStepRun()->Tick();
        });
    };
}

// Steps for a run: `n` ticks passing; `f` once; a frame read back from
// `capture`, then `use` with its pixels. `f` and `use` run once the render
// job of the frame before has ended (as after a console command's render
// sync), so that the settings they change are not read by it meanwhile.
inline RunStep Frames(int n)
{
    auto left = std::make_shared<int>(n);
    return {"frames", n + 1, [left] { return --*left <= 0; }};
}

inline RunStep Do(const std::string& name, std::function<void()> f)
{
    return {name, 1, [f] {
                WaitRenderJobs();
                f();
                return true;
            }};
}

inline RunStep Capture(FrameCapture& capture, const std::string& name, std::function<void()> use)
{
    return {name, 400, [&capture, use] {
                if (capture.state.load() == 0) capture.state.store(1);
                if (capture.state.load() != 2) return false;
                WaitRenderJobs();
                use();
                capture.state.store(0);
                return true;
            }};
}

// A window box in pixels; empty until a point is taken in.
struct ScreenBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0 || y1 < y0; }
    bool Has(int x, int y, int margin = 0) const
    {
        return x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
    }
};

// The window box round a fighter: its bones, its base's rim and its
// weapon's far end, a few pixels wider, held to the window.
inline ScreenBox FighterScreenBox(ai::BaseEntity* e, int width, int height)
{
    ScreenBox box;
    auto* a = e ? ClassCast<ai::AnimatedEntity>(e, ai::AnimatedEntity::s_classInfo) : nullptr;
    if (!a) return box;
    std::vector<Vec3> points;
    for (const char* bone : {"root", "body", "spine", "head", "arm_l", "arm_r", "leg_l", "leg_r", "Weapon_01",
                             "SlashTail_01", "Foot_L", "Foot_R"}) {
        const int i = a->FindBone(bone);
        if (i >= 0) points.push_back(a->GetBoneTransform(i).GetTranslation());
    }
    const int tail = a->FindBone("SlashTail_01");
    if (tail >= 0) points.push_back(a->GetBoneTransform(tail).TransformPoint({0, 0, -1.4f}));
    const Vec3 base = e->GetPos();
    for (float dx : {-1.2f, 1.2f})
        for (float dz : {-1.2f, 1.2f}) points.push_back(base + Vec3(dx, 0.0f, dz));
    for (const Vec3& p : points) {
        int x = 0, y = 0;
        if (!ProjectToScreen(p, width, height, x, y)) continue;
        box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
    }
    if (box.Empty()) return box;
    box.x0 = std::max(box.x0 - 4, 0), box.y0 = std::max(box.y0 - 4, 0);
    box.x1 = std::min(box.x1 + 4, width - 1), box.y1 = std::min(box.y1 + 4, height - 1);
    return box;
}

}  // namespace vk2::game_test
