/*
 * Plays a timed sequence of pictures with optional music and sounds. Loading fills the slide array
 * and adds up the total time, starting sets the clock to zero, and each update draws at the
 * current time and then advances it. Once the clock passes the total, or a skip was asked for, the
 * show frees what it holds and marks an end message as pending until the bus accepts it. The clock
 * doubles as the running state, with a negative value meaning stopped.
 */
#include "game/logo_slideshow.h"

#include <algorithm>

#include "app/debug_text/debug_text.h"
#include "audio/sound_system.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "render/commands/render_commands.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

rend::Texture* LoadSlideTexture(const char* path)
{
    rend::Texture* texture = rend::LoadTextureFromFile(path, 48);
    // ReleaseSlide gives this reference back through the releaseTexture service.
    if (texture)
        rend::AddTextureRef(texture);
    return texture;
}

int32_t PlaySoundCue(const char* name)
{
    SoundSystem* sound = SoundSystem::Get();
    return sound ? sound->PlayCue(kCuePlain, name, Vec3{0, 0, 0}) : -1;
}

void StopSoundCue(int32_t handle)
{
    if (SoundSystem* sound = SoundSystem::Get())
        sound->StopCue(handle);
}

}  // namespace

LogoSlideshow::Services LogoSlideshow::EngineServices()
{
    return Services{LoadSlideTexture, rend::ReleaseTexture, rend::GetTextureSize, rend::CmdDrawScreenRect,
                    PlaySoundCue, StopSoundCue};
}

LogoSlideshow::~LogoSlideshow()
{
    Stop();
}

bool LogoSlideshow::LoadConfig(const char* scriptPath, int32_t callerValue)
{
    // The failures up to the table lookup return before Stop, so they leave an earlier show as it
    // was.
    if (!scriptPath || !*scriptPath || !g_scriptServer.IsRunning())
        return false;
    if (!g_scriptServer.ExecFile(scriptPath))
        return false;
    ScriptDict table;
    if (!ScriptDict::GetGlobalTable(table, "LogoSlideshow")) {
        VK2_ERROR("LogoSlideshow::LoadConfig: Failed to find LogoSlideshow table in '%s'", scriptPath);
        return false;
    }
    // Whatever an earlier load left is released first.
    Stop();
    music_ = table.GetStringDefault("music", "");
    // Must be read after Stop, which sets this flag back to true.
    stopPrevSound_ = table.GetBoolDefault("stop_prev_sound", true);
    currentTime_ = -1.0f;
    totalTime_ = 0.0f;
    callerValue_ = callerValue;
    endPending_ = false;
    ScriptDictIterator it(table);
    if (it.Begin()) {
        do {
            ScriptDict entry;
            // In this loop continue still goes on to it.Next(), so values that are not tables are
            // passed over and entries beyond the 128th are ignored.
            if (!it.GetValueDict(entry) || count_ >= kMaxSlides)
                continue;
            Slide& slide = slides_[count_++];
            // Clears what an earlier show left in the slot, notably soundStarted, which
            // ReleaseSlide does not reset.
            slide = Slide{};
            slide.picture = entry.GetStringDefault("pic", "<bad slide pic>");
            slide.sound = entry.GetStringDefault("snd", "");
            // The shortest time of 1.875 s exceeds two fades of 0.75 s, so at least 0.375 s is
            // left at full opacity and a slide's fades never overlap.
            slide.timeToShow = std::max(entry.GetFloatDefault("time_to_show", kDefaultTime), kShortestTime);
            totalTime_ += slide.timeToShow;
        } while (it.Next());
        it.End();
    }
    return count_ > 0;
}

void LogoSlideshow::Start(int32_t mode)
{
    if (count_ == 0)
        return;
    mode_ = mode;
    currentTime_ = 0.0f;
    // The first texture is loaded here; the drawing functions load the later ones in advance.
    LoadSlide(0);
    if (!music_.IsEmpty())
        musicHandle_ = services_.playCue(music_.CStr());
}

void LogoSlideshow::Update(float frameDelta)
{
    // A 2 s stall moves the show on by just 0.1 s, so a slow frame cannot jump over a slide or its
    // fade.
    const float dt = std::clamp(frameDelta, 0.0f, 0.1f);
    if (skip_) {
        currentTime_ = -1.0f;
    } else {
        if (mode_ == 0)
            DrawFade(currentTime_);
        else
            DrawCrossFade(currentTime_);
        currentTime_ += dt;
    }
    // A clock still at -1 also counts as ended, so Update belongs after Start and not after the
    // end.
    if (currentTime_ < 0.0f || currentTime_ > totalTime_) {
        // Stop clears the skip flag; the end message still reports it.
        endedBySkip_ = skip_;
        Stop();
        endPending_ = true;
    }
}

void LogoSlideshow::Stop()
{
    currentTime_ = -1.0f;
    // Set before the slides are released so that their sounds stop even if the script let them
    // play on past their slides.
    stopPrevSound_ = true;
    skip_ = false;
    for (int i = 0; i < count_; ++i)
        ReleaseSlide(i);
    // Cleared after the loop, because ReleaseSlide checks its index against the count. Start then
    // does nothing until LoadConfig fills the slides again.
    count_ = 0;
    if (musicHandle_ != -1) {
        services_.stopCue(musicHandle_);
        musicHandle_ = -1;
    }
}

void LogoSlideshow::PostEnd()
{
    if (!endPending_)
        return;
    MessageBus* bus = GetMessageBus();
    // A refused post keeps the end pending: without it the game never starts.
    if (bus && bus->Post(BusMessage{kMsgSlideshowEnded, callerValue_, endedBySkip_ ? 1 : 0}))
        endPending_ = false;
}

