// The sound tests' fixture: a data folder of the test's own with a sound
// project, tones as WAV files and a playlist script, mounted in the file
// server under a running script server; the sound system created and
// initialised over OpenAL Soft's wave-file output, which the tests read
// back after the shutdown (see audio_output.cpp).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/clock/game_clock.h"
#include "audio/audio_banks.h"
#include "audio/sound_system.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/message_bus.h"
#include "script/script_server.h"
#include "support/log_capture.h"

namespace vk2::test {

// The wave-file output of this process (written when the device closes).
std::string AudioOutputPath();

// A WAV file's bytes: a "fmt " chunk (tag, channels, rate, bits; the
// extensible form when tag is 0xFFFE, with subFormat inside) and a "data"
// chunk of the given bytes.
std::vector<uint8_t> MakeWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& data, uint16_t subFormat = 1);
// 16-bit PCM of a sine tone.
std::vector<uint8_t> ToneWav(double seconds, double frequency = 440.0, double amplitude = 0.5,
                             uint16_t channels = 1, uint32_t rate = 44100);
// An Ogg Vorbis file of a sine tone, encoded with libvorbisenc.
std::vector<uint8_t> ToneOgg(double seconds, double frequency = 440.0, int channels = 2, int rate = 44100);

// The decoded output: stereo float frames.
struct Output {
    int rate = 0;
    std::vector<float> left, right;
    double Seconds() const { return rate ? double(left.size()) / rate : 0; }
    // Root mean square of a channel over [from, to) seconds.
    double Rms(double from, double to, int channel = -1) const;
    // First and last time the output is louder than the threshold; -1 when never.
    double FirstLoud(double threshold = 0.02) const;
    // The tone's frequency over [from, to) from the left channel's zero crossings.
    double Frequency(double from, double to) const;
    double LastLoud(double threshold = 0.02) const;
};
// Reads AudioOutputPath(): walks the chunks to "fmt " and "data".
bool ReadOutput(Output& out);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);

// The default test project: the six categories and events over tones.
std::string DefaultProject(const std::string& extraGroups = "");

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the test's data folder; tests override to change it.
    virtual void WriteData();
    // Runs the sound system's frame for the wall-clock time, in frames of
    // 10 ms, calling step before each frame.
    void RunFor(double seconds, const std::function<void()>& step = {});
    // Frames until the condition holds or the time runs out; true when it held.
    bool RunUntil(const std::function<bool()>& done, double timeout = 3.0);
    void ShutDownSound() { SoundSystem::Destroy(); }
    std::filesystem::path Data() const { return m_data; }
    // Writes a file into the mounted data folder and enters it in the file server.
    void AddData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFile(m_data / name, bytes);
        FileServer::AddFile((m_data / name).c_str());
    }
    void AddData(const std::string& name, const std::string& text)
    {
        AddData(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    SoundSystem* Sound() const { return SoundSystem::Get(); }
    int32_t Play(const char* name, int32_t flags = kCuePlain, Vec3 at = {})
    {
        return Sound()->PlayCue(flags, name, at);
    }

    LogCapture m_log;
    std::filesystem::path m_data;
    bool m_initOk = false;
};

}  // namespace vk2::test
