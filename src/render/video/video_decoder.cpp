/*
 * Plays a Theora video by decoding on a separate thread and drawing through a dynamic texture.
 * Play opens the file, builds the buffer, texture and events, and starts the thread last; the
 * thread paces frames by a steady clock. One shared frame buffer passes between the sides:
 * frameConsumed_ allows the thread to fill it, frameReady_ lets Update report it, and Draw uploads
 * it and signals frameConsumed_ again. PollEvents must be called repeatedly, as it notices the end
 * of the stream, tears playback down and sends the end message. Release joins the thread before
 * freeing what the thread uses.
 */
#include "render/video/video_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "platform/audio/sound_events.h"
#include "platform/threads/auto_event.h"
#include "platform/threads/thread.h"
#include "platform/video/theora_decoder.h"
#include "render/commands/render_commands.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"

namespace vk2::rend {

namespace {

constexpr uint32_t kMissingFile = 0x80070002u;  // the system's "file not found"
constexpr uint32_t kUnreadable = 0x80004005u;   // any other failure
constexpr uint32_t kNoThread = 0x8007000Eu;     // out of resources
// Used on both sides of the exchange: the thread waits this long for the buffer before dropping a
// frame, and Update may block its caller this long for a new one.
constexpr uint32_t kFrameWaitMs = 30;
// How long the end waits for the sound once the last frame is out.
constexpr double kSoundTailSeconds = 2.0;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Read callback for the decoder, with the FileHandle as user pointer. A missing handle or stream
// is reported as -1, distinct from a read of zero bytes.
int ReadFromHandle(void* user, void* buffer, int bytes)
{
    FileHandle* file = static_cast<FileHandle*>(user);
    Stream* stream = file ? file->GetStream() : nullptr;
    return stream ? int(stream->Read(buffer, uint32_t(bytes))) : -1;
}

void SendEnd()
{
    if (MessageBus* bus = GetMessageBus())
        bus->Send(BusMessage{kMsgVideoEnded, 0, 0});
}

}  // namespace

DShowVideoDecoder* GetVideoDecoder()
{
    static DShowVideoDecoder decoder;
    return &decoder;
}

DShowVideoDecoder::DShowVideoDecoder() = default;

DShowVideoDecoder::~DShowVideoDecoder()
{
    // Must come before the pool is deleted, because Release returns the frame buffer to it.
    Release();
    delete pool_;
}

// Can be called again: a running video is torn down without an end message, while the pool and the
// listener registration are kept once made.
bool DShowVideoDecoder::Init()
{
    Release();
    path_.Clear();
    paused_ = resumed_ = finished_ = stopped_ = false;
    playbackTime_ = 0.0f;
    if (!pool_)
        pool_ = new MemPool("DShow", 0);
    // A negative index means not registered, so a call made before the message bus existed is made
    // good by a later one.
    if (listenerIndex_ < 0)
        if (MessageBus* bus = GetMessageBus()) {
            listenerIndex_ = bus->AddListener(this);
            if (listenerIndex_ >= 0)
                bus->EnableListener(listenerIndex_, true);
        }
    return true;
}

void DShowVideoDecoder::Shutdown()
{
    Release();
    if (listenerIndex_ >= 0)
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerIndex_);
    listenerIndex_ = -1;
}

// Volume in hundredths of a decibel, from -10000 (silent) to 0 (full). Each halving of the product
// takes off 1000: 0.5 gives -1000 and 0.25 gives -2000. Products above 1 are clamped to 0, and the
// negated test below also catches a value that is not a number.
int32_t DShowVideoDecoder::ComputeVolume()
{
    if (cvars::s_soundEnable.GetInt() == 0)
        return -10000;
    const float v = cvars::s_masterVolume.GetFloat() * cvars::s_fxVolume.GetFloat();
    if (!(v > 0.0f))
        return -10000;
    return int32_t(std::clamp(1000.0f * std::log2(v), -10000.0f, 0.0f));
}

float DShowVideoDecoder::GainOf(int32_t volume)
{
    // Hundredths of a decibel to a linear factor: 0 gives 1.0 and -2000 gives 0.1. The lowest
    // volume, -10000, gives 0.00001, not exactly zero.
    return std::pow(10.0f, float(volume) / 2000.0f);
}

