#pragma once
// Soundscapes: named sets of ambient sounds (looping beds, sounds repeated
// at random intervals, nested soundscapes). Definitions come from the
// script table `Soundscapes` set by "sound/soundscapes.lua": each key is a
// soundscape name, its value an array of entry tables {type, name, volume,
// time, pitch}. The level's soundscape sources register here; each frame
// two of them in turn may take over, loop sounds fade and random sounds
// play when their time comes. Main thread only.
#include <cstdint>
#include <vector>

#include "core/math/vec3.h"
#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {

constexpr const char* kSoundscapeFile = "sound/soundscapes.lua";
constexpr uint32_t kMaxSoundscapeSources = 100;
constexpr uint32_t kMaxLoopSounds = 10;
constexpr uint32_t kMaxRandomSounds = 20;
constexpr uint32_t kMaxSoundscapeDepth = 6;

class SoundscapeSource {
public:
    virtual ~SoundscapeSource() = default;
    // Checks the listener and takes over when it should.
    virtual void Update() = 0;
    virtual Vec3 GetPosition() const = 0;
    virtual bool Contains(const Vec3& point) const = 0;
    virtual bool IsEnabled() const = 0;
};

// One entry of a definition, as read from its table.
struct SoundscapeEntry {
    enum Type { Loop, Random, Nested } type = Loop;
    FixedString<251> name;
    float volume = 1.0f;  // loop and nested
    float timeMin = 1, timeMax = 10;
    float volumeMin = 1, volumeMax = 1;
    float pitchMin = 1, pitchMax = 1;
};

struct LoopSound {
    int32_t handle;
    float volume;
    float targetVolume;
    FixedString<251> name;
};

struct RandomSound {
    int32_t handle;
    float nextTime;
    float timeMin, timeMax;
    float volumeMin, volumeMax;
    float pitchMin, pitchMax;
    FixedString<251> name;
};

// Splits a range text at blanks and commas (quotes group) into two numbers;
// false when it holds fewer than two parts.
bool ParseSoundscapeRange(const char* text, float& low, float& high);
// Reads an entry table; false for an invalid entry.
bool ReadSoundscapeEntry(const ScriptDict& table, SoundscapeEntry& out);

class SoundscapeManager {
public:
    static SoundscapeManager* Create();
    static SoundscapeManager* Get();
    // Clear, then delete.
    static void Destroy();

    // Runs the definition file and takes its table (a missing file is no error).
    void LoadDefinitions();
    // Takes the definitions of a table {name = {entries...}}.
    void SetDefinitions(const ScriptDict& table);

    void AddSource(SoundscapeSource* source);
    void RemoveSource(SoundscapeSource* source);
    void SetSoundscape(const char* name);
    bool StartSoundscape(const char* name, uint32_t depth, bool holdRandom);
    void StopSoundscape(bool immediate);
    void Update(float frameTime);
    bool PlayLoopSound(const SoundscapeEntry& entry);
    bool PlayRandomSound(const SoundscapeEntry& entry);
    void Clear();

    SoundscapeSource* CurrentSource() const { return currentSource_; }
    void SetCurrentSource(SoundscapeSource* source) { currentSource_ = source; }
    const char* CurrentName() const { return currentName_.CStr(); }
    uint32_t SourceCount() const { return sourceCount_; }
    uint32_t DefinitionCount() const { return static_cast<uint32_t>(definitions_.size()); }

    // The module's sound tables (tests, the statistics page).
    static uint32_t LoopCount();
    static const LoopSound& LoopAt(uint32_t i);
    static uint32_t RandomCount();
    static const RandomSound& RandomAt(uint32_t i);

private:
    struct Definition {
        FixedString<251> name;
        std::vector<ScriptDict> entries;
    };
    SoundscapeManager() = default;
    const Definition* Find(const char* name) const;

    ScriptDict definitionTable_;
    std::vector<Definition> definitions_;
    uint32_t sourceCount_ = 0;
    SoundscapeSource* sources_[kMaxSoundscapeSources] = {};
    SoundscapeSource* currentSource_ = nullptr;
    FixedString<251> currentName_;
    uint32_t nextSource_ = 0;
};

}  // namespace vk2
