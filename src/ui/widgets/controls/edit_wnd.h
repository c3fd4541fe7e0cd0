// The single-line edit box: its text is the text of one of its text layers;
// a cursor layer shows the caret (blinking by the window's "CursorTwinkle"
// animation), a selection layer the selection. Keys edit, typed text (the
// window's text input) inserts, the mouse places the caret and selects, the
// clipboard copies and pastes; a length limit and forbidden characters refuse
// input. Changes, refused characters and refused changes become UI events
// 29, 30 and 31 of the next frame.
#pragma once

#include <cstdint>
#include <string>

#include "ui/locale/wstr.h"
#include "ui/window/wnd.h"

namespace vk2 {

enum EditStyle : uint32_t {
    ES_AUTOSCROLL = 1,
    ES_SELECT_ON_FOCUS = 2,
};

constexpr int32_t kUiEventEditChange = 29;
constexpr int32_t kUiEventEditInvalidInput = 30;
constexpr int32_t kUiEventEditTextLimit = 31;

class EditWnd : public Wnd {
public:
    static ClassInfo s_classInfo;
    static constexpr int32_t kDefaultTextLimit = 1024;
    // The most clipboard bytes a paste takes.
    static constexpr size_t kMaxPasteBytes = 2047;

    EditWnd();
    const ClassInfo* GetClass() const override { return GetClassInfo(); }

    bool OnKeyboardKeyDown(int32_t key, UiHandle handle) override;
    bool OnTextInput(int32_t codePoint, UiHandle handle) override;
    bool OnMouseLButtonDown(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonUp(float x, float y, UiHandle handle) override;
    bool OnMouseLButtonDblClick(float x, float y, UiHandle handle) override;
    bool OnMouseMove(float x, float y, float dx, float dy, UiHandle handle) override;
    void OnObtainKeyboardFocus() override;
    void OnLostKeyboardFocus() override;
    void OnAfterShowOnScreen() override;
    void OnAfterHideFromScreen() override;
    void DrawLayerClipped(const WndDrawContext& context, WndLayer* layer, int32_t index) override;
    bool PostLoad() override;

    bool GetProperty(int32_t id, UiValue& out) override;
    bool GetDefaultPropertyValue(int32_t id, UiValue& out) override;
    bool SetProperty(int32_t id, const UiValue& value, const UiResolution& reference) override;
    void GetPropertyIds(EngineArray<int32_t>& ids) override;
    void GetPropertyNames(EngineArray<const char*>& names) override;
    const UiPropertyRecord* FindProperty(const char* name) override;
    const UiPropertyRecord* FindPropertyById(int32_t id) override;

    virtual void RecalcLayout();

    // The text (of the text layer, normal appearance); "" without one.
    std::u16string GetEditText() const;
    bool SetTextChecked(const std::u16string& text, int32_t reason, bool resetFirst);
    // SetTextChecked with a reset; the caret goes to the end on success.
    bool SetEditText(const std::u16string& text, int32_t reason);
    bool ReplaceSel(const std::u16string& text, int32_t reason);
    void DeleteSelection(int32_t reason);
    void DeleteText(int32_t position, int32_t count, int32_t reason);
    bool InsertText(int32_t position, const std::u16string& text, int32_t reason);
    void SetSel(int32_t start, int32_t end);
    void MoveCaret(bool extend, int32_t position);
    // The whole selection as UTF-8 on the clipboard.
    void Copy();
    bool Paste(int32_t reason);

    int32_t GetCaret() const { return m_caret; }
    int32_t GetSelStart() const { return m_selStart; }
    int32_t GetSelEnd() const { return m_selEnd; }
    int32_t GetTextLimit() const { return m_textLimit; }
    void SetTextLimit(int32_t limit) {
        if (limit >= -1) m_textLimit = limit;
    }
    uint32_t GetEditStyle() const { return m_editStyle; }
    void SetEditStyle(uint32_t style) { m_editStyle = style; }
    WStr& ForbiddenChars() { return m_forbidden; }
    int32_t TextLayerIndex() const { return m_textLayer; }
    UiRect ClientRect() const { return m_client; }

    int32_t HitTest(float x, const std::u16string& text) const;
    float CaretX(int32_t index) const;
    int32_t MaxCaret() const;
    int32_t WordLeft(int32_t i) const;
    int32_t WordRight(int32_t i) const;

private:
    TextLayer* EditTextLayer() const;
    // Width and height of the text measured on one line from the text layer's left.
    bool MeasureRun(const char16_t* text, size_t count, float& w, float& h, bool spacing = true) const;
    void NormalizeSelection(int32_t& start, int32_t& end) const;
    void StoreSelection(int32_t start, int32_t end);
    void OnCaretMoved();
    void AutoScroll();
    void PlaceCursor();
    void UpdateSelectionLayer();
    void FitTextWidth();
    void AfterTextChanged(int32_t reason, bool silent);
    void RestartTwinkle(bool start);
    bool TypeCharacter(const std::u16string& units);
    void SendEditEvent(int32_t id, const UiValue& value);

    int32_t m_caret = 0;
    int32_t m_selStart = -1, m_selEnd = -1;
    int32_t m_textLimit = -1;
    uint32_t m_editStyle = ES_AUTOSCROLL | ES_SELECT_ON_FOCUS;
    bool m_mouseSelecting = false;
    UiRect m_client;
    int32_t m_textLayer = -1, m_selectionLayer = -1, m_cursorLayer = -1;
    uint32_t m_selTextColor = 0xFFFFFFFFu;
    float m_autoScrollSize = 10.0f;
    float m_edges[4] = {0, 0, 0, 0};
    float m_cursorSpaceTop = 0, m_cursorSpaceBottom = 0, m_selSpaceTop = 0, m_selSpaceBottom = 0;
    WStr m_forbidden;
};

// UTF-16 to UTF-8, whole; unpaired surrogates are dropped.
std::string Utf16ToUtf8(const std::u16string& text);
// Cuts UTF-8 text to at most `bytes`, ending at a whole character.
size_t Utf8WholeLength(const char* text, size_t bytes);

void InstallEditClass();

}  // namespace vk2
