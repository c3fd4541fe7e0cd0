#include "game/natives/sound_natives.h"

#include "audio/sound_system.h"
#include "audio/soundscape_manager.h"
#include "script/native_checks.h"
#include "script/script_types.h"

#include <string_view>

namespace vk2::natives {

int PlaySoundAt(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 2, "s."))
        return bad;
    const float* p = a->GetType(1) == kScriptVec3 ? a->GetVec3(1) : nullptr;
    if (!p)
        return a->Fail("Bad #1 argument type: vec3 expected");
    SoundSystem* sound = SoundSystem::Get();
    // The sound system logs a cue it cannot start; without one nothing sounds.
    a->PushInt(sound ? sound->PlayCue(kCuePositioned, a->GetString(0), Vec3{p[0], p[1], p[2]}) : -1);
    return 1;
}

int SetSoundscape(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 1, "s"))
        return bad;
    const char* name = a->GetString(0);
    SoundscapeManager* scapes = SoundscapeManager::Get();
    if (!scapes) {
        a->PushBool(false);
        return 1;
    }
    if (!name[0]) {
        scapes->StopSoundscape(false);
        a->PushBool(true);
        return 1;
    }
    // An unknown name leaves no soundscape current (the caller tells).
    scapes->SetSoundscape(name);
    a->PushBool(std::string_view(scapes->CurrentName()) == name);
    return 1;
}

}  // namespace vk2::natives