// Update calls this each time, so changes to the sound settings are heard while a video plays.
void DShowVideoDecoder::ApplyVolume()
{
    volume_ = ComputeVolume();
    if (sound_)
        sound_->SetGain(GainOf(volume_));
}

// Opens the same path a second time for the sound, apart from the handle the video decoder reads.
// Failure is not fatal: sound_ stays null and the picture plays alone.
void DShowVideoDecoder::StartSound()
{
    if (!decoder_ || !decoder_->HasVorbis())
        return;
    // Opened held, so that its first samples already have the volume.
    std::string error;
    std::unique_ptr<plat::sound::PcmStream> sound = plat::sound::PcmStream::Open(path_.CStr(), true, error);
    if (!sound) {
        // Without a sound device the video is silent, as the game is.
        if (error != "no sound device")
            VK2_WARNING("DShowVideoDecoder::Play: the sound of %s does not play: %s", path_.CStr(), error.c_str());
        return;
    }
    sound_ = sound.release();
    ApplyVolume();
    // Lets the held stream go, unless a pause is in force; then it stays held until the resume
    // message.
    sound_->SetPaused(paused_);
}

bool DShowVideoDecoder::Play(const char* path, int32_t flag)
{
    // A video still running is stopped, which sends its end message. One that had just completed
    // has been released and reported by PollEvents itself.
    if (PollEvents())
        Stop();
    flag_ = flag;
    playbackTime_ = 0.0f;
    path_ = path ? path : "";
    if (!pool_)
        Init();

    // Until they are stored in the members further down, the file and decoder belong to this
    // function, so each early return deletes them. The decoder goes first because it reads through
    // the file.
    auto* file = new FileHandle();
    FileServer::OpenFile(path_.CStr(), *file, kStreamRead);
    if (!file->IsOpen()) {
        VK2_ERROR("DShowVideoDecoder::Play: Could not load specified video file: %s (hr = %X)", path_.CStr(),
                  FileServer::FileExists(path_.CStr()) ? kUnreadable : kMissingFile);
        delete file;
        return false;
    }
    auto* decoder = new plat::TheoraDecoder();
    const plat::TheoraDecoder::OpenResult opened = decoder->Open(plat::VideoSource{file, ReadFromHandle});
    if (opened != plat::TheoraDecoder::OpenResult::kOk) {
        if (opened == plat::TheoraDecoder::OpenResult::kReadFailed)
            VK2_ERROR("DShowVideoDecoder::Play: Could not load specified video file: %s (hr = %X)", path_.CStr(),
                      kUnreadable);
        else
            VK2_ERROR("DShowVideoDecoder::Play: Couldn't set output pins");
        delete decoder;
        delete file;
        return false;
    }
    const int w = decoder->Width(), h = decoder->Height();
    if (w > kMaxVideoWidth || h > kMaxVideoHeight) {
        VK2_ERROR("Video resolution (%dx%d) is too big, maximum 1280x720 allowed", w, h);
        VK2_ERROR("DShowVideoDecoder::Play: Couldn't set output pins");
        delete decoder;
        delete file;
        return false;
    }
    // The frame texture and buffer, made here on the main thread.
    texture_ = CreateDynamicTexture("videoPlaybackFrame", uint32_t(w), uint32_t(h), kDynTexA8R8G8B8, false);
    // This reference is the one Release gives back.
    AddTextureRef(texture_);
    frameBytes_ = size_t(w) * size_t(h) * 4;
    frameBuffer_ = static_cast<uint8_t*>(pool_->Alloc(frameBytes_));
    if (!frameBuffer_) {
        VK2_ERROR("DShowVideoDecoder::Play: Could not create texture renderer object!");
        ReleaseTexture(texture_);
        texture_ = nullptr;
        delete decoder;
        delete file;
        return false;
    }
    // A Draw that comes before the first decoded frame then shows zero pixels instead of
    // uninitialised memory.
    std::memset(frameBuffer_, 0, frameBytes_);
    width_ = w;
    height_ = h;
    decoder_ = decoder;
    file_ = file;
    // The starting states differ on purpose: no frame is ready yet, but the buffer counts as
    // consumed, so the thread can hand over its first frame without waiting for a Draw.
    frameReady_ = new plat::AutoResetEvent(false);
    frameConsumed_ = new plat::AutoResetEvent(true);
    quit_ = false;
    // A pause received earlier carries over, so the thread starts out held.
    threadPaused_ = paused_;
    completed_ = false;
    finished_ = stopped_ = false;
    resumed_ = false;
    framesShown_ = 0;
    soundTailFrom_ = -1;
    ApplyVolume();
    StartSound();
    // Started after everything else, since RunThread uses the decoder, the buffer size and the
    // events without checking them. If it fails, the members already own all of it and Release
    // cleans up.
    thread_ = plat::CreateThread(ThreadMain, this, "video_decoder_thread");
    if (!thread_) {
        VK2_ERROR("DShowVideoDecoder::Play: Could not run the DirectShow graph (hr = %x)", kNoThread);
        Release();
        return false;
    }
    return true;
}

