// The sound console commands: play any event near the listener, stop,
// re-volume and pause sound groups, and drive the music playlists.
#include <algorithm>
#include <cstdlib>

#include "audio/music_manager.h"
#include "audio/sound_system.h"
#include "core/console/console_commands.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "platform/random.h"

namespace vk2 {
namespace {

constexpr const char* kUnavailable = "Error: Sound system unavailable!";

// Token 1 as a group id; -1 (and the error) outside 0..15.
int GroupId(const CommandArgs& args)
{
    // atoi gives 0 for text that is not a number, so such a token addresses group 0.
    const int id = std::atoi(args.Arg(1));
    if (id < 0 || id >= kMaxSoundGroups) {
        VK2_ERROR("Sound group id should be in range [0, %d)", kMaxSoundGroups);
        return -1;
    }
    return id;
}

// The sound system and token 1's group for a group command; null when the
// system is missing (said on the console), unavailable where that matters,
// or the group is out of range or unset.
SoundSystem* GroupTarget(const CommandArgs& args, bool needAvailable, int* id)
{
    SoundSystem* s = SoundSystem::Get();
    if (!s) {
        ConsolePrintf("%s", kUnavailable);
        return nullptr;
    }
    // s_stopGroup passes false, as StopCategory does nothing by itself when sound is unavailable;
    // volume and pause changes are refused here without a message.
    if (needAvailable && !SoundSystem::IsAvailable())
        return nullptr;
    *id = GroupId(args);
    // The range test has to come first, since Group is indexed with the id. After a Shutdown every
    // group holds -1 and is refused here.
    if (*id < 0 || s->Group(*id).categoryId == -1)
        return nullptr;
    return s;
}

// Maps a draw of 0..32767 onto -50..50: 0 gives -50, 16384 about 0 and 32767 gives 50.
float RandomOffset() { return plat::Random() * 100.0f / 32767.0f - 50.0f; }

void Play(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("Usage: /s_play <sound_cue_name> [<0 if not 3d sound>]");
        return;
    }
    SoundSystem* s = SoundSystem::Get();
    if (!s)
        return;
    // A missing third token means positioned, so plain playback has to be asked for with a 0.
    const bool positioned = args.Count() > 2 ? StrToBool(args.Arg(2)) : true;
    const Vec3& at = s->ListenerPosition();
    // Each axis gets its own draw, so the source lies in a cube of side 100 around the listener.
    const Vec3 position{at.x + RandomOffset(), at.y + RandomOffset(), at.z + RandomOffset()};
    s->PlayCue(positioned ? kCuePositioned : kCuePlain, args.Arg(1), position);
}

void StopGroup(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /s_stopGroup <sound group id>");
        return;
    }
    int id = -1;
    SoundSystem* s = GroupTarget(args, false, &id);
    if (!s)
        return;
    s->StopCategory(s->Group(id).categoryId);
}

void SetGroupVolume(const CommandArgs& args)
{
    if (args.Count() < 3) {
        ConsolePrintf("Usage: /s_setGroupVolume <sound group id> <volume scale> [<fade time>]");
        return;
    }
    int id = -1;
    SoundSystem* s = GroupTarget(args, true, &id);
    if (!s)
        return;
    // Numbers out of range are pulled in, not refused: a volume of 1.5 with a fade of 20 becomes
    // 1.0 over 10 seconds. Without a fade token the time is 0, which SoundSystem::SetGroupVolume
    // applies at once.
    const float volume = std::clamp(StrToFloat(args.Arg(2)), 0.0f, 1.0f);
    const float fade = args.Count() > 3 ? std::clamp(StrToFloat(args.Arg(3)), 0.0f, 10.0f) : 0.0f;
    s->SetGroupVolume(id, volume, fade);
}

void PauseGroup(const CommandArgs& args)
{
    if (args.Count() != 3) {
        ConsolePrintf("Usage: /s_pauseGroup <sound group id> <0|1>");
        return;
    }
    int id = -1;
    SoundSystem* s = GroupTarget(args, true, &id);
    if (!s)
        return;
    s->PauseGroup(id, StrToBool(args.Arg(2)));
}

// Looked up on every call, because the manager goes away with the sound system while these
// commands stay registered. On null the music commands do nothing.
MusicManager* Music() { return SoundSystem::Get() ? MusicManager::Get() : nullptr; }

void MusicPlay(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /s_musicPlay <playlist_name>");
        return;
    }
    if (MusicManager* m = Music())
        m->PlayPlaylist(args.Arg(1));
}

void MusicPlayComplete(const CommandArgs& typed, CompletionList& list)
{
    MusicManager* m = Music();
    if (!m || !m->HasPlaylists())
        return;
    const int n = m->GetPlaylistCount();
    // A suggestion is the whole command line, beginning with the command as typed. Entries without
    // a string key give null and are left out.
    for (int i = 0; i < n; ++i)
        if (const char* name = m->GetPlaylistName(i))
            list.AddFormatted("%s %s", typed.Arg(0) ? typed.Arg(0) : "s_musicPlay", name);
}

void MusicNext(const CommandArgs&)
{
    if (MusicManager* m = Music())
        m->SkipTrack();
}

void MusicStop(const CommandArgs&)
{
    // Stopping also drops the playlist, so Update starts no further track until one is played
    // again.
    if (MusicManager* m = Music())
        m->Stop();
}

void MusicPause(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /s_musicPause <0|1>");
        return;
    }
    if (MusicManager* m = Music())
        m->SetPaused(StrToBool(args.Arg(1)));
}

}  // namespace

void RegisterSoundCommands()
{
    // s_play is registered first and stands for all eight commands, so a second sound system
    // registers none of them twice.
    if (FindCommand("s_play"))
        return;  // registered by an earlier sound system
    RegisterCommand("s_play", Play);
    RegisterCommand("s_stopGroup", StopGroup);
    RegisterCommand("s_setGroupVolume", SetGroupVolume);
    RegisterCommand("s_pauseGroup", PauseGroup);
    RegisterCommand("s_musicPlay", MusicPlay, MusicPlayComplete);
    RegisterCommand("s_musicNext", MusicNext);
    RegisterCommand("s_musicStop", MusicStop);
    RegisterCommand("s_musicPause", MusicPause);
}

}  // namespace vk2
