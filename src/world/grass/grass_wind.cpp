/*
 * Turns the passing of time into wind for grass: Update draws random gusts, lets springs pull
 * strength and direction toward their targets, then derives oscillations, leaf angle pairs and
 * bend matrices from the smoothed values. Settings come from key and value text, which both load
 * methods hand to Read. SetCounts must run before matrices appear, because it sizes the oscillator
 * outputs that Update indexes.
 */
#include "world/grass/grass_wind.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lexan/lexan.h"
#include "platform/random.h"

namespace vk2::rend {

namespace {

// Replaces NaN and infinity with 0, so that one bad result does not stay in the wind state carried
// to the next update.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Row-vector rotation matrix of a unit quaternion.
void QuatMatrix(float x, float y, float z, float w, float m[16]) {
    const float r[16] = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z),     2 * (x * z - w * y),     0,
                         2 * (x * y - w * z),     1 - 2 * (x * x + z * z), 2 * (y * z + w * x),     0,
                         2 * (x * z + w * y),     2 * (y * z - w * x),     1 - 2 * (x * x + y * y), 0,
                         0,                       0,                       0,                       1};
    std::memcpy(m, r, sizeof r);
}

void Multiply(const float a[16], const float b[16], float out[16]) {
    // The product is built in a local array, so out may be the same array as a or b. With row
    // vectors, a is applied first and b second.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::memcpy(out, r, sizeof r);
}

// The engine generator's value as a fraction 0..1.
float Random01() { return float(plat::Random()) / float(plat::kRandMax); }

}  // namespace

// Blends from the low to the high settings as t goes from 0 to 1. The phase accumulates speed *
// dt, so a change of speed bends the wave without making it jump.
void GrassOscillator::Advance(float dt, float t) {
    const float amplitude = lowAmplitude + (highAmplitude - lowAmplitude) * t;
    const float speed = lowSpeed + (highSpeed - lowSpeed) * t;
    phase += speed * dt;
    for (size_t i = 0; i < outputs.size(); ++i) outputs[i] = Finite(amplitude * std::sin(float(i) + phase));
}

// Moves value by a share of its distance to target. The time step is held to 0..0.03, so a long
// frame cannot throw it far: distance 1, response 1 and dt 0.1 give a step of 0.03.
void WindSpring::Step(float dt, float response, float limit) {
    const float d = std::min(std::max(dt, 0.0f), 0.03f);
    float step = (target - value) * d * response;
    if (limit != 0.0f) {
        // Limits how fast a growing step may gain speed; shrinking steps pass unchanged. With
        // limit 0.5, a last step of 0 and d = 0.03, a wanted step of 0.03 (speed 1) is cut to
        // 0.015. The first call has no lastDt and is not limited.
        if (std::fabs(lastStep) < std::fabs(step) && d > 0.0f && lastDt > 0.0f) {
            const float change = std::clamp(step / d - lastStep / lastDt, -limit, limit);
            step = lastStep + change * d;
        }
        lastStep = step;
        lastDt = d;
    }
    value += step;
}

GrassWind::GrassWind() { SetCounts(6, 6); }

void GrassWind::SetCounts(int32_t m, int32_t l) {
    m = std::clamp<int32_t>(m, 1, int32_t(kMaxWindOutputs));
    l = std::clamp<int32_t>(l, 1, int32_t(kMaxWindOutputs));
    // Outputs may number up to 64 but matrices and leaf angles stop at 6: a count of 20 gives 20
    // outputs and 6 matrices. The outputs are thus at least as many as the entries Update reads.
    matrixCount = std::min<uint32_t>(uint32_t(m), kMaxWindMatrices);
    leafAngleCount = std::min<uint32_t>(uint32_t(l), kMaxWindMatrices);
    branchX.outputs.resize(size_t(m), 0.0f);
    branchY.outputs.resize(size_t(m), 0.0f);
    leafRocking.outputs.resize(size_t(l), 0.0f);
    leafRustling.outputs.resize(size_t(l), 0.0f);
}

void GrassWind::Clear() {
    for (GrassOscillator* o : {&branchX, &branchY, &leafRocking, &leafRustling}) {
        o->outputs.clear();
        o->outputs.shrink_to_fit();
    }
    // With both counts at 0, Update skips its indexed loops and does not touch the emptied
    // outputs.
    matrixCount = leafAngleCount = 0;
}

bool GrassWind::LoadConfig() {
    Lexan lexer;
    if (!lexer.OpenFile("gamedata/wind.dat", 0)) return false;
    // Keys absent from the text keep their current values, and a malformed value does not turn the
    // result into false.
    Read(lexer);
    lexer.Close();
    return true;
}

bool GrassWind::LoadConfigText(const char* name, const char* text, uint32_t length) {
    Lexan lexer;
    if (!lexer.OpenMemory(length, name, text, 0)) return false;
    Read(lexer);
    lexer.Close();
    return true;
}

