// The kinds of UI resource: a named, typed, reference-counted record with
// one payload each (text, texture, frame, UI object, cursor, colour, effect
// definition). The store creates them with CreateUiResource; objects made
// by the script class factories carry type -1 and are never stored.
#pragma once

#include <cstdint>
#include <string>

#include "core/text/fixed_string.h"
#include "ui/manager/ui_resources.h"
#include "ui/objects/ui_handle.h"

namespace vk2 {

class Cursor;
class SpriteEffectDef;
class WndFrame;

// Name length of a resource (longer names are refused by the readers).
constexpr uint32_t kUiResourceNameMax = 59;

class UiResourceBase : public IUiResource {
public:
    static ClassInfo s_classInfo;  // "IUiResource"

    UiResourceBase();
    const char* GetName() const override { return m_name.CStr(); }
    uint32_t GetResourceType() const override { return m_type; }
    int32_t GetFileIndex() const override { return m_fileIndex; }
    int32_t GetRefCount() const override { return m_refCount; }
    int32_t AddRef() override { return ++m_refCount; }
    int32_t Release() override { return --m_refCount; }

    void Setup(uint32_t type, const char* name) {
        m_type = type;
        m_name = name ? name : "";
    }
    void SetFileIndex(int32_t index) { m_fileIndex = index; }

protected:
    FixedString<kUiResourceNameMax> m_name;
    int32_t m_fileIndex = -1;
    int32_t m_refCount = 0;
    uint32_t m_type = 0xFFFFFFFFu;
};

class UiResourceString : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceString() { SetClassInfo(&s_classInfo); }
    void ClearValue() override { m_text.clear(); }
    void* GetValuePtr() override { return &m_text; }
    // Converts the multi-byte text in the UI's code page.
    void SetText(const char* text, int32_t fileIndex);
    const std::u16string& Text() const { return m_text; }

private:
    std::u16string m_text;
};

class UiResourceTexture : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceTexture() { SetClassInfo(&s_classInfo); }
    ~UiResourceTexture() override { ClearValue(); }
    void ClearValue() override;
    void* GetValuePtr() override { return &m_value; }
    // Takes a reference on a texture that differs from the current one.
    void SetTexture(rend::Texture* texture, int32_t fileIndex, float u0, float v0, float u1, float v1);
    const UiTextureValue& Value() const { return m_value; }

private:
    UiTextureValue m_value;
};

class UiResourceWndFrame : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceWndFrame() { SetClassInfo(&s_classInfo); }
    ~UiResourceWndFrame() override { ClearValue(); }
    void ClearValue() override;
    void* GetValuePtr() override { return m_frame; }
    // Owns the frame; an older one that differs is deleted.
    void SetFrame(WndFrame* frame, int32_t fileIndex);
    WndFrame* Frame() const { return m_frame; }

private:
    WndFrame* m_frame = nullptr;
};

class UiResourceCursor : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceCursor() { SetClassInfo(&s_classInfo); }
    ~UiResourceCursor() override { ClearValue(); }
    void ClearValue() override;
    void* GetValuePtr() override { return m_cursor; }
    void SetCursor(Cursor* cursor, int32_t fileIndex);
    Cursor* GetCursor() const { return m_cursor; }

private:
    Cursor* m_cursor = nullptr;
};

class UiResourceObj : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceObj() { SetClassInfo(&s_classInfo); }
    ~UiResourceObj() override { ClearValue(); }
    // Removes the UI object through the manager.
    void ClearValue() override;
    void* GetValuePtr() override { return &m_object; }
    void SetObject(UiHandle object, int32_t fileIndex) {
        m_object = object;
        m_fileIndex = fileIndex;
    }
    UiHandle Object() const { return m_object; }

private:
    UiHandle m_object = kUiHandleNone;
};

class UiResourceColor : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceColor() { SetClassInfo(&s_classInfo); }
    void ClearValue() override { m_colour = 0xFFFFFFFFu; }
    void* GetValuePtr() override { return &m_colour; }
    void SetColor(uint32_t colour, int32_t fileIndex) {
        m_colour = colour;
        m_fileIndex = fileIndex;
    }
    uint32_t Color() const { return m_colour; }

private:
    uint32_t m_colour = 0xFFFFFFFFu;
};

class UiResourceEffect : public UiResourceBase {
public:
    static ClassInfo s_classInfo;
    UiResourceEffect() { SetClassInfo(&s_classInfo); }
    ~UiResourceEffect() override { ClearValue(); }
    void ClearValue() override;
    void* GetValuePtr() override { return m_def; }
    void SetDef(SpriteEffectDef* def, int32_t fileIndex);
    SpriteEffectDef* Def() const { return m_def; }

private:
    SpriteEffectDef* m_def = nullptr;
};

// The type flag's bit number (0 to 10), -1 for anything else.
int32_t UiResourceTypeIndexOf(uint32_t typeFlag);
// "STRING" ... "EFFECT" (exact case) to a flag, -1 for other names.
int32_t UiResourceTypeByName(const char* name);
// The list name of a flag, null for others.
const char* UiResourceTypeName(uint32_t typeFlag);

// A new resource of the type's kind with the name, not yet stored; null for
// SCRIPT, SOUND and flags outside the table.
UiResourceBase* CreateUiResource(uint32_t typeFlag, const char* name);

// The class records of the resource kinds, parents first.
void InstallUiResourceClassRecords();

}  // namespace vk2
