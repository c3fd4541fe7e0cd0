// The tooltip window the UI manager shows under the mouse: its text layer
// takes the text, the window is sized to the measured text plus its edges
// (within its minimum and maximum size) and kept on the screen, below the
// cursor image.
#pragma once

#include "ui/services/ui_widget_windows.h"

namespace vk2 {

class UiTooltipWnd : public TooltipWnd {
public:
    void Show(const char16_t* text, float x, float y) override;

    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    int32_t textLayer = -1;
    float textEdges[4] = {0, 0, 0, 0};  // left, top, right, bottom
    float minSize[2] = {0, 0};
    float maxSize[2] = {0, 0};
};

void InstallTooltipClass();

}  // namespace vk2
