/*
 * Implements the wide string's conversions and cutting, and binds the class to scripts. Each
 * native takes its object through Self and its string arguments through Arg, then calls the
 * matching WStr method and pushes the result. Conversions pass through the shared buffers of
 * Vk2Locale, and Substr answers with one shared object.
 */
#include "ui/locale/wstr.h"

#include <memory>

#include "core/kernel/logger.h"
#include "script/script_method_args.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {

const char* WStr::ToMultiByte() const {
    return Vk2Locale::ToMultiByte(kConvertLanguage, m_text.c_str());
}

void WStr::FromMultiByte(const char* text) {
    // The assignment copies the text out of the shared wide buffer, so later conversions do not
    // change this object.
    m_text = text ? Vk2Locale::ToWide(kConvertLanguage, text) : u"";
}

std::u16string WStr::Substring(int start, int count) const {
    if (start < 0 || static_cast<size_t>(start) >= m_text.size()) return {};
    // For "HELLO", start 1 and count 3 give "ELL". Count -1 becomes 4294967295, which substr cuts
    // to the remaining "ELLO". The check above matters because substr throws when start lies past
    // the end.
    return m_text.substr(static_cast<size_t>(start), static_cast<uint32_t>(count));
}

WStr& WStr::SharedSubstr() {
    static const std::unique_ptr<WStr> shared = [] {
        auto w = std::make_unique<WStr>();
        w->SetEngineOwned(true);
        return w;
    }();
    return *shared;
}

namespace {

WStr* Self(ScriptMethodArgs* a) { return a->Self<WStr>(WStr::s_classInfo); }
WStr* Arg(ScriptMethodArgs* a, int i) {
    return static_cast<WStr*>(a->GetObject(i, WStr::s_classInfo));
}

int WStrCopy(ScriptMethodArgs* a) {
    WStr* self = Self(a);
    WStr* source = Arg(a, 1);
    if (!source) {
        VK2_ERROR("WStr::Copy(): null parameter");
        return 0;
    }
    self->Copy(*source);
    return 0;
}
int WStrGetLength(ScriptMethodArgs* a) {
    a->PushInt(static_cast<int>(Self(a)->GetLength()));
    return 1;
}
int WStrIsEmpty(ScriptMethodArgs* a) {
    a->PushBool(Self(a)->IsEmpty());
    return 1;
}
int WStrClear(ScriptMethodArgs* a) {
    Self(a)->Clear();
    return 0;
}
int WStrToMultiByte(ScriptMethodArgs* a) {
    a->PushString(Self(a)->ToMultiByte());
    return 1;
}
int WStrFromMultiByte(ScriptMethodArgs* a) {
    WStr* self = Self(a);
    // Nothing or nil at stack index 3 becomes null, so the call empties the string.
    const char* text = lua_isnoneornil(a->GetState(), 3) ? nullptr : a->GetString(1);
    self->FromMultiByte(text);
    return 0;
}
int WStrSubstr(ScriptMethodArgs* a) {
    WStr* self = Self(a);
    const int start = a->GetInt(1);
    const int count = a->GetInt(2);
    WStr& shared = WStr::SharedSubstr();
    std::u16string part = self->Substring(start, count);  // self may be the shared object
    // Replaces the previous Substr result: a script that holds on to it sees the new text and
    // needs Copy to keep the old one.
    shared.Assign(part.c_str());
    a->PushObject(&shared);
    return 1;
}
int WStrAppend(ScriptMethodArgs* a) {
    WStr* self = Self(a);
    if (WStr* other = Arg(a, 1)) self->Append(*other);
    // Returns the object itself, so calls can be chained; a null argument leaves the text as it
    // was.
    a->PushObject(self);
    return 1;
}

const ScriptMethod kWStrMethods[] = {
    {"Copy", WStrCopy},
    {"GetLength", WStrGetLength},
    {"IsEmpty", WStrIsEmpty},
    {"Clear", WStrClear},
    {"ToMultiByte", WStrToMultiByte},
    {"FromMultiByte", WStrFromMultiByte},
    {"Substr", WStrSubstr},
    {"Append", WStrAppend},
    {nullptr, nullptr},
};

}  // namespace

ClassInfo WStr::s_classInfo("WStr", sizeof(WStr), CreateClassInstance<WStr>, DestroyClassInstance,
                            &vk2Unk::s_classInfo, kWStrMethods);

}  // namespace vk2
