#pragma once
// The post effects' state shared by the life cycle and the natives.
#include <cstdint>
#include <unordered_map>

#include "core/kernel/message_bus.h"

namespace vk2 {
struct NativeArgs;
}

namespace vk2::rend {

struct MaterialInstance;
struct Texture;

namespace PostEffects {

class ResetListener : public BusListener {
public:
    void OnMessage(const BusMessage& message) override;
    int slot = -1;
};

enum class HandleKind : uint8_t { Texture, Instance };

struct HandleEntry {
    HandleKind kind;
    void* object;
    uint32_t scriptRefs;  // references the script owns through the number
};

struct State {
    bool initialised = false;
    bool justInitialised = false;
    bool deviceRestored = false;
    ResetListener* listener = nullptr;
    Texture* exposurePick[2] = {};
    int exposurePickIndex = 0;
    float adapted = 1.0f;
    float lastLum = 0.0f;
    bool histogramMade = false;
    Texture* histogramDraw = nullptr;    // 256 x 1 image
    Texture* histogramTarget = nullptr;  // 80 x 45 target the script draws into
    Texture* histogramPick[2] = {};
    int histogramPickIndex = 0;
    uint16_t* counters = nullptr;  // 256 x {blue, green, red, luminance}
    int rtCounter = 0;
    uint32_t nextId = 1;
    std::unordered_map<uint32_t, HandleEntry> handles;
    std::unordered_map<void*, uint32_t> ids;
};

State& S();
bool HasState();

// A number the script holds for the object; owned adds one script reference.
uint32_t Register(HandleKind kind, void* object, bool owned);
// The entry of a live number; null for an unknown or released one.
HandleEntry* Lookup(double id);
// Drops one script reference (releasing it) and forgets a number without any.
void Unregister(uint32_t id);

void RegisterNativeFunctions();

}  // namespace PostEffects

}  // namespace vk2::rend
