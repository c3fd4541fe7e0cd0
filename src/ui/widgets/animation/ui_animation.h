// A window's keyed, scripted animation: tracks of keys that set the window's
// rectangle, a layer's rectangle, alpha, colour or texture coordinates (or
// whatever a script function does with the value), action keys that run
// functions as playback passes them, and the definition's script callbacks.
// Key times are fractions of the length, or seconds turned into fractions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"
#include "script/script_dict.h"
#include "ui/services/ui_widget_services.h"
#include "ui/values/ui_value.h"

namespace vk2 {

class Wnd;

class UiAnimation : public Animation {
public:
    static constexpr uint32_t kMaxNameLength = 59;

    struct Key {
        float time = 0.0f;
        float timeSec = -1.0f;
        UiValue value = UiValue::Empty();
        ScriptDict timeFunc, timeSecFunc, func;
        // A script number kept whole, for colour and alpha tracks.
        double number = 0.0;
        bool isNumber = false;
    };
    struct Track {
        FixedString<kMaxNameLength> name;
        int32_t layer = -1;
        int32_t appearance = 0;
        int32_t type = 14;
        int32_t interpolation = 0;
        ScriptDict setVal;
        std::vector<Key> keys;
        bool sorted = true;
        UiValueType valType = kUiFloat;
        int32_t index = -1;
        bool enabled = true;
    };

    UiAnimation() = default;
    ~UiAnimation() override;

    bool LoadDefinition(UiHandle owner, int32_t id, const ScriptDict& table, const char* name) override;
    bool InheritDefinition(const Animation& prototype, UiHandle prototypeWnd, UiHandle newWnd) override;
    bool Init() override;
    void Start(float timeOffset) override;
    void Update(float dt) override;
    void Stop() override;

    bool ParseDefinition(const char* name, const ScriptDict& table);
    bool ParseKeys(const char* keysName, const ScriptDict& table, float timeOffset, int32_t from, int32_t to);
    void NormalizeTimes();
    void RecalcTimes();
    void RecalcLength();
    void RecalcKeys();
    void SortKeys();
    void AddKeys(const char* keysName, float timeOffset, int32_t from, int32_t to);
    void ClearKeys();
    void ClearKeysById(int32_t from, int32_t to);
    void ActivateKeys(int32_t from, int32_t to, bool exclusive);
    void DeactivateKeys(int32_t from, int32_t to);
    void SetLength(float length);
    float GetLengthToFit() const;
    void Enable(bool enabled);
    void BeginDynamicInit() { m_dynamicInit = true; }
    void EndDynamicInit();

    float GetLength() const { return m_length; }
    bool IsLooped() const { return m_loop; }
    float GetElapsed() const { return m_elapsed; }
    const std::vector<Track>& Tracks() const { return m_tracks; }
    const std::vector<Key>& ActionKeys() const { return m_actions; }
    const ScriptDict& DefinitionTable() const { return m_table; }

private:
    Wnd* OwnerWindow() const;
    // Starts a call of a definition function with (table, window, anim).
    bool BeginScriptCall(ScriptDict& function, Wnd*& owner) const;
    void CallSimple(const ScriptDict& function) const;
    bool CallFloat(const ScriptDict& function, int32_t trackIndex, float& out) const;
    void ResetState();
    void NormalizeKeys(std::vector<Key>& keys);
    void ApplyTrack(size_t t, float p);
    UiValue InterpolateKeys(size_t t, int32_t prev, int32_t next, float p) const;
    void ApplyValue(size_t t, const UiValue& value);
    void ConfigureTracks(const ScriptDict& table);
    void Reshape();

    FixedString<kMaxNameLength> m_nameStore;
    float m_length = 0.0f;
    ScriptDict m_lengthFunc;
    bool m_loop = false;
    std::vector<Track> m_tracks;
    std::vector<Key> m_actions;
    bool m_actionsSorted = true;
    ScriptDict m_onStart, m_onStop, m_onInit, m_onUpdate;
    ScriptDict m_table;

    float m_elapsed = 0.0f;
    std::vector<int32_t> m_currentKey;
    int32_t m_lastActionKey = -1;
    bool m_initialized = false;
    std::vector<std::vector<UiValue>> m_keyValues;
    bool m_dynamicInit = false;
    bool m_renormalizePending = false;
};

// The prev and next keys around a fraction (-1 when none); keys past 1 are
// never reached.
void FindKeysAround(const std::vector<UiAnimation::Key>& keys, bool sorted, float p, int32_t& prev, int32_t& next);

void InstallAnimationClass();

}  // namespace vk2
