// The text box: a read-only, multi-line text in one of the window's text
// layers, shown inside a client area and scrolled vertically by a scroll
// bar child ("scroll") built from a named prototype, and by the wheel.
#pragma once

#include <cstdint>

#include "core/text/fixed_string.h"
#include "ui/window/wnd.h"

namespace vk2 {

class ScrollWnd;

enum TextBoxStyle : int32_t {
    TBS_HIDE_SCROLLBAR_WHEN_NO_SCROLL = 1,
};

class TextBoxWnd : public Wnd {
public:
    static ClassInfo s_classInfo;

    TextBoxWnd();
    ~TextBoxWnd() override;

    const ClassInfo* GetClass() const override { return GetClassInfo(); }
    void Shutdown() override;
    bool HasKind2Properties() const override { return true; }
    bool OnMouseWheel(int32_t notches, float x, float y, UiHandle handle) override;
    void DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) override;
    void SetRect(const UiRect& rect) override;
    bool PostLoad() override;
    void SubscribeOnEvents() override;
    bool OnUiEvent(const UiEvent& event) override;

    void RegisterProperties() override;
    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    int32_t GetPropertyId(const char* name) override;
    const char* GetPropertyName(int32_t id) override;
    int32_t GetPropertyKind(int32_t id) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    // The first two operations after the window's.
    virtual UiRect GetClientRect() const { return m_clientRect; }
    virtual void RecalcLayout();

    // The text layer's text object; null without a text layer.
    WStr* GetScrollText() const;
    void SetScrollText(const char16_t* text);
    int32_t GetTextLayer() const { return m_textLayer; }
    void SetTextLayer(int32_t index) { m_textLayer = index; }
    int32_t GetTextBoxStyle() const { return m_textBoxStyle; }
    void SetTextBoxStyle(int32_t style);
    UiHandle GetScrollHandle() const { return m_scrollHandle; }
    // The scroll bar's position, 0 without a live bar.
    float GetScrollPos() const;
    float GetScrollStep() const { return m_scrollStep; }
    void SetScrollStep(float step);
    float GetScrollWheelStep() const { return m_scrollWheelStep; }
    void SetScrollWheelStep(float step) { m_scrollWheelStep = step; }
    void SetScrollPrototype(const char* name) { m_scrollPrototype = name ? name : ""; }
    const char* GetScrollPrototype() const { return m_scrollPrototype.CStr(); }
    // The scroll bar when the handle names a live one (child or not).
    ScrollWnd* GetScrollBar() const;

protected:
    UiRect PlainRect() const;
    UiRect RectBesideBar() const;
    float TextHeight(const UiRect& rect) const;
    bool UpdateScrollBar(float heightBeside, float heightPlain);
    ScrollWnd* EnsureScrollBar();
    ScrollWnd* FindOrBuildScrollBar();
    void PlaceText();
    int32_t FontHandle() const;

    int32_t m_textLayer = -1;
    UiHandle m_scrollHandle = kUiHandleNone;
    int32_t m_textBoxStyle = 0;
    float m_clientLeft = 0.0f, m_clientTop = 0.0f, m_clientRight = 0.0f, m_clientBottom = 0.0f;
    float m_spaceBwClientAndScroll = 0.0f;
    float m_scrollTop = 0.0f, m_scrollRight = 0.0f, m_scrollBottom = 0.0f;
    FixedString<59> m_scrollPrototype;
    float m_scrollStep = 0.0f;
    float m_scrollWheelStep = 0.0f;
    UiRect m_clientRect;
};

void InstallTextBoxClass();

}  // namespace vk2
