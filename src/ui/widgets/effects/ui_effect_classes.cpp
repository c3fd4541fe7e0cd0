// The script faces of Effect and EffectsPool on their landed records.
#include <cstring>

#include "core/math/vec2.h"
#include "script/script_method_args.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/effects/ui_effect_layer.h"
#include "ui/widgets/streams/ui_vertex_stream.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

// The static_cast is an unchecked downcast: it holds because both the create hook and the factory
// installed at the end of this file build a UiEffect. Another Effect subclass reaching these
// methods would break it. A null Self stays null through the cast, which is why the methods below
// test the result before using it.
UiEffect* E(A* a) { return static_cast<UiEffect*>(a->Self<Effect>(Effect::s_classInfo)); }
// The same downcast for the pool, resting on NewPoolObject and MakePool both making a
// UiEffectsPool.
UiEffectsPool* P(A* a) { return static_cast<UiEffectsPool*>(a->Self<EffectsPool>(EffectsPool::s_classInfo)); }
// Fetches an effect passed as an argument rather than as the object called on. The result can be
// null, and the pool methods differ in how they treat that: GetEffectId and HasEffect answer -1
// and false themselves, while PushEffect and RemoveEffect hand the null on to the pool.
UiEffect* EffectArg(A* a, int i) { return static_cast<UiEffect*>(a->GetObject(i, Effect::s_classInfo)); }

// Returns the number of values pushed, here one Vec2 and not two floats. Methods that push nothing
// return 0, so a new method has to keep its return value in step with its pushes.
int V2(A* a, float x, float y) {
    a->PushVec2(Vec2(x, y));
    return 1;
}
// Accepts a null effect and one made without a definition. The returned pointer is not a copy: it
// is either a literal or text held by the definition, so it should be used at once, as
// GetAnimationName does.
const char* AnimNameAt(const UiEffect* e, int index) {
    const SpriteEffectDef* d = e ? e->GetDef() : nullptr;
    if (!d) return "";
    // Matches the index stored in the animation, not its place in the list, so an entry with index
    // 3 is found by 3 even if it comes first. An index that no entry carries, negative ones
    // included, falls through to the empty name.
    for (const SpriteEffectAnim& an : d->anims)
        if (an.index == index) return an.name.CStr();
    return "";
}

