/*
 * Gives the scripts functions for window and vertex geometry, sprite effects, text masks, key
 * queries and wide strings, and registers them all from one table. The natives here that read
 * arguments check their number and types first, then return the count of values pushed; 0 hands
 * the script nothing. The create natives note each new object's address in one shared set, and a
 * destroy native deletes an object only after taking its address out of that set. Other code can
 * query the same set through IsScriptOwnedUiObject.
 */
#include "ui/natives/ui_global_natives.h"

#include <unordered_set>

#include "app/input/input_devices.h"
#include "app/input/key_names.h"
#include "core/kernel/logger.h"
#include "script/native_args.h"
#include "script/script_server.h"
#include "ui/fonts/font_manager.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/natives/ui_wnd_rect_natives.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

namespace {

// Objects made by CreateWStr, UI_SpawnEffect and UI_CreateUiEffectsPool that
// the scripts still own; only these may be destroyed by the destroy natives.
std::unordered_set<const void*>& ScriptOwned() {
    // Holds addresses only and does not own the objects. An address has to leave the set before
    // its object is freed, since a later object may be given the same one.
    static std::unordered_set<const void*> owned;
    return owned;
}

bool IsNumber(const NativeArgs* a, int i) { return a->GetType(i) == kScriptNumber; }

// The object argument i of the class, or the error result in `result`.
template <typename T>
T* CheckedObject(NativeArgs* a, int i, const ClassInfo& cls, const char* native, int& result) {
    // result is set on the paths that return null and on no other, so callers test the pointer and
    // return result when it is null.
    if (a->GetType(i) != kScriptObject) {
        result = a->BadType(i, "object");
        return nullptr;
    }
    vk2Unk* object = a->GetObject(i);
    // Derived classes pass too. This test is what makes the static_cast below valid.
    if (!object || !object->IsKindOf(cls)) {
        result = a->Failf("%s()[ERROR]: Invalid type of object: '%s' ('%s' or kind of '%s' expected)", native,
                          object ? object->GetClassInfo()->name : "null", cls.name, cls.name);
        return nullptr;
    }
    return static_cast<T*>(object);
}

int VertexStreamGetPos(NativeArgs* a) {
    if (a->count < 2) return a->NotEnough(2);
    int result = 0;
    auto* vs = CheckedObject<VertexStream>(a, 0, VertexStream::s_classInfo, "UI_VertexStream_GetPos", result);
    if (!vs) return result;
    if (!IsNumber(a, 1)) return a->BadType(1, "float");
    const int index = a->GetInt(1);
    // An index out of range is not a script error; the call just gives no values.
    if (index < 0 || index >= vs->GetNumVertices()) return 0;
    float x = 0.0f, y = 0.0f;
    vs->GetVertexXY(index, x, y);
    a->PushFloat(x);
    a->PushFloat(y);
    // GetVertexXY yields no depth, so the third number is a constant zero.
    a->PushFloat(0.0f);
    return 3;
}

int VertexStreamGetQuadRect(NativeArgs* a) {
    if (a->count < 2) return a->NotEnough(2);
    int result = 0;
    auto* vs =
        CheckedObject<VertexStream>(a, 0, VertexStream::s_classInfo, "UI_VertexStream_GetQuadRect", result);
    if (!vs) return result;
    if (!IsNumber(a, 1)) return a->BadType(1, "float");
    const int quad = a->GetInt(1);
    // Quad q uses vertices 4q to 4q + 3, so quad 2 needs at least 12 vertices. The product is
    // 64-bit because quad 1073741824 would give 4294967296, past the range of a 32-bit int.
    const int64_t first = static_cast<int64_t>(quad) * 4;
    if (quad < 0 || first + 3 >= vs->GetNumVertices()) return 0;
    float x0 = 0.0f, y0 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    vs->GetVertexXY(static_cast<int32_t>(first), x0, y0);
    // Vertices 0 and 2 of a quad are taken as opposite corners: (10, 20) and (110, 70) give 10,
    // 20, 100, 50. The differences keep their sign, so a mirrored quad gives a negative width or
    // height.
    vs->GetVertexXY(static_cast<int32_t>(first + 2), x2, y2);
    a->PushFloat(x0);
    a->PushFloat(y0);
    a->PushFloat(x2 - x0);
    a->PushFloat(y2 - y0);
    return 4;
}

int SpawnEffect(NativeArgs* a) {
    if (a->count < 2) return a->NotEnough(2);
    if (a->GetType(0) != kScriptString) return a->BadType(0, "string");
    if (!IsNumber(a, 1)) return a->BadType(1, "float");
    // A nil third argument counts as left out, so a script can pass an unset variable.
    const bool hasPos = a->count >= 3 && a->GetType(2) != kScriptNil;
    if (hasPos && a->GetType(2) != kScriptVec3) return a->BadType(2, "Vec3");
    const char* name = a->GetString(0);
    if (!name || !*name) return 0;
    const int32_t handle = AcquireUiEffectResource(name);
    if (handle == -1) return 0;
    Effect* effect = Effect::Create(handle, a->GetInt(1));
    if (!effect) {
        // No effect came to use the resource, so what was acquired above is given back here; after
        // a successful Create this function does not release it.
        ReleaseUiEffectResource(handle);
        return 0;
    }
    if (hasPos) {
        const float* p = a->GetVec3(2);
        effect->SetPosition(Vec3(p[0], p[1], p[2]));
    }
    // Without this entry UI_DestroyEffect would refuse the effect.
    ScriptOwned().insert(effect);
    a->PushObject(effect);
    return 1;
}

// Deletes an object of the class that the scripts own; anything else stays.
template <typename T>
int DestroyOwned(NativeArgs* a, const ClassInfo& cls, const char* native, bool quietForOtherClass) {
    if (a->count < 1) return a->NotEnough(1);
    if (a->GetType(0) != kScriptObject) return a->BadType(0, "object");
    vk2Unk* object = a->GetObject(0);
    if (!object) return 0;
    if (!object->IsKindOf(cls)) {
        // Quiet for UI_DestroyEffect only; the pool and string natives log the wrong class.
        if (!quietForOtherClass) VK2_ERROR("%s(): invalid object type; '%s' expected", native, cls.name);
        return 0;
    }
    // erase tests and removes in one step, so the address is out of the set before delete frees
    // it. An object that no create native made is not in the set and stays alive.
    if (ScriptOwned().erase(object) == 0) {
        VK2_ERROR("%s(): the object was not created by the script; it is not destroyed", native);
        return 0;
    }
    delete static_cast<T*>(object);
    return 0;
}

int DestroyEffect(NativeArgs* a) { return DestroyOwned<Effect>(a, Effect::s_classInfo, "UI_DestroyEffect", true); }

int CreateUiEffectsPool(NativeArgs* a) {
    if (a->count >= 1 && !IsNumber(a, 0)) return a->BadType(0, "float");
    EffectsPool* pool = EffectsPool::Create();
    if (!pool) {
        // Failure is an explicit nil here, whereas SpawnEffect pushes nothing.
        a->PushNil();
        return 1;
    }
    if (a->count >= 1) {
        // Zero or a negative count leaves the pool as Create made it.
        const int n = a->GetInt(0);
        if (n > 0) pool->Reserve(n);
    }
    ScriptOwned().insert(pool);
    a->PushObject(pool);
    return 1;
}

int DestroyUiEffectsPool(NativeArgs* a) {
    return DestroyOwned<EffectsPool>(a, EffectsPool::s_classInfo, "UI_DestroyUiEffectsPool", false);
}

// Font_BeginMask with n UI resource handles then n rectangles: each handle's
// texture (null for one that is not a texture resource) masks the text the
// font manager draws after it.
int BeginMaskN(NativeArgs* a, int n) {
    // n must be 1 to 3, the size of the arrays below. Handles come first, then rectangles: for n =
    // 2, arguments 0 and 1 are the handles and 2 and 3 their rectangles in the same order.
    if (a->count < 2 * n) return a->NotEnough(2 * n);
    for (int i = 0; i < n; ++i) {
        if (!IsNumber(a, i)) return a->BadType(i, "float");
    }
    for (int i = n; i < 2 * n; ++i) {
        if (a->GetType(i) != kScriptQuat) return a->BadType(i, "Quat");
    }
    // Reached only when every argument has the right type, so a badly typed call leaves the
    // current mask alone.
    FontManager* fonts = GetFontManager();
    if (!fonts) return 0;
    rend::Texture* textures[3] = {};
    TextRect rects[3];
    for (int i = 0; i < n; ++i) {
        // The texture stays null when there is no UI manager, and the mask is begun all the same.
        if (g_uiManager) textures[i] = g_uiManager->GetTextureByHandle(a->GetInt(i));
        const float* q = a->GetQuat(n + i);
        rects[i] = {q[0], q[1], q[2], q[3]};
    }
    if (n == 1)
        fonts->BeginMask(textures[0], rects[0]);
    else if (n == 2)
        fonts->BeginMask2(textures[0], textures[1], rects[0], rects[1]);
    else
        fonts->BeginMask3(textures[0], textures[1], textures[2], rects[0], rects[1], rects[2]);
    return 0;
}
int FontBeginMask(NativeArgs* a) { return BeginMaskN(a, 1); }
int FontBeginMask2(NativeArgs* a) { return BeginMaskN(a, 2); }
int FontBeginMask3(NativeArgs* a) { return BeginMaskN(a, 3); }
int FontEndMask(NativeArgs*) {
    if (FontManager* fonts = GetFontManager()) fonts->EndMask();
    return 0;
}

int InputIsKeyPressed(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    if (!IsNumber(a, 0)) return a->BadType(0, "float");
    const int key = a->GetInt(0);
    InputDevices* devices = GetInputDevices();
    // The range test comes before IsKeyDown so that only codes 0 to 330 reach it. Other codes, or
    // a lack of input devices, give false rather than an error.
    a->PushBool(key >= 0 && key < 331 && devices && devices->IsKeyDown(key));
    return 1;
}

int InputKeyToString(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    if (!IsNumber(a, 0)) return a->BadType(0, "float");
    a->PushString(KeyCodeToName(a->GetInt(0)));
    return 1;
}

int CreateWStr(NativeArgs* a) {
    // Nil is accepted and treated like no argument.
    if (a->count >= 1 && a->GetType(0) != kScriptObject && a->GetType(0) != kScriptNil) {
        return a->BadType(0, "object");
    }
    auto* text = new WStr();
    if (a->count >= 1 && a->GetType(0) == kScriptObject) {
        vk2Unk* source = a->GetObject(0);
        if (source && source->IsKindOf(WStr::s_classInfo)) {
            text->Copy(*static_cast<WStr*>(source));
        } else {
            // The wrong class is logged but does not stop the call: the script still gets a new
            // WStr, with nothing copied into it.
            VK2_ERROR("CreateWStr(): invalid object type; 'WStr' expected");
        }
    }
    ScriptOwned().insert(text);
    a->PushObject(text);
    return 1;
}

int DestroyWStr(NativeArgs* a) { return DestroyOwned<WStr>(a, WStr::s_classInfo, "DestroyWStr", false); }

int IsUnicode(NativeArgs* a) {
    a->PushBool(true);
    return 1;
}

// One row becomes one RegisterNative call. The signature is text passed on to the server, while
// the natives here check their arguments in their own code, so the two have to be kept in step by
// hand.
struct NativeEntry {
    const char* name;
    const char* signature;
    const char* help;
    ScriptNativeFn fn;
};

}  // namespace


