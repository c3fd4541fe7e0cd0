// The window's script methods. Each reads its arguments with the method
// accessor (which raises the script errors for wrong ones), calls the window
// operation of its name and pushes at most one result.
#include "ui/natives/wnd_natives.h"

#include "script/lua_api.h"
#include "script/script_method_args.h"
#include "ui/layers/wnd_layer.h"
#include "ui/natives/native_push.h"
#include "ui/services/ui_widget_services.h"
#include "ui/window/wnd.h"

namespace vk2 {

namespace {

using A = ScriptMethodArgs;

// Fetches the window a method was called on, with the same missing-colon error as the manager's
// methods. luaL_error leaves the function for good, so the entries below use the result without a
// null test.
Wnd* S(A* a) {
    Wnd* w = a->Self<Wnd>(Wnd::s_classInfo);
    if (!w)
        luaL_error(a->GetState(), "Most likely you've typed '.' instead of ':'. Or some function param is ID but an "
                                  "object type is expected.");
    return w;
}
// Reads argument i as a window. Callers treat null in two ways: IsDirectChild and IsChildOf test
// for it and answer false, while the other methods pass the pointer on to the window operation.
Wnd* W(A* a, int i) { return static_cast<Wnd*>(a->GetObject(i, Wnd::s_classInfo)); }
// Scripts pass a rectangle as one Quat holding left, top, width and height, not two corners: (10,
// 20, 100, 30) reaches from 10 to 110 across and from 20 to 50 down.
UiRect R(A* a, int i) {
    const float* q = a->GetQuat(i);
    return UiRect{q[0], q[1], q[2], q[3]};
}
// The inverse of R with the same component order, so a rectangle read with one method can be
// passed unchanged to another.
Quat Q(const UiRect& r) { return Quat{r.x, r.y, r.w, r.h}; }
// Builds a draw context from two Quats in a row, the area at i and the clip rectangle at i + 1.
// Anything that follows them in the script call therefore starts at i + 2.
WndDrawContext Ctx(A* a, int i) {
    const UiRect r = R(a, i), c = R(a, i + 1);
    WndDrawContext x;
    x.x = r.x, x.y = r.y, x.width = r.w, x.height = r.h;
    x.clipX = c.x, x.clipY = c.y, x.clipWidth = c.w, x.clipHeight = c.h;
    return x;
}
using namespace native_push;
// The whole rectangle is one script value here, so the count is 1, unlike the global rectangle
// natives, which return four numbers.
int QR(A* a, const UiRect& r) {
    a->PushQuat(Q(r));
    return 1;
}

// A layer setter of the form (value, layer, appearance).
#define LAYER_SET(name, getter)                                         \
    {#name, [](A* a) {                                                  \
         Wnd* w = S(a);                                                 \
         auto v = getter(1);                                            \
         const int l = a->GetInt(2), ap = a->GetInt(3);                 \
         return B(a, w->name(v, l, ap));                                \
     }}
// The counterpart for getters, with the arguments (layer, appearance). The name serves both as the
// script name and as the Wnd method, so the two must be spelled alike, and push must be a function
// that accepts that method's return type. Getters that ignore the appearance, or take one
// component out of a rectangle, are written out by hand instead.
#define LAYER_GET(name, push)                                           \
    {#name, [](A* a) {                                                  \
         Wnd* w = S(a);                                                 \
         const int l = a->GetInt(1), ap = a->GetInt(2);                 \
         return push(a, w->name(l, ap));                                \
     }}
// For mouse handlers of the form (x, y, integer) that answer with a bool. The coordinates are read
// into locals so that argument 3 is the last one checked.
#define MOUSE3(name)                                                                      \
    {#name, [](A* a) {                                                                    \
         Wnd* w = S(a);                                                                   \
         const float x = a->GetFloat(1), y = a->GetFloat(2);                              \
         return B(a, w->name(x, y, a->GetInt(3)));                                        \
     }}
// For joystick button handlers, which take three integers and answer with a bool.
#define JOYKEY(name)                                                                      \
    {#name, [](A* a) {                                                                    \
         Wnd* w = S(a);                                                                   \
         const int k = a->GetInt(1), h = a->GetInt(2);                                    \
         return B(a, w->name(k, h, a->GetInt(3)));                                        \
     }}
// For joystick movement handlers, which take eleven arguments: the eight axes at 1 to 8, then
// three integers at 9, 10 and 11. The axes array lives on this function's stack, so a handler may
// use it during the call but must not keep a pointer to it.
#define JOYMOVE(name)                                                                     \
    {#name, [](A* a) {                                                                    \
         Wnd* w = S(a);                                                                   \
         float axes[8];                                                                   \
         for (int i = 0; i < 8; ++i) axes[i] = a->GetFloat(1 + i);                        \
         const int hat = a->GetInt(9), h = a->GetInt(10);                                 \
         return B(a, w->name(axes, hat, h, a->GetInt(11)));                               \
     }}
