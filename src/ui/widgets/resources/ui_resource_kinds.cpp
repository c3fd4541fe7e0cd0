/*
 * Implements the payload side of UI resources and their script getters. CreateUiResource picks a
 * class from the type flag and stamps flag and name on it; a setter then fills the payload, and
 * ClearValue gives it up again, also from the destructors of kinds that hold something outside
 * themselves. What giving up means differs by kind: textures and effect definitions drop a
 * reference, frames and cursors are deleted, UI objects are removed through the manager. The
 * script methods check the object's class first and push a default when it does not fit.
 */
#include "ui/widgets/resources/ui_resource_kinds.h"

#include <cstring>

#include "render/texture/texture.h"
#include "script/script_method_args.h"
#include "ui/locale/vk2_locale.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/services/ui_widget_services.h"
#include "ui/widgets/effects/sprite_effect_def.h"
#include "ui/widgets/frames/wnd_frame.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

struct TypeRow {
    uint32_t flag;
    const char* name;
};
// Row order matters: UiResourceTypeIndexOf returns the position in this table as the type's index,
// so STRING gives 0, OBJ 3 and EFFECT 10. Moving a row would change the indices callers get.
constexpr TypeRow kTypes[kUiResourceTypeCount] = {
    {kResString, "STRING"},   {kResTexture, "TEXTURE"}, {kResFrame, "FRAME"},         {kResObj, "OBJ"},
    {kResCursor, "CURSOR"},   {kResScript, "SCRIPT"},   {kResPrototype, "PROTOTYPE"}, {kResColor, "COLOR"},
    {kResSound, "SOUND"},     {kResDynTexture, "DYN_TEXTURE"}, {kResEffect, "EFFECT"},
};

// Accepts a resource of whatever kind, as the kinds name this class record as their parent.
UiResourceBase* Res(A* a) { return a->Self<UiResourceBase>(UiResourceBase::s_classInfo); }
// Asks for one exact kind, so a texture getter called on a string resource sees null and pushes
// its default.
template <typename T>
T* Kind(A* a) {
    return a->Self<T>(T::s_classInfo);
}

// The text of GetStr: one object for every call, owned by the engine.
WStr& SharedStr() {
    // Made on first use and never deleted. The next GetStr overwrites the text, so a script that
    // keeps the object from one call sees the text of the latest one.
    static WStr* s = new WStr();
    return *s;
}

// The U mode is compared as masked, while the V mode must first be shifted down to the same range.
// A missing texture counts as not wrapping.
bool Wraps(const rend::Texture* t, bool horizontal) {
    if (!t) return false;
    const uint32_t mode = horizontal ? (t->flags & rend::kTexAddressUMask)
                                     : ((t->flags & rend::kTexAddressVMask) >> rend::kTexAddressVShift);
    return mode == rend::kAddressWrap;
}

// Points into the resource rather than to a copy. Where it is null, the coordinate getters fall
// back to 0, 0, 1, 1, the whole texture.
const UiTextureValue* TexValue(A* a) {
    auto* r = Kind<UiResourceTexture>(a);
    return r ? &r->Value() : nullptr;
}

// The cast to int turns the unset type 0xFFFFFFFF into -1, so a resource made by a class factory
// and an object of the wrong class read the same here.
const ScriptMethod kResourceMethods[] = {
    {"GetName", [](A* a) { auto* r = Res(a); return Str(a, r ? r->GetName() : ""); }},
    {"GetResourceType", [](A* a) { auto* r = Res(a); return I(a, r ? int(r->GetResourceType()) : -1); }},
    {"GetRefCount", [](A* a) { auto* r = Res(a); return I(a, r ? r->GetRefCount() : 0); }},
    {nullptr, nullptr},
};

const ScriptMethod kStringMethods[] = {
    {"GetStr",
     [](A* a) {
         auto* r = Kind<UiResourceString>(a);
         WStr& s = SharedStr();
         s.Assign(r ? r->Text().c_str() : u"");
         return O(a, &s);
     }},
    {nullptr, nullptr},
};

const ScriptMethod kTextureMethods[] = {
    {"GetU0", [](A* a) { auto* v = TexValue(a); return F(a, v ? v->u0 : 0.0f); }},
    {"GetV0", [](A* a) { auto* v = TexValue(a); return F(a, v ? v->v0 : 0.0f); }},
    {"GetU1", [](A* a) { auto* v = TexValue(a); return F(a, v ? v->u1 : 1.0f); }},
    {"GetV1", [](A* a) { auto* v = TexValue(a); return F(a, v ? v->v1 : 1.0f); }},
    {"IsHorizontalWrap", [](A* a) { auto* v = TexValue(a); return B(a, v && Wraps(v->texture, true)); }},
    {"IsVerticalWrap", [](A* a) { auto* v = TexValue(a); return B(a, v && Wraps(v->texture, false)); }},
    {"GetTextureWidth",
     [](A* a) {
         auto* v = TexValue(a);
         // Both sizes start at 0, which is what scripts get when the resource holds no texture.
         uint32_t w = 0, h = 0;
         if (v && v->texture) rend::GetTextureSize(v->texture, &w, &h);
         return F(a, float(w));
     }},
    {"GetTextureHeight",
     [](A* a) {
         auto* v = TexValue(a);
         uint32_t w = 0, h = 0;
         if (v && v->texture) rend::GetTextureSize(v->texture, &w, &h);
         return F(a, float(h));
     }},
    {"GetTextureFile",
     [](A* a) {
         auto* v = TexValue(a);
         // Each link may be null, so a texture without a texMap gives an empty name.
         return Str(a, v && v->texture && v->texture->texMap ? v->texture->texMap->name.CStr() : "");
     }},
    {nullptr, nullptr},
};

