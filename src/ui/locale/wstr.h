// The script-visible wide string: UTF-16 text that scripts fill from and
// convert back to multi-byte strings by the language rule (UTF-8 for a
// hieroglyphic language, else the ANSI code page), cut and join.
#pragma once

#include <cstddef>
#include <string>

#include "core/registry/class_registry.h"

namespace vk2 {

class WStr : public vk2Unk {
public:
    // "WStr": parent vk2Unk, a factory, the eight script methods.
    static ClassInfo s_classInfo;

    WStr() { SetClassInfo(&s_classInfo); }
    explicit WStr(const char16_t* text) : WStr() { Assign(text); }
    ~WStr() override = default;

    const char16_t* GetText() const { return m_text.c_str(); }
    size_t GetLength() const { return m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::u16string& Text() const { return m_text; }

    void Clear() { m_text.clear(); }
    void Assign(const char16_t* text) { m_text = text ? text : u""; }
    // Safe with the object itself.
    void Copy(const WStr& source) {
        if (&source != this) m_text = source.m_text;
    }
    void Append(const WStr& other) { m_text += std::u16string(other.m_text); }
    // The locale's multi-byte buffer, valid until the next conversion.
    const char* ToMultiByte() const;
    // Null gives the empty text.
    void FromMultiByte(const char* text);
    // At most count units from start (count taken unsigned, so a negative
    // count takes the rest); a start outside the text gives "".
    std::u16string Substring(int start, int count) const;

    // Engine-owned objects (the shared Substr result) are never destroyed
    // on a script's request.
    bool IsEngineOwned() const { return m_engineOwned; }
    void SetEngineOwned(bool owned) { m_engineOwned = owned; }

    // The one object every Substr call fills and returns; created on first
    // use, destroyed at program exit.
    static WStr& SharedSubstr();

private:
    std::u16string m_text;
    bool m_engineOwned = false;
};

}  // namespace vk2