void DShowVideoDecoder::ThreadMain(void* self)
{
    static_cast<DShowVideoDecoder*>(self)->RunThread();
}

// Decodes into a private buffer, waits for the frame's time, then copies it to the shared one. A
// frame is due at its index times the frame duration: at 25 frames a second, frame 10 is due 0.4 s
// after the start. Multiplying, instead of adding up steps, keeps rounding errors from growing.
void DShowVideoDecoder::RunThread()
{
    using Clock = std::chrono::steady_clock;
    std::vector<uint8_t> frame(frameBytes_);
    const double step = decoder_->FrameDuration();
    double shown = 0.0;  // seconds of video handed over
    Clock::time_point start = Clock::now();
    Clock::time_point pausedAt{};
    bool wasPaused = false;
    uint32_t index = 0;
    while (!quit_) {
        if (threadPaused_) {
            // The clock holds while paused.
            if (!wasPaused)
                pausedAt = Clock::now();
            wasPaused = true;
            plat::SleepMs(2);
            continue;
        }
        if (wasPaused) {
            // Moving the start forward by the length of the pause keeps due times in played time.
            // After a pause of 2 s the next frame is not 2 s late.
            start += Clock::now() - pausedAt;
            wasPaused = false;
        }
        if (!decoder_->NextFrame(frame.data(), frame.size()))
            break;
        shown = double(index++) * step;
        // The frame waits for its time.
        while (!quit_ && !threadPaused_) {
            const double now = std::chrono::duration<double>(Clock::now() - start).count();
            if (now >= shown)
                break;
            // Sleeps in slices of at most 6 ms, so that a quit or pause is noticed soon: 40 ms to
            // go sleeps 6, 2.3 ms to go sleeps 3. A pause also ends this loop, and the frame in
            // hand is passed on before the thread holds.
            plat::SleepMs(uint32_t(std::min(5.0, (shown - now) * 1000.0)) + 1);
        }
        if (quit_)
            break;
        // Not taken within the wait: the frame is dropped.
        if (frameConsumed_->Wait(kFrameWaitMs)) {
            // The successful wait cleared the event, so the buffer is not written again until Draw
            // or Release signals it.
            std::memcpy(frameBuffer_, frame.data(), std::min(frame.size(), frameBytes_));
            frameReady_->Set();
        }
    }
    // Set on every way out of the loop. The thread cannot tear playback down itself, because
    // Release joins it; PollEvents acts on this flag instead.
    completed_ = true;
}

// False means no new frame arrived within the wait. Without a running video it returns true at
// once.
bool DShowVideoDecoder::Update(float seconds)
{
    if (!thread_)
        return true;
    playbackTime_ += seconds;
    ApplyVolume();
    if (!resumed_)
        return frameReady_->Wait(kFrameWaitMs);
    // First update after a resume: both events are cleared and true is returned without waiting.
    // The Draw that follows shows the buffer as it stands and signals frameConsumed_, which starts
    // the exchange again.
    resumed_ = false;
    frameReady_->Reset();
    frameConsumed_->Reset();
    return true;
}