// The class record receives only a pointer to this table, with no length, so the null pair must
// stay last and new methods go before it. Arguments are numbered from 1; the object itself comes
// through E. With no effect the getters answer neutral values: scale gives 1,1 and not 0,0.
// GetAlpha takes the top byte of the colour, so 0x80FFFFFF gives 128.
const ScriptMethod kEffectMethods[] = {
    {"GetName", [](A* a) { auto* e = E(a); return Str(a, e ? e->GetName() : ""); }},
    {"StartAnimation", [](A* a) { auto* e = E(a); const char* n = a->GetString(1); return B(a, e && e->StartAnimation(n, 1.0f)); }},
    {"StartAnimationSpeed",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         const float s = a->GetFloat(2);
         return B(a, e && e->StartAnimation(n, s));
     }},
    {"RestartAnimation", [](A* a) { if (auto* e = E(a)) e->RestartAnimation(); return 0; }},
    {"StopAnimation", [](A* a) { if (auto* e = E(a)) e->StopAnimation(); return 0; }},
    {"ResumeAnimation", [](A* a) { if (auto* e = E(a)) e->ResumeAnimation(); return 0; }},
    {"IsAnimationPlaying", [](A* a) { auto* e = E(a); return B(a, e && e->IsPlaying()); }},
    {"IsAnimationPaused", [](A* a) { auto* e = E(a); return B(a, e && e->IsPaused()); }},
    {"GetNumAnimations", [](A* a) { auto* e = E(a); return I(a, e && e->GetDef() ? int(e->GetDef()->animCount) : 0); }},
    {"HasAnimation",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         // Three conditions in order: FindAnim is reached only when the effect exists and has a
         // definition, and its pointer then counts as true or false.
         return B(a, e && e->GetDef() && e->GetDef()->FindAnim(n));
     }},
    {"GetCurAnimation", [](A* a) { auto* e = E(a); return Str(a, e ? e->CurrentAnimationName() : ""); }},
    {"GetAnimationName", [](A* a) { auto* e = E(a); const int i = a->GetInt(1); return Str(a, AnimNameAt(e, i)); }},
    {"GetAnimationLength",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         const SpriteEffectAnim* an = e && e->GetDef() ? e->GetDef()->FindAnim(n) : nullptr;
         // An unknown name gives 0, the same answer as an animation whose cycleTime is 0.
         // HasAnimation tells the two apart.
         return F(a, an ? an->cycleTime : 0.0f);
     }},
    {"SetAnimationTime", [](A* a) { auto* e = E(a); const float t = a->GetFloat(1); if (e) e->SetAnimationTime(t); return 0; }},
    {"SetAnimationSpeed", [](A* a) { auto* e = E(a); const float s = a->GetFloat(1); if (e) e->SetAnimationSpeed(s); return 0; }},
    {"Update", [](A* a) { auto* e = E(a); const float dt = a->GetFloat(1); if (e) e->Update(dt); return 0; }},
    {"Render", [](A* a) { if (auto* e = E(a)) e->Render(); return 0; }},

    {"LinkWnd",
     [](A* a) {
         auto* e = E(a);
         const int w = a->GetInt(1);
         const char* n = a->GetString(2);
         const int m = a->GetInt(3);
         // Scripts pass the window first and the object name second, while the C++ method takes
         // the name first. The mask combines EffectProperty bits: 6 is kEffPosition plus kEffSize.
         return B(a, e && e->LinkWnd(n, w, m));
     }},
    {"UnlinkWnd",
     [](A* a) {
         auto* e = E(a);
         const int w = a->GetInt(1);
         // The name is an optional last argument, read only when the count reaches 3.
         const char* n = a->Count() >= 3 ? a->GetString(2) : "";
         if (e) e->UnlinkWnd(n, w);
         return 0;
     }},
    {"LinkLayer",
     [](A* a) {
         auto* e = E(a);
         const int w = a->GetInt(1), l = a->GetInt(2);
         const char* n = a->GetString(3);
         const int m = a->GetInt(4);
         return B(a, e && e->LinkLayer(n, w, l, m));
     }},
    {"UnlinkLayer",
     [](A* a) {
         auto* e = E(a);
         const int w = a->GetInt(1), l = a->GetInt(2);
         // One more than in UnlinkWnd, because the layer number pushes the optional name back to
         // position 3.
         const char* n = a->Count() >= 4 ? a->GetString(3) : "";
         if (e) e->UnlinkLayer(n, w, l);
         return 0;
     }},
    {"HasObject", [](A* a) { auto* e = E(a); const char* n = a->GetString(1); return B(a, e && e->ObjectByName(n)); }},
    {"GetObjIdByName",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         EffectObject* o = e ? e->ObjectByName(n) : nullptr;
         // The id is the object's offset from the first element of the effect's contiguous object
         // list, so the third object gives 2. Object(0) can't be null here, since finding o means
         // the list has an element. The ById methods below take this same number.
         return I(a, o ? int(o - e->Object(0)) : -1);
     }},
    {"GetObjPos",
     [](A* a) {
         auto* e = E(a);
         EffectObject* o = e ? e->ObjectByName(a->GetString(1)) : nullptr;
         // A missing object reads as 0,0, just like one placed at the origin; HasObject separates
         // the cases.
         return V2(a, o ? o->x : 0.0f, o ? o->y : 0.0f);
     }},
    {"SetObjPos",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         const float* v = a->GetVec2(2);
         if (EffectObject* o = e ? e->ObjectByName(n) : nullptr) o->SetPos(v[0], v[1]);
         return 0;
     }},
    {"GetObjSize",
     [](A* a) {
         auto* e = E(a);
         EffectObject* o = e ? e->ObjectByName(a->GetString(1)) : nullptr;
         return V2(a, o ? o->w : 0.0f, o ? o->h : 0.0f);
     }},
    {"SetObjSize",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         const float* v = a->GetVec2(2);
         if (EffectObject* o = e ? e->ObjectByName(n) : nullptr) o->SetSize(v[0], v[1]);
         return 0;
     }},
    {"GetObjAlpha",
     [](A* a) {
         auto* e = E(a);
         EffectObject* o = e ? e->ObjectByName(a->GetString(1)) : nullptr;
         // Opacity is a byte, so the result lies between 0 and 255, and a missing object reads as
         // 0.
         return U(a, o ? o->opacity : 0u);
     }},
    {"GetObjPosById",
     [](A* a) {
         auto* e = E(a);
         // The cast lets one upper bound check in Object reject negative ids too: -1, which
         // GetObjIdByName gives for an unknown name, becomes 4294967295, is past the end and
         // yields null.
         EffectObject* o = e ? e->Object(uint32_t(a->GetInt(1))) : nullptr;
         return V2(a, o ? o->x : 0.0f, o ? o->y : 0.0f);
     }},
    {"SetObjPosById",
     [](A* a) {
         auto* e = E(a);
         const int i = a->GetInt(1);
         const float* v = a->GetVec2(2);
         if (EffectObject* o = e ? e->Object(uint32_t(i)) : nullptr) o->SetPos(v[0], v[1]);
         return 0;
     }},
    {"GetObjSizeById",
     [](A* a) {
         auto* e = E(a);
         EffectObject* o = e ? e->Object(uint32_t(a->GetInt(1))) : nullptr;
         return V2(a, o ? o->w : 0.0f, o ? o->h : 0.0f);
     }},
    {"SetObjSizeById",
     [](A* a) {
         auto* e = E(a);
         const int i = a->GetInt(1);
         const float* v = a->GetVec2(2);
         if (EffectObject* o = e ? e->Object(uint32_t(i)) : nullptr) o->SetSize(v[0], v[1]);
         return 0;
     }},
    {"GetObjAlphaById",
     [](A* a) {
         auto* e = E(a);
         EffectObject* o = e ? e->Object(uint32_t(a->GetInt(1))) : nullptr;
         return U(a, o ? o->opacity : 0u);
     }},

    {"SetSpriteTexture",
     [](A* a) {
         auto* e = E(a);
         const char* n = a->GetString(1);
         const int h = a->GetInt(2);
         if (SpriteInstance* s = e ? e->SpriteByName(n) : nullptr) s->SetTexture(h);
         return 0;
     }},
    {"GetSpriteTexture",
     [](A* a) {
         auto* e = E(a);
         SpriteInstance* s = e ? e->SpriteByName(a->GetString(1)) : nullptr;
         // Hands out the handle as stored, without adding a reference; -1 means that no sprite has
         // this name.
         return I(a, s ? s->texture : -1);
     }},
    {"GetOwner", [](A* a) { auto* e = E(a); return I(a, e ? e->Owner() : 0); }},
    {"SetPos", [](A* a) { auto* e = E(a); const float* v = a->GetVec2(1); if (e) e->SetPos(v[0], v[1]); return 0; }},
    {"GetPos", [](A* a) { auto* e = E(a); return V2(a, e ? e->X() : 0.0f, e ? e->Y() : 0.0f); }},
    {"SetScale", [](A* a) { auto* e = E(a); const float* v = a->GetVec2(1); if (e) e->SetScale(v[0], v[1]); return 0; }},
    {"GetScale", [](A* a) { auto* e = E(a); return V2(a, e ? e->ScaleX() : 1.0f, e ? e->ScaleY() : 1.0f); }},
    {"SetAlpha", [](A* a) { auto* e = E(a); const uint32_t v = a->GetUInt(1); if (e) e->SetAlpha(v); return 0; }},
    {"GetAlpha", [](A* a) { auto* e = E(a); return U(a, e ? e->Colour() >> 24 : 0u); }},
    {"SetColor", [](A* a) { auto* e = E(a); const uint32_t v = a->GetUInt(1); if (e) e->SetColor(v); return 0; }},
    {"GetColor", [](A* a) { auto* e = E(a); return U(a, e ? e->Colour() : 0u); }},
    {nullptr, nullptr},
};

