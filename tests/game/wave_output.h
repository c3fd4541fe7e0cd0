#pragma once
// The game's wave writer's output as a test reads it back: stereo 32-bit
// float samples, with the levels and onsets the sound tests look for.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vk2::game_test {

struct WaveOutput {
    int rate = 0;
    std::vector<float> left, right;
    bool Read(const std::string& bytes)
    {
        auto get32 = [&](size_t at) {
            uint32_t v;
            std::memcpy(&v, bytes.data() + at, 4);
            return v;
        };
        if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") || bytes.compare(8, 4, "WAVE")) return false;
        int channels = 0, bits = 0;
        for (size_t pos = 12; pos + 8 <= bytes.size();) {
            const uint32_t size = get32(pos + 4);
            const size_t body = pos + 8;
            if (!bytes.compare(pos, 4, "fmt ") && body + 16 <= bytes.size()) {
                channels = uint8_t(bytes[body + 2]);
                rate = int(get32(body + 4));
                bits = uint8_t(bytes[body + 14]);
            } else if (!bytes.compare(pos, 4, "data")) {
                if (channels != 2 || bits != 32) return false;
                // The writer may leave the size open when the run ends.
                const size_t end = size == 0 || size == 0xFFFFFFFFu ? bytes.size() : std::min(bytes.size(), body + size);
                for (size_t i = body; i + 8 <= end; i += 8) {
                    float l, r;
                    std::memcpy(&l, bytes.data() + i, 4);
                    std::memcpy(&r, bytes.data() + i + 4, 4);
                    left.push_back(l);
                    right.push_back(r);
                }
                return true;
            }
            pos = body + size + (size & 1);
        }
        return false;
    }
    // The first time after `from` seconds that either channel is louder
    // than the threshold; -1 when never.
    double FirstLoud(double from, double threshold = 0.005) const
    {
        for (size_t i = size_t(std::max(0.0, from) * rate); i < left.size(); ++i)
            if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold) return double(i) / rate;
        return -1;
    }
    double Seconds() const { return rate ? double(left.size()) / rate : 0; }
    size_t At(double t) const { return std::min(left.size(), size_t(std::max(0.0, t) * rate)); }
    // Mean power of both channels over [from, to).
    double Power(double from, double to) const
    {
        const size_t a = At(from), b = At(to);
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += double(left[i]) * left[i] + double(right[i]) * right[i];
        return b > a ? sum / double(b - a) : 0;
    }
    double Rms(const std::vector<float>& channel, double from, double to) const
    {
        const size_t a = At(from), b = At(to);
        double sum = 0;
        for (size_t i = a; i < b; ++i) sum += double(channel[i]) * channel[i];
        return b > a ? std::sqrt(sum / double(b - a)) : 0;
    }
    // Where a sound begins within [from, to]: the first 5 ms whose power
    // rises well above the 40 ms before it and above a floor; -1 when none.
    double Onset(double from, double to) const
    {
        for (double t = std::max(0.04, from); t < to; t += 0.001) {
            const double now = Power(t, t + 0.005), before = Power(t - 0.04, t);
            if (now > 1e-5 && now > 4 * before) return t;
        }
        return -1;
    }
    float Peak() const
    {
        float peak = 0;
        for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
};

}  // namespace vk2::game_test
