#pragma once
// Video playback into a texture: an Ogg Theora file (loose or in a pack)
// decoded on a thread of its own, each frame handed at its time to the main
// thread through a frame buffer and two automatic-reset events; every frame
// the application asks for a new one, uploads it into the dynamic texture
// "videoPlaybackFrame" and records the commands that clear the screen and
// draw it centred with its aspect kept. The first Vorbis stream of the file,
// when the sound layer runs, plays beside it at the video's volume, and
// the end waits (a little) for it. Message 50048 is sent when
// playback ends or is stopped; broadcasts 3 and 4 pause and resume it. One
// global decoder. Main thread, but for the decoding thread.
#include <atomic>
#include <cstdint>

#include "core/kernel/message_bus.h"
#include "core/text/fixed_string.h"

namespace vk2::plat {
class AutoResetEvent;
struct Thread;
class TheoraDecoder;
}  // namespace vk2::plat

namespace vk2::plat::sound {
class PcmStream;
}

namespace vk2 {
class MemPool;
}

namespace vk2::rend {

struct Texture;

constexpr int32_t kMsgVideoEnded = 50048;
constexpr int kMaxVideoWidth = 1280;
constexpr int kMaxVideoHeight = 720;

class VideoDecoder {
public:
    virtual bool Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool Play(const char* path, int32_t flag) = 0;
    virtual bool Update(float seconds) = 0;
    virtual void Draw() = 0;
    virtual void Stop() = 0;
    virtual bool PollEvents() = 0;
    virtual ~VideoDecoder() = default;
    virtual float GetPlaybackTime() const = 0;
};

class DShowVideoDecoder : public VideoDecoder, public BusListener {
public:
    DShowVideoDecoder();
    ~DShowVideoDecoder() override;

    bool Init() override;
    void Shutdown() override;
    bool Play(const char* path, int32_t flag) override;
    bool Update(float seconds) override;
    void Draw() override;
    void Stop() override;
    bool PollEvents() override;
    float GetPlaybackTime() const override { return playbackTime_; }
    void OnMessage(const BusMessage& message) override;

    bool Playing() const { return thread_ != nullptr; }
    bool Paused() const { return paused_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    Texture* FrameTexture() const { return texture_; }
    // The volume in hundredths of decibels, -10000 (silent) to 0.
    int32_t Volume() const { return volume_; }
    // The sound's gain for a volume: 10^(volume / 2000).
    static float GainOf(int32_t volume);
    bool HasSound() const { return sound_ != nullptr; }
    const char* Path() const { return path_.CStr(); }
    // Frames drawn per second of playback so far.
    float AverageFps() const { return playbackTime_ > 0 ? float(framesShown_) / playbackTime_ : 0.0f; }
    static int32_t ComputeVolume();

private:
    static void ThreadMain(void* self);
    void RunThread();
    void Release();
    void ApplyVolume();
    void StartSound();

    FixedString<251> path_;
    bool paused_ = false;
    bool resumed_ = false;
    int listenerIndex_ = -1;
    int32_t flag_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
    float playbackTime_ = 0.0f;
    int32_t volume_ = 0;

    int width_ = 0, height_ = 0;
    Texture* texture_ = nullptr;
    uint8_t* frameBuffer_ = nullptr;
    size_t frameBytes_ = 0;
    MemPool* pool_ = nullptr;
    plat::AutoResetEvent* frameReady_ = nullptr;
    plat::AutoResetEvent* frameConsumed_ = nullptr;
    plat::TheoraDecoder* decoder_ = nullptr;
    plat::sound::PcmStream* sound_ = nullptr;
    double soundTailFrom_ = -1;  // when the picture ended before the sound
    void* file_ = nullptr;  // the FileHandle the thread reads
    plat::Thread* thread_ = nullptr;
    std::atomic<bool> quit_{false};
    std::atomic<bool> threadPaused_{false};
    std::atomic<bool> completed_{false};
    uint32_t framesShown_ = 0;
};

// The one decoder (made on first use).
DShowVideoDecoder* GetVideoDecoder();

}  // namespace vk2::rend
