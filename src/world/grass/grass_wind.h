#pragma once
// The grass wind: a wind strength driven by random gusts through springs,
// turned into up to six rotation matrices (a bend about the wind's axis
// combined with two branch oscillations, one radian of phase apart) and up
// to six pairs of leaf angles. Configured from "gamedata/wind.dat".
#include <cstdint>
#include <vector>

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

constexpr uint32_t kMaxWindMatrices = 6;
constexpr uint32_t kMaxWindOutputs = 64;
constexpr float kWindDegrees = 0.0174533f;

struct GrassOscillator {
    float lowAmplitude = 10.0f, highAmplitude = 4.0f;
    float lowSpeed = 0.01f, highSpeed = 0.3f;
    float phase = 0.0f;
    std::vector<float> outputs;

    void Advance(float dt, float t);
};

struct WindSpring {
    float target = 0.0f, value = 0.0f, lastStep = 0.0f, lastDt = 0.0f;
    void Step(float dt, float response, float limit);
};

struct GrassWind {
    GrassOscillator branchX, branchY, leafRocking, leafRustling;
    float maxBendAngle = 0.0f;
    float windResponse = 1.0f, windLimit = 0.0f;
    float gustStrength = 0.0f, gustFrequency = 0.0f, gustDuration = 0.0f;
    float branchExponent = 1.0f, leafExponent = 1.0f;
    float lastTime = 0.0f, baseStrength = 0.0f, gust = 0.0f, gustEndTime = 0.0f;
    WindSpring strength;
    WindSpring direction[3];
    float bendAngle = 0.0f;
    uint32_t matrixCount = 0;
    float matrices[kMaxWindMatrices][16] = {};
    uint32_t leafAngleCount = 0;
    float leafAngles[kMaxWindMatrices][4] = {};

    // Defaults, then SetCounts(6, 6).
    GrassWind();
    // Reads "gamedata/wind.dat"; false when it cannot be opened.
    bool LoadConfig();
    bool LoadConfigText(const char* name, const char* text, uint32_t length);
    void SetCounts(int32_t matrices, int32_t leafAngles);
    void Update(float time);
    void Clear();

private:
    void Read(Lexan& lexer);
};

}  // namespace vk2::rend