// Pushes the frame the resource itself owns; it is deleted when the resource is cleared or given
// another frame. The cursor getter below works the same way.
const ScriptMethod kFrameMethods[] = {
    {"GetWndFrame", [](A* a) { auto* r = Kind<UiResourceWndFrame>(a); return O(a, r ? r->Frame() : nullptr); }},
    {nullptr, nullptr},
};
const ScriptMethod kCursorMethods[] = {
    {"GetCursor", [](A* a) { auto* r = Kind<UiResourceCursor>(a); return O(a, r ? r->GetCursor() : nullptr); }},
    {nullptr, nullptr},
};
const ScriptMethod kObjMethods[] = {
    {"GetObjHandle", [](A* a) { auto* r = Kind<UiResourceObj>(a); return I(a, r ? r->Object() : -1); }},
    {nullptr, nullptr},
};
// The default for a wrong object, 0xFFFFFFFF, equals the colour a cleared resource holds.
const ScriptMethod kColorMethods[] = {
    {"GetColor", [](A* a) { auto* r = Kind<UiResourceColor>(a); return U(a, r ? r->Color() : 0xFFFFFFFFu); }},
    {nullptr, nullptr},
};

}  // namespace

// Has no create function, unlike the kinds below: the base is there for its shared methods and as
// their parent, not to be instantiated by class.
ClassInfo UiResourceBase::s_classInfo("IUiResource", sizeof(UiResourceBase), nullptr, DestroyClassInstance,
                                      &vk2Unk::s_classInfo, kResourceMethods);
ClassInfo UiResourceString::s_classInfo("UiResourceString", sizeof(UiResourceString),
                                        CreateClassInstance<UiResourceString>, DestroyClassInstance,
                                        &UiResourceBase::s_classInfo, kStringMethods);
ClassInfo UiResourceTexture::s_classInfo("UiResourceTexture", sizeof(UiResourceTexture),
                                         CreateClassInstance<UiResourceTexture>, DestroyClassInstance,
                                         &UiResourceBase::s_classInfo, kTextureMethods);
ClassInfo UiResourceWndFrame::s_classInfo("UiResourceWndFrame", sizeof(UiResourceWndFrame),
                                          CreateClassInstance<UiResourceWndFrame>, DestroyClassInstance,
                                          &UiResourceBase::s_classInfo, kFrameMethods);
ClassInfo UiResourceCursor::s_classInfo("UiResourceCursor", sizeof(UiResourceCursor),
                                        CreateClassInstance<UiResourceCursor>, DestroyClassInstance,
                                        &UiResourceBase::s_classInfo, kCursorMethods);
ClassInfo UiResourceObj::s_classInfo("UiResourceObj", sizeof(UiResourceObj), CreateClassInstance<UiResourceObj>,
                                     DestroyClassInstance, &UiResourceBase::s_classInfo, kObjMethods);
ClassInfo UiResourceColor::s_classInfo("UiResourceColor", sizeof(UiResourceColor),
                                       CreateClassInstance<UiResourceColor>, DestroyClassInstance,
                                       &UiResourceBase::s_classInfo, kColorMethods);
// Passes no method table, so scripts can use only the methods inherited from the base record.
ClassInfo UiResourceEffect::s_classInfo("UiResourceEffect", sizeof(UiResourceEffect),
                                        CreateClassInstance<UiResourceEffect>, DestroyClassInstance,
                                        &UiResourceBase::s_classInfo);

// The constructors of the kinds run later and replace this with their own class record.
UiResourceBase::UiResourceBase() { SetClassInfo(&s_classInfo); }

// Null text is stored as an empty string. The wide text is made here once, so Text() and GetStr
// need no conversion.
void UiResourceString::SetText(const char* text, int32_t fileIndex) {
    ClearValue();
    m_fileIndex = fileIndex;
    m_text = Vk2Locale::ToWide(kConvertLanguage, text ? text : "");
}

// Dropping the pointer after the release makes a second call harmless, as when the destructor
// follows an explicit clear. The coordinates are left as they were.
void UiResourceTexture::ClearValue() {
    if (m_value.texture) rend::ReleaseTexture(m_value.texture);
    m_value.texture = nullptr;
}

