#pragma once
// Full-screen post effects written in "scripts/PostEffects.lua", which
// defines a global table PostEffects with callbacks (Initialize, Shutdown,
// Reset, AfterReset, SaveRuntime, LoadRuntime, Apply and the pick texture
// setters). The engine loads the script, calls the callbacks at the points
// of the frame and of the game's life, and gives it 31 natives to create
// render targets and material instances, set parameters and pins and record
// draws, copies, clears and render-to-texture switches. Once per frame it
// reads back a 1 x 1 luminance texture the script fills to adapt the
// exposure, and it can draw a colour histogram of the scene.
//
// Scripts name textures and material instances by numbers from a table of
// live handles; an unknown or released number is a script error.
#include <cstdint>

namespace vk2::rend {

struct MaterialInstance;
struct Texture;

namespace PostEffects {

constexpr const char* kScriptFile = "scripts/PostEffects.lua";

// Engine start-up: the device-reset listener, the natives, Initialize, the
// two exposure pick textures, the histogram state.
void RegisterNatives();
// Creates the post-effects object (the state above; RegisterNatives makes
// it too when it comes first).
bool Create();
// Runs the script and its Initialize (nothing when initialised).
void Initialize();
// Calls the script's Shutdown (only when initialised).
void Shutdown();
// Engine shutdown: Shutdown, the listener, the pick and histogram textures,
// the object.
void Release();
void Reset();
void SaveRuntime();
void LoadRuntime();
// Once per frame while post effects are drawn.
void Apply();

// Inspection.
bool IsInitialised();
float AdaptedExposure();
// The luminance of the last pick (0 when none ran).
float LastLuminance();
Texture* ExposurePickTexture(int index);
// The script's number for a handle (0 for none); registers it as held by
// the engine (the script owns no reference through it).
double HandleId(Texture* texture);
double HandleId(MaterialInstance* instance);
Texture* TextureOfId(double id);
MaterialInstance* InstanceOfId(double id);
int LiveHandleCount();
// Exposure target of a luminance (clamped to 0.25..8; NaN for a
// non-finite quotient).
float ExposureTarget(float luminance);
// One adaptation step of dt seconds toward the target.
float AdaptExposure(float adapted, float target, float dt);
// The luminance of a pick pixel (bytes blue, green, red, alpha from low).
float PickLuminance(uint32_t pixel);

}  // namespace PostEffects

}  // namespace vk2::rend
