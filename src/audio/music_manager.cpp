/*
 * Plays the tracks of one script playlist as sound cues and fades between them. PlayPlaylist looks
 * the playlist up in the table found by LoadPlaylists, shuffles its indices and starts the first
 * track that plays; Update calls PlayNext once the current cue's handle has gone stale. One handle
 * holds the current cue and one the cue being faded out, so a further switch cuts off the older
 * fade. Update has to run regularly, as both the fade and the step to the next track happen there.
 */
#include "audio/music_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/sound_system.h"
#include "core/kernel/logger.h"
#include "platform/random.h"
#include "script/script_server.h"

namespace vk2 {
namespace {

MusicManager* g_music = nullptr;

// A random value below n; two draws widen the range past 15 bits.
uint32_t RandomBelow(uint32_t n)
{
    uint32_t r = static_cast<uint32_t>(plat::Random());
    if (n > 32768)
        r = (r << 15) | static_cast<uint32_t>(plat::Random());
    return r % n;
}

void StopNow(int32_t& cue)
{
    if (cue != -1)
        if (SoundSystem* s = SoundSystem::Get())
            s->StopCue(cue);
    cue = -1;
}

}  // namespace

MusicManager* MusicManager::Create()
{
    if (!g_music)
        g_music = new MusicManager;
    return g_music;
}

MusicManager* MusicManager::Get() { return g_music; }

void MusicManager::Destroy()
{
    if (!g_music)
        return;
    g_music->Release();
    delete g_music;
    g_music = nullptr;
}

bool MusicManager::LoadPlaylists()
{
    // The current playlist belongs to the old table, so it is let go before that table is
    // replaced.
    Stop();
    if (!g_scriptServer.IsRunning() || !g_scriptServer.ExecFile(kPlaylistFile))
        VK2_ERROR("MusicManager: failed to load '%s': %s", kPlaylistFile,
                  g_scriptServer.IsRunning() ? g_scriptServer.GetLastError() : "no script server");
    musicTable_.Release();
    if (!g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(musicTable_, "Music"))
        VK2_ERROR("MusicManager: failed to find Musics table");
    return true;
}

void MusicManager::PlayPlaylist(const char* name)
{
    if (!name)
        name = "";
    // Asking for the current playlist lets it run on, lifting a pause, instead of shuffling and
    // starting it again.
    if (std::strcmp(name, playlistName_.CStr()) == 0) {
        if (paused_)
            SetPaused(false);
        return;
    }
    StopNow(fadingCue_);
    fadingCue_ = currentCue_;
    currentCue_ = -1;
    playlist_.Release();
    // A failed switch leaves no playlist current, so asking for the old one
    // again starts it.
    playlistName_.Clear();
    order_.clear();
    position_ = 0;
    if (!musicTable_.IsValid())
        return;
    if (!musicTable_.GetDict(playlist_, name)) {
        VK2_ERROR("MusicManager: Can't find playlist '%s'", name);
        return;
    }
    const int n = playlist_.GetLength();
    if (n <= 0) {
        VK2_ERROR("MusicManager: Playlist '%s' is empty", name);
        return;
    }
    playlistName_ = name;
    order_.resize(static_cast<size_t>(n));
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    // Each entry swaps with a random one at or before it. With three tracks, i = 1 picks from 0..1
    // and i = 2 from 0..2; i itself is included, so an entry may stay where it is.
    for (uint32_t i = 1; i < order_.size(); ++i)
        std::swap(order_[i], order_[RandomBelow(i + 1)]);
    position_ = 0;
    while (position_ < order_.size()) {
        currentCue_ = TryTrack(order_[position_]);
        if (SoundCue::IsValid(currentCue_))
            break;
        ++position_;
    }
    // No track would start. Dropping the playlist keeps Update from trying them all again every
    // frame.
    if (position_ >= order_.size())
        Stop();
}

int32_t MusicManager::TryTrack(uint32_t index)
{
    ScriptDict track;
    if (!playlist_.GetDictAt(track, static_cast<int>(index)))
        return -1;
    return PlayTrack(track);
}

void MusicManager::PlayNext()
{
    const int length = playlist_.IsValid() ? playlist_.GetLength() : 0;
    // The script table may have changed length since the shuffle, so the smaller size keeps
    // position_ inside order_.
    const uint32_t n = std::min<uint32_t>(length > 0 ? static_cast<uint32_t>(length) : 0,
                                          static_cast<uint32_t>(order_.size()));
    if (n == 0)
        return;
    const uint32_t start = position_ % n;
    position_ = (position_ + 1) % n;
    // The track at the present position is tried last: with n = 3 and position 2 the tries go 0,
    // 1, 2. A single track thus repeats, and the loop ends after one round even when none plays.
    for (;;) {
        currentCue_ = TryTrack(order_[position_]);
        if (SoundCue::IsValid(currentCue_) || position_ == start)
            break;
        position_ = (position_ + 1) % n;
    }
}

int32_t MusicManager::PlayTrack(const ScriptDict& track)
{
    const char* sound = nullptr;
    if (!track.GetString("sound", sound) || !sound)
        return -1;
    SoundSystem* s = SoundSystem::Get();
    const int32_t cue = s ? s->PlayCue(kCuePlain, sound, Vec3{}) : -1;
    const char* artist = nullptr;
    const char* title = nullptr;
    if (cue != -1 && trackListener_ && track.GetString("artist", artist) && track.GetString("title", title))
        trackListener_->OnTrack(artist, title);
    return cue;
}

void MusicManager::Update(float frameTime)
{
    if (!paused_ && !SoundCue::IsValid(currentCue_) && playlist_.IsValid())
        PlayNext();
    if (SoundCue::IsValid(fadingCue_)) {
        // The volume falls by the frame time, so a cue at 1.0 is gone after about one second. A
        // pause does not halt this.
        const float v = SoundCue::GetVolume(fadingCue_) - frameTime;
        if (v <= 0)
            StopNow(fadingCue_);
        else
            SoundCue::SetVolume(fadingCue_, v);
    }
}

void MusicManager::Stop()
{
    StopNow(currentCue_);
    StopNow(fadingCue_);
    position_ = 0;
    playlist_.Release();
    playlistName_.Clear();
}

void MusicManager::SetPaused(bool pause)
{
    paused_ = pause;
    SoundCue::SetPaused(currentCue_, pause);
}

const char* MusicManager::GetPlaylistName(int index) const
{
    if (!musicTable_.IsValid() || index < 0)
        return nullptr;
    ScriptDictIterator it(musicTable_);
    if (!it.Begin())
        return nullptr;
    int i = 0;
    do {
        const char* key = nullptr;
        // An entry whose key is not a string still uses up its index and gives null. The name
        // returned lives in a static buffer that the next successful call overwrites.
        if (i++ == index && it.GetKeyString(key)) {
            static FixedString<251> name;
            name = key;
            return name.CStr();
        }
    } while (it.Next());
    return nullptr;
}

int MusicManager::GetPlaylistCount() const { return musicTable_.IsValid() ? musicTable_.CountEntries() : 0; }

void MusicManager::SkipTrack()
{
    if (paused_)
        return;
    StopNow(fadingCue_);
    fadingCue_ = currentCue_;
    currentCue_ = -1;
    if (playlist_.IsValid())
        PlayNext();
}

void MusicManager::Release()
{
    Stop();
    // Swapping with an empty vector also gives back the memory, which clear() would keep.
    std::vector<uint32_t>().swap(order_);
    playlist_.Release();
    musicTable_.Release();
}

}  // namespace vk2
