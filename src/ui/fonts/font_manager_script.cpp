// The script methods of "FontManager". Texts come as WStr objects (nil is
// the empty text), rectangles as Quat values (left, top, width, height).
#include "core/math/quat.h"
#include "script/script_method_args.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/wstr.h"

namespace vk2 {
namespace {

// Script arguments are counted from 1 in this file; the object the method was called on is fetched
// separately through its class info.
FontManager* Self(ScriptMethodArgs* a) { return a->Self<FontManager>(FontManager::s_classInfo); }
// The downcast relies on the class info passed to GetObject, so the two types named on this line
// must be changed together.
const WStr* Text(ScriptMethodArgs* a, int i) { return static_cast<const WStr*>(a->GetObject(i, WStr::s_classInfo)); }
// A nil argument gives a static empty literal, so the manager's methods needn't handle a null text
// for it.
const char16_t* Chars(ScriptMethodArgs* a, int i) {
    const WStr* w = Text(a, i);
    return w ? w->GetText() : u"";
}
// Returns the rectangle by value, so it doesn't depend on the lifetime of the script's argument.
TextRect RectArg(ScriptMethodArgs* a, int i) { return FontManager::RectFromQuat(a->GetQuat(i)); }
// The Quat serves merely as four floats. A rectangle at 10, 20 that is 100 wide and 30 high goes
// back as (10, 20, 100, 30).
void PushRect(ScriptMethodArgs* a, const TextRect& r) { a->PushQuat(Quat(r.x, r.y, r.w, r.h)); }

// The trailing arguments every measuring method shares, from index i:
// handle, rect, flags, clip rect, three spacings.
struct Tail {
    int handle;
    TextRect rect;
    uint32_t flags;
    // Held by value so that the wrappers can pass its address; the local Tail outlives the call.
    // Scripts therefore always supply a clip rectangle and never a null one.
    TextRect clip;
    // Character, word and line spacing, in the order in which the manager's methods take them.
    // They are handed on untouched, so a script that wants the font's default has to pass -666
    // itself.
    int cs, ws, ls;
};
// Reads seven consecutive arguments. With i = 3, the handle is argument 3, the rectangle 4, the
// flags 5, the clip rectangle 6 and the spacings 7 to 9.
Tail ReadTail(ScriptMethodArgs* a, int i) {
    Tail t;
    t.handle = a->GetInt(i);
    t.rect = RectArg(a, i + 1);
    t.flags = a->GetUInt(i + 2);
    t.clip = RectArg(a, i + 3);
    t.cs = a->GetInt(i + 4);
    t.ws = a->GetInt(i + 5);
    t.ls = a->GetInt(i + 6);
    return t;
}

int ObtainByPattern(ScriptMethodArgs* a) {
    a->PushInt(Self(a)->ObtainFontHandleByPatternName(a->GetString(1), a->GetFloat(2), a->GetBool(3)));
    // The return value is the number of results pushed: 1 here, and 0 in the methods that push
    // nothing. Keep the two in step.
    return 1;
}
// Despite the script name, the description arrives as separate fields: name, style, creation type,
// monospaced, code page, hieroglyphic and system, followed by height and scaled.
int ObtainByDesc(ScriptMethodArgs* a) {
    a->PushInt(Self(a)->ObtainFontHandleByFontFields(a->GetString(1), a->GetInt(2), a->GetInt(3), a->GetBool(4),
                                                     a->GetInt(5), a->GetBool(6), a->GetBool(7), a->GetFloat(8),
                                                     a->GetBool(9)));
    return 1;
}
// Can't use ReadTail, because the colour sits between the rectangle and the flags and shifts
// everything after it by one.
int DrawTextMethod(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const int handle = a->GetInt(2);
    const TextRect rect = RectArg(a, 3);
    const uint32_t colour = a->GetUInt(4);
    // Conversion to unsigned keeps the bit pattern, so a flag word with its top bit set may arrive
    // as a negative number.
    const uint32_t flags = uint32_t(a->GetInt(5));
    const TextRect clip = RectArg(a, 6);
    a->PushInt(m->DrawText(text, handle, rect, colour, flags, &clip, a->GetInt(7), a->GetInt(8), a->GetInt(9)));
    return 1;
}
// Reads the same positions as ReadTail(a, 2) would, so a change to the shared argument order has
// to be repeated here.
int MeasureTextMethod(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const int handle = a->GetInt(2);
    const TextRect rect = RectArg(a, 3);
    const uint32_t flags = uint32_t(a->GetInt(4));
    const TextRect clip = RectArg(a, 5);
    TextRect out;
    // On a negative result the rectangle is reset, so a script never sees values left by a failed
    // call. The number itself isn't passed on.
    if (m->MeasureText(text, handle, rect, flags, &clip, a->GetInt(6), a->GetInt(7), a->GetInt(8), &out) < 0)
        out = {};
    PushRect(a, out);
    return 1;
}
int SymbolHeight(ScriptMethodArgs* a) {
    a->PushFloat(Self(a)->GetFontSymbolHeight(a->GetInt(1)));
    return 1;
}
int SymbolAverageWidth(ScriptMethodArgs* a) {
    a->PushFloat(Self(a)->GetFontSymbolAverageWidth(a->GetInt(1)));
    return 1;
}
int SetBlendModeMethod(ScriptMethodArgs* a) {
    Self(a)->SetBlendMode(a->GetInt(1));
    return 0;
}
int SetInternalTextAlphaMethod(ScriptMethodArgs* a) {
    Self(a);
    // The text is rewritten in place, hence the const_cast: whoever else holds the same WStr
    // object sees the new alpha too.
    FontManager::SetInternalTextAlpha(const_cast<WStr*>(Text(a, 1)), a->GetUInt(2));
    return 0;
}
int StringsNumber(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const Tail t = ReadTail(a, 2);
    a->PushInt(m->GetStringsNumber(text, t.handle, t.rect, t.flags, &t.clip, t.cs, t.ws, t.ls));
    return 1;
}
int StringRect(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const int line = a->GetInt(2);
    const Tail t = ReadTail(a, 3);
    PushRect(a, m->GetStringRect(text, line, t.handle, t.rect, t.flags, &t.clip, t.cs, t.ws, t.ls));
    return 1;
}
int SetPixelAlignMethod(ScriptMethodArgs* a) {
    Self(a)->SetPixelAlign(a->GetBool(1), a->GetBool(2));
    return 0;
}
int SubstringRect(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    // Both positions are passed on as the script gave them, with no ordering or range check at
    // this level.
    const int first = a->GetInt(2), last = a->GetInt(3);
    const Tail t = ReadTail(a, 4);
    PushRect(a, m->GetSubstringRect(text, first, last, t.handle, t.rect, t.flags, &t.clip, t.cs, t.ws, t.ls));
    return 1;
}
// The signature would also fit LineQuery, but argument 2 is a character index here and not a line
// number.
int StringIdForChar(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const int index = a->GetInt(2);
    const Tail t = ReadTail(a, 3);
    a->PushInt(m->GetStringIdForChar(text, index, t.handle, t.rect, t.flags, &t.clip, t.cs, t.ws, t.ls));
    return 1;
}

using LineQuery = int (FontManager::*)(const char16_t*, int, int, const TextRect&, uint32_t, const TextRect*, int,
                                       int, int);
// Each instantiation is an ordinary function that fits the method table, with the manager method
// fixed at compile time. Calling a virtual method through a member pointer still dispatches
// virtually.
template <LineQuery Q>
int LineQueryMethod(ScriptMethodArgs* a) {
    FontManager* m = Self(a);
    const char16_t* text = Chars(a, 1);
    const int line = a->GetInt(2);
    const Tail t = ReadTail(a, 3);
    a->PushInt((m->*Q)(text, line, t.handle, t.rect, t.flags, &t.clip, t.cs, t.ws, t.ls));
    return 1;
}
int FontByHandle(ScriptMethodArgs* a) {
    a->PushObject(Self(a)->GetFontByHandle(a->GetInt(1)));
    return 1;
}
// Pushes the outcome as a bool, so the script itself has to react to a failed load.
int LoadFontsMethod(ScriptMethodArgs* a) {
    a->PushBool(Self(a)->LoadFonts(a->GetString(1), a->GetBool(2)));
    return 1;
}

// The strings are the names scripts call, so renaming one breaks its callers even though the C++
// still compiles. New entries go above the null pair, which marks the end.
const ScriptMethod kFontManagerMethods[] = {
    {"ObtainFontHandleByPatternName", ObtainByPattern},
    {"ObtainFontHandleByFontDesc", ObtainByDesc},
    {"DrawText", DrawTextMethod},
    {"MeasureText", MeasureTextMethod},
    {"GetFontSymbolHeight", SymbolHeight},
    {"GetFontSymbolAverageWidth", SymbolAverageWidth},
    {"SetBlendMode", SetBlendModeMethod},
    {"SetInternalTextAlpha", SetInternalTextAlphaMethod},
    {"GetStringsNumber", StringsNumber},
    {"GetStringRect", StringRect},
    {"SetPixelAlign", SetPixelAlignMethod},
    {"GetSubstringRect", SubstringRect},
    {"GetStringIdForChar", StringIdForChar},
    {"GetFirstCharIdForString", LineQueryMethod<&FontManager::GetFirstCharIdForString>},
    {"GetLastCharIdForString", LineQueryMethod<&FontManager::GetLastCharIdForString>},
    {"GetFirstVisibleCharIdForString", LineQueryMethod<&FontManager::GetFirstVisibleCharIdForString>},
    {"GetLastVisibleCharIdForString", LineQueryMethod<&FontManager::GetLastVisibleCharIdForString>},
    {"GetFontByHandle", FontByHandle},
    {"LoadFonts", LoadFontsMethod},
    {nullptr, nullptr},
};

}  // namespace

// Defined after the method table because it refers to it. The recorded size is taken with sizeof,
// so it follows any change to the members, including the embedded batcher.
ClassInfo FontManager::s_classInfo("FontManager", sizeof(FontManager), CreateClassInstance<FontManager>,
                                   DestroyClassInstance, &vk2Unk::s_classInfo, kFontManagerMethods);

}  // namespace vk2
