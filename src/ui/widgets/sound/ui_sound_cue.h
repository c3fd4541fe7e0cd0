// The UI sound: a cue name of the sound project, played through the sound
// system without a 3D position.
#pragma once

#include "core/text/fixed_string.h"
#include "ui/services/ui_widget_services.h"

namespace vk2 {

class UiSoundCue : public UiSound {
public:
    static constexpr uint32_t kMaxNameLength = 59;

    UiSoundCue() = default;
    // Stops the cue.
    ~UiSoundCue() override;

    // Keeps the old name for one longer than 59 characters.
    void SetSound(const char* cueName) override;
    void Play() override;
    const char* GetName() const override { return m_name.CStr(); }
    bool IsPlaying() const;
    void Stop();

private:
    FixedString<59> m_name;
};

// The class record with its 12 script methods and the factory.
void InstallUiSoundClass();

}  // namespace vk2
