#pragma once
// Sound in a level: one sound event played at a place with fades over game
// time (AmbientSound), a sound group's volume faded on command
// (EnvSoundGroupVolume), and the level's soundscape sources: the nearest
// enabled one the listener hears is the current soundscape (EnvSoundscape).
#include <cstdint>

#include "audio/soundscape_manager.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "core/xml/xml_document.h"
#include "entity/base_entity.h"

namespace vk2::ai {

class AmbientSound : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static AmbientSound* Cast(BaseEntity* entity);

    AmbientSound();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    void Spawn(const ScriptDict& def) override;
    void Think() override;
    void Remove() override;
    bool Load(xml::Node node) override;
    bool PostSpawn() override;
    void DrawDebug() override;

    // Stops the emitter's cues and takes the name (59 characters at most);
    // whether the event exists.
    bool SetSound(const char* name);
    void Stop();
    // Fades to target over the duration (0.5 s for one of 0 or less or not
    // finite), from the current fade while the cue plays, else from silence.
    void StartFade(float duration, float target);
    // Whether the entity goes on.
    bool UpdateFade();

    void ActionFadeIn(const ActionArgs& args);
    void ActionPlay(const ActionArgs& args);
    void ActionFadeOut(const ActionArgs& args);
    void ActionStop(const ActionArgs&) { Stop(); }

    FixedString<59> m_soundName;
    float m_maxDistance = 20.0f;
    float m_volume = 1.0f;
    int32_t m_flags = 3;
    bool m_startSilent = false;
    bool m_started = false;
    bool m_active = false;
    float m_fadeTo = 1.0f;
    float m_fadeFrom = 1.0f;
    float m_curFade = 1.0f;
    float m_fadeTime = -1.0f;
    float m_fadeRate = 0.0f;
};

class EnvSoundGroupVolume : public BaseEntity {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();

    EnvSoundGroupVolume();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }

    void ActionFadeVolume(const ActionArgs& args);
    void ActionRestoreVolume(const ActionArgs& args);

    int32_t m_soundGroups = 0;
    float m_unused = 1.0f;
    float m_fadeOver = 1.0f;
};

class EnvSoundscape : public BaseEntity, public SoundscapeSource {
public:
    static ClassInfo* s_record;
    static const ClassDesc& StaticClassDesc();
    static EnvSoundscape* Cast(BaseEntity* entity);
    static constexpr int kTags = 8;

    EnvSoundscape();
    ~EnvSoundscape() override;
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    bool Load(xml::Node node) override;
    void SaveRuntime(SaveGame& save) override;
    void LoadRuntime(SaveGame& save) override;
    void DrawDebug() override;

    // The source side.
    void Update() override;
    Vec3 GetPosition() const override;
    bool Contains(const Vec3& point) const override { return IsAudible(point); }
    bool IsEnabled() const override { return m_enabled; }
    // Within the radius, or in sight of the entity.
    bool IsAudible(const Vec3& listener) const;
    bool IsCurrent() const;

    // Asks the level's sky for a thunderbolt (through the thunder handler).
    virtual void Thunder();

    void ActionEnable(const ActionArgs&) { m_enabled = true; }
    void ActionDisable(const ActionArgs&) { m_enabled = false; }

    float m_radius = 2.0f;
    FixedString<59> m_soundscapeName;
    bool m_enabled = true;
    FixedString<59> m_tags[kTags];

private:
    void TakeOver();
};


void RegisterSoundEntityClasses();
// The ambient sounds' pool entries in use (tests).
size_t LiveAmbientSounds();

}  // namespace vk2::ai
