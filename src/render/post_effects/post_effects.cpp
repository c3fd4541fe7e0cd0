/*
 * Runs the script-driven post effects: one shared state holds the pick textures, the exposure and
 * the numbers that stand for textures and materials in the script. RegisterNatives prepares the
 * listener, the natives, the script and the exposure textures, in that order. Apply then reads
 * small textures back to adapt the exposure and, if wanted, build a histogram, hands the textures
 * just read to the script table PostEffects and calls its Apply method. Release shuts the script
 * side down before it frees the textures and deletes the state, which also ends all handle
 * numbers.
 */
#include "render/post_effects/post_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/kernel_clock.h"
#include "core/kernel/logger.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/material/material_instance.h"
#include "render/post_effects/post_effects_state.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2::rend::PostEffects {

namespace {

State* g_state = nullptr;

constexpr int32_t kMsgDeviceRestored = 107;
// The 80 x 45 = 3600 pixels also bound every histogram count, which therefore fits the 16-bit
// counters; a size above 65535 pixels would let them wrap.
constexpr uint32_t kHistogramWidth = 80, kHistogramHeight = 45;

// The table is looked up afresh for each use, so a script that replaces its global table is
// followed without any cached reference.
bool GetTable(ScriptDict& out) { return g_scriptServer.IsRunning() && ScriptDict::GetGlobalTable(out, "PostEffects"); }

// Calls PostEffects:name(...) with up to two handle numbers; a missing table
// or method is skipped (true); a failing call prints its error (false).
bool CallMethod(const char* name, int argc = 0, double a = 0, double b = 0) {
    ScriptDict table;
    if (!GetTable(table)) return true;
    ScriptDict fn;
    if (!table.GetFunction(fn, name)) return true;
    // The arguments must be pushed between this call and Call, in the order the script method
    // takes them.
    if (!table.BeginMethodCall(name)) return true;
    if (argc > 0) table.PushFloat(float(a));
    if (argc > 1) table.PushFloat(float(b));
    if (table.Call()) return true;
    ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
    return false;
}

void DropTexture(Texture*& t) {
    if (t) ReleaseTexture(t);
    t = nullptr;
}

// Adds the reference that DropTexture later releases; null when the texture cannot be created,
// which users of the result must test for.
Texture* MakeTexture(const char* name, uint32_t w, uint32_t h, uint32_t type) {
    Texture* t = CreateDynamicTexture(name, w, h, type, false);
    if (t) AddTextureRef(t);
    return t;
}

void ExposurePick(State& s) {
    // The two pick textures take turns. The one read here is handed to the script afterwards by
    // Apply and is read again two picks later.
    s.exposurePickIndex ^= 1;
    uint32_t pixel = 0;
    Texture* pick = s.exposurePick[s.exposurePickIndex];
    // A pick that cannot be read is skipped for this frame.
    if (!pick || !ReadTexturePixels(&pixel, 1, pick, 1)) return;
    const float lum = PickLuminance(pixel);
    s.lastLum = lum;
    const float target = ExposureTarget(lum);
    // A NaN must not reach the adapted value: each step builds on the one before, so it would
    // never recover.
    if (std::isnan(target)) return;
    // Capping the time step at 0.1 s keeps a long frame from causing a jump: at speed 1, darkening
    // covers at most 0.1 * 6 = 0.6 of the gap.
    s.adapted = AdaptExposure(s.adapted, target, std::min(GetKernelClock().frameDelta, 0.1f));
    if (cvars::g_exposureAuto.GetBool()) cvars::g_exposure.SetFloat(s.adapted);
}

void Histogram(State& s) {
    // The textures are made at the first use, so they cost nothing until the histogram is shown.
    // The flag is set even if a creation failed, so failures are not retried each frame and the
    // code below tests each pointer.
    if (!s.histogramMade) {
        s.histogramDraw = MakeTexture("HistogramDraw", 256, 1, kDynTexA8R8G8B8);
        s.histogramTarget = MakeTexture("HistogramDraw", kHistogramWidth, kHistogramHeight, kDynTexA8R8G8B8Target);
        for (Texture*& p : s.histogramPick)
            p = MakeTexture("HistogramPick", kHistogramWidth, kHistogramHeight, kDynTexA8R8G8B8System);
        if (!s.counters) s.counters = static_cast<uint16_t*>(std::calloc(256 * 4, sizeof(uint16_t)));
        s.histogramMade = true;
    }
    s.histogramPickIndex ^= 1;
    if (!s.counters) return;
    std::memset(s.counters, 0, 256 * 4 * sizeof(uint16_t));
    // Static storage keeps the 14400 bytes off the stack; the contents count only after a
    // successful read. If the read fails, the drawn histogram keeps its last image.
    static uint32_t pixels[kHistogramWidth * kHistogramHeight];
    Texture* pick = s.histogramPick[s.histogramPickIndex];
    if (pick && ReadTexturePixels(pixels, kHistogramHeight, pick, kHistogramWidth)) {
        uint32_t maxLum = 0, maxColour = 0;
        for (uint32_t p : pixels) {
            const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
            // The weights add up to 0.9998 and the result is cut to an integer, so pure white
            // falls in bin 254, not 255.
            const uint32_t lum = uint32_t(int(float(r) * 0.2126f + float(g) * 0.715f + float(b) * 0.0722f)) & 255;
            uint16_t* c = s.counters;
            // Each bin has four counters in the byte order of a pixel: blue 0, green 1, red 2, and
            // luminance 3 in the place of alpha.
            maxLum = std::max<uint32_t>(maxLum, ++c[lum * 4 + 3]);
            maxColour = std::max<uint32_t>(maxColour, ++c[r * 4 + 2]);
            maxColour = std::max<uint32_t>(maxColour, ++c[g * 4 + 1]);
            maxColour = std::max<uint32_t>(maxColour, ++c[b * 4 + 0]);
        }
        uint32_t image[256];
        for (int i = 0; i < 256; ++i) {
            uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                // The colour channels share one maximum so their heights can be compared with each
                // other, while luminance is scaled by its own.
                const uint32_t largest = k == 3 ? maxLum : maxColour;
                // The fullest bin becomes 255 and the others follow in proportion: 900 of at most
                // 3600 gives 63. A maximum of 0 would divide by zero, so it gives 0.
                const uint32_t byte = largest ? uint32_t(s.counters[i * 4 + k]) * 255u / largest : 0u;
                word |= (byte & 0xFF) << (8 * k);
            }
            image[i] = word;
        }
        WriteTexturePixels(image, 256, s.histogramDraw, 1);
    }
    if (s.histogramTarget && s.histogramPick[s.histogramPickIndex])
        CallMethod("SetHistogramPickTexture", 2, HandleId(s.histogramTarget), HandleId(s.histogramPick[s.histogramPickIndex]));
}

}  // namespace

