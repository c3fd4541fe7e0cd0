#pragma once
// The animated entity of every chess piece model: the board pieces, the
// battle pieces and the rune-runner pieces derive from it. Beside the
// animation it keeps up to three slash tails that frame commands switch on
// and off and that are sampled every 6 ms between thinks, up to four soft
// ground blobs under chosen bones, and script access to the render
// instance's pins and material parameters. A "script_run" frame command
// calls a function of the script table FrameCmdCallbacks.
#include <cstdint>

#include "core/math/vec3.h"
#include "entity/animated_entity.h"
#include "entity/damage_info.h"
#include "entity/slash_tail.h"

namespace vk2::ai {

constexpr int kMaxPieceSlashTails = 3;
constexpr int kMaxPieceOcclusionBlobs = 4;
constexpr uint32_t kDefaultSlashTailColour = 0x70101015u;
// Frame command kinds of the slash tails.
constexpr uint32_t kFrameCommandTailStart = 29;
constexpr uint32_t kFrameCommandTailStop = 30;
// Samples per second of a trail between thinks (one per 6 ms).
constexpr float kSlashTailSampleRate = 166.66667f;

struct PieceSlashTail {
    int32_t bone = -1;
    SlashTail trail;
    float width = 1.0f;
    Vec3 offset;
    bool startRequested = false;
    bool stopRequested = false;
    float startDelay = 0.0f;
    float stopDelay = 0.0f;
    float timeLeftAtStart = 0.0f;
};

struct PieceOcclusionBlob {
    int32_t bone = 0;
    float size = 0.0f;
    float baseHeight = 0.0f;
};

class ChessPieceEntity : public AnimatedEntity {
public:
    // The record of entity_classes.cpp, filled by RegisterChessPieceClasses.
    static ClassInfo* s_record;

    ChessPieceEntity();
    ~ChessPieceEntity() override;

    void Spawn(const ScriptDict& defTable) override;
    bool Precache() override;
    void Think() override;
    void PrepareRender() override;
    void HandleFrameCommand(const rend::FrameCommand& command, float offset) override;
    // Pieces slide and fight: a decal marks the model alone (a projected one
    // would stay where the piece stood).
    void AddDecal(const char* name, const Vec3& point, const Vec3& normal, const Vec3& tangent, float size,
                  int bone) override;

    // Ends the current stroke of every emitting tail.
    void StopSlashTails();
    // Pin 0..4 is render pin 11 + pin; false (ERROR) above.
    bool SetPinValue(uint32_t pin, uint32_t value);
    // Parameter 0..2 of the render instance; false (ERROR) above.
    bool SetMaterialParamValue(uint32_t index, float value);
    float GetMaterialParamValue(int index) const
    {
        return index >= 0 && index < 3 ? m_materialParams[index] : 0.0f;
    }

    // The blob of an occlusion entry for a bone at world position p with
    // material parameter 1 at param1: the decal centre, its size and alpha.
    static void ComputeBlob(const PieceOcclusionBlob& blob, const Vec3& p, float param1, Vec3& centre,
                            float& size, float& alpha);

    PieceSlashTail m_slashTails[kMaxPieceSlashTails];
    uint32_t m_slashTailCount = 0;
    PieceOcclusionBlob m_occlusion[kMaxPieceOcclusionBlobs];
    uint32_t m_occlusionCount = 0;

protected:
    // Samples the tails for this think (the part of Think after the animation).
    void SampleSlashTails(float dt);

private:
    float m_materialParams[3] = {};
    uint8_t m_materialParamSet[3] = {};
};

// The render side of the trails: draws one trail's vertices in its pass. A
// trail draws nothing while no hook is set.
using SlashTailDrawFn = void (*)(const SlashTail& trail, const SlashTailVertex* vertices, int count);
void SetSlashTailDrawHook(SlashTailDrawFn hook);

// A blow that got through marks the struck fighter where it landed: at the
// hit's point (null when the blow has none) when it lies on the fighter,
// else on the side facing the attacker at mid height. Swords scratch, other
// blows dent.
void MarkBlow(BaseEntity* victim, const DamageInfo& info, const Vec3* point);

// Fills the piece classes' records (ChessPieceEntity and
// ChessBattlePiece) so that defs can create them. Idempotent.
void RegisterChessPieceClasses();

// The "script_run" frame command: calls FrameCmdCallbacks.<first word> with
// the entity and the rest of the text (when any); a missing function or a
// failed call is told on the console.
void RunScriptFrameCommand(AnimatedEntity* entity, const char* text);

}  // namespace vk2::ai