// For window operations of the form (window, flag) that answer with a bool. The first argument
// need not be a child: OnBeforeAddToParent is given the parent this way.
#define CHILD_BOOL(name)                                                                  \
    {#name, [](A* a) {                                                                    \
         Wnd* w = S(a);                                                                   \
         Wnd* c = W(a, 1);                                                                \
         return B(a, w->name(c, a->GetBool(2)));                                          \
     }}

// These names are also handed to LAYER_SET without parentheses. A function-like macro is expanded
// just when a parenthesis follows, so getter(1) becomes GU(1) first and a->GetUInt(1) after that.
// They may stand below LAYER_SET because expansion happens where the macro is used.
#define GI(i) a->GetInt(i)
#define GU(i) a->GetUInt(i)
#define GF(i) a->GetFloat(i)
#define GB(i) a->GetBool(i)
#define GS(i) a->GetString(i)
// Gives R the shape of the other readers so that LAYER_SET can take a rectangle as its value.
#define GR(i) R(a, i)

// Changes one side of a layer's rectangle by reading the whole, replacing one number and writing
// it back. With a rectangle of (10, 20, 100, 30), SetLayerWidth(50, layer, appearance) writes (10,
// 20, 50, 30): left and top stay, and the right edge moves from 110 to 60.
bool SetLayerComponent(A* a, int component) {
    Wnd* w = S(a);
    const float v = a->GetFloat(1);
    const int l = a->GetInt(2), ap = a->GetInt(3);
    // The rectangle is fetched for the same layer and appearance it is written to below; a
    // mismatch would copy the other three numbers from somewhere else. The conditional that
    // follows picks one member as the target of the assignment: 0 is x, 1 is y, 2 is w, and any
    // other number is h.
    UiRect r = w->GetLayerRectQuat(l, ap);
    (component == 0 ? r.x : component == 1 ? r.y : component == 2 ? r.w : r.h) = v;
    return w->SetLayerRect(r, l, ap);
}

// Uses the same component numbers as SetLayerComponent. There is no value argument in front, so
// the layer is argument 1 here and not 2.
float LayerComponent(A* a, int component) {
    Wnd* w = S(a);
    const int l = a->GetInt(1), ap = a->GetInt(2);
    const UiRect r = w->GetLayerRectQuat(l, ap);
    return component == 0 ? r.x : component == 1 ? r.y : component == 2 ? r.w : r.h;
}

// The window's counterpart of SetLayerComponent, without layer or appearance. It leaves no result,
// so the script cannot tell from the call whether the rectangle changed.
int SetRectComponent(A* a, int component) {
    Wnd* w = S(a);
    UiRect r = w->GetRect();
    (component == 0 ? r.x : component == 1 ? r.y : component == 2 ? r.w : r.h) = a->GetFloat(1);
    // Writing through SetRect, as the SetRect and SetRectQuat methods do, gives a change of one
    // side the same treatment as a change of the whole rectangle.
    w->SetRect(r);
    return 0;
}

// Finds a layer for the GetLayer method. The parameters stand in the script's order, with the type
// mask first, while Wnd::GetLayer takes the mask last.
WndLayer* LayerFor(Wnd* w, int typeMask, int layer, int appearance) {
    // With two appearances, 0 and 1 pass while -1 and 2 give null before the window is asked. The
    // layer number is not tested here; it goes to GetLayer as it came.
    if (appearance < 0 || appearance >= w->GetNumAppearances()) return nullptr;
    return w->GetLayer(layer, appearance, typeMask);
}

}  // namespace

