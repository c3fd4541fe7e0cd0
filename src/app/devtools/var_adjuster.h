#pragma once
// The tweak panel: sliders at the right edge of the screen, each adjusting
// one number: a console variable (integer, float or colour) or a numeric
// field of a script table reached by a dotted path from a global table.
// The rows are listed in `adjuster_settings` ("entry," items); the commands
// adjuster_addCvar and adjuster_removeCvar edit that list. The mouse drags a
// slider, the wheel steps it, colour rows have an eyedropper that picks a
// colour from the screen. Shown and active only while `adjuster_enable` is
// non-zero. One panel, made at start-up. Main thread.
#include <cstdint>

#include "core/kernel/message_bus.h"
#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {

class CVar;

namespace rend {
struct Texture;
}

enum AdjusterKind : int32_t {
    kAdjustInt = 0,
    kAdjustFloat = 1,
    kAdjustColour = 2,
    kAdjustBrightness = 3,
};

class VarAdjuster : public BusListener {
public:
    static constexpr int kMaxRows = 64;

    struct Row {
        int32_t kind = kAdjustFloat;
        FixedString<128> label;
        CVar* variable = nullptr;
        ScriptDict table;
        FixedString<128> field;
        float minimum = 0, maximum = 1, step = 0;
    };

    // The panel of the running engine (null outside its life).
    static VarAdjuster* Get();
    // Makes the one panel: the commands, the bus listener on 111-114, the
    // settings' change callback, the rows of the current settings.
    static VarAdjuster* Create();
    static void Destroy();

    VarAdjuster();
    ~VarAdjuster() override;
    VarAdjuster(const VarAdjuster&) = delete;
    VarAdjuster& operator=(const VarAdjuster&) = delete;

    bool ParseEntry(const char* entry);
    void AddVar(const char* entry);
    bool RemoveVar(const char* name);
    // Every row again from `adjuster_settings`.
    void ParseSettings();

    void OnMessage(const BusMessage& message) override;
    // True when the event was the panel's.
    bool HandleMessage(const BusMessage& message);
    void Draw();

    int RowCount() const { return rowCount_; }
    const Row& RowAt(int i) const { return rows_[i]; }
    float Value(int row) const;
    uint32_t ColourValue(int row) const;
    int Selected() const { return selected_; }
    bool EyedropperActive() const { return eyedropper_; }
    uint32_t EyedropperColour() const { return eyedropperColour_; }

private:
    void SetValue(int row, float value);
    void SetColour(int row, uint32_t colour);
    void ValueAt(int row, float k, bool press);
    void StoreSettings(const char* text);
    float SliderRight() const;

    Row rows_[kMaxRows];
    int rowCount_ = 0;
    int listenerIndex_ = -1;
    float pointer_[2] = {0, 0};
    int selected_ = -1;
    int channel_ = 0;
    bool snapping_ = false;
    bool eyedropper_ = false;
    uint32_t eyedropperColour_ = 0;
    float hue_ = 0, saturation_ = 0;
    rend::Texture* eyedropperTexture_ = nullptr;
};

}  // namespace vk2
