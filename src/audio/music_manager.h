#pragma once
// Music playlists: named arrays of music events in the script table `Music`
// (set by "sound/playlist.lua"), played one track at a time in a shuffled
// order kept while the playlist is current; a replaced track fades out while
// its successor starts. Main thread only.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {

constexpr const char* kPlaylistFile = "sound/playlist.lua";

class MusicTrackListener {
public:
    virtual ~MusicTrackListener() = default;
    virtual void OnTrack(const char* artist, const char* title) = 0;
};

class MusicManager {
public:
    static MusicManager* Create();
    static MusicManager* Get();
    // Release, then delete (sound-system shutdown).
    static void Destroy();

    bool LoadPlaylists();
    void PlayPlaylist(const char* name);
    void PlayNext();
    int32_t PlayTrack(const ScriptDict& track);
    void Update(float frameTime);
    void Stop();
    void SetPaused(bool pause);
    // The key of the index-th entry of `Music`, or null past the end.
    const char* GetPlaylistName(int index) const;
    int GetPlaylistCount() const;
    // The `s_musicNext` step: the current track fades, the next one starts.
    void SkipTrack();
    void Release();

    void SetTrackListener(MusicTrackListener* listener) { trackListener_ = listener; }
    const char* PlaylistName() const { return playlistName_.CStr(); }
    int32_t CurrentCue() const { return currentCue_; }
    int32_t FadingCue() const { return fadingCue_; }
    bool IsPaused() const { return paused_; }
    bool HasPlaylists() const { return musicTable_.IsValid(); }
    uint32_t Position() const { return position_; }
    uint32_t OrderAt(uint32_t i) const { return i < order_.size() ? order_[i] : 0; }

private:
    MusicManager() = default;
    int32_t TryTrack(uint32_t index);

    ScriptDict musicTable_;
    ScriptDict playlist_;
    std::vector<uint32_t> order_;
    uint32_t position_ = 0;
    FixedString<32> playlistName_;
    int32_t currentCue_ = -1;
    int32_t fadingCue_ = -1;
    bool paused_ = false;
    MusicTrackListener* trackListener_ = nullptr;
};

}  // namespace vk2
