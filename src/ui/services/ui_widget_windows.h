// The widget windows the UI core drives: message boxes, the tooltip window
// and combo boxes. Abstract; the widget library registers their classes
// with the UI class registry.
#pragma once

#include <cstdint>

#include "ui/window/wnd.h"

namespace vk2 {

class MsgBoxWnd : public Wnd {
public:
    static ClassInfo s_classInfo;
    MsgBoxWnd() { SetClassInfo(&s_classInfo); }
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    // Caption, message and style of the box.
    virtual void Setup(const char16_t* caption, const char16_t* message, int32_t style) = 0;
    virtual const char16_t* GetCaptionText() const = 0;
    virtual const char16_t* GetMessageText() const = 0;
    virtual int32_t GetMsgBoxStyle() const = 0;
};

class TooltipWnd : public Wnd {
public:
    static ClassInfo s_classInfo;
    TooltipWnd() { SetClassInfo(&s_classInfo); }
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    // Takes the text and places itself at the mouse (virtual units).
    virtual void Show(const char16_t* text, float x, float y) = 0;
};

class ComboBoxWnd : public Wnd {
public:
    static ClassInfo s_classInfo;
    ComboBoxWnd() { SetClassInfo(&s_classInfo); }
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    // Closes the box's open list.
    virtual void CloseList() = 0;
};

}  // namespace vk2