void LogoSlideshow::LoadSlide(int i)
{
    // Callers pass i + 1 on every frame of a hold, so an index past the last slide or a texture
    // already loaded is simply ignored. A load that gave null is tried again at the next call.
    if (i < 0 || i >= count_ || slides_[i].texture)
        return;
    slides_[i].texture = services_.loadTexture(slides_[i].picture.CStr());
}

void LogoSlideshow::ReleaseSlide(int i)
{
    if (i < 0 || i >= count_)
        return;
    Slide& slide = slides_[i];
    if (slide.texture) {
        services_.releaseTexture(slide.texture);
        slide.texture = nullptr;
    }
    // When sounds may play on, the handle is kept so that Stop can still end the cue.
    if (stopPrevSound_ && slide.soundHandle != -1) {
        services_.stopCue(slide.soundHandle);
        slide.soundHandle = -1;
    }
}

// Finds the slide whose span holds t and fades it in from black and out again. With two slides of
// 5 s, t = 5.3 falls in the second, 0.3 s into its 0.75 s fade, for an opacity of 0.4.
void LogoSlideshow::DrawFade(float t)
{
    float s = 0.0f;
    for (int i = 0; i < count_; ++i) {
        const float e = s + slides_[i].timeToShow;
        if (s <= t && t <= e) {
            if (s + kFadeTime <= t && t < e - kFadeTime) {
                DrawSlide(i, 1.0f);
                // Loaded during the hold, so that the next picture is ready before its fade
                // begins.
                LoadSlide(i + 1);
            } else if (t < s + kFadeTime) {
                DrawSlide(i, (t - s) / kFadeTime);
                Slide& slide = slides_[i];
                // The fade-in lasts many frames; soundStarted lets the cue start on the first of
                // them alone.
                if (!slide.sound.IsEmpty() && !slide.soundStarted) {
                    slide.soundHandle = services_.playCue(slide.sound.CStr());
                    slide.soundStarted = true;
                }
                ReleaseSlide(i - 1);
            } else if (e - kFadeTime <= t && t < e) {
                DrawSlide(i, (e - t) / kFadeTime);
            }
            return;
        }
        s = e;
    }
}

void LogoSlideshow::DrawCrossFade(float t)
{
    float s = 0.0f;
    for (int i = 0; i < count_; ++i) {
        const float d = s + slides_[i].timeToShow;
        // A slide stays selected for one fade time past its end, which centres the cross-fade on
        // the boundary between two slides.
        if (t <= d + kFadeTime) {
            const bool first = i == 0, last = i == count_ - 1;
            if (s + kFadeTime <= t && t < d - kFadeTime) {
                DrawSlide(i, 1.0f);
                LoadSlide(i + 1);
                ReleaseSlide(i - 1);
            } else if (first && s <= t && t < s + kFadeTime) {
                DrawSlide(i, (t - s) / kFadeTime);
            } else if (last && d - kFadeTime <= t && t < d) {
                DrawSlide(i, (d - t) / kFadeTime);
            } else if (!last && d - kFadeTime <= t && t < d + kFadeTime) {
                DrawSlide(i, 1.0f);
                // The outgoing slide is drawn opaque first and the incoming one over it. For a
                // boundary at 5 s the change runs from 4.25 to 5.75 s, and at t = 5 the new slide
                // has an opacity of 1 - 0.75 / 1.5 = 0.5.
                DrawSlide(i + 1, 1.0f - (d + kFadeTime - t) / kCrossFadeTime);
            }
            return;
        }
        s = d;
    }
}

void LogoSlideshow::DrawSlide(int i, float opacity)
{
    const Slide& slide = slides_[i];
    if (slide.texture) {
        const float screenW = float(cvars::r_width.GetInt()), screenH = float(cvars::r_height.GetInt());
        uint32_t w = 0, h = 0;
        services_.textureSize(slide.texture, &w, &h);
        // A texture without a size has no picture to scale.
        if (w > 0 && h > 0) {
            // The smaller ratio fits the whole picture on the screen and centres it. A 1024 x 1024
            // picture at 1920 x 1080 becomes 1080 x 1080, starting at x = 420.
            const float scale = std::min(screenW / float(w), screenH / float(h));
            const float dw = float(w) * scale, dh = float(h) * scale;
            const float x0 = (screenW - dw) * 0.5f, y0 = (screenH - dh) * 0.5f;
            services_.drawRect(slide.texture, int(x0), int(y0), int(x0 + dw), int(y0 + dh), opacity);
        }
    }
    // Drawn even without a texture, so a picture that failed to load still shows its name.
    if (cvars::cl_debugSlideshow.GetBool()) {
        rend::CmdPushBlendMode(2);
        DebugText::SetFont(DebugText::Font8());
        DebugText::TextColour() = 0xFFFFFFFFu;
        DebugText::Printf(2.0f, 2.0f, "Time: %.2f of %.2f", currentTime_, totalTime_);
        const uint32_t alpha = uint32_t(std::clamp(opacity, 0.0f, 1.0f) * 255.0f);
        DebugText::TextColour() = (alpha << 24) | 0x00FFFFFFu;
        DebugText::Printf(2.0f, 14.0f, "Slide %d of %d, time_to_show = %.2f: ^2%s", i + 1, count_, slide.timeToShow,
                          slide.picture.CStr());
        DebugText::Flush();
    }
}

}  // namespace vk2