void ResetListener::OnMessage(const BusMessage& message) {
    // Only a flag is set here; the script hears of it at the next Apply that finds the effects
    // initialised, however many messages came before.
    if (message.id == kMsgDeviceRestored && g_state) g_state->deviceRestored = true;
}

// Makes the state on first use, so calling this after Release starts a new, empty one. Functions
// that must not create it test g_state instead.
State& S() {
    if (!g_state) g_state = new State();
    return *g_state;
}
bool HasState() { return g_state != nullptr; }

bool Create() {
    S();
    return true;
}

void RegisterNatives() {
    State& s = S();
    if (!s.listener) {
        s.listener = new ResetListener();
        if (MessageBus* bus = GetMessageBus()) {
            s.listener->slot = bus->AddListener(s.listener);
            // A negative slot means the bus did not take the listener; Release tests the same
            // condition before removing it.
            if (s.listener->slot >= 0) bus->Subscribe(s.listener->slot, kMsgDeviceRestored);
        }
    }
    // The natives must exist before Initialize runs the script, whose code may call them straight
    // away.
    RegisterNativeFunctions();
    Initialize();
    for (Texture*& t : s.exposurePick)
        if (!t) t = MakeTexture("ExposurePick", 1, 1, kDynTexA8R8G8B8System);
    // The next Histogram call makes its textures anew, and its first flip of the index selects
    // pick 1.
    s.histogramMade = false;
    s.histogramPickIndex = 0;
}

void Initialize() {
    State& s = S();
    if (s.initialised) return;
    if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecFile(kScriptFile)) {
        VK2_ERROR("Can't load post effects script file '%s'", kScriptFile);
        ConsolePrintf("Script error: %s", g_scriptServer.GetLastError());
        return;
    }
    ScriptDict table;
    // The table is tested separately because CallMethod reports success when it is missing. If the
    // script's own Initialize fails, the flag stays false and a later call runs the file again.
    s.initialised = GetTable(table) && CallMethod("Initialize");
    s.justInitialised = true;
}