void GrassWind::Read(Lexan& lexer) {
    // n values into out; a value that is not a finite number keeps its key.
    auto values = [&](int n, float* out) {
        // Values gather here first, so out is written whole or not at all.
        float v[4] = {};
        bool ok = true;
        for (int i = 0; i < n; ++i) {
            // A name is the next key: it stays for the key loop.
            LexanToken t;
            if (!lexer.PeekToken(&t) || t.Kind() == kTokenName) {
                ok = false;
                break;
            }
            float f = 0.0f;
            // A bad number does not end the loop, so the key's remaining values are still
            // consumed.
            if (!lexer.ReadFloat(&f) || !std::isfinite(f)) ok = false;
            v[i] = f;
        }
        if (ok) std::memcpy(out, v, sizeof(float) * size_t(n));
        return ok;
    };
    auto oscillator = [&](GrassOscillator& o) {
        float v[4];
        if (!values(4, v)) return;
        // Amplitudes are given in degrees and stored in radians; speeds are stored as read.
        o.lowAmplitude = v[0] * kWindDegrees;
        o.lowSpeed = v[1];
        o.highAmplitude = v[2] * kWindDegrees;
        o.highSpeed = v[3];
    };
    LexanToken t;
    // Unknown tokens match no branch and are passed over one by one.
    while (lexer.ReadToken(&t)) {
        float v[4];
        if (t.Equals("NumWindMatricesAndLeafAngles")) {
            if (values(2, v)) {
                // Clamped while still a float, since converting an out-of-range float to an
                // integer is undefined: 1e9 becomes 64 and 3.7 becomes 3.
                auto count = [](float f) { return int32_t(std::clamp(std::trunc(f), -1.0f, float(kMaxWindOutputs))); };
                SetCounts(count(v[0]), count(v[1]));
            }
        } else if (t.Equals("WindResponseAndLimit")) {
            if (values(2, v)) windResponse = v[0], windLimit = v[1];
        } else if (t.Equals("MaxBendAngle")) {
            if (values(1, v)) maxBendAngle = v[0] * kWindDegrees;
        } else if (t.Equals("BranchExponent")) {
            if (values(1, v)) branchExponent = v[0];
        } else if (t.Equals("LeafExponent")) {
            if (values(1, v)) leafExponent = v[0];
        } else if (t.Equals("GustStrengthFreqDuration")) {
            if (values(3, v)) gustStrength = v[0], gustFrequency = v[1], gustDuration = v[2];
        } else if (t.Equals("BranchOscillationX_LaLsHaHs")) {
            oscillator(branchX);
        } else if (t.Equals("BranchOscillationY_LaLsHaHs")) {
            oscillator(branchY);
        } else if (t.Equals("LeafRocking_LaLsHaHs")) {
            oscillator(leafRocking);
        } else if (t.Equals("LeafRustling_LaLsHaHs")) {
            oscillator(leafRustling);
        }
    }
}

void GrassWind::Update(float time) {
    const float dt = time - lastTime;
    lastTime = time;
    // A new gust is drawn once the last has ended. The chance grows with frame time: frequency 0.5
    // and dt 0.02 give about 1% for that update.
    if (time > gustEndTime) {
        gust = 0.0f;
        if (gustFrequency * dt > Random01()) {
            // The gust has 0.25 to 1.25 times the set strength and lasts 0.5 to 1 times the set
            // duration.
            gust = (Random01() + 0.25f) * gustStrength;
            gustEndTime = time + (Random01() + 1.0f) * gustDuration * 0.5f;
        }
    }
    strength.target = std::clamp(baseStrength + gust, 0.0f, 1.0f);
    strength.Step(dt, windResponse, windLimit);
    // Keeps the base of the powers below from going negative, where a fractional exponent would
    // give NaN.
    strength.value = std::clamp(Finite(strength.value), 0.0f, 1.0f);
    for (WindSpring& d : direction) {
        d.Step(dt, windResponse, windLimit);
        d.value = Finite(d.value);
    }
    const float branch = Finite(std::pow(strength.value, branchExponent));
    const float leaf = Finite(std::pow(strength.value, leafExponent));
    const float dx = direction[0].value, dy = direction[1].value, dz = direction[2].value;
    bendAngle = Finite(maxBendAngle * std::sqrt(dx * dx + dy * dy + dz * dz) * branch);
    branchX.Advance(dt, branch);
    branchY.Advance(dt, branch);
    leafRocking.Advance(dt, leaf);
    leafRustling.Advance(dt, leaf);
    for (uint32_t i = 0; i < leafAngleCount; ++i) {
        leafAngles[i][0] = leafRocking.outputs[i];
        leafAngles[i][1] = leafRustling.outputs[i];
    }
    // Makes (v, u) the unit vector (-dy, dx) / length, an axis at right angles to the wind in the
    // xy plane. A zero direction still yields a unit axis, (-1, 0).
    const float phi = -std::atan2(dx, dy);
    const float u = -std::sin(phi), v = -std::cos(phi);
    for (uint32_t j = 0; j < matrixCount; ++j) {
        // Halved because a quaternion takes the sine and cosine of half the angle.
        const float a = (branchY.outputs[j] + bendAngle) * 0.5f;
        const float b = branchX.outputs[j] * 0.5f;
        float r1[16], r2[16];
        QuatMatrix(v * std::sin(a), u * std::sin(a), 0.0f, std::cos(a), r1);
        // This second axis lies along the wind's xy direction, so branchX sways across the bend
        // that r1 applies first.
        QuatMatrix(-u * std::sin(b), v * std::sin(b), 0.0f, std::cos(b), r2);
        Multiply(r1, r2, matrices[j]);
    }
}

}  // namespace vk2::rend
