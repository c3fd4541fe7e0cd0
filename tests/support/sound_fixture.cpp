/*
 * Synthesises small sound files, runs the sound system on them and measures what it played. A
 * static object first points OpenAL Soft at a wave file in a per-process folder. Each test's
 * set-up then writes a data folder and starts the file server, script server and sound system on
 * it, in that order, and tear-down stops them in reverse. While a test pumps updates in real time,
 * the mix goes to the wave file, which ReadOutput parses back into left and right samples for
 * level, pitch and timing checks.
 */
#include "support/sound_fixture.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>

namespace vk2::test {
namespace fs = std::filesystem;

namespace {

// OpenAL Soft reads its configuration once, at the first OpenAL call: the
// wave-file output is configured here, at static initialisation, before
// any test runs. The folder is this process's own.
struct AudioOutputSetup {
    fs::path folder;
    AudioOutputSetup()
    {
        folder = fs::temp_directory_path() / ("vk2_audio_out_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path conf = folder / "alsoft.conf";
        // The stream is a temporary, so the file is closed and complete on disk at the end of this
        // statement, before the variables name it.
        std::ofstream(conf) << "[wave]\nfile = " << (folder / "out.wav").string() << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~AudioOutputSetup()
    {
        // The error-code form does not throw on a file system error, which matters in a destructor
        // that runs at process exit.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};
AudioOutputSetup g_output;

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
// The top byte is widened before the shift: as a plain int, a value of 128 or more shifted by 24
// would overflow into the sign bit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

// Must name the same file as the configuration written in AudioOutputSetup, since ReadOutput opens
// this path.
std::string AudioOutputPath() { return (g_output.folder / "out.wav").string(); }

// Wraps raw sample bytes in a RIFF header. The format chunk is 16 bytes, or 40 when tag is 0xFFFE,
// the extensible form; subFormat is used only then.
std::vector<uint8_t> MakeWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                             const std::vector<uint8_t>& data, uint16_t subFormat)
{
    std::vector<uint8_t> fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, rate);
    // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
    Put32(fmt, rate * channels * bits / 8);
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    if (tag == 0xFFFE) {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of speaker mask and 16 of
        // sub-format, together 22.
        Put16(fmt, 22);
        Put16(fmt, bits);
        // Speaker mask: front centre for mono, front left plus front right otherwise.
        Put32(fmt, channels == 1 ? 4 : 3);
        static const uint8_t kSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        Put16(fmt, subFormat);
        fmt.insert(fmt.end(), kSuffix, kSuffix + 14);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: a 16-byte format chunk and 100 data bytes
    // give 4 + 8 + 16 + 8 + 100 = 136, in a file of 144 bytes.
    Put32(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> ToneWav(double seconds, double frequency, double amplitude, uint16_t channels, uint32_t rate)
{
    std::vector<uint8_t> data;
    const auto frames = static_cast<uint32_t>(seconds * rate);
    for (uint32_t i = 0; i < frames; ++i) {
        // Amplitude is a fraction of full scale and must stay within 0 to 1, or the value no
        // longer fits 16 bits; 0.5 peaks at 16383.
        const auto s = static_cast<int16_t>(32767.0 * amplitude * std::sin(2 * M_PI * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            Put16(data, static_cast<uint16_t>(s));
    }
    return MakeWav(1, channels, rate, 16, data);
}

// Encodes a sine at half of full scale as Ogg Vorbis in memory. The result is empty when the
// encoder rejects the channel count or rate.
std::vector<uint8_t> ToneOgg(double seconds, double frequency, int channels, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0)
        return out;
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 4321);
    ogg_packet h1, h2, h3;
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page og;
    // A page only points into the stream's own buffers, so its bytes are copied out before the
    // next call on the stream.
    auto writePage = [&] {
        out.insert(out.end(), og.header, og.header + og.header_len);
        out.insert(out.end(), og.body, og.body + og.body_len);
    };
    // Flushing forces the three header packets out now, so that audio data begins on a fresh page,
    // as Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og))
        writePage();
    // Moves all finished blocks through analysis and bitrate management into packets, and writes
    // pages as they fill. Partly filled pages stay in the stream until the last flush.
    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og))
                    writePage();
            }
        }
    };
    const int frames = static_cast<int>(seconds * rate);
    for (int done = 0; done < frames;) {
        const int n = std::min(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&vd, n);
        // The phase comes from done + i, the position in the whole tone, so the sine runs on
        // without a click from one chunk to the next.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * frequency * (done + i) / rate));
        vorbis_analysis_wrote(&vd, n);
        drain();
        done += n;
    }
    // Writing zero samples marks the end of the input; the drain after it then yields the
    // remaining blocks, and the flush writes the last, partly filled page.
    vorbis_analysis_wrote(&vd, 0);
    drain();
    while (ogg_stream_flush(&os, &og))
        writePage();
    // Cleared in reverse order of set-up; the info structure goes last because the encoder state
    // refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Channel 0 measures the left side, 1 the right, and other values both. With both, each sample
// counts separately: a constant 0.5 on the left and silence on the right give sqrt(0.25 / 2),
// about 0.354. An empty window gives 0.
double Output::Rms(double from, double to, int channel) const
{
    const auto a = static_cast<size_t>(std::max(0.0, from) * rate);
    const auto b = std::min(left.size(), static_cast<size_t>(std::max(0.0, to) * rate));
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i < b; ++i) {
        if (channel != 1) {
            sum += double(left[i]) * left[i];
            ++n;
        }
        if (channel != 0) {
            sum += double(right[i]) * right[i];
            ++n;
        }
    }
    return n ? std::sqrt(sum / n) : 0;
}

// Estimates pitch from sign changes on the left channel, two per cycle: 440 changes in half a
// second give 440 / 2 / 0.5 = 440 Hz. Zero counts as positive, so pure silence gives 0.
double Output::Frequency(double from, double to) const
{
    const auto a = static_cast<size_t>(from * rate);
    const auto b = std::min(left.size(), static_cast<size_t>(to * rate));
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i)
        if ((left[i - 1] < 0) != (left[i] < 0))
            ++crossings;
    return b > a ? crossings / 2.0 / (double(b - a) / rate) : 0;
}

// Time in seconds of the first frame where either side exceeds the threshold. Since 0 is a valid
// time, -1 stands for none.
double Output::FirstLoud(double threshold) const
{
    for (size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold)
            return double(i) / rate;
    return -1;
}

double Output::LastLoud(double threshold) const
{
    // The index is unsigned, so it is tested before it is decremented: the body sees the last
    // frame down to 0, and empty output skips the loop.
    for (size_t i = left.size(); i-- > 0;)
        if (std::fabs(left[i]) > threshold || std::fabs(right[i]) > threshold)
            return double(i) / rate;
    return -1;
}

// Walks the chunks up to the sample data and appends the frames to out, so pass a fresh Output.
// Returns false for a missing or malformed file, or one that is not 32-bit stereo. The format
// chunk must come before the data, since channels and bits start at 0.
bool ReadOutput(Output& out)
{
    std::ifstream in(AudioOutputPath(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    size_t pos = 12;
    int channels = 0, bits = 0;
    while (pos + 8 <= bytes.size()) {
        const uint32_t size = Get32(&bytes[pos + 4]);
        const size_t body = pos + 8;
        if (!std::memcmp(&bytes[pos], "fmt ", 4) && body + 16 <= bytes.size()) {
            channels = bytes[body + 2];
            out.rate = static_cast<int>(Get32(&bytes[body + 4]));
            bits = bytes[body + 14];
        } else if (!std::memcmp(&bytes[pos], "data", 4)) {
            if (channels != 2 || bits != 32)
                return false;
            // Clamped to the bytes present, so a declared size beyond the end of the file yields
            // the frames that are there; the loop drops an incomplete last frame.
            const size_t end = std::min(bytes.size(), body + size);
            for (size_t i = body; i + 8 <= end; i += 8) {
                float l, r;
                std::memcpy(&l, &bytes[i], 4);
                std::memcpy(&r, &bytes[i + 4], 4);
                out.left.push_back(l);
                out.right.push_back(r);
            }
            return true;
        }
        // Chunks are padded to an even length: a body of 5 bytes is followed by one pad byte.
        pos = body + size + (size & 1);
    }
    return false;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The events share two recordings, sound/tone.wav and sound/short.wav, which WriteData creates;
// extraGroups is appended as it stands, starting on a new line.
std::string DefaultProject(const std::string& extraGroups)
{
    return "vk2-sound-project 1\n"
           "project vd\n"
           "category default\ncategory music\ncategory movies\n"
           "category voiceover\ncategory ui\ncategory ui_music\n"
           "group tests\n"
           "event tone\n  file sound/tone.wav\n  category default\n"
           "event tone3d\n  file sound/tone.wav\n  category default\n  mode 3d\n  distance 1 100\n"
           "event loop\n  file sound/short.wav\n  category default\n  loop 1\n"
           "event short\n  file sound/short.wav\n  category default\n"
           "event ui\n  file sound/tone.wav\n  category ui\n" +
           extraGroups;
}

void SoundTest::SetUp()
{
    if (!AreStaticCVarsRegistered())
        RegisterStaticCVars();
    // These variables outlive a single test, so they go back to their defaults here to keep one
    // test's settings out of the next.
    for (CVar* v : {&cvars::s_soundEnable, &cvars::s_musicEnable, &cvars::s_masterVolume, &cvars::s_musicVolume,
                    &cvars::s_fxVolume, &cvars::s_voiceoverVolume, &cvars::s_logEmit, &cvars::s_disableReverb,
                    &cvars::s_dbgReverbFadeTime, &cvars::s_updateSoundscapes, &cvars::s_debugSoundscapes})
        v->SetString(v->DefaultText());
    if (!GetMessageBus())
        CreateMessageBus();
    GameClock::delta = 0.05f;
    GameClock::gameTime = 0;
    // Test name and process id together keep tests that run in parallel processes out of each
    // other's folders.
    m_data = fs::temp_directory_path() /
             ("vk2_audio_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(::getpid()));
    fs::remove_all(m_data);
    fs::create_directories(m_data);
    // The data must be on disk before the servers and the sound system start below.
    WriteData();
    WriteText(m_data / "datasources.txt", m_data.string() + "\n");
    ASSERT_TRUE(FileServer::Init((m_data / "datasources.txt").c_str()));
    ASSERT_TRUE(g_scriptServer.Init()) << g_scriptServer.GetLastError();
    SoundSystem::Create();
    m_initOk = Sound()->Init();
    ASSERT_TRUE(m_initOk) << "the wave-file output did not open";
}

void SoundTest::TearDown()
{
    SoundSystem::Destroy();
    g_scriptServer.Shutdown();
    FileServer::Shutdown();
    std::error_code ec;
    fs::remove_all(m_data, ec);
}

void SoundTest::WriteData()
{
    WriteText(m_data / "sound/vd.fev", DefaultProject());
    WriteFile(m_data / "sound/tone.wav", ToneWav(2.0));
    WriteFile(m_data / "sound/short.wav", ToneWav(0.05));
    WriteText(m_data / "sound/playlist.lua", "Music = {}\n");
}

// Runs on the wall clock, calling step, if given, before each update. Every round passes a fixed
// 0.01 s however long it really took. Sound() is looked up again each time, so a step may destroy
// the system.
void SoundTest::RunFor(double seconds, const std::function<void()>& step)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (step)
            step();
        if (Sound())
            Sound()->Update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool SoundTest::RunUntil(const std::function<bool()>& done, double timeout)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        if (Sound())
            Sound()->Update(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check catches a condition that came true during the final update or sleep; with a
    // timeout of 0 it is the only check.
    return done();
}

}  // namespace vk2::test