// Every entry fetches its window before it reads an argument, so a call made with '.' gets the
// colon hint first. Arguments are read into locals where a call needs more than one, which keeps
// their checks in script order. The style entries work on bits: HasStyle is true when the style
// shares at least one bit with the mask, so style 5 with mask 6 gives true through bit 4. The null
// pair ends the table.
const ScriptMethod kWndMethods[] = {
    // Lifecycle.
    {"Init", [](A* a) { return B(a, S(a)->Init()); }},
    {"Shutdown", [](A* a) { S(a)->Shutdown(); return 0; }},
    {"RegisterProperties", [](A* a) { S(a)->RegisterProperties(); return 0; }},
    {"SubscribeOnEvents", [](A* a) { S(a)->SubscribeOnEvents(); return 0; }},
    {"UnsubscribeFromEvents", [](A* a) { S(a)->UnsubscribeFromEvents(); return 0; }},
    // Drawing.
    {"IsOnScreen", [](A* a) { return B(a, S(a)->IsOnScreen()); }},
    {"Draw", [](A* a) { Wnd* w = S(a); w->Draw(Ctx(a, 1)); return 0; }},
    {"DrawLayers", [](A* a) {
         Wnd* w = S(a);
         const WndDrawContext c = Ctx(a, 1);
         // The two Quats of the context fill arguments 1 and 2, so the layer range starts at 3. It
         // is given as a first layer and a count, not as first and last.
         const int first = GI(3), count = GI(4);
         w->DrawLayers(c, first, count);
         return 0;
     }},
    {"DrawLayer", [](A* a) {
         Wnd* w = S(a);
         WndDrawContext c;
         // Unlike Draw and DrawLayers, this method takes the area and the clip rectangle as eight
         // separate floats, which puts the layer number at 9.
         c.x = GF(1), c.y = GF(2), c.width = GF(3), c.height = GF(4);
         c.clipX = GF(5), c.clipY = GF(6), c.clipWidth = GF(7), c.clipHeight = GF(8);
         w->DrawLayer(c, GI(9));
         return 0;
     }},
    {"DrawChildren", [](A* a) { Wnd* w = S(a); w->DrawChildren(Ctx(a, 1)); return 0; }},
    // Rectangle.
    {"GetRectQuat", [](A* a) { return QR(a, S(a)->GetRect()); }},
    {"GetLeft", [](A* a) { return F(a, S(a)->GetRect().x); }},
    {"GetTop", [](A* a) { return F(a, S(a)->GetRect().y); }},
    {"GetWidth", [](A* a) { return F(a, S(a)->GetRect().w); }},
    {"GetHeight", [](A* a) { return F(a, S(a)->GetRect().h); }},
    {"SetLeft", [](A* a) { return SetRectComponent(a, 0); }},
    {"SetTop", [](A* a) { return SetRectComponent(a, 1); }},
    {"SetWidth", [](A* a) { return SetRectComponent(a, 2); }},
    {"SetHeight", [](A* a) { return SetRectComponent(a, 3); }},
    {"SetRect", [](A* a) {
         Wnd* w = S(a);
         // The third and fourth numbers are a width and a height; a script that has the right and
         // bottom edges must subtract left and top first.
         const float l = GF(1), t = GF(2), wd = GF(3), h = GF(4);
         w->SetRect(UiRect{l, t, wd, h});
         return 0;
     }},
    {"SetRectQuat", [](A* a) { Wnd* w = S(a); w->SetRect(R(a, 1)); return 0; }},
    // Coordinates.
    {"ToScreen", [](A* a) { Wnd* w = S(a); return QR(a, w->ToScreen(R(a, 1))); }},
    {"XToScreen", [](A* a) { Wnd* w = S(a); return F(a, GF(1) + w->AbsolutePosition().x); }},
    {"YToScreen", [](A* a) { Wnd* w = S(a); return F(a, GF(1) + w->AbsolutePosition().y); }},
    {"ToWindow", [](A* a) { Wnd* w = S(a); return QR(a, w->ToWindow(R(a, 1))); }},
    {"XToWindow", [](A* a) { Wnd* w = S(a); return F(a, w->XToWindow(GF(1))); }},
    {"YToWindow", [](A* a) { Wnd* w = S(a); return F(a, w->YToWindow(GF(1))); }},
    {"ToParent", [](A* a) { Wnd* w = S(a); return QR(a, w->ToParent(R(a, 1))); }},
    {"XToParent", [](A* a) { Wnd* w = S(a); return F(a, w->XToParent(GF(1))); }},
    {"YToParent", [](A* a) { Wnd* w = S(a); return F(a, w->YToParent(GF(1))); }},
    {"IsPtInBounds", [](A* a) {
         // Tests a point in screen coordinates against the window's own area. Children and the
         // clip rectangle play no part in it.
         Wnd* w = S(a);
         const float x = GF(1), y = GF(2);
         // The corner comes from the absolute position and just the size from the rectangle; r.x
         // and r.y are left unused because the point is not relative to the parent.
         const UiPoint p = w->AbsolutePosition();
         const UiRect r = w->GetRect();
         // Left and top edges count as inside, right and bottom edges as outside. A window at 100
         // with width 50 contains 100 and 149.5 but not 150, so two windows side by side do not
         // both claim the shared edge, and a window of zero width or height contains no point.
         return B(a, p.x <= x && x < p.x + r.w && p.y <= y && y < p.y + r.h);
     }},
    {"OnScreenPosChanged", [](A* a) { Wnd* w = S(a); const float x = GF(1); w->OnScreenPosChanged(x, GF(2)); return 0; }},
    {"OnSizeChanged", [](A* a) { Wnd* w = S(a); const float ow = GF(1); w->LayoutLayers(ow, GF(2)); return 0; }},
    // Window tree.
    {"AddChild", [](A* a) {
         Wnd* w = S(a);
         Wnd* c = W(a, 1);
         // The child is read before the two flags, so a wrong first argument is the first to be
         // reported.
         const bool force = GB(2);
         return B(a, w->AddChild(c, force, GB(3)));
     }},
    CHILD_BOOL(RemoveChild),
    {"RemoveAllChildren", [](A* a) { S(a)->RemoveAllChildren(GB(1)); return 0; }},
    {"GetParent", [](A* a) { return O(a, S(a)->GetParent()); }},
    {"GetFirstChild", [](A* a) { return O(a, S(a)->GetFirstChild()); }},
    {"GetLastChild", [](A* a) { return O(a, S(a)->GetLastChild()); }},
    {"GetNextSibling", [](A* a) { return O(a, S(a)->GetNextSibling()); }},
    {"GetPrevSibling", [](A* a) { return O(a, S(a)->GetPrevSibling()); }},
    {"IsDirectChild", [](A* a) { Wnd* w = S(a); Wnd* o = W(a, 1); return B(a, o && w->IsDirectChild(o)); }},
    {"IsChildOf", [](A* a) { Wnd* w = S(a); Wnd* o = W(a, 1); return B(a, o && w->IsChildOf(o)); }},
    {"MoveChildToFirstPosition", [](A* a) { Wnd* w = S(a); return B(a, w->MoveChildToFirstPosition(W(a, 1))); }},
    {"MoveChildToLastPosition", [](A* a) { Wnd* w = S(a); return B(a, w->MoveChildToLastPosition(W(a, 1))); }},
    {"MoveChildBefore", [](A* a) { Wnd* w = S(a); Wnd* c = W(a, 1); return B(a, w->MoveChildBefore(c, W(a, 2))); }},
    {"MoveChildAfter", [](A* a) { Wnd* w = S(a); Wnd* c = W(a, 1); return B(a, w->MoveChildAfter(c, W(a, 2))); }},
    {"GetChildByName", [](A* a) { Wnd* w = S(a); return O(a, w->GetChildByName(GS(1))); }},
    {"GetChildByUiHandle", [](A* a) { Wnd* w = S(a); return O(a, w->GetChildByUiHandle(GI(1))); }},
    {"UnlinkFromParent", [](A* a) {
         Wnd* w = S(a);
         const bool force = GB(1);
         // The removal is left to the parent, whose RemoveChild keeps the child list. A window
         // without a parent is left as it is, and since the bool from RemoveChild is dropped, a
         // script that needs the outcome can ask GetParent afterwards.
         if (Wnd* p = w->GetParent()) p->RemoveChild(w, force);
         return 0;
     }},
    // Style.
    {"SetStyle", [](A* a) { Wnd* w = S(a); w->SetStyle(GU(1)); return 0; }},
    {"GetStyle", [](A* a) { return I(a, int(S(a)->GetStyle())); }},
    {"AddStyle", [](A* a) { Wnd* w = S(a); w->SetStyle(w->GetStyle() | GU(1)); return 0; }},
    {"RemoveStyle", [](A* a) { Wnd* w = S(a); w->SetStyle(w->GetStyle() & ~GU(1)); return 0; }},
    {"HasStyle", [](A* a) { Wnd* w = S(a); return B(a, (w->GetStyle() & GU(1)) != 0); }},
    // Layers.
    {"GetNumLayers", [](A* a) { return I(a, S(a)->GetNumLayers()); }},
    {"GetLayer", [](A* a) {
         Wnd* w = S(a);
         // The type mask comes first here, ahead of the layer and the appearance. A layer that
         // does not fit gives null, so the script has to test the result.
         const int mask = GI(1), l = GI(2), ap = GI(3);
         return O(a, LayerFor(w, mask, l, ap));
     }},
    LAYER_SET(SetColor, GU),
    {"SetLayerRect", [](A* a) {
         Wnd* w = S(a);
         const float l = GF(1), t = GF(2), wd = GF(3), h = GF(4);
         // Four floats take up positions 1 to 4, so layer and appearance move to 5 and 6.
         const int layer = GI(5), ap = GI(6);
         return B(a, w->SetLayerRect(UiRect{l, t, wd, h}, layer, ap));
     }},
    {"SetLayerRectQuat", [](A* a) {
         Wnd* w = S(a);
         // The same operation as SetLayerRect, but the Quat fills one position, so layer and
         // appearance follow at 2 and 3.
         const UiRect r = R(a, 1);
         const int l = GI(2), ap = GI(3);
         return B(a, w->SetLayerRect(r, l, ap));
     }},
    LAYER_SET(SetMaskRectQuat, GR),
    {"SetLayerLeft", [](A* a) { return B(a, SetLayerComponent(a, 0)); }},
    {"SetLayerTop", [](A* a) { return B(a, SetLayerComponent(a, 1)); }},
    {"SetLayerWidth", [](A* a) { return B(a, SetLayerComponent(a, 2)); }},
    {"SetLayerHeight", [](A* a) { return B(a, SetLayerComponent(a, 3)); }},
    LAYER_SET(SetLayerVisible, GB),
    LAYER_SET(SetFrame, GS),
    LAYER_SET(SetTexture, GS),
    LAYER_SET(SetTextureHandle, GI),
    LAYER_SET(SetMaskTexture, GS),
    LAYER_SET(SetMaskTextureHandle, GI),
    LAYER_SET(SetTextureU0, GF),
    LAYER_SET(SetTextureV0, GF),
    LAYER_SET(SetTextureU1, GF),
    LAYER_SET(SetTextureV1, GF),
    {"SetTextureCoordinates", [](A* a) {
         Wnd* w = S(a);
         // The four coordinates are set in one call, in the order u0, v0, u1, v1; the single
         // setters above change one of them each.
         const float u0 = GF(1), v0 = GF(2), u1 = GF(3), v1 = GF(4);
         const int l = GI(5), ap = GI(6);
         return B(a, w->SetTextureCoordinates(u0, v0, u1, v1, l, ap));
     }},
    {"SetDefaultTextureCoordinates", [](A* a) {
         Wnd* w = S(a);
         // No value comes first in this setter, so the layer is argument 1.
         const int l = GI(1), ap = GI(2);
         return B(a, w->SetDefaultTextureCoordinates(l, ap));
     }},
    {"SetText", [](A* a) {
         Wnd* w = S(a);
         auto* text = static_cast<WStr*>(a->GetObject(1, WStr::s_classInfo));
         const int l = GI(2), ap = GI(3);
         // A null text object is treated as empty text, so the call still reaches the layer and
         // replaces what it shows.
         return B(a, w->SetText(text ? text->GetText() : u"", l, ap));
     }},
    LAYER_SET(SetTextHandle, GI),
    LAYER_SET(SetFont, GI),
    LAYER_SET(SetTextFormatFlags, GU),
    {"SetTextCharSpacing", [](A* a) { Wnd* w = S(a); const int v = GI(1), l = GI(2); w->SetTextCharSpacing(v, l, GI(3)); return 0; }},
    {"SetTextWordSpacing", [](A* a) { Wnd* w = S(a); const int v = GI(1), l = GI(2); w->SetTextWordSpacing(v, l, GI(3)); return 0; }},
    {"SetTextLineSpacing", [](A* a) { Wnd* w = S(a); const int v = GI(1), l = GI(2); w->SetTextLineSpacing(v, l, GI(3)); return 0; }},
    LAYER_SET(SetBlendMode, GI),
    LAYER_GET(GetColor, U),
    LAYER_GET(GetLayerRectQuat, QR),
    LAYER_GET(GetMaskRectQuat, QR),
    {"GetLayerLeft", [](A* a) { return F(a, LayerComponent(a, 0)); }},
    {"GetLayerTop", [](A* a) { return F(a, LayerComponent(a, 1)); }},
    {"GetLayerWidth", [](A* a) { return F(a, LayerComponent(a, 2)); }},
    {"GetLayerHeight", [](A* a) { return F(a, LayerComponent(a, 3)); }},
    LAYER_GET(IsLayerVisible, B),
    LAYER_GET(GetFrameName, Str),
    LAYER_GET(GetFrame, I),
    LAYER_GET(GetTextureName, Str),
    LAYER_GET(GetTexture, I),
    LAYER_GET(GetMaskTextureName, Str),
    LAYER_GET(GetMaskTexture, I),
    LAYER_GET(GetTextureU0, F),
    LAYER_GET(GetTextureV0, F),
    LAYER_GET(GetTextureU1, F),
    LAYER_GET(GetTextureV1, F),
    {"GetText", [](A* a) {
         // The appearance is read and then thrown away. Reading it keeps the accessor's check on
         // argument 2, so the call has the same form as the other layer getters, but the text that
         // comes back does not depend on it.
         Wnd* w = S(a);
         const int l = GI(1);
         (void)GI(2);
         // The lookup uses WA_NORMAL whatever appearance the script named. The kLayerText mask is
         // what makes the cast valid: without it the call could return another kind of layer,
         // which must not be treated as a TextLayer.
         auto* layer = static_cast<TextLayer*>(w->FindLayerForRead(l, WA_NORMAL, kLayerText));
         // With no text layer under that number the result is null, not an empty text object.
         return O(a, layer ? layer->GetTextObject() : nullptr);
     }},
    {"GetTextHandle", [](A* a) { Wnd* w = S(a); const int l = GI(1); (void)GI(2); return I(a, w->GetTextHandle(l)); }},
    LAYER_GET(GetFont, I),
    LAYER_GET(GetTextFormatFlags, U),
    LAYER_GET(GetTextCharSpacing, I),
    LAYER_GET(GetTextWordSpacing, I),
    LAYER_GET(GetTextLineSpacing, I),
    LAYER_GET(GetBlendMode, I),
    LAYER_GET(GetVertexStream, O),
    LAYER_GET(GetPacketDrawing, O),
    {"GetEffectsPool", [](A* a) { Wnd* w = S(a); const int l = GI(1); (void)GI(2); return O(a, w->GetEffectsPool(l)); }},
    // Cursor.
    {"GetCursorName", [](A* a) { return Str(a, S(a)->GetCursorName()); }},
    {"SetCursor", [](A* a) { Wnd* w = S(a); w->SetCursor(GS(1)); return 0; }},
    {"EnableCursor", [](A* a) { Wnd* w = S(a); w->EnableCursor(GB(1)); return 0; }},
    {"IsCursorEnabled", [](A* a) { return B(a, S(a)->IsCursorEnabled()); }},
    // User data.
    {"SetI", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetI(i, GI(2)); return 0; }},
    {"SetU", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetU(i, GU(2)); return 0; }},
    {"SetF", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetF(i, GF(2)); return 0; }},
    {"SetB", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetB(i, GB(2)); return 0; }},
    {"SetS", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetS(i, GS(2)); return 0; }},
    {"SetO", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetO(i, a->GetObject(2, vk2Unk::s_classInfo)); return 0; }},
    {"SetV", [](A* a) {
         Wnd* w = S(a);
         const int i = GI(1);
         // The slot number has been read by now, and the three floats are copied into a Vec3
         // before the window is called, so the accessor's pointer is not handed on.
         const float* v = a->GetVec3(2);
         w->SetV(i, Vec3(v[0], v[1], v[2]));
         return 0;
     }},
    {"SetQ", [](A* a) {
         Wnd* w = S(a);
         const int i = GI(1);
         // Taken component by component like SetV, with the four numbers in the order the script
         // gave them.
         const float* q = a->GetQuat(2);
         w->SetQ(i, Quat{q[0], q[1], q[2], q[3]});
         return 0;
     }},
    {"GetI", [](A* a) { Wnd* w = S(a); return I(a, w->GetI(GI(1))); }},
    {"GetU", [](A* a) { Wnd* w = S(a); return U(a, w->GetU(GI(1))); }},
    {"GetF", [](A* a) { Wnd* w = S(a); return F(a, w->GetF(GI(1))); }},
    {"GetB", [](A* a) { Wnd* w = S(a); return B(a, w->GetB(GI(1))); }},
    {"GetS", [](A* a) { Wnd* w = S(a); return Str(a, w->GetS(GI(1))); }},
    {"GetO", [](A* a) { Wnd* w = S(a); return O(a, w->GetO(GI(1))); }},
    {"GetV", [](A* a) { Wnd* w = S(a); a->PushVec3(w->GetV(GI(1))); return 1; }},
    {"GetQ", [](A* a) { Wnd* w = S(a); a->PushQuat(w->GetQ(GI(1))); return 1; }},
    {"SetNumUserData", [](A* a) { Wnd* w = S(a); w->SetNumUserData(GI(1)); return 0; }},
    {"GetNumUserData", [](A* a) { return I(a, S(a)->GetNumUserData()); }},
    {"SetUserDataSaveType", [](A* a) { Wnd* w = S(a); const int i = GI(1); w->SetUserDataSaveType(i, GI(2)); return 0; }},
    {"GetUserDataSaveType", [](A* a) { Wnd* w = S(a); return I(a, w->GetUserDataSaveType(GI(1))); }},
    // Loading and notifications.
    {"PostLoad", [](A* a) { S(a)->PostLoad(); return 0; }},
    {"InitFromPrototype", [](A* a) { Wnd* w = S(a); return B(a, w->InitFromPrototype(W(a, 1))); }},
    CHILD_BOOL(OnBeforeAddChild),
    {"OnAfterAddChild", [](A* a) { Wnd* w = S(a); w->OnAfterAddChild(W(a, 1)); return 0; }},
    CHILD_BOOL(OnBeforeRemoveChild),
    {"OnAfterRemoveChild", [](A* a) { Wnd* w = S(a); w->OnAfterRemoveChild(W(a, 1)); return 0; }},
    CHILD_BOOL(OnBeforeAddToParent),
    {"OnAfterAddToParent", [](A* a) { Wnd* w = S(a); w->OnAfterAddToParent(w->GetParent()); return 0; }},
    {"OnBeforeRemoveFromParent", [](A* a) { Wnd* w = S(a); return B(a, w->OnBeforeRemoveFromParent(GB(1))); }},
    {"OnAfterRemoveFromParent", [](A* a) { Wnd* w = S(a); w->OnAfterRemoveFromParent(W(a, 1)); return 0; }},
    {"OnBeforeShowOnScreen", [](A* a) { Wnd* w = S(a); return B(a, w->OnBeforeShowOnScreen(GB(1))); }},
    {"OnAfterShowOnScreen", [](A* a) { S(a)->OnAfterShowOnScreen(); return 0; }},
    {"OnBeforeHideFromScreen", [](A* a) { Wnd* w = S(a); return B(a, w->OnBeforeHideFromScreen(GB(1))); }},
    {"OnAfterHideFromScreen", [](A* a) { S(a)->OnAfterHideFromScreen(); return 0; }},
    {"OnResetDevice", [](A* a) { S(a)->OnResetDevice(); return 0; }},
    // Appearance.
    {"GetAppearance", [](A* a) { return I(a, S(a)->GetAppearance()); }},
    {"SetAppearance", [](A* a) { Wnd* w = S(a); w->SetAppearanceValue(GI(1)); return 0; }},
    {"GetNumAppearances", [](A* a) { return I(a, S(a)->GetNumAppearances()); }},
    {"UpdateAppearance", [](A* a) { S(a)->UpdateAppearance(); return 0; }},
    // Focus order.
    {"SetActivationOrder", [](A* a) { Wnd* w = S(a); w->SetActivationOrder(GI(1)); return 0; }},
    {"GetActivationOrder", [](A* a) { return I(a, S(a)->GetActivationOrder()); }},
    {"GetActiveChild", [](A* a) { return O(a, S(a)->GetActiveChild()); }},
    {"GetFirstActivatableChild", [](A* a) { return O(a, S(a)->GetFirstActivatableChild()); }},
    {"GetNextActivatableChild", [](A* a) { Wnd* w = S(a); return O(a, w->GetNextActivatableChild(W(a, 1))); }},
    {"GetNextActivatableChildEx", [](A* a) {
         Wnd* w = S(a);
         Wnd* c = W(a, 1);
         // Argument 2 chooses the direction, true for forward; the last flag is read in the call
         // and passed on unchanged.
         const bool forward = GB(2);
         return O(a, w->GetNextActivatableChildEx(c, forward, GB(3)));
     }},
    {"SetDefaultActivatableChild", [](A* a) { Wnd* w = S(a); w->SetDefaultActivatableChild(GS(1)); return 0; }},
    {"GetDefaultActivatableChild", [](A* a) { return O(a, S(a)->GetDefaultActivatableChild()); }},
    {"GetDefaultActivatableChildName", [](A* a) { return Str(a, S(a)->GetDefaultActivatableChildName()); }},
    {"IsActivatable", [](A* a) { return B(a, S(a)->IsActivatable()); }},
    // Animations.
    {"StartAnimation", [](A* a) { Wnd* w = S(a); const char* n = GS(1); w->StartAnimationByName(n, GF(2)); return 0; }},
    {"StopAnimation", [](A* a) { Wnd* w = S(a); w->StopAnimation(w->GetAnimationByName(GS(1))); return 0; }},
    {"StopAllAnimations", [](A* a) { S(a)->StopAllAnimations(); return 0; }},
    {"UpdateAnimations", [](A* a) { Wnd* w = S(a); const float dt = GF(1); w->UpdateAnimations(dt, GF(2)); return 0; }},
    {"IsPlayingAnimation", [](A* a) { return B(a, S(a)->IsPlayingAnimation()); }},
    {"GetNumPlayingAnimations", [](A* a) { return I(a, S(a)->GetNumPlayingAnimations()); }},
    {"GetPlayingAnimation", [](A* a) { Wnd* w = S(a); return O(a, w->GetPlayingAnimation(GI(1))); }},
    {"GetAnimationByName", [](A* a) { Wnd* w = S(a); return O(a, w->GetAnimationByName(GS(1))); }},
    {"GetAnimationById", [](A* a) { Wnd* w = S(a); return O(a, w->GetAnimationById(GI(1))); }},
    {"EnableAnimation", [](A* a) { Wnd* w = S(a); const char* n = GS(1); w->EnableAnimation(n, GB(2)); return 0; }},
    {"IsPlayingHidingAnimation", [](A* a) { return B(a, S(a)->IsPlayingHidingAnimation()); }},
    {"SetDefaultAnimation", [](A* a) {
         Wnd* w = S(a);
         const int kind = GI(1);
         // Lua's own stack counts from 1 and holds the window there, so the accessor's argument 2
         // sits at stack index 3. Nil is tested before GetString sees the value and becomes a null
         // name, which lets a script pass nil where a name is otherwise expected.
         const char* n = lua_isnil(a->GetState(), 3) ? nullptr : GS(2);
         w->SetDefaultAnimation(kind, n);
         return 0;
     }},
    {"GetDefaultAnimationName", [](A* a) { Wnd* w = S(a); return Str(a, w->GetDefaultAnimationName(GI(1))); }},
    // Input handlers.
    {"OnKeyboardKeyDown", [](A* a) { Wnd* w = S(a); const int k = GI(1); return B(a, w->OnKeyboardKeyDown(k, GI(2))); }},
    {"OnKeyboardKeyUp", [](A* a) { Wnd* w = S(a); const int k = GI(1); return B(a, w->OnKeyboardKeyUp(k, GI(2))); }},
    MOUSE3(OnMouseLButtonDown),
    MOUSE3(OnMouseLButtonUp),
    MOUSE3(OnMouseRButtonDown),
    MOUSE3(OnMouseRButtonUp),
    MOUSE3(OnMouseMButtonDown),
    MOUSE3(OnMouseMButtonUp),
    MOUSE3(OnMouseLButtonClick),
    MOUSE3(OnMouseRButtonClick),
    MOUSE3(OnMouseMButtonClick),
    MOUSE3(OnMouseLButtonDblClick),
    MOUSE3(OnMouseRButtonDblClick),
    MOUSE3(OnMouseMButtonDblClick),
    {"OnMouseMove", [](A* a) {
         Wnd* w = S(a);
         // Position and movement are both floats here, the position at 1 and 2 and the movement at
         // 3 and 4, so the integer that comes third in the button handlers is argument 5.
         const float x = GF(1), y = GF(2), dx = GF(3), dy = GF(4);
         return B(a, w->OnMouseMove(x, y, dx, dy, GI(5)));
     }},
    {"OnMouseWheel", [](A* a) {
         Wnd* w = S(a);
         // The wheel amount comes ahead of the position, so x and y are arguments 2 and 3 and not
         // 1 and 2 as in the other mouse handlers.
         const int n = GI(1);
         const float x = GF(2), y = GF(3);
         return B(a, w->OnMouseWheel(n, x, y, GI(4)));
     }},
    JOYKEY(OnJoystickKeyDown),
    JOYKEY(OnJoystickKeyDown_1),
    JOYKEY(OnJoystickKeyUp),
    JOYKEY(OnJoystickKeyUp_1),
    JOYMOVE(OnJoystickMove),
    JOYMOVE(OnJoystickMove_1),
    {"OnObtainKeyboardFocus", [](A* a) { S(a)->OnObtainKeyboardFocus(); return 0; }},
    {"OnLostKeyboardFocus", [](A* a) { S(a)->OnLostKeyboardFocus(); return 0; }},
    {"OnCaptureMouse", [](A* a) { S(a)->OnCaptureMouse(); return 0; }},
    {"OnReleaseMouseCapture", [](A* a) { S(a)->OnReleaseMouseCapture(); return 0; }},
    MOUSE3(OnMouseIn),
    {"OnMouseOut", [](A* a) { Wnd* w = S(a); return B(a, w->OnMouseOut(GI(1))); }},
    // Tooltip.
    {"GetTooltipText", [](A* a) { return O(a, &S(a)->GetTooltipTextObject()); }},
    {"GetTooltipTextHandle", [](A* a) { return I(a, S(a)->GetTooltipTextHandle()); }},
    {"SetTooltipText", [](A* a) {
         Wnd* w = S(a);
         auto* text = static_cast<WStr*>(a->GetObject(1, WStr::s_classInfo));
         // A null text object sets an empty tooltip text, in the same way as SetText does for a
         // layer.
         w->SetTooltipText(text ? text->GetText() : u"");
         return 0;
     }},
    {"SetTooltipTextHandle", [](A* a) { Wnd* w = S(a); w->SetTooltipTextHandle(GI(1)); return 0; }},
    // Prototype, sounds and script table.
    {"IsPrototype", [](A* a) { return B(a, S(a)->IsPrototype()); }},
    {"PlaySound", [](A* a) { Wnd* w = S(a); w->PlaySound(GS(1)); return 0; }},
    {"StopSound", [](A* a) { Wnd* w = S(a); w->StopSound(GS(1)); return 0; }},
    {"IsSoundPlaying", [](A* a) { Wnd* w = S(a); return B(a, w->IsSoundPlaying(GS(1))); }},
    {"GetSound", [](A* a) { Wnd* w = S(a); return O(a, w->GetSound(GS(1))); }},
    {"StopAllSounds", [](A* a) { S(a)->StopAllSounds(); return 0; }},
    {"AddSound", [](A* a) { Wnd* w = S(a); return O(a, w->AddSound(GS(1))); }},
    {"RemoveSound", [](A* a) { Wnd* w = S(a); w->RemoveSound(GS(1)); return 0; }},
    {"GetPrototypeWnd", [](A* a) { return O(a, S(a)->GetPrototypeWnd()); }},
    {"GetPrototypeName", [](A* a) { return Str(a, S(a)->GetPrototypeName()); }},
    {"IsKindOfPrototype", [](A* a) { Wnd* w = S(a); return B(a, w->IsKindOfPrototype(GS(1))); }},
    {"GetScriptTableName", [](A* a) { return Str(a, S(a)->GetScriptTableName()); }},
    {"SetScriptTable", [](A* a) { Wnd* w = S(a); w->SetupWndInheritance(GS(1)); return 0; }},
    {"CanUnlinkNow", [](A* a) { return B(a, S(a)->CanUnlinkNow()); }},
    {"IsInDelayedUnlinkState", [](A* a) { return B(a, S(a)->IsInDelayedUnlinkState()); }},
    {"ValidateMainEffectPos", [](A* a) { S(a)->ValidateMainEffectPos(); return 0; }},
    {nullptr, nullptr},
};

}  // namespace vk2
