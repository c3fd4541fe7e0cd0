#pragma once
// Sequences: the named animations of a model. One or more animation files,
// the activity they play, a weight for random choice, pose parameters that
// blend between files on a line or a grid, additive layers, speed, blend
// times and timed frame commands. Declared by "anim" statements of a model
// description.
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "render/model/anim_names.h"
#include "render/model/animation.h"

namespace vk2 {
class Lexan;
struct LexanToken;
}

namespace vk2::rend {

class RenderModel;

struct FrameCommand {
    float position = 0.0f;       // 0..1 of the sequence after loading
    uint32_t command = 0;        // index into the frame-command table
    const char* text = nullptr;  // into the sequence's command text; null without arguments
};

struct BlendTime {
    int32_t activity;
    float seconds;
};

// Up to four animations and the weights that blend them.
struct BlendSources {
    int count = 0;
    const SourceAnimation* animations[4] = {};
    float x = 0.0f;  // weight between the first pair (and the second)
    float y = 0.0f;  // weight between the pairs
};

constexpr int kFrameCommandTextBytes = 1024;
constexpr int kMaxSequenceFiles = 64;
constexpr int kMaxSequenceLayers = 32;
constexpr float kBlendTimeMinimum = 0.00001f;

class Sequence {
public:
    // Parses one "anim" statement after its keyword. False drops the sequence.
    bool Load(Lexan& lexer, const char* baseDirectory, RenderModel& model);

    float GetBlendTimeTo(int activity) const;
    bool GetPoseParameterRange(int parameter, float* minimum, float* maximum) const;
    bool UsesMoveYaw() const;

    // The animations and weights for the pose-parameter values (indexed by
    // pose-parameter id, kPoseParameterCount entries).
    BlendSources GetBlendSources(const float* values) const;
    // Adds the sequence at position t onto the pose, and unites the bone sets
    // of the sources used into the caller's sets.
    void SamplePose(const float* values, float t, PoseBuffer& pose, BoneSet& animated, BoneSet& second) const;
    // The sequence, then each layer at the same position.
    void SamplePoseWithLayers(const float* values, float t, PoseBuffer& pose, BoneSet& animated,
                              BoneSet& second) const;
    // Samples this sequence with its layers into a scratch pose and moves the
    // pose toward it by w over every animated bone after the union (bones
    // this sequence does not animate move toward the bind pose).
    void CrossFadeInto(const float* values, float t, float w, PoseBuffer& pose, BoneSet& animated,
                       BoneSet& second) const;
    // The same blending for one bone, starting from the identity.
    BonePose SampleBone(uint32_t bone, float t, const float* values) const;

    const SourceAnimation* File(uint32_t i) const { return i < files.size() ? files[i] : nullptr; }
    float ShortestFileLength() const;
    void ComputeDuration();

    FixedString<59> name;
    int32_t activity = kActivityCount;
    int32_t transitionFrom = kActivityCount;
    int32_t transitionTo = kActivityCount;
    int32_t weight = 1;
    std::vector<SourceAnimation*> files;
    std::vector<Sequence*> layers;  // flattened: a layer's own layers follow it
    float duration = 1.0f;
    float speed = 1.0f;
    float defaultBlendTime = 0.1f;
    float randomStart = 0.0f;
    std::vector<BlendTime> blendTimes;
    int32_t poseX = kPoseParameterCount;
    int32_t poseY = kPoseParameterCount;
    float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t gridWidth = 0, gridHeight = 0;
    std::vector<FrameCommand> frameCommands;
    char commandText[kFrameCommandTextBytes] = {};
    uint32_t commandTextUsed = 0;

private:
    bool LoadFile(Lexan& lexer, const char* baseDirectory, RenderModel& model, const char* file);
    bool ParseBlock(Lexan& lexer, const char* baseDirectory, RenderModel& model);
    void ParseFrameCommands(Lexan& lexer);
    void Finish();
};

// Logs "source(line)Parser: message" at ERROR level like the lexer's own
// errors, without stopping the lexer.
void LexanReport(Lexan& lexer, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A punctuation token of that character.
bool IsPunct(const LexanToken& t, char c);
// The token's text; string literals without their quotes.
FixedString<256> TokenText(const LexanToken& t);
// Skips a brace block when one follows (the next token is "{").
void SkipBlockIfAny(Lexan& lexer);
// Skips the next token, or the whole brace block when it is "{".
void SkipTokenOrBlock(Lexan& lexer);

}  // namespace vk2::rend