void Shutdown() {
    if (!g_state || !g_state->initialised) return;
    CallMethod("Shutdown");
    // Cleared even when the script call fails, so Shutdown does not repeat and Initialize can run
    // the script again.
    g_state->initialised = false;
}

void Release() {
    if (!g_state) return;
    // The script's Shutdown comes first, while its handle numbers and the textures behind them
    // still exist.
    Shutdown();
    State& s = *g_state;
    if (s.listener) {
        if (MessageBus* bus = GetMessageBus(); bus && s.listener->slot >= 0) bus->RemoveListener(s.listener->slot);
        delete s.listener;
        s.listener = nullptr;
    }
    for (Texture*& t : s.exposurePick) DropTexture(t);
    for (Texture*& t : s.histogramPick) DropTexture(t);
    DropTexture(s.histogramDraw);
    DropTexture(s.histogramTarget);
    std::free(s.counters);
    s.counters = nullptr;
    delete g_state;
    g_state = nullptr;
}

void Reset() {
    if (g_state && g_state->initialised) CallMethod("Reset");
}
void SaveRuntime() {
    if (g_state && g_state->initialised) CallMethod("SaveRuntime");
}
void LoadRuntime() {
    if (g_state && g_state->initialised) CallMethod("LoadRuntime");
}

bool Apply() {
    if (!g_state || !g_state->initialised) return false;
    State& s = *g_state;
    // Handled before the early return below, so a device reset is reported even on the frame that
    // is skipped after initialising.
    if (s.deviceRestored) {
        CallMethod("AfterReset");
        s.deviceRestored = false;
    }
    // The first Apply after loading the script draws nothing and returns false; the effect starts
    // with the next one.
    if (s.justInitialised) {
        s.justInitialised = false;
        return false;
    }
    ScriptDict table;
    if (!GetTable(table)) return false;
    // A script without Apply has no post effect: the frame shows the scene
    // as it is, and nothing here reads the scene.
    ScriptDict apply;
    if (!table.GetFunction(apply, "Apply")) return false;
    float lum = 0.0f;
    if (cvars::r_exposureResolveMode.GetInt() == 0) {
        AppendRenderCommand(kOpBeginEvent, CommandWord(u"LuminancePick"), 0);
        ExposurePick(s);
        AppendRenderCommand(kOpEndEvent);
        lum = s.lastLum;
    }
    const int histogram = cvars::g_showHistogram.GetInt();
    if (histogram) {
        AppendRenderCommand(kOpBeginEvent, CommandWord(u"HistogramPick"), 0);
        Histogram(s);
        AppendRenderCommand(kOpEndEvent);
    }
    // Passed every frame, even when no pick was read; the index then still names the same texture.
    if (Texture* pick = s.exposurePick[s.exposurePickIndex]) CallMethod("SetExposurePickTexture", 1, HandleId(pick));
    CallMethod("Apply");
    // Drawn after the script's Apply so that the histogram lies on top of its result, 256 pixels
    // wide with one pixel per bin.
    if (histogram && s.histogramDraw) {
        const float w = float(cvars::r_width.GetInt()), h = float(cvars::r_height.GetInt());
        DrawTexturedRect2D(s.histogramDraw, Vec2{w - 276, h - 168}, Vec2{w - 20, h - 40}, 0x80808080u,
                           histogram == 1 ? 3u : 4u);
        // Distance from the right edge of the histogram, so the two-pixel marker moves right with
        // luminance: 0.25 gives 192 and centres it at w - 212, which is 64 pixels from the left
        // edge at w - 276.
        const float x = float(int(256.0f - lum * 256.0f));
        DrawRect2D(Vec2{w - 19 - x, h - 168}, Vec2{w - 21 - x, h - 40}, 1, 1.0f, 0xFF0070u);
    }
    return true;
}

bool IsInitialised() { return g_state && g_state->initialised; }
float AdaptedExposure() { return g_state ? g_state->adapted : 1.0f; }
float LastLuminance() { return g_state ? g_state->lastLum : 0.0f; }
Texture* ExposurePickTexture(int index) { return g_state && (index == 0 || index == 1) ? g_state->exposurePick[index] : nullptr; }