void DShowVideoDecoder::Draw()
{
    resumed_ = false;
    CmdClear(1, 0);
    if (!thread_ || !texture_)
        return;
    // The buffer's rows run bottom first; the texture's top first.
    std::vector<uint32_t> rows(size_t(width_) * size_t(height_));
    const size_t rowBytes = size_t(width_) * 4;
    for (int r = 0; r < height_; ++r)
        std::memcpy(&rows[size_t(r) * size_t(width_)], frameBuffer_ + size_t(height_ - 1 - r) * rowBytes, rowBytes);
    if (!WriteTexturePixels(rows.data(), uint32_t(width_), texture_, uint32_t(height_)))
        VK2_ERROR("cannot lock texture surface");
    ++framesShown_;
    const float W = float(cvars::r_width.GetInt()), H = float(cvars::r_height.GetInt());
    // The smaller ratio fits the whole picture and centres it, leaving bars on the other axis. A
    // 640x480 video on a 1920x1080 screen scales by 2.25 to 1440x1080, from x = 240 to 1680.
    const float s = std::min(W / float(width_), H / float(height_));
    const int left = int16_t(W / 2 - s * float(width_) / 2), right = int16_t(W / 2 + s * float(width_) / 2);
    const int top = int16_t(H / 2 - s * float(height_) / 2), bottom = int16_t(H / 2 + s * float(height_) / 2);
    CmdDrawScreenRect(texture_, left, bottom, right, top, 1.0f);
    // Only now may the thread overwrite the buffer; signalled before the row copy above, a frame
    // could be torn.
    frameConsumed_->Set();
}

// True while the video, or the tail of its sound, is still playing. The call that finds the end
// does the teardown and sends the message, then returns false.
bool DShowVideoDecoder::PollEvents()
{
    if (!thread_)
        return false;
    if (!completed_)
        return true;
    // The sound plays out, but the end never waits long for it.
    if (sound_ && !sound_->Finished()) {
        const double now = NowSeconds();
        // A negative value means the tail has not begun. While paused the mark is renewed at each
        // poll, so the pause does not use up the two seconds.
        if (soundTailFrom_ < 0 || paused_)
            soundTailFrom_ = now;
        if (now - soundTailFrom_ < kSoundTailSeconds)
            return true;
    }
    // The end of the stream is the completion.
    Release();
    finished_ = true;
    stopped_ = false;
    // Sent after Release, when the resources are already gone. finished_ is true only across this
    // call.
    SendEnd();
    finished_ = false;
    return false;
}

void DShowVideoDecoder::Stop()
{
    // Read before Release, which clears thread_.
    const bool wasPlaying = thread_ != nullptr;
    Release();
    stopped_ = true;
    finished_ = false;
    // Only a video that played has an end to report.
    if (wasPlaying)
        SendEnd();
}

// Frees everything Play made and can be called repeatedly, as each pointer is cleared after use.
// It sends no message and leaves the pause state alone; reporting the end is up to Stop and
// PollEvents.
void DShowVideoDecoder::Release()
{
    if (thread_) {
        quit_ = true;
        // Wakes a thread waiting for the buffer, so the join need not sit out that wait. The
        // thread may still copy one last frame, which is why the buffer and events are freed only
        // after the join.
        if (frameConsumed_)
            frameConsumed_->Set();
        plat::JoinThread(thread_);
        thread_ = nullptr;
    }
    delete sound_;
    sound_ = nullptr;
    soundTailFrom_ = -1;
    delete decoder_;
    decoder_ = nullptr;
    delete static_cast<FileHandle*>(file_);
    file_ = nullptr;
    delete frameReady_;
    frameReady_ = nullptr;
    delete frameConsumed_;
    frameConsumed_ = nullptr;
    if (frameBuffer_ && pool_)
        pool_->Free(frameBuffer_);
    frameBuffer_ = nullptr;
    frameBytes_ = 0;
    if (texture_)
        ReleaseTexture(texture_);
    texture_ = nullptr;
    width_ = height_ = 0;
    playbackTime_ = 0.0f;
}

// Message 3 pauses and 4 resumes; the tests on paused_ make repeats harmless. A pause without a
// video is remembered for the next Play.
void DShowVideoDecoder::OnMessage(const BusMessage& m)
{
    if (m.id == 3 && !paused_) {
        paused_ = true;
        threadPaused_ = true;
        if (sound_)
            sound_->SetPaused(true);
    } else if (m.id == 4 && paused_) {
        paused_ = false;
        threadPaused_ = false;
        if (!thread_)
            return;
        if (sound_)
            sound_->SetPaused(false);
        // Makes the next Update take its resume path. Clearing the events discards a signal left
        // from before the pause, which would otherwise pass for a new frame.
        resumed_ = true;
        frameReady_->Reset();
        frameConsumed_->Reset();
    }
}

}  // namespace vk2::rend