// The pointer is compared and not dereferenced. Null gives false, as no create native stores it.
bool IsScriptOwnedUiObject(const void* object) { return ScriptOwned().count(object) != 0; }

bool RegisterUiGlobalNatives(ScriptServer& server) {
    const NativeEntry entries[] = {
        {"UI_Wnd_GetRect", "float, float, float, float UI_Wnd_GetRect( Wnd* w )",
         "Returns window rectangle as four numbers: x0, y0, width and height", UiWndGetRectNative},
        {"UI_Wnd_GetLayerRect", "float, float, float, float UI_Wnd_GetLayerRect( Wnd* w, int layer, int appearance )",
         "Returns window layer rectangle as four numbers: x0, y0, width and height", UiWndGetLayerRectNative},
        {"UI_Wnd_GetMaskRect", "float, float, float, float UI_Wnd_GetMaskRect( Wnd* w, int layer, int appearance )",
         "Returns window mask rectangle as four numbers: x0, y0, width and height", UiWndGetMaskRectNative},
        {"UI_Wnd_ToScreen", "float, float, float, float UI_Wnd_ToScreen( Wnd* w, Quat rect )",
         "Returns rectangle converted from window to screen space as four numbers: x0, y0, width and height",
         UiWndToScreenNative},
        {"UI_Wnd_ToWindow", "float, float, float, float UI_Wnd_ToWindow( Wnd* w, Quat rect )",
         "Returns rectangle converted from screen to window space as four numbers: x0, y0, width and height",
         UiWndToWindowNative},
        {"UI_Wnd_ToParent", "float, float, float, float UI_Wnd_ToParent( Wnd* w, Quat rect )",
         "Returns rectangle converted from window to parent window space as four numbers: x0, y0, width and "
         "height",
         UiWndToParentNative},
        {"UI_VertexStream_GetPos", "float, float, float, UI_VertexStream_GetPos( VertexStream* vs, int idx )",
         "Returns position of a vertex in the VertexStrem object as three numbers", VertexStreamGetPos},
        {"UI_VertexStream_GetQuadRect",
         "float, float, float, float UI_VertexStream_GetQuadRect( VertexStream* vs, int quadIdx )",
         "Returns rectangle of a quad in the VertexStrem object as four numbers", VertexStreamGetQuadRect},
        {"UI_SpawnEffect", "UiEffect* UI_SpawnEffect( string effectName, Vec3 pod [optional])", "", SpawnEffect},
        {"UI_DestroyEffect", "void UI_DestroyEffect( UiEffect* effect )", "", DestroyEffect},
        {"UI_CreateUiEffectsPool", "SpritePool* UI_CreateUiEffectsPool()", "", CreateUiEffectsPool},
        {"UI_DestroyUiEffectsPool", "void UI_DestroyUiEffectsPool( EffectsPool* effectsPool )", "",
         DestroyUiEffectsPool},
        {"Font_BeginMask", "void Font_BeginMask( UiResourceHandle hTexMask, Quat maskRect )", "", FontBeginMask},
        {"Font_BeginMask2",
         "void Font_BeginMask2( UiResourceHandle hTexMask1, UiResourceHandle hTexMask2, Quat maskRect1, Quat "
         "maskRect2 )",
         "", FontBeginMask2},
        {"Font_BeginMask3",
         "void Font_BeginMask3( UiResourceHandle hTexMask1, UiResourceHandle hTexMask2, UiResourceHandle "
         "hTexMask2, Quat maskRect1, Quat maskRect2, Quat maskRect3 )",
         "", FontBeginMask3},
        {"Font_EndMask", "void Font_EndMask()", "", FontEndMask},
        {"Input_IsKeyPressed", "bool Input_IsKeyPressed( int key )", "", InputIsKeyPressed},
        {"Input_KeyToString", "string Input_KeyToString( int key )", "", InputKeyToString},
        {"CreateWStr", "WStr* CreateWStr( [WStr* srcWStr] )", "", CreateWStr},
        {"DestroyWStr", "void DestroyWStr( WStr* wStr )", "", DestroyWStr},
        {"IsUnicode", "bool IsUnicode()", "", IsUnicode},
    };
    bool ok = true;
    // The call stands left of && so that it runs even after an earlier refusal; written as ok &&
    // RegisterNative(...), the first refusal would leave the later natives unregistered.
    for (const NativeEntry& e : entries) ok = server.RegisterNative(e.name, e.signature, e.help, e.fn) && ok;
    return ok;
}

}  // namespace vk2
