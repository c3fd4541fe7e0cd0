/*
 * Gives scripts access to the animated cameras' times, the text language and two sound calls. Each
 * native checks its arguments first and hands a non-zero check result straight back; otherwise it
 * returns the number of values it pushed. The camera natives read from the running GameApp at the
 * time of the call, while the language natives work on the locale and, for a change, the sound
 * system and the loader.
 */
#include "game/game_natives.h"

#include "app/cameras/cameras.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "game/game_app.h"
#include "game/loading.h"
#include "game/natives/sound_natives.h"
#include "script/native_checks.h"
#include "script/script_server.h"
#include "ui/locale/vk2_locale.h"

namespace vk2 {

namespace {

// Null when no application is running, when it has no camera manager yet, or when the lookup finds
// no such camera; both callers turn that into 0.
const AnimatedCamera* FindCamera(const char* name)
{
    GameApp* game = GetGameApp();
    if (!game || !game->cameras)
        return nullptr;
    return game->cameras->FindAnimatedCamera(name);
}

int CameraAnimationLeftTime(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s"))
        return bad;
    const AnimatedCamera* camera = FindCamera(a->GetString(0));
    // A playing camera of 5 seconds that is 2 seconds in gives 3. A camera that is not playing
    // gives 0, the same as an unknown one.
    a->PushFloat(camera && camera->playing ? camera->duration - camera->time : 0.0f);
    return 1;
}

int CameraAnimationFullTime(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s"))
        return bad;
    const AnimatedCamera* camera = FindCamera(a->GetString(0));
    a->PushFloat(camera ? camera->duration : 0.0f);
    return 1;
}

int SetLanguage(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 1, "s"))
        return bad;
    const char* name = a->GetString(0);
    // Sent before the language is touched, ahead of the reload of texts that follows.
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgRenderSync, 0, 0});
    SoundSystem* sound = SoundSystem::IsAvailable() ? SoundSystem::Get() : nullptr;
    // The id of -1 also records that there is no sound system, so the later tests of music alone
    // are enough to guard the pointer.
    const int32_t music = sound ? sound->GetCategoryId("music") : -1;
    if (music >= 0)
        sound->PauseCategory(music, true);
    StartLoadingIcon();
    cvars::cl_lastLanguage.SetString(name);
    Vk2Locale::SetLanguage(name);
    // The music resumes only after this wait, so it stays paused for the whole of the loading.
    WaitAsyncLoading();
    if (music >= 0)
        sound->PauseCategory(music, false);
    return 0;
}

int GetLanguage(NativeArgs* a)
{
    if (int bad = CheckArgsExactly(a, 0))
        return bad;
    a->PushString(Vk2Locale::GetLanguage());
    return 1;
}

}  // namespace

void RegisterGameNatives(ScriptServer& server)
{
    server.RegisterNative("GetCameraAnimationLeftTime", "float GetCameraAnimationLeftTime( string camera name )",
                          "return animated camera left animation time", CameraAnimationLeftTime);
    server.RegisterNative("GetCameraAnimationFullTime", "float GetCameraAnimationFullTime( string camera name )",
                          "return animated camera full animation time", CameraAnimationFullTime);
    server.RegisterNative("SetLanguage", "void SetLanguage( const char* langName )", "", SetLanguage);
    server.RegisterNative("GetLanguage", "const char* GetLanguage()", "", GetLanguage);
    server.RegisterNative("PlaySoundAt", "int PlaySoundAt( string event name, vec3 position )",
                          "plays a sound event at a place of the world", natives::PlaySoundAt);
    server.RegisterNative("SetSoundscape", "bool SetSoundscape( string name )",
                          "makes a soundscape current; an empty name fades it out", natives::SetSoundscape);
}

}  // namespace vk2
