// The UI manager's script methods, called on the global object "UiManager".
#include "core/kernel/logger.h"
#include "script/lua_api.h"
#include "script/script_method_args.h"
#include "ui/locale/wstr.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_colour_functions.h"
#include "ui/natives/wnd_natives.h"
#include "ui/services/ui_widget_services.h"
#include "ui/window/wnd.h"
#include "ui/window/wnd_interfaces.h"

namespace vk2 {

namespace {

using A = ScriptMethodArgs;

// Fetches the manager the script method was called on, which is argument 0, the value before the
// colon. A call written with '.' leaves some other value in that place, and the script then gets
// the error text. luaL_error does not return, so callers use the result without a null test. The
// table's methods call this before they read further arguments, so a missing colon is reported
// ahead of any complaint about an argument's type.
UiManager* M(A* a) {
    auto* m = static_cast<UiManager*>(a->GetObject(0, UiManager::s_classInfo));
    if (!m)
        luaL_error(a->GetState(), "Most likely you've typed '.' instead of ':'. Or some function param is ID but an "
                                  "object type is expected.");
    return m;
}
using namespace native_push;

// These read script argument i through the accessor named a, so they work just where a variable of
// that name is in scope. The first value inside the script's parentheses is number 1, because 0 is
// the object itself.
#define GI(i) a->GetInt(i)
#define GU(i) a->GetUInt(i)
#define GF(i) a->GetFloat(i)
#define GB(i) a->GetBool(i)
#define GS(i) a->GetString(i)

// Gives null both for the none handle, which is filtered out here, and for a handle the manager
// finds no resource for. The two cursor name methods hand that null on as their result.
const char* ResourceName(UiManager* m, UiResourceHandle h) {
    IUiResource* r = h != kUiResourceNone ? m->GetResourceByHandle(h) : nullptr;
    return r ? r->GetName() : nullptr;
}

// The five wide strings GetStringByName hands out in turn.
WStr& NextSharedString() {
    // Static storage keeps a pointer handed to a script valid after the native has returned; it
    // also means that no receiver may delete the string.
    static WStr strings[5];
    static int next = 0;
    WStr& s = strings[next];
    // The slots go 0, 1, 2, 3, 4 and then (4 + 1) % 5 = 0, so the sixth call hands out the first
    // string again. A script that still holds the first one then sees the newer text, so a text
    // that must outlast four further calls has to be copied.
    next = (next + 1) % 5;
    s.SetEngineOwned(true);
    return s;
}

// The script callback a window's own table may give for its post-load step.
constexpr int32_t kCbPostLoad = 41;

// A window made from the definition at a dotted script path and post-loaded
// as the start-up object list does; -1 when it cannot be made.
int32_t CreateFromDefinition(const char* path) {
    const int32_t h = CreateUiObjFromScript(path);
    // Success is judged by looking the object up, not by the value of the handle, so a failed
    // creation and an object that cannot be found end in the same -1.
    UiObj* object = g_uiManager ? g_uiManager->GetWndByHandle(h) : nullptr;
    if (!object) return -1;
    // Windows are tried first; other objects get their post-load step through the IUiDefLoader
    // interface. An object that is neither still counts as created, and its handle is returned.
    if (Wnd* w = ClassCast<Wnd>(object, Wnd::s_classInfo)) {
        // PostLoad is skipped when CallScript returns true, so a window table that handles this
        // callback takes the place of the native step instead of adding to it.
        if (!w->CallScript(kCbPostLoad, nullptr)) w->PostLoad();
    } else if (auto* loader = QueryUiInterface<IUiDefLoader>(object)) {
        loader->PostLoad();
    }
    return h;
}

// Checks the manager and reads the state id from argument 1 itself, so the caller supplies just
// the value.
void SetState(A* a, const UiValue& v) { M(a)->UiStates().Set(a->GetInt(1), v); }
// The typed getters share this lookup and differ in the conversion they apply. GetUiStateU casts
// the signed result of AsInt, so -1 comes out as 4294967295.
const UiValue& State(A* a) { return M(a)->UiStates().Get(a->GetInt(1)); }

// Builds one table entry that stores a typed state. The read expression takes argument 2 into x
// and the store statement puts x into v, so both names are fixed by this macro. The id is read
// into a local first, although SetState reads it again, so that a wrong argument 1 is reported
// before a wrong argument 2; the void cast keeps the compiler from warning about the unused local.
#define STATE_SET(name, read, store)            \
    {#name, [](A* a) {                          \
         M(a);                                  \
         const int id = GI(1);                  \
         (void)id;                              \
         auto x = read;                         \
         UiValue v;                             \
         store;                                 \
         SetState(a, v);                        \
         return 0;                              \
     }}

// The byte numbers are fixed by the table entries below: 3 for alpha, 2 for red, 1 for green and 0
// for blue.
int ByteGet(A* a, int byte) { return U(a, GetArgbByte(GU(1), byte)); }
// The colour arrives by value, so nothing the script holds is changed; the new colour is the
// result and must be stored, as in c = m:SetAlpha(c, 128).
int ByteSet(A* a, int byte) {
    const uint32_t argb = GU(1);
    return U(a, SetArgbByte(argb, byte, GU(2)));
}

}  // namespace

