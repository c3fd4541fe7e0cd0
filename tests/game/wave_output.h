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

// The power at f Hz of a stretch of samples under a Hann window (Goertzel's
// recurrence).
inline double PowerAt(const std::vector<double>& windowed, double f, int rate)
{
    const double c = 2 * std::cos(6.283185307179586 * f / rate);
    double a = 0, b = 0;
    for (double x : windowed) {
        const double n = x + c * a - b;
        b = a;
        a = n;
    }
    return a * a + b * b - c * a * b;
}

inline std::vector<double> HannWindowed(const std::vector<float>& s, size_t from, size_t count, size_t step = 1)
{
    std::vector<double> w;
    if (count < 2 || from + count > s.size()) return w;
    for (size_t i = 0; i + step <= count; i += step) {
        double x = 0;
        for (size_t k = 0; k < step; ++k) x += s[from + i + k];
        w.push_back(x / double(step) * (0.5 - 0.5 * std::cos(6.283185307179586 * double(i) / double(count - 1))));
    }
    return w;
}

// The strongest frequency between lo and hi Hz (1 Hz steps) of a stretch of
// samples.
inline double DominantFrequency(const std::vector<float>& s, size_t from, size_t count, int rate, double lo = 30,
                                double hi = 1000)
{
    const std::vector<double> w = HannWindowed(s, from, count);
    double best = 0, bestPower = -1;
    for (double f = lo; f <= hi && !w.empty(); f += 1)
        if (const double p = PowerAt(w, f, rate); p > bestPower) bestPower = p, best = f;
    return best;
}

// The pitch of a harmonic sound between lo and hi Hz: the note whose first
// three harmonics together are strongest, so that a weak fundamental (two
// tones of one pitch cancelling) still names the note, not its octave. The
// stretch is averaged down by 4 first (the harmonics stay far below its
// rate).
inline double Pitch(const std::vector<float>& s, size_t from, size_t count, int rate, double lo = 30, double hi = 500)
{
    const std::vector<double> w = HannWindowed(s, from, count, 4);
    double best = 0, bestPower = -1;
    for (double f = lo; f <= hi && !w.empty(); f += 1) {
        const double p = PowerAt(w, f, rate / 4) + PowerAt(w, 2 * f, rate / 4) + PowerAt(w, 3 * f, rate / 4);
        if (p > bestPower) bestPower = p, best = f;
    }
    return best;
}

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
    // Both channels mixed, for the frequency of what plays.
    std::vector<float> Mono() const
    {
        std::vector<float> m(left.size());
        for (size_t i = 0; i < left.size(); ++i) m[i] = 0.5f * (left[i] + right[i]);
        return m;
    }
    float Peak() const
    {
        float peak = 0;
        for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        return peak;
    }
};

}  // namespace vk2::game_test
