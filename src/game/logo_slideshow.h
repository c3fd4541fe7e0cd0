#pragma once
// The logo slideshow: full-screen pictures described by a script file
// (global table `LogoSlideshow`), each shown for a set time with fades
// through black (mode 0) or cross-fades (any other mode), optional music for
// the whole show and an optional sound per slide. Textures load one slide
// ahead and are released one slide behind. When the show ends (or is
// skipped) message 50008 {caller value, skip flag} is posted once through
// PostEnd. Main thread.
#include <cstdint>

#include "app/input/input_glue.h"
#include "core/text/fixed_string.h"

namespace vk2 {

namespace rend {
struct Texture;
}

constexpr int32_t kMsgSlideshowEnded = 50008;

class LogoSlideshow : public SlideshowView {
public:
    static constexpr int kMaxSlides = 128;
    static constexpr float kFadeTime = 0.75f;
    static constexpr float kCrossFadeTime = 1.5f;
    static constexpr float kShortestTime = 1.875f;
    static constexpr float kDefaultTime = 5.0f;

    // What the show draws and plays with (the render and sound systems
    // unless replaced).
    struct Services {
        // A texture holding one reference for the show, or null.
        rend::Texture* (*loadTexture)(const char* path);
        void (*releaseTexture)(rend::Texture* texture);
        void (*textureSize)(const rend::Texture* texture, uint32_t* width, uint32_t* height);
        void (*drawRect)(rend::Texture* texture, int x0, int y0, int x1, int y1, float opacity);
        // A cue handle, or -1.
        int32_t (*playCue)(const char* name);
        void (*stopCue)(int32_t handle);
    };
    static Services EngineServices();

    struct Slide {
        FixedString<251> picture;
        FixedString<59> sound;
        float timeToShow = kDefaultTime;
        rend::Texture* texture = nullptr;
        int32_t soundHandle = -1;
        bool soundStarted = false;
    };

    LogoSlideshow() = default;
    ~LogoSlideshow() override;
    LogoSlideshow(const LogoSlideshow&) = delete;
    LogoSlideshow& operator=(const LogoSlideshow&) = delete;

    void SetServices(const Services& services) { services_ = services; }

    // Runs the script and reads its table; false for an empty path, a script
    // that fails, a missing table (logged) or no slide.
    bool LoadConfig(const char* scriptPath, int32_t callerValue);
    void Start(int32_t mode);
    void Update(float frameDelta);
    bool IsRunning() const { return currentTime_ >= 0.0f && currentTime_ <= totalTime_; }
    void Stop();
    // Posts the end message once the show has ended; a post the full queue
    // refuses is tried again at the next call.
    void PostEnd();
    bool EndPending() const { return endPending_; }

    // SlideshowView.
    float CurrentTime() const override { return currentTime_; }
    float TotalTime() const override { return totalTime_; }
    void RequestSkip() override { skip_ = true; }

    int SlideCount() const { return count_; }
    const Slide& SlideAt(int i) const { return slides_[i]; }
    int32_t MusicHandle() const { return musicHandle_; }
    bool SkipFlag() const { return skip_; }

private:
    void DrawFade(float t);
    void DrawCrossFade(float t);
    void DrawSlide(int i, float opacity);
    void LoadSlide(int i);
    void ReleaseSlide(int i);

    Services services_ = EngineServices();
    Slide slides_[kMaxSlides];
    int count_ = 0;
    int32_t callerValue_ = 0;
    float totalTime_ = 0.0f;
    float currentTime_ = -1.0f;
    FixedString<59> music_;
    int32_t musicHandle_ = -1;
    int32_t mode_ = 0;
    bool stopPrevSound_ = true;
    bool skip_ = false;
    bool endPending_ = false;
    // The skip flag as the show ended, for the end message.
    bool endedBySkip_ = false;
};

}  // namespace vk2
