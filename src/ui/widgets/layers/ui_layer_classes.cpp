// The class records of the layers with their script methods, and the
// layer factories the window code creates layers through.
#include "script/script_method_args.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/widgets/layers/ui_layers.h"

namespace vk2 {

namespace {

using A = ScriptMethodArgs;

// --- TextureLayer (and MaskLayer). ------------------------------------------------------------
TextureLayer* Tex(A* a) { return a->Self<TextureLayer>(UiTextureLayer::s_classInfo); }

// The virtual setter is used instead of writing the field, so a mask layer runs its own override.
int SetTexture(A* a) {
    TextureLayer* l = Tex(a);
    const char* name = a->GetString(1);
    if (l) l->SetTextureByName(name);
    return 0;
}
// The setter's bool result is dropped; a script can read the handle back with GetTexture.
int SetTextureHandle(A* a) {
    TextureLayer* l = Tex(a);
    const int h = a->GetInt(1);
    if (l) l->SetTextureHandle(h);
    return 0;
}
int GetTextureName(A* a) {
    TextureLayer* l = Tex(a);
    a->PushString(l ? l->textureName.CStr() : nullptr);
    return 1;
}
// Without a layer the answer is -1, the same value that stands for no texture.
int GetTexture(A* a) {
    TextureLayer* l = Tex(a);
    a->PushInt(l ? l->texture : -1);
    return 1;
}
template <int I>
int GetCoord(A* a) {
    TextureLayer* l = Tex(a);
    const float v[4] = {l ? l->u0 : 0, l ? l->v0 : 0, l ? l->u1 : 0, l ? l->v1 : 0};
    a->PushFloat(v[I]);
    return 1;
}
template <int I>
int SetCoord(A* a) {
    TextureLayer* l = Tex(a);
    const float v = a->GetFloat(1);
    // This test must come before the array, which takes the addresses of the layer's fields.
    if (!l) return 0;
    float* c[4] = {&l->u0, &l->v0, &l->u1, &l->v1};
    *c[I] = v;
    return 0;
}
// The argument order is u0, v0, u1, v1: the first corner, then the opposite one.
int SetTextureCoordinates(A* a) {
    TextureLayer* l = Tex(a);
    const float u0 = a->GetFloat(1), v0 = a->GetFloat(2), u1 = a->GetFloat(3), v1 = a->GetFloat(4);
    if (l) l->u0 = u0, l->v0 = v0, l->u1 = u1, l->v1 = v1;
    return 0;
}
// The defaults are left to the layer, since texture and mask layers override them separately.
int SetDefaultTextureCoordinates(A* a) {
    if (TextureLayer* l = Tex(a)) l->SetDefaultTextureCoordinates();
    return 0;
}

const ScriptMethod kTextureMethods[] = {
    {"SetTexture", SetTexture},
    {"SetTextureHandle", SetTextureHandle},
    {"GetTextureName", GetTextureName},
    {"GetTexture", GetTexture},
    {"GetU0", GetCoord<0>},
    {"GetV0", GetCoord<1>},
    {"GetU1", GetCoord<2>},
    {"GetV1", GetCoord<3>},
    {"SetU0", SetCoord<0>},
    {"SetV0", SetCoord<1>},
    {"SetU1", SetCoord<2>},
    {"SetV1", SetCoord<3>},
    {"SetTextureCoordinates", SetTextureCoordinates},
    {"SetDefaultTextureCoordinates", SetDefaultTextureCoordinates},
    {nullptr, nullptr},
};

// --- FrameLayer. --------------------------------------------------------------------------
FrameLayer* Frm(A* a) { return a->Self<FrameLayer>(UiFrameLayer::s_classInfo); }

// SetFrameByName also changes the stored name and the handle, which is why neither is written
// directly here.
int SetFrame(A* a) {
    FrameLayer* l = Frm(a);
    const char* name = a->GetString(1);
    if (l) l->SetFrameByName(name);
    return 0;
}
int GetFrameName(A* a) {
    FrameLayer* l = Frm(a);
    a->PushString(l ? l->frameName.CStr() : nullptr);
    return 1;
}
int GetFrame(A* a) {
    FrameLayer* l = Frm(a);
    a->PushInt(l ? l->frame : -1);
    return 1;
}

const ScriptMethod kFrameLayerMethods[] = {
    {"SetFrame", SetFrame},
    {"GetFrameName", GetFrameName},
    {"GetFrame", GetFrame},
    {nullptr, nullptr},
};

// --- TextLayer. ---------------------------------------------------------------------------
UiTextLayer* Txt(A* a) { return a->Self<UiTextLayer>(UiTextLayer::s_classInfo); }

int GetText(A* a) {
    UiTextLayer* l = Txt(a);
    a->PushObject(l ? l->GetTextObject() : nullptr);
    return 1;
}
// Takes a WStr object, not a plain script string; the class passed to GetObject is what the cast
// relies on. A null object hands null text to the layer.
int SetText(A* a) {
    UiTextLayer* l = Txt(a);
    auto* s = static_cast<WStr*>(a->GetObject(1, WStr::s_classInfo));
    if (l) l->SetText(s ? s->GetText() : nullptr);
    return 0;
}
// While a string handle is set, the layer draws that resource's text instead of its own.
int GetTextHandle(A* a) {
    UiTextLayer* l = Txt(a);
    a->PushInt(l ? l->stringHandle : -1);
    return 1;
}
int SetTextHandle(A* a) {
    UiTextLayer* l = Txt(a);
    const int h = a->GetInt(1);
    if (l) l->SetTextHandle(h);
    return 0;
}
int GetTextFormatFlags(A* a) {
    UiTextLayer* l = Txt(a);
    a->PushUInt(l ? l->formatFlags : 0u);
    return 1;
}
int SetTextFormatFlags(A* a) {
    UiTextLayer* l = Txt(a);
    const uint32_t f = a->GetUInt(1);
    // The text is laid out again only when something marks it dirty, so a direct write to the
    // field has to set the flag; without it the old layout would stay on screen.
    if (l) l->formatFlags = f, l->dirty = true;
    return 0;
}
int GetFont(A* a) {
    UiTextLayer* l = Txt(a);
    a->PushInt(l ? l->font.handle : -1);
    return 1;
}
int SetFont(A* a) {
    UiTextLayer* l = Txt(a);
    const int h = a->GetInt(1);
    if (l) l->SetFont(h);
    // The result tells whether a layer was there and the handle was not -1, not whether such a
    // font exists. The layer receives -1 as well.
    a->PushBool(l && h != -1);
    return 1;
}
// The field is a template argument, so character, word and line spacing share this code. Without a
// layer the default spacing is returned, not zero.
template <int32_t TextLayer::*Field>
int GetSpacing(A* a) {
    UiTextLayer* l = Txt(a);
    a->PushInt(l ? l->*Field : TextLayer::kDefaultSpacing);
    return 1;
}
template <int32_t TextLayer::*Field>
int SetSpacing(A* a) {
    UiTextLayer* l = Txt(a);
    const int v = a->GetInt(1);
    // Spacing shapes the layout, so it sets the dirty flag just as the format flags do.
    if (l) l->*Field = v, l->dirty = true;
    return 0;
}
int ResizeTextFormatStructure(A* a) {
    UiTextLayer* l = Txt(a);
    const int lines = a->GetInt(1), spans = a->GetInt(2);
    // Negative counts are refused before the conversion to unsigned, where -1 would become
    // 4294967295. The layer makes a layout only when it has none.
    if (l && lines >= 0 && spans >= 0) l->ResizeTextFormatStructure(uint32_t(lines), uint32_t(spans));
    return 0;
}

const ScriptMethod kTextMethods[] = {
    {"GetText", GetText},
    {"SetText", SetText},
    {"GetTextHandle", GetTextHandle},
    {"SetTextHandle", SetTextHandle},
    {"GetTextFormatFlags", GetTextFormatFlags},
    {"SetTextFormatFlags", SetTextFormatFlags},
    {"GetFont", GetFont},
    {"SetFont", SetFont},
    {"GetCharSpacing", GetSpacing<&TextLayer::charSpacing>},
    {"SetCharSpacing", SetSpacing<&TextLayer::charSpacing>},
    {"GetWordSpacing", GetSpacing<&TextLayer::wordSpacing>},
    {"SetWordSpacing", SetSpacing<&TextLayer::wordSpacing>},
    {"GetLineSpacing", GetSpacing<&TextLayer::lineSpacing>},
    {"SetLineSpacing", SetSpacing<&TextLayer::lineSpacing>},
    {"ResizeTextFormatStructure", ResizeTextFormatStructure},
    {nullptr, nullptr},
};

// Gives each layer class a plain function for the factory table; the new layer belongs to whoever
// calls the factory.
template <typename T>
WndLayer* Make() {
    return new T();
}

}  // namespace

ClassInfo UiTextureLayer::s_classInfo("TextureLayer", sizeof(UiTextureLayer), CreateClassInstance<UiTextureLayer>,
                                      DestroyClassInstance, &WndLayer::s_classInfo, kTextureMethods);
// The parent record is UiTextureLayer's, which lets a mask layer use the texture methods without a
// table of its own. In C++ UiMaskLayer derives from MaskLayer and not from UiTextureLayer, so Tex
// returns the common TextureLayer; a cast to UiTextureLayer would be wrong for a mask.
ClassInfo UiMaskLayer::s_classInfo("MaskLayer", sizeof(UiMaskLayer), CreateClassInstance<UiMaskLayer>,
                                   DestroyClassInstance, &UiTextureLayer::s_classInfo);
ClassInfo UiFrameLayer::s_classInfo("FrameLayer", sizeof(UiFrameLayer), CreateClassInstance<UiFrameLayer>,
                                    DestroyClassInstance, &WndLayer::s_classInfo, kFrameLayerMethods);
ClassInfo UiTextLayer::s_classInfo("TextLayer", sizeof(UiTextLayer), CreateClassInstance<UiTextLayer>,
                                   DestroyClassInstance, &WndLayer::s_classInfo, kTextMethods);

// The factories serve window code, which asks by layer type, and the records serve scripts, which
// ask by class name. A new layer class needs an entry in both.
void InstallLayerClasses() {
    SetWndLayerFactory(kLayerTexture, Make<UiTextureLayer>);
    SetWndLayerFactory(kLayerMask, Make<UiMaskLayer>);
    SetWndLayerFactory(kLayerFrame, Make<UiFrameLayer>);
    SetWndLayerFactory(kLayerText, Make<UiTextLayer>);
    SetUiScriptClassRecord("TextureLayer", &UiTextureLayer::s_classInfo);
    SetUiScriptClassRecord("MaskLayer", &UiMaskLayer::s_classInfo);
    SetUiScriptClassRecord("FrameLayer", &UiFrameLayer::s_classInfo);
    SetUiScriptClassRecord("TextLayer", &UiTextLayer::s_classInfo);
}

}  // namespace vk2
