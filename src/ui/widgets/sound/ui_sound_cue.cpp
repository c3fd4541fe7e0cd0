/*
 * Connects script calls on a UI sound to cues of the sound system. Each object carries a cue name
 * and the handle of the cue it last started: SetSound stores the name, Play hands it to the sound
 * system and keeps the returned handle, and IsPlaying, Stop and the destructor work on that
 * handle. Changing the name therefore has no effect on a cue that is already running until the
 * next Play. InstallUiSoundClass puts the method table and the creators into the shared class
 * record.
 */
#include "ui/widgets/sound/ui_sound_cue.h"

#include <cstring>

#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "script/script_method_args.h"
#include "ui/natives/native_push.h"
#include "ui/natives/ui_script_classes.h"

namespace vk2 {

using namespace native_push;
using A = ScriptMethodArgs;

namespace {

// The downcast relies on both creators below making UiSoundCue objects. The result can be null, so
// each method tests it before use.
UiSoundCue* S(A* a) { return static_cast<UiSoundCue*>(a->Self<UiSound>(UiSound::s_classInfo)); }

// The table carries no length: the pair of nulls marks its end, so new methods go before it.
const ScriptMethod kSoundMethods[] = {
    {"GetSound", [](A* a) { return I(a, -1); }},
    {"GetSoundName", [](A* a) { auto* s = S(a); return Str(a, s ? s->GetName() : ""); }},
    {"SetSound",
     [](A* a) {
         if (auto* s = S(a)) s->SetSound(a->GetString(1));
         return 1;
     }},
    {"IsPlaying", [](A* a) { auto* s = S(a); return B(a, s && s->IsPlaying()); }},
    {"Play",
     [](A* a) {
         if (auto* s = S(a)) s->Play();
         return 1;
     }},
    {"Stop",
     [](A* a) {
         if (auto* s = S(a)) s->Stop();
         return 1;
     }},
    {"IsLooped", [](A* a) { auto* s = S(a); return B(a, s && s->loop); }},
    {"SetLooped",
     [](A* a) {
         if (auto* s = S(a)) s->loop = a->GetBool(1);
         return 1;
     }},
    {"IsPaused", [](A* a) { return B(a, false); }},
    {"Pause",
     [](A* a) {
         (void)a->GetBool(1);
         return 1;
     }},
    {"AllowInterruptPrevious",
     [](A* a) {
         if (auto* s = S(a)) s->allowInterruptPrevious = a->GetBool(1);
         return 1;
     }},
    {"IsPreviousIterruptingAllowed", [](A* a) { auto* s = S(a); return B(a, s && s->allowInterruptPrevious); }},
    {nullptr, nullptr},
};

vk2Unk* NewSound() { return new UiSoundCue(); }
UiSound* NewSoundObject() { return new UiSoundCue(); }

}  // namespace

void InstallUiSoundClass() {
    UiSound::s_classInfo.methods = kSoundMethods;
    UiSound::s_classInfo.create = NewSound;
    // The size must be that of the type NewSound creates, not of the UiSound base that owns the
    // record.
    UiSound::s_classInfo.instanceSize = sizeof(UiSoundCue);
    UiSound::SetFactory(NewSoundObject);
    SetUiScriptClassRecord("UiSound", &UiSound::s_classInfo);
}

UiSoundCue::~UiSoundCue() { StopUiSoundCue(cueHandle); }

void UiSoundCue::SetSound(const char* name) {
    // Replaced before the length test, since strlen on null is undefined.
    if (!name) name = "";
    if (std::strlen(name) > kMaxNameLength) {
        VK2_ERROR("UiSound: cue name '%s' is longer than %u characters", name, kMaxNameLength);
        return;
    }
    m_name = name;
    if (!*name) return;
    // Only asks whether the project has the event: no instance, no load.
    if (plat::sound::EventSystem* events = SoundSystem::GetEventSystem()) (void)events->GetEventInfo(name);
}

// While the last cue still plays, a call without allowInterruptPrevious does nothing. With it, the
// old cue is stopped first, because its handle is about to be overwritten and could not be stopped
// through this object afterwards.
void UiSoundCue::Play() {
    if (cueHandle != -1 && IsUiSoundCuePlaying(cueHandle)) {
        if (!allowInterruptPrevious) return;
        StopUiSoundCue(cueHandle);
    }
    SoundSystem* sound = SoundSystem::Get();
    // Without a sound system the handle becomes -1, which makes the next Play skip the playing
    // test.
    cueHandle = sound ? sound->PlayCue(kCuePlain, m_name.CStr(), Vec3()) : -1;
}

bool UiSoundCue::IsPlaying() const { return IsUiSoundCuePlaying(cueHandle); }

void UiSoundCue::Stop() { StopUiSoundCue(cueHandle); }

}  // namespace vk2