float PickLuminance(uint32_t pixel) {
    const float k = 1.0f / 255.0f;
    const float b = float(pixel & 0xFF), g = float((pixel >> 8) & 0xFF), r = float((pixel >> 16) & 0xFF),
                a = float(pixel >> 24);
    // Red holds the coarse part and green and blue ever finer ones: a full green of 255 adds
    // 1/255, the same as one step of red. The factor 2 widens the range, so red 128 alone gives
    // about 1.004.
    return 2.0f * (r * k + g * k * k + b * k * 1.53787e-5f + a * k * 6.2273724e-9f);
}

// Moves a fraction of the remaining gap per call. With speed 1 and dt 0.1, going from 1 towards 2
// gives 1.1, while going from 2 towards 1 gives 1.4.
float AdaptExposure(float adapted, float target, float dt) {
    const float speed = cvars::g_exposureAdaptationSpeed.GetFloat();
    // Darkening (adapted above the target) is six times faster.
    if (adapted > target) return adapted + speed * (target - adapted) * dt * 6.0f;
    return adapted + speed * (target - adapted) * dt;
}

float ExposureTarget(float lum) {
    // The result is relative to the exposure in force: scale 0.5 and luminance 0.25 give 2 at
    // exposure 1, but 0.5 at exposure 4. A black pick with a positive scale and exposure divides
    // to infinity and is clamped to 8; 0 / 0 gives the NaN that ExposurePick skips.
    const float t = (cvars::g_exposureScale.GetFloat() / lum) / cvars::g_exposure.GetFloat();
    if (std::isnan(t)) return t;
    return std::clamp(t, 0.25f, 8.0f);
}

// --- handle numbers --------------------------------------------------------------

uint32_t Register(HandleKind kind, void* object, bool owned) {
    if (!object) return 0;
    State& s = S();
    // One object keeps one number: registering it again returns the same number and, if owned,
    // counts one more script reference. A handle first borrowed can become owned this way.
    auto found = s.ids.find(object);
    if (found != s.ids.end()) {
        if (owned) ++s.handles[found->second].scriptRefs;
        return found->second;
    }
    const uint32_t id = s.nextId++;
    s.handles[id] = HandleEntry{kind, object, owned ? 1u : 0u};
    s.ids[object] = id;
    return id;
}

HandleEntry* Lookup(double id) {
    // The negated comparison also rejects NaN. Fractions and values past 32 bits are refused
    // before the cast, which would otherwise cut 2.5 to the valid number 2.
    if (!g_state || !(id >= 1) || id != std::floor(id) || id > 4294967295.0) return nullptr;
    auto it = g_state->handles.find(uint32_t(id));
    return it == g_state->handles.end() ? nullptr : &it->second;
}

void Unregister(uint32_t id) {
    if (!g_state) return;
    auto it = g_state->handles.find(id);
    if (it == g_state->handles.end()) return;
    HandleEntry entry = it->second;
    // Only references the script owns are released; a borrowed entry has a count of 0 and is
    // simply forgotten. With a count of 2 one reference is released and the entry stays, so the
    // number keeps working until the second call.
    if (entry.scriptRefs > 0) {
        if (entry.kind == HandleKind::Texture)
            ReleaseTexture(static_cast<Texture*>(entry.object));
        else
            ReleaseInstanceRef(static_cast<MaterialInstance*>(entry.object));
        --it->second.scriptRefs;
    }
    if (it->second.scriptRefs == 0) {
        // Both maps must lose the object together, or a new object at the same address would be
        // given the old number.
        g_state->ids.erase(entry.object);
        g_state->handles.erase(it);
    }
}

// Gives a number for a call into the script without adding a reference, so the C++ side must keep
// the object alive; null gives 0.
double HandleId(Texture* texture) { return Register(HandleKind::Texture, texture, false); }
double HandleId(MaterialInstance* instance) { return Register(HandleKind::Instance, instance, false); }

Texture* TextureOfId(double id) {
    HandleEntry* e = Lookup(id);
    return e && e->kind == HandleKind::Texture ? static_cast<Texture*>(e->object) : nullptr;
}
MaterialInstance* InstanceOfId(double id) {
    HandleEntry* e = Lookup(id);
    return e && e->kind == HandleKind::Instance ? static_cast<MaterialInstance*>(e->object) : nullptr;
}
int LiveHandleCount() { return g_state ? int(g_state->handles.size()) : 0; }

}  // namespace vk2::rend::PostEffects
