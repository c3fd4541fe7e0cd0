// The progress bar: one of the window's layers, the bar, is sized inside the
// client area (the window less its bar edges) to the filled part of the range,
// in one of four directions, continuously or in whole steps; its texture is
// clamped, repeated once a step or stretched.
#pragma once

#include <cstdint>

#include "ui/window/wnd.h"

namespace vk2 {

enum ProgressBarStyle : uint32_t {
    PBS_LEFT_TO_RIGHT = 0x1,
    PBS_RIGHT_TO_LEFT = 0x2,
    PBS_TOP_TO_BOTTOM = 0x4,
    PBS_BOTTOM_TO_TOP = 0x8,
    PBS_TEXTURE_CLAMP = 0x10,
    PBS_TEXTURE_REPEAT = 0x20,
    PBS_TEXTURE_STRETCH = 0x40,
};

class ProgressBarWnd : public Wnd {
public:
    static ClassInfo s_classInfo;

    ProgressBarWnd();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    void SetRect(const UiRect& rect) override;
    bool PostLoad() override;

    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    // Sizes the bar layer and sets its texture coordinates.
    virtual void RecalcLayot();

    void SetRange(float a, float b);
    void SetMin(float v);
    void SetMax(float v);
    void SetPos(float v);
    void SetNumSteps(int32_t n);
    void SetProgressBarStyle(uint32_t style);
    void SetBarLayer(int32_t layer);
    // Left, top, right, bottom in virtual units.
    void SetBarEdges(float l, float t, float r, float b);
    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    float GetPos() const { return m_pos; }
    int32_t GetNumSteps() const { return m_steps; }
    uint32_t GetProgressBarStyle() const { return m_pbStyle; }
    int32_t GetBarLayer() const { return m_barLayer; }

    // One direction (first of 1, 2, 4, 8; else 1) and one texture mode (first
    // of 0x40, 0x10, 0x20; else 0x40).
    static uint32_t NormalizeProgressBarStyle(uint32_t style);
    // The filled length of the client area.
    float GetFillLength(const UiRect& client) const;

private:
    UiRect ClientArea() const;
    bool IsHorizontal() const { return (m_pbStyle & (PBS_LEFT_TO_RIGHT | PBS_RIGHT_TO_LEFT)) != 0; }
    void ClampPos();
    void UpdateBarTexCoords();

    float m_min = 0.0f, m_max = 0.0f, m_pos = 0.0f;
    int32_t m_steps = -1;
    int32_t m_barLayer = -1;
    float m_edges[4] = {0, 0, 0, 0};
    uint32_t m_pbStyle = PBS_LEFT_TO_RIGHT | PBS_TEXTURE_STRETCH;
};

void InstallProgressBarClass();

}  // namespace vk2
