// The scroll bar: a float position inside a range, shown by five children
// found by name (two buttons, two page areas and a draggable thumb), each
// change reported to the parent as event 21 (horizontal) or 22 (vertical).
// The slider also answers the keyboard and reports to every subscriber of
// event 28 next frame.
#pragma once

#include <cstdint>

#include "ui/window/wnd.h"

namespace vk2 {

enum ScrollWndStyle : int32_t {
    SWS_VERTICAL = 1,
    SWS_HORIZONTAL = 2,
    SWS_THUMB_RESIZABLE = 4,
    SWS_DISABLE_SCROLL_PREV = 8,
    SWS_DISABLE_SCROLL_NEXT = 16,
    SWS_STEPWISE_THUMB_MOVEMENT = 32,
};

enum ScrollEventId : int32_t {
    kUiEventHScrollChange = 21,
    kUiEventVScrollChange = 22,
    kUiEventSliderChange = 28,
};

// Exactly one orientation bit: vertical unless only the horizontal one is set.
int32_t NormalizeScrollStyle(int32_t style);
// The OR of the style names among the blank-separated words.
int32_t ParseScrollStyle(const char* text);

class ScrollWnd : public Wnd {
public:
    static ClassInfo s_classInfo;

    ScrollWnd();
    ~ScrollWnd() override;

    const ClassInfo* GetClass() const override { return GetClassInfo(); }
    void Shutdown() override;
    bool HasKind2Properties() const override { return true; }
    bool InitFromPrototype(Wnd* prototype) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonUp(float x, float y, UiHandle handle) override;
    bool OnMouseMove(float x, float y, float dx, float dy, UiHandle handle) override;
    void SetRect(const UiRect& rect) override;
    void OnAfterHideFromScreen() override;
    bool PostLoad() override;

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

    // The first operation after the window's: reports a change.
    virtual void OnScrollChange(int32_t reason, float oldPos, float newPos);

    // True when the value lay inside the range; changes under 0.001 and
    // values that are not finite change nothing.
    bool SetPos(float value, int32_t reason);
    void SetRange(float a, float b);
    void SetPageSize(float size);
    void SetStepSize(float size);
    void SetScrollStyle(int32_t style);
    void SetFixedThumbSize(float v);
    void SetMinThumbSize(float v);
    void SetSpaceBtnBar(float v);
    void SetSpaceEdgeBtn(float v);
    void RecalcLayout();
    void UpdateThumbLength();

    float GetMin() const { return m_min; }
    float GetMax() const { return m_max; }
    float GetPos() const { return m_pos; }
    float GetPageSize() const { return m_pageSize; }
    float GetStepSize() const { return m_stepSize; }
    int32_t GetScrollStyle() const { return m_scrollStyle; }
    bool IsVertical() const { return (m_scrollStyle & SWS_VERTICAL) != 0; }
    UiHandle GetPrevBtn() const { return m_prevBtn; }
    UiHandle GetNextBtn() const { return m_nextBtn; }
    UiHandle GetPrevPage() const { return m_prevPage; }
    UiHandle GetNextPage() const { return m_nextPage; }
    UiHandle GetThumb() const { return m_thumb; }
    float GetFixedThumbSize() const { return m_fixedThumbSize; }
    float GetMinThumbSize() const { return m_minThumbSize; }
    float GetButtonSpan() const { return m_buttonSpan; }
    float GetTrack() const;
    bool IsDragging() const { return m_dragging; }
    int32_t GetSideState() const { return m_sideState; }

protected:
    void PlaceThumb();
    void LayoutPageAreas();
    void UpdateSideStates();
    void EndDrag();
    void FindChildren();
    // The thumb when it is a live direct child, else null.
    Wnd* ThumbChild() const;
    float Length(const Wnd* w) const;
    float Start(const Wnd* w) const;
    void SetStart(Wnd* w, float v);
    void SetLength(Wnd* w, float v);
    // A scaled length from the definition's coordinate space.
    float ScaleLength(float v, const UiResolution& reference) const;

    float m_min = 0.0f, m_max = 0.0f;
    float m_pos = 0.0f;
    float m_pageSize = 1.0f;
    float m_stepSize = 1.0f;
    int32_t m_scrollStyle = SWS_VERTICAL;
    UiHandle m_prevBtn = kUiHandleNone, m_nextBtn = kUiHandleNone;
    UiHandle m_prevPage = kUiHandleNone, m_nextPage = kUiHandleNone;
    UiHandle m_thumb = kUiHandleNone;
    float m_fixedThumbSize = 0.0f;
    float m_minThumbSize = 0.0f;
    float m_buttonSpan = 0.0f;
    bool m_dragging = false;
    float m_dragOffset = 0.0f;
    int32_t m_sideState = 3;
    float m_spaceBtnBar = 0.0f;
    float m_spaceEdgeBtn = 0.0f;
};

class SliderWnd : public ScrollWnd {
public:
    static ClassInfo s_classInfo;

    SliderWnd() { SetClassInfo(&s_classInfo); }
    const ClassInfo* GetClass() const override { return GetClassInfo(); }
    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    void OnScrollChange(int32_t reason, float oldPos, float newPos) override;
};

// Factories and script records of the scroll bar and the slider.
void InstallScrollClasses();

}  // namespace vk2