// Closed by a null pair like the effect table. Lookups that fail give a null object or -1, never
// an error from this layer.
const ScriptMethod kPoolMethods[] = {
    {"GetNumEffects", [](A* a) { auto* p = P(a); return I(a, p ? p->Count() : 0); }},
    {"GetEffectById", [](A* a) { auto* p = P(a); const int i = a->GetInt(1); return O(a, p ? p->At(i) : nullptr); }},
    {"GetEffectByName", [](A* a) { auto* p = P(a); const char* n = a->GetString(1); return O(a, p ? p->ByName(n) : nullptr); }},
    {"GetEffectId", [](A* a) { auto* p = P(a); UiEffect* e = EffectArg(a, 1); return I(a, p && e ? p->IndexOf(e) : -1); }},
    {"PushEffect", [](A* a) { auto* p = P(a); UiEffect* e = EffectArg(a, 1); return I(a, p ? p->PushEffect(e) : -1); }},
    {"AddEffect",
     [](A* a) {
         auto* p = P(a);
         const char* n = a->GetString(1);
         const int owner = a->Count() >= 2 ? a->GetInt(2) : 0;
         return O(a, p ? p->AddEffect(n, owner) : nullptr);
     }},
    {"RemoveEffect", [](A* a) { auto* p = P(a); UiEffect* e = EffectArg(a, 1); if (p) p->RemoveEffect(e); return 0; }},
    {"RemoveEffectById", [](A* a) { auto* p = P(a); const int i = a->GetInt(1); if (p) p->RemoveEffectById(i); return 0; }},
    {"HasEffect", [](A* a) { auto* p = P(a); UiEffect* e = EffectArg(a, 1); return B(a, p && e && p->IndexOf(e) >= 0); }},
    {"Update", [](A* a) { auto* p = P(a); const float dt = a->GetFloat(1); if (p) p->Update(dt); return 0; }},
    {"Render", [](A* a) { if (auto* p = P(a)) p->Render(); return 0; }},
    {"Clear", [](A* a) { if (auto* p = P(a)) p->Clear(); return 0; }},
    {"Reserve", [](A* a) { auto* p = P(a); const uint32_t n = a->GetUInt(1);
         if (p) {
             // The count is read and compared as unsigned before it is narrowed. A value such as
             // 3000000000 would turn negative as an int32_t; here it is cut to kMaxEntries,
             // 536870912, and whatever reaches the other branch is smaller and fits.
             if (n >= uint32_t(UiEffectsPool::kMaxEntries)) p->Reserve(UiEffectsPool::kMaxEntries);
             else p->Reserve(int32_t(n));
         }
         return 0; }},
    {"SwapEffects", [](A* a) { auto* p = P(a); const int x = a->GetInt(1), y = a->GetInt(2); if (p) p->SwapEffects(x, y); return 0; }},
    {"PopEffect", [](A* a) { if (auto* p = P(a)) p->PopEffect(); return 0; }},
    {"StopAnimation", [](A* a) { if (auto* p = P(a)) p->StopAnimation(); return 0; }},
    {nullptr, nullptr},
};

