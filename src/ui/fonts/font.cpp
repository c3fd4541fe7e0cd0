/*
 * Gives scripts read access to a Font. The macro makes one small function per getter, kFontMethods
 * pairs each with its script name, and s_classInfo carries that table, so a new getter needs both
 * a macro line and a row before the closing null pair.
 */
#include "ui/fonts/font.h"

#include "script/script_method_args.h"
#include "ui/fonts/font_internal.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {

// Height of the internal font, or 0 without one. GetFontSize1024x768 below gives the Font's own
// height field instead, so the two can differ.
float Font::GetFontSize() const { return internalFont ? internalFont->height : 0.0f; }
bool Font::IsSecondary() const { return internalFont && internalFont->base; }

namespace {

Font* Self(ScriptMethodArgs* a) { return a->Self<Font>(Font::s_classInfo); }

// The body has to push exactly one value, to match the 1 returned.
#define VK2_FONT_METHOD(name, body) \
    int Font##name(ScriptMethodArgs* a) { \
        Font* f = Self(a); \
        body; \
        return 1; \
    }

// The charset is derived from the code page on each call. IsScaledForResolution pushes the integer
// 1 or 0 where IsMonospaced and IsSecondary push a bool; Lua counts 0 as true, so a script has to
// compare that result with 0.
VK2_FONT_METHOD(GetFontHandle, a->PushInt(f->handle))
VK2_FONT_METHOD(GetName, a->PushString(f->fontDesc.fontName.CStr()))
VK2_FONT_METHOD(GetStyle, a->PushInt(f->fontDesc.style))
VK2_FONT_METHOD(GetCreationType, a->PushInt(f->fontDesc.creationType))
VK2_FONT_METHOD(IsMonospaced, a->PushBool(f->fontDesc.isMonospaced))
VK2_FONT_METHOD(GetCharset, a->PushInt(Vk2Locale::GetCharsetForCodePage(f->fontDesc.codePage)))
VK2_FONT_METHOD(GetCodePage, a->PushInt(f->fontDesc.codePage))
VK2_FONT_METHOD(GetFontSize, a->PushFloat(f->GetFontSize()))
VK2_FONT_METHOD(GetFontSize1024x768, a->PushFloat(f->height))
VK2_FONT_METHOD(IsScaledForResolution, a->PushInt(f->scaledForResolution ? 1 : 0))
VK2_FONT_METHOD(IsSecondary, a->PushBool(f->IsSecondary()))
VK2_FONT_METHOD(GetPatternName, a->PushString(f->patternName.CStr()))
VK2_FONT_METHOD(GetDefaultCharSpacing, a->PushInt(f->defaultCharSpacing))
VK2_FONT_METHOD(GetDefaultWordSpacing, a->PushInt(f->defaultWordSpacing))
VK2_FONT_METHOD(GetDefaultLineSpacing, a->PushInt(f->defaultLineSpacing))

#undef VK2_FONT_METHOD

const ScriptMethod kFontMethods[] = {
    {"GetFontHandle", FontGetFontHandle},
    {"GetName", FontGetName},
    {"GetStyle", FontGetStyle},
    {"GetCreationType", FontGetCreationType},
    {"IsMonospaced", FontIsMonospaced},
    {"GetCharset", FontGetCharset},
    {"GetCodePage", FontGetCodePage},
    {"GetFontSize", FontGetFontSize},
    {"GetFontSize1024x768", FontGetFontSize1024x768},
    {"IsScaledForResolution", FontIsScaledForResolution},
    {"IsSecondary", FontIsSecondary},
    {"GetPatternName", FontGetPatternName},
    {"GetDefaultCharSpacing", FontGetDefaultCharSpacing},
    {"GetDefaultWordSpacing", FontGetDefaultWordSpacing},
    {"GetDefaultLineSpacing", FontGetDefaultLineSpacing},
    {nullptr, nullptr},
};

}  // namespace

// No method count is passed along with kFontMethods, so its null pair has to stay last.
ClassInfo Font::s_classInfo("Font", sizeof(Font), CreateClassInstance<Font>, DestroyClassInstance,
                            &vk2Unk::s_classInfo, kFontMethods);

}  // namespace vk2
