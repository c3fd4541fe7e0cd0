#pragma once
// The level's sky model: it hands the looping world's size to its material
// and plays thunderbolt flashes. A flash lasts 1.3 s and drives material
// parameter 2 through a fixed brightness curve, offset by the number (1 to
// 4) of the flash picture. Scripts start flashes at once; other code (the
// thunder of soundscapes) at most one every 3 s, the picture taken from a
// shuffled bag so that one picture never shows twice in a row.
#include <cstdint>

#include "entity/base_entity.h"

namespace vk2::ai {

class SkyDome : public BaseEntity {
public:
    static constexpr float kFlashTime = 1.3f;
    static constexpr float kMinFlashGap = 3.0f;
    static constexpr int kPictures = 4;
    static ClassInfo* s_record;
    static SkyDome* Cast(BaseEntity* entity);

    SkyDome();
    ~SkyDome() override;
    void Think() override;
    bool PostSpawn() override;
    void PrepareRender() override;

    // A flash of that picture now (the script method "Thunderbolt").
    void StartFlash(int picture);
    // A flash of the bag's next picture unless the last one started less
    // than 3 s ago; nothing without a registered sky dome.
    static void Thunderbolt();
    // The newest sky dome, or null.
    static SkyDome* Registered();
    // The brightness of the flash curve at a time into the flash (0..1.3 s).
    static float FlashCurve(float seconds);

    int FlashPicture() const { return m_flashPicture; }
    float FlashStart() const { return m_flashStart; }

private:
    int NextPicture();
    void SetParam(int slot, float value);

    int32_t m_flashPicture = 1;
    float m_flashStart = 0.0f;
    int32_t m_bag[kPictures] = {1, 2, 3, 4};
    int32_t m_bagIndex = 0;
};

// Fills the sky dome's class record (the weather registration calls it).
void RegisterSkyDomeClass();

}  // namespace vk2::ai