// Creation by class name has no resource to work from, so the effect has no definition, and the
// GetDef tests in the methods above are needed for such objects.
vk2Unk* NewEffectObject() { return new UiEffect(); }
vk2Unk* NewPoolObject() { return new UiEffectsPool(); }
// The factory route, used where a resource handle is at hand. The constructor takes over one
// reference on it, so the caller must not release that reference again.
Effect* MakeEffect(int32_t resource, int32_t owner) { return new UiEffect(resource, owner); }
EffectsPool* MakePool() { return new UiEffectsPool(); }

}  // namespace

// Both records are filled in before they are registered by name, so a lookup by name finds
// methods, create hook and size together.
void InstallEffectClasses() {
    InstallSpriteEffectReader();
    // The record keeps the pointer, which stays valid because the table has static storage.
    Effect::s_classInfo.methods = kEffectMethods;
    Effect::s_classInfo.create = NewEffectObject;
    // The size must be that of the class the create hook builds, not of the Effect base; change
    // the two together.
    Effect::s_classInfo.instanceSize = sizeof(UiEffect);
    Effect::SetFactory(MakeEffect);
    EffectsPool::s_classInfo.methods = kPoolMethods;
    EffectsPool::s_classInfo.create = NewPoolObject;
    EffectsPool::s_classInfo.instanceSize = sizeof(UiEffectsPool);
    EffectsPool::SetFactory(MakePool);
    SetUiScriptClassRecord("Effect", &Effect::s_classInfo);
    SetUiScriptClassRecord("EffectsPool", &EffectsPool::s_classInfo);
    // The layer and stream classes set themselves up in their own functions; calling them here
    // lets one call install the whole group.
    InstallEffectLayerClass();
    InstallStreamClasses();
}

}  // namespace vk2