// Each entry pairs a script name with a lambda that captures nothing, so a call works from its
// argument accessor and global state alone. The returned int is the number of results left for the
// script, 0 or 1 here. The pair of nulls at the end marks where the table stops, so new entries
// belong above it.
const ScriptMethod kUiManagerMethods[] = {
    // Objects and windows.
    {"CreateUiObj", [](A* a) {
         // The arguments go into locals in script order, and just the last one is read inside the
         // call. C++ does not fix the order in which a call's arguments are evaluated, so reading
         // several there could report a later wrong argument before an earlier one.
         UiManager* m = M(a);
         const char* cls = GS(1);
         const bool init = GB(2);
         return I(a, m->CreateUiObj(cls, init, GI(3)));
     }},
    {"CreateUiObjFromScript", [](A* a) {
         M(a);
         return I(a, CreateFromDefinition(GS(1)));
     }},
    {"RemoveUiObj", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1);
         // CreateUiObjFromScript gives -1 on failure, so a script may pass its result here without
         // testing it first.
         if (h != -1) m->RemoveUiObj(h);
         return 0;
     }},
    {"GetUiObjByHandle", [](A* a) { UiManager* m = M(a); return O(a, m->GetWndByHandle(GI(1))); }},
    {"ShowWindow", [](A* a) { UiManager* m = M(a); return B(a, m->ShowWindow(GI(1), false)); }},
    {"HideWindow", [](A* a) { UiManager* m = M(a); return B(a, m->HideWindow(GI(1), false)); }},
    {"IsWindowOnScreen", [](A* a) { UiManager* m = M(a); return B(a, m->IsWindowOnScreen(GI(1))); }},
    {"HideAllWindows", [](A* a) { M(a)->HideAllWindows(); return 0; }},
    {"FindWindowUnderMouse", [](A* a) {
         UiManager* m = M(a);
         Wnd* start = static_cast<Wnd*>(a->GetObject(1, Wnd::s_classInfo));
         const float x = GF(2), y = GF(3);
         return O(a, m->FindWindowUnderMouse(start, x, y, GB(4)));
     }},
    {"IsUiHandleDynamic", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1);
         // When the manager has no object table, the && stops before the call and the answer is
         // false.
         return B(a, m->Objects() && m->Objects()->IsDynamic(h));
     }},
    {"Purge", [](A* a) {
         UiManager* m = M(a);
         if (m->Objects()) m->Objects()->Purge();
         return 0;
     }},
    {"IsInShutdown", [](A* a) { return B(a, M(a)->InShutdown()); }},
    {"UpdateInternal", [](A* a) { UiManager* m = M(a); m->UpdateInternal(GF(1), 0.0f); return 0; }},
    {"MessageBox", [](A* a) {
         UiManager* m = M(a);
         auto* caption = static_cast<WStr*>(a->GetObject(1, WStr::s_classInfo));
         auto* message = static_cast<WStr*>(a->GetObject(2, WStr::s_classInfo));
         const int style = GI(3);
         // A null caption or message is replaced by an empty literal, so a missing text object
         // does not keep the box from being requested.
         return I(a, m->MessageBox(caption ? caption->GetText() : u"", message ? message->GetText() : u"", style));
     }},
    // Events and engine messages.
    {"SendUiEvent", [](A* a) {
         UiManager* m = M(a);
         // Variables in one declaration are initialised from left to right, so the arguments are
         // still read in script order: six integers at 1 to 6, then two floats at 7 and 8.
         const int id = GI(1), sender = GI(2), target = GI(3), mode = GI(4), i1 = GI(5), i2 = GI(6);
         const float f1 = GF(7), f2 = GF(8);
         m->SendUiEvent(id, sender, target, mode, i1, i2, f1, f2);
         return 0;
     }},
    {"SubscribeUiObjOnEvent", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1), e = GI(2);
         // False covers both a subscription that was turned down and a manager without an event
         // object. The handle and the event id are read before that test, so wrong arguments raise
         // their error in either case.
         return B(a, m->Events() && m->Events()->Subscribe(h, e));
     }},
    {"UnsubscribeUiObjFromEvent", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1), e = GI(2);
         if (m->Events()) m->Events()->Unsubscribe(h, e);
         return 0;
     }},
    {"UnsubscribeUiObjFromAllEvents", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1);
         if (m->Events()) m->Events()->UnsubscribeAll(h);
         return 0;
     }},
    {"SubscribeOnEngineEvent", [](A* a) { UiManager* m = M(a); m->SubscribeOnEngineEvent(GI(1)); return 0; }},
    {"BeginCallbackInfoRegistration", [](A* a) { M(a)->Callbacks().BeginCallbackInfoRegistration(); return 0; }},
    {"EndCallbackInfoRegistration", [](A* a) { M(a)->Callbacks().EndCallbackInfoRegistration(); return 0; }},
    {"RegisterCallbackInfoForEvent", [](A* a) {
         UiManager* m = M(a);
         const int id = GI(1);
         const char* name = GS(2);
         // The number of events comes from the event object and falls back to 0 when there is
         // none; the registration call is made either way.
         const int n = m->Events() ? m->Events()->NumEvents() : 0;
         return B(a, m->Callbacks().RegisterCallbackInfoForEvent(id, name, n));
     }},
    // Focus, capture, cursor and mouse.
    {"SetKeyboardFocus", [](A* a) { UiManager* m = M(a); return B(a, m->SetKeyboardFocus(GI(1))); }},
    {"GetKeyboardFocus", [](A* a) { return I(a, M(a)->FocusWnd()); }},
    {"CaptureMouse", [](A* a) { UiManager* m = M(a); return I(a, m->CaptureMouse(GI(1))); }},
    {"GetMouseCapture", [](A* a) { return I(a, M(a)->GetMouseCapture()); }},
    {"GetMouseX", [](A* a) { return F(a, M(a)->GetMouseX()); }},
    {"GetMouseY", [](A* a) { return F(a, M(a)->GetMouseY()); }},
    {"GetDefaultCursorName", [](A* a) { UiManager* m = M(a); return Str(a, ResourceName(m, m->DefaultCursor())); }},
    {"GetCurrentCursorName", [](A* a) { UiManager* m = M(a); return Str(a, ResourceName(m, m->CurrentCursor())); }},
    {"SetDefaultCursor", [](A* a) { UiManager* m = M(a); m->SetDefaultCursor(GS(1)); return 0; }},
    {"EnableCursor", [](A* a) { UiManager* m = M(a); m->EnableCursor(GB(1)); return 0; }},
    {"IsCursorEnabled", [](A* a) { return B(a, M(a)->IsCursorEnabled()); }},
    {"EnableDXCursor", [](A* a) { UiManager* m = M(a); m->SetDeviceCursorEnabled(GB(1)); return 0; }},
    {"IsDXCursorEnabled", [](A* a) { return B(a, M(a)->DeviceCursorEnabled()); }},
    // Resources, textures and language.
    {"LoadResourceList", [](A* a) { UiManager* m = M(a); return B(a, m->LoadResourceList(GS(1))); }},
    {"LoadResourcesByGroup", [](A* a) { UiManager* m = M(a); return B(a, m->LoadResourcesByGroup(GS(1))); }},
    {"UnloadResourcesByGroup", [](A* a) { UiManager* m = M(a); m->UnloadResourcesByGroup(GS(1)); return 0; }},
    {"ReloadResources", [](A* a) {
         UiManager* m = M(a);
         const uint32_t mask = GU(1);
         const char* un = GS(2);
         m->ReloadResources(mask, un, GS(3));
         return 0;
     }},
    {"GetResourceHandleByName", [](A* a) {
         UiManager* m = M(a);
         const char* name = GS(1);
         return I(a, m->GetResourceHandleByName(name, GI(2)));
     }},
    {"ReferenceResourceHandle", [](A* a) {
         UiManager* m = M(a);
         const int h = GI(1);
         // An invalid handle is dropped here without any sign to the script. A script that has to
         // know calls IsResourceHandleValid itself.
         if (m->IsResourceHandleValid(h)) m->ReferenceResourceHandle(h);
         return 0;
     }},
    {"ReleaseResourceHandle", [](A* a) { UiManager* m = M(a); m->ReleaseResourceHandle(GI(1)); return 0; }},
    {"IsResourceHandleValid", [](A* a) { UiManager* m = M(a); return B(a, m->IsResourceHandleValid(GI(1))); }},
    {"GetResourceByHandle", [](A* a) { UiManager* m = M(a); return O(a, m->GetResourceByHandle(GI(1))); }},
    {"GetWndFrameByHandle", [](A* a) {
         UiManager* m = M(a);
         return O(a, static_cast<vk2Unk*>(m->GetWndFrameByHandle(GI(1))));
     }},
    {"GetCursorByHandle", [](A* a) {
         UiManager* m = M(a);
         return O(a, m->GetCursorByHandle(GI(1)));
     }},
    {"GetStringByName", [](A* a) {
         UiManager* m = M(a);
         // This text is a local that is destroyed when the method returns, so the result has to be
         // an object that outlives it. The shared slot is taken after the name has been read, so a
         // wrong argument does not use up one of the five.
         const std::u16string text = m->GetStringByName(GS(1));
         WStr& s = NextSharedString();
         s.Assign(text.c_str());
         return O(a, &s);
     }},
    {"GetPrototypeByName", [](A* a) { UiManager* m = M(a); return I(a, m->GetPrototypeByName(GS(1))); }},
    {"GetColorByName", [](A* a) { UiManager* m = M(a); return U(a, m->GetColorByName(GS(1))); }},
    {"LoadTexture", [](A* a) {
         UiManager* m = M(a);
         const char* name = GS(1);
         const char* file = GS(2);
         // The rectangle comes as one Quat and fills a single argument position, which is why the
         // flags follow at 4, 5 and 6. Its four floats are copied into uv before the next argument
         // is read.
         const float* q = a->GetQuat(3);
         const UiRect uv{q[0], q[1], q[2], q[3]};
         const bool wh = GB(4), wv = GB(5), quiet = GB(6);
         return I(a, m->LoadTexture(name, file, uv, wh, wv, quiet));
     }},
    {"UnloadTexture", [](A* a) { UiManager* m = M(a); const int h = GI(1); m->UnloadTexture(h, GB(2)); return 0; }},
    {"SetLanguage", [](A* a) { UiManager* m = M(a); return B(a, m->SetLanguage(GS(1))); }},
    {"GetLanguage", [](A* a) { return Str(a, M(a)->GetLanguage()); }},
    // UI states, saved UI and global sounds.
    {"SaveUiStates", [](A* a) { M(a)->SaveUiStates(); return 0; }},
    {"RestoreUiStates", [](A* a) { M(a)->RestoreUiStates(); return 0; }},
    STATE_SET(SetUiStateI, GI(2), v.SetInt(x)),
    STATE_SET(SetUiStateU, GU(2), v.SetUInt(x)),
    STATE_SET(SetUiStateF, GF(2), v.SetFloat(x)),
    STATE_SET(SetUiStateB, GB(2), v.SetBool(x)),
    STATE_SET(SetUiStateS, GS(2), v.SetString(x)),
    STATE_SET(SetUiStateV, a->GetVec3(2), v.SetVector3(x[0], x[1], x[2])),
    STATE_SET(SetUiStateQ, a->GetQuat(2), v.SetQuaternion(x[0], x[1], x[2], x[3])),
    {"GetUiStateI", [](A* a) { return I(a, State(a).AsInt()); }},
    {"GetUiStateU", [](A* a) { return U(a, static_cast<uint32_t>(State(a).AsInt())); }},
    {"GetUiStateF", [](A* a) { return F(a, State(a).AsFloat()); }},
    {"GetUiStateB", [](A* a) { return B(a, State(a).AsBool()); }},
    {"GetUiStateS", [](A* a) { return Str(a, State(a).ToString()); }},
    {"GetUiStateV", [](A* a) {
         const auto v = State(a).AsVector3();
         a->PushVec3(Vec3(v[0], v[1], v[2]));
         // The vector is one script value, not three numbers, so the result count is 1.
         return 1;
     }},
    {"GetUiStateQ", [](A* a) {
         const auto v = State(a).AsVector4();
         a->PushQuat(Quat{v[0], v[1], v[2], v[3]});
         return 1;
     }},
    {"CreateGlobalSound", [](A* a) { UiManager* m = M(a); return O(a, m->CreateGlobalSound(GS(1))); }},
    {"GetGlobalSound", [](A* a) { UiManager* m = M(a); return O(a, m->GetGlobalSound(GS(1))); }},
    {"PlayGlobalSound", [](A* a) {
         UiManager* m = M(a);
         const char* name = GS(1);
         const bool looped = GB(2);
         m->PlayGlobalSound(name, looped, GB(3));
         return 0;
     }},
    {"StopGlobalSound", [](A* a) { UiManager* m = M(a); m->StopGlobalSound(GS(1)); return 0; }},
    {"StopAllGlobalSounds", [](A* a) { M(a)->StopAllGlobalSounds(); return 0; }},
    // Colour and flag functions.
    {"MakeArgb", [](A* a) {
         // M is called for its check alone: the colour and flag functions use nothing of the
         // manager, yet they still insist on the colon form.
         M(a);
         const uint32_t al = GU(1), r = GU(2), g = GU(3);
         return U(a, MakeArgb(al, r, g, GU(4)));
     }},
    {"GetAlpha", [](A* a) { M(a); return ByteGet(a, 3); }},
    {"GetRed", [](A* a) { M(a); return ByteGet(a, 2); }},
    {"GetGreen", [](A* a) { M(a); return ByteGet(a, 1); }},
    {"GetBlue", [](A* a) { M(a); return ByteGet(a, 0); }},
    {"SetAlpha", [](A* a) { M(a); return ByteSet(a, 3); }},
    {"SetRed", [](A* a) { M(a); return ByteSet(a, 2); }},
    {"SetGreen", [](A* a) { M(a); return ByteSet(a, 1); }},
    {"SetBlue", [](A* a) { M(a); return ByteSet(a, 0); }},
    {"HasBitFlag", [](A* a) {
         M(a);
         const uint32_t v = GU(1);
         return B(a, HasBitFlag(v, GU(2)));
     }},
    {"SetBitFlag", [](A* a) {
         M(a);
         const uint32_t v = GU(1);
         // The unsigned result is cast to int, so a value with the top bit set turns negative:
         // 0x80000000 is handed back as -2147483648.
         return I(a, static_cast<int>(SetBitFlag(v, GU(2))));
     }},
    {"ResetBitFlag", [](A* a) {
         M(a);
         const uint32_t v = GU(1);
         return I(a, static_cast<int>(ResetBitFlag(v, GU(2))));
     }},
    {nullptr, nullptr},
};

}  // namespace vk2
