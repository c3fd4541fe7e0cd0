#pragma once
// Scripted cinematic sequences: timed lists of commands (fades and flashes,
// subtitle phrases, sounds, script code, entity actions, console commands
// and camera animations) declared in "GameData/Cinematics.lua". One
// sequence plays at a time; the game logic advances it every frame with the
// game delta. While one plays the game clock does not clamp long frames.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/text/fixed_string.h"
#include "script/script_dict.h"

namespace vk2 {

class PlayerViewInterface;

enum CineCommandType : int32_t {
    kCineFadeOut = 0,
    kCineFadeIn = 1,
    kCineFlash = 2,
    kCinePhrase = 3,
    kCineSound = 4,
    kCineEvalScript = 5,
    kCineMissionScript = 6,
    kCineEntityEvent = 7,
    kCineConsole = 8,
    kCineCameraAnim = 9,
};

// Bus messages of the cinematics.
enum : int32_t {
    kMsgCinematicsStart = 50020,
    kMsgCinematicsStop = 50021,
    kMsgCinematicsPhrase = 50022,
    kMsgCinematicsFade = 50023,
};

struct CineCommand {
    int32_t type = 0;
    float time = 0.0f;
    float parameter = 0.0f;
    std::string text1, text2, text3;
};

struct CineSequence {
    float totalTime = 0.0f;
    FixedString<35> name;
    std::vector<CineCommand> commands;
    ScriptDict table;
};

class Cinematics {
public:
    static constexpr int kMaxSequences = 100;
    static constexpr int kMaxCineSounds = 32;
    static constexpr const char* kScriptFile = "GameData/Cinematics.lua";

    // Allocates the global object (no table, no sequences, time -1, stopped).
    static Cinematics* Create();
    // Reset, then frees the global object.
    static void Destroy();

    Cinematics();
    ~Cinematics();
    Cinematics(const Cinematics&) = delete;
    Cinematics& operator=(const Cinematics&) = delete;

    // Runs the script and loads its sequences.
    bool Init();
    // Ends a playing sequence, frees the sequences and releases the table.
    void Reset();
    bool PlaySequence(const char* name);
    void Skip();
    void StopSequence(bool stopped, bool finished);
    void Update(float dt);
    bool IsPlaying() const { return currentTime >= 0.0f; }
    void DrawDebug();

    bool ParseSequenceDesc(CineSequence* sequence, const ScriptDict& table);
    // False drops the command (with its message).
    bool ParseSequenceCmdDesc(CineSequence* sequence, CineCommand* command, const ScriptDict& table);
    void PerformFrameCommand(const CineCommand& command, int index);

    int SequenceCount() const { return static_cast<int>(sequences.size()); }
    const CineSequence* FindSequence(const char* name) const;
    const CineSequence* Current() const { return current; }

    ScriptDict table;
    CineSequence* current = nullptr;
    std::vector<std::unique_ptr<CineSequence>> sequences;
    float currentTime = -1.0f;
    int nextCommand = 0;
    uint8_t stopped = 1;
    int activeSounds = 0;
    // The player view fades and flashes go to (the global one by default).
    PlayerViewInterface* view = nullptr;

private:
    void StartCineSound(const char* name);
    void CallSequenceMethod(const char* method);
};

// The global cinematics player (null before Create).
Cinematics* GetCinematics();

}  // namespace vk2