// The resource takes a reference of its own, so the caller keeps the one it holds.
void UiResourceTexture::SetTexture(rend::Texture* texture, int32_t fileIndex, float u0, float v0, float u1,
                                   float v1) {
    m_fileIndex = fileIndex;
    // Setting the same texture again only updates file index and coordinates. Two calls with one
    // texture, first for its left half and then for its right, leave the resource with a single
    // reference.
    if (texture != m_value.texture) {
        ClearValue();
        m_value.texture = texture;
        rend::AddTextureRef(texture);
    }
    m_value.u0 = u0, m_value.v0 = v0, m_value.u1 = u1, m_value.v1 = v1;
}

void UiResourceWndFrame::ClearValue() {
    delete m_frame;
    m_frame = nullptr;
}

// Takes ownership of the frame, so the caller must not delete it afterwards.
void UiResourceWndFrame::SetFrame(WndFrame* frame, int32_t fileIndex) {
    m_fileIndex = fileIndex;
    // Without this test, passing the current frame again would delete it and then store the
    // dangling pointer.
    if (frame != m_frame) ClearValue();
    m_frame = frame;
}

void UiResourceCursor::ClearValue() {
    delete m_cursor;
    m_cursor = nullptr;
}

// Ownership passes to the resource as with SetFrame, and the same test keeps a cursor that is set
// twice from being deleted.
void UiResourceCursor::SetCursor(Cursor* cursor, int32_t fileIndex) {
    m_fileIndex = fileIndex;
    if (cursor != m_cursor) ClearValue();
    m_cursor = cursor;
}

// Once the manager is gone the handle is merely forgotten. Resetting it also keeps the destructor
// from asking for the same removal twice.
void UiResourceObj::ClearValue() {
    if (m_object != kUiHandleNone && g_uiManager) g_uiManager->RemoveUiObj(m_object);
    m_object = kUiHandleNone;
}

void UiResourceEffect::ClearValue() {
    SpriteEffectDef::Release(m_def);  // live effects keep their own count
    m_def = nullptr;
}

// Adds no count, although ClearValue releases one: the reference the caller holds passes to the
// resource. This differs from SetTexture, which takes its own.
void UiResourceEffect::SetDef(SpriteEffectDef* def, int32_t fileIndex) {
    m_fileIndex = fileIndex;
    if (def != m_def) ClearValue();
    m_def = def;
}

// Compares whole values, so a combination of two flags matches no row and gives -1.
int32_t UiResourceTypeIndexOf(uint32_t flag) {
    for (int32_t i = 0; i < kUiResourceTypeCount; ++i)
        if (kTypes[i].flag == flag) return i;
    return -1;
}

// Returns the flag and not the table index; pass the result to UiResourceTypeIndexOf to get the
// index.
int32_t UiResourceTypeByName(const char* name) {
    if (!name) return -1;
    for (const TypeRow& row : kTypes)
        if (std::strcmp(row.name, name) == 0) return int32_t(row.flag);
    return -1;
}

const char* UiResourceTypeName(uint32_t flag) {
    const int32_t i = UiResourceTypeIndexOf(flag);
    return i < 0 ? nullptr : kTypes[i].name;
}

// The caller receives an object with a reference count of 0, and nothing here keeps track of it.
UiResourceBase* CreateUiResource(uint32_t flag, const char* name) {
    UiResourceBase* r = nullptr;
    switch (flag) {
        case kResString: r = new UiResourceString(); break;
        case kResTexture:
        // Two flags share this class, as OBJ and PROTOTYPE share UiResourceObj below; only the
        // type stored by Setup tells such resources apart, so test GetResourceType and not the
        // class.
        case kResDynTexture: r = new UiResourceTexture(); break;
        case kResFrame: r = new UiResourceWndFrame(); break;
        case kResCursor: r = new UiResourceCursor(); break;
        case kResObj:
        case kResPrototype: r = new UiResourceObj(); break;
        case kResColor: r = new UiResourceColor(); break;
        case kResEffect: r = new UiResourceEffect(); break;
        default: return nullptr;
    }
    // Replaces the type -1 set at construction; all kinds pass through here, so a new case needs
    // no setup of its own.
    r->Setup(flag, name);
    return r;
}

void InstallUiResourceClassRecords() {
    // WndFrame is no resource kind, but GetWndFrame hands such objects to scripts, so its record
    // is installed along with the others.
    SetUiScriptClassRecord("WndFrame", &WndFrame::s_classInfo);
    SetUiScriptClassRecord("IUiResource", &UiResourceBase::s_classInfo);
    SetUiScriptClassRecord("UiResourceString", &UiResourceString::s_classInfo);
    SetUiScriptClassRecord("UiResourceTexture", &UiResourceTexture::s_classInfo);
    SetUiScriptClassRecord("UiResourceWndFrame", &UiResourceWndFrame::s_classInfo);
    SetUiScriptClassRecord("UiResourceCursor", &UiResourceCursor::s_classInfo);
    SetUiScriptClassRecord("UiResourceObj", &UiResourceObj::s_classInfo);
    SetUiScriptClassRecord("UiResourceColor", &UiResourceColor::s_classInfo);
    SetUiScriptClassRecord("UiResourceEffect", &UiResourceEffect::s_classInfo);
}

}  // namespace vk2
