// The sound layer's readers: the project text, WAV decoding and the block
// reads through the file callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_file_source.h"
#include "platform/audio/sound_project.h"

namespace vk2::plat::sound {
namespace {

TEST(SoundProjectTest, AProjectWithCategoriesGroupsAndEvents)
{
    // An event belongs to the group above it, and properties belong to the event above them. The
    // text also covers comments after a statement, a quoted path with a space, and a group name
    // containing a slash.
    const std::string text =
        "# the game's sounds\n"
        "vk2-sound-project 1\n"
        "project vd\n"
        "category music\n"
        "category music/ambient\n"
        "group ui_sounds\n"
        "event miss\n"
        "  file sound/ui/miss.wav\n"
        "  file \"sound/ui/miss 2.wav\"   # a variation\n"
        "  volume 0.5\n"
        "  pitch 1.25\n"
        "group world/birds\n"
        "event song\n"
        "  file sound/song.ogg\n"
        "  category music/ambient\n"
        "  mode 3d\n"
        "  distance 2 50\n"
        "  loop 1\n"
        "  stream 1\n";
    ProjectDesc p;
    std::string error;
    ASSERT_TRUE(ParseProject(text.data(), text.size(), p, error)) << error;
    EXPECT_EQ(p.name, "vd");
    EXPECT_EQ(p.categories, (std::vector<std::string>{"music", "music/ambient"}));
    ASSERT_EQ(p.groups.size(), 2u);
    const ProjectEventDesc& miss = p.groups[0].events.at(0);
    EXPECT_EQ(miss.files, (std::vector<std::string>{"sound/ui/miss.wav", "sound/ui/miss 2.wav"}));
    // Whatever an event leaves out keeps its default: no category is an empty string, and the
    // three flags are false.
    EXPECT_EQ(miss.category, "");
    EXPECT_FLOAT_EQ(miss.volume, 0.5f);
    EXPECT_FLOAT_EQ(miss.pitch, 1.25f);
    EXPECT_FALSE(miss.is3d || miss.loop || miss.stream);
    EXPECT_EQ(p.groups[1].name, "world/birds");
    const ProjectEventDesc& song = p.groups[1].events.at(0);
    EXPECT_EQ(song.category, "music/ambient");
    EXPECT_TRUE(song.is3d && song.loop && song.stream);
    EXPECT_FLOAT_EQ(song.minDistance, 2.0f);
    EXPECT_FLOAT_EQ(song.maxDistance, 50.0f);
}

TEST(SoundProjectTest, FaultsNameTheirLine)
{
    const std::string head = "vk2-sound-project 1\nproject p\n";
    // A complete event, so that the single line added after it is the only fault in the text.
    const std::string ev = "group g\nevent e\nfile a.wav\n";
    // Keyed by the text, so each text must be unique, and the cases run in sorted order, not as
    // listed. The last one needs its explicit length: 20 bytes for the first line, 9 for "project
    // p" and the zero byte make 30, where a plain C string would end before the zero.
    const std::map<std::string, std::string> cases = {
        {head + "project q\n", "line 3: second project statement"},
        {head + "category a\ncategory a\n", "line 4: category declared twice"},
        {head + "category master\n", "bad category path"},
        {head + "category a//b\n", "bad category path"},
        {head + "group g\ngroup g\n", "group declared twice"},
        {head + "event e\n", "event outside a group"},
        {head + ev + "event e\nfile b.wav\n", "event declared twice"},
        {head + ev + "pitch 0\n", "bad pitch"},
        {head + ev + "volume 11\n", "bad volume"},
        {head + ev + "volume nan\n", "bad volume"},
        {head + ev + "loop yes\n", "bad loop flag"},
        {head + ev + "mode 4d\n", "bad mode"},
        {head + ev + "distance 10 5\n", "bad distances"},
        {head + ev + "distance 1\n", "bad distances"},
        {head + "group g\nevent a/b\n", "bad event name"},
        {head + "group g\nevent e\n", "event without a file"},
        {head + "group g\nevent e\ngroup h\n", "event without a file"},
        {"vk2-sound-project 1\n", "no project statement"},
        {std::string("vk2-sound-project 1\nproject p\0x\n", 30), "zero byte"},
    };
    for (const auto& [text, reason] : cases) {
        ProjectDesc p;
        std::string error;
        EXPECT_FALSE(ParseProject(text.data(), text.size(), p, error)) << text;
        EXPECT_NE(error.find(reason), std::string::npos) << text << "\ngave: " << error;
        // A refused text leaves no groups behind, even when the fault comes after a complete group
        // and event.
        EXPECT_TRUE(p.groups.empty());
    }
}

// --- WAV

void Put16(std::vector<uint8_t>& v, uint32_t x)
{
    // Low byte first, as WAV stores its numbers: 0x1234 becomes 34 12. Bits above the lowest 16
    // are dropped.
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}

// Builds a WAV file in memory at 8000 Hz. For a plain format the chunk size lies at offset 16, the
// format itself at 20 to 35, the data header at 36 and the samples at 44; the tests for damaged
// files patch and cut at these offsets. The RIFF size stays 0.
std::vector<uint8_t> Wav(uint16_t tag, uint16_t channels, uint16_t bits, const std::vector<uint8_t>& data,
                         uint16_t subFormat = 1, bool extraChunk = false)
{
    std::vector<uint8_t> fmt;
    Put16(fmt, tag);
    Put16(fmt, channels);
    Put32(fmt, 8000);
    // Bytes per second: 16-bit stereo gives 8000 x 2 x 16 / 8 = 32000.
    Put32(fmt, 8000 * channels * bits / 8);
    Put16(fmt, static_cast<uint16_t>(channels * bits / 8));
    Put16(fmt, bits);
    // The extensible form adds 24 bytes: a 2-byte size, whose value 22 counts what follows it,
    // then 2 bytes, 4 bytes and the 16-byte sub-format GUID, which begins with `subFormat`.
    if (tag == 0xFFFE) {
        Put16(fmt, 22);
        Put16(fmt, bits);
        Put32(fmt, 3);
        Put16(fmt, subFormat);
        const uint8_t suffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), suffix, suffix + 14);
    }
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    if (extraChunk)  // an odd-sized chunk before the format: padded to even
        out.insert(out.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
    out.insert(out.end(), {'f', 'm', 't', ' '});
    Put32(out, static_cast<uint32_t>(fmt.size()));
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& file, PcmFormat& format, std::string& error)
{
    MemorySource source(file.data(), static_cast<uint32_t>(file.size()));
    auto decoder = OpenSoundDecoder(source, error);
    // A file refused on opening gives no samples. `error` then holds the reason and `format` is
    // left as the caller passed it.
    if (!decoder)
        return {};
    format = decoder->Format();
    // Four frames more than announced are asked for, so a decoder that reads past the end shows up
    // as extra samples. The 8 spare samples hold those frames for up to two channels.
    std::vector<int16_t> out(format.frames * format.channels + 8);
    const uint32_t n = decoder->Read(out.data(), static_cast<uint32_t>(format.frames + 4));
    // Read returns frames, not samples, so the count is multiplied by the channels.
    out.resize(size_t(n) * format.channels);
    // A fault met while reading ends up in the same string as one met on opening, so callers check
    // one place.
    if (decoder->Failed())
        error = decoder->Error();
    return out;
}

TEST(WavReaderTest, EverySampleFormatDecodesToSixteenBits)
{
    const float half = 0.5f, minus = -1.0f;
    std::vector<uint8_t> f32(8);
    std::memcpy(f32.data(), &half, 4);
    std::memcpy(f32.data() + 4, &minus, 4);
    // 8-bit samples are unsigned around 0x80, so 0xC0 gives 0x40 x 256 = 0x4000 and 0 gives
    // -32768. 24 and 32 bits keep their top 16 bits: 0x4000FF becomes 0x4000. Floats are
    // multiplied by 32767 and cut off, so 0.5 gives 16383 (from 16383.5) and -1 gives -32767, not
    // -32768.
    const struct {
        const char* label;
        std::vector<uint8_t> file;
        int channels;
        std::vector<int16_t> samples;
    } cases[] = {
        {"8-bit", Wav(1, 1, 8, {0x80, 0xC0, 0x00}), 1, {0, 0x4000, -32768}},
        {"16-bit stereo", Wav(1, 2, 16, {0x34, 0x12, 0xCC, 0xED}), 2, {0x1234, -0x1234}},
        {"24-bit", Wav(1, 1, 24, {0xFF, 0x00, 0x40}), 1, {0x4000}},
        {"32-bit", Wav(1, 1, 32, {0, 0, 0x00, 0xC0}), 1, {-0x4000}},
        {"float", Wav(3, 1, 32, f32), 1, {16383, -32767}},
        {"extensible PCM", Wav(0xFFFE, 2, 16, {1, 0, 2, 0}), 2, {1, 2}},
        {"extensible float", Wav(0xFFFE, 1, 32, f32, 3), 1, {16383, -32767}},
        {"padded chunk first", Wav(1, 1, 16, {5, 0}, 1, true), 1, {5}},
    };
    for (const auto& c : cases) {
        PcmFormat format;
        std::string error;
        const std::vector<int16_t> samples = DecodeAll(c.file, format, error);
        EXPECT_EQ(error, "") << c.label;
        EXPECT_EQ(format.channels, c.channels) << c.label;
        EXPECT_EQ(format.rate, 8000) << c.label;
        EXPECT_EQ(samples, c.samples) << c.label;
    }
}

TEST(WavReaderTest, DamagedFilesAreRefusedWithAReason)
{
    std::vector<uint8_t> good = Wav(1, 1, 16, {1, 0, 2, 0});
    // Overwrites bytes in a fresh copy of the good file, so each case has one damaged field and
    // the length stays the same.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::copy(bytes.begin(), bytes.end(), f.begin() + at);
        return f;
    };
    // The data chunk still announces 4 bytes, but only 3 are there.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // 36 bytes are the 12-byte RIFF header, the 8-byte chunk header and the 16-byte format, so the
    // file ends exactly where the data chunk would start.
    std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
    std::vector<uint8_t> badGuid = Wav(0xFFFE, 1, 16, {1, 0});
    // The format starts at offset 20, and its first 26 bytes end with the sub-format number, so
    // this is the first byte of the suffix.
    badGuid[20 + 26] ^= 0xFF;  // the sub-format's fixed suffix
    // The oversized format chunk claims 0x7FFFFFF0 bytes. Added to its start at 20, that no longer
    // fits a signed 32-bit number, so the bounds check has to hold without such an overflow.
    const struct {
        const char* label;
        std::vector<uint8_t> file;
        const char* reason;
    } cases[] = {
        {"data past the end", truncated, "chunk size past the end"},
        {"no data chunk", noData, "no data chunk"},
        {"fmt past the end", patched(16, {0xF0, 0xFF, 0xFF, 0x7F}), "chunk size past the end"},
        {"no channels", patched(22, {0, 0}), "unsupported channel count 0"},
        {"six channels", patched(22, {6, 0}), "unsupported channel count 6"},
        {"unknown tag", patched(20, {0x55, 0}), "unsupported sample format"},
        {"12 bits", patched(34, {12, 0}), "unsupported sample format"},
        {"bad alignment", patched(32, {7, 0}), "block alignment"},
        {"zero rate", patched(24, {0, 0, 0, 0}), "unsupported sample rate"},
        {"short fmt", patched(16, {4, 0, 0, 0}), "format chunk too short"},
        {"extensible without its GUID", badGuid, "unknown extensible sub-format"},
        {"not RIFF", patched(0, {'R', 'I', 'F', 'X'}), "unknown sound file format"},
        {"too short", std::vector<uint8_t>{'R', 'I'}, "file too short"},
    };
    for (const auto& c : cases) {
        PcmFormat format;
        std::string error;
        DecodeAll(c.file, format, error);
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.label << " gave '" << error << "'";
    }
}

// --- Block reads through the callbacks

struct FakeFile {
    std::vector<uint8_t> bytes;
    uint32_t pos = 0;
    // Holds the size asked for, not the size delivered, because the test checks the requests.
    std::vector<std::pair<uint32_t, uint32_t>> reads;  // (position, size)
};
// FakeOpen gets nothing but a name, so the test hands over its file here and must set it before
// opening.
FakeFile* g_fake = nullptr;

int FakeOpen(const char* name, int, uint32_t* size, void** handle, void**)
{
    if (!name || std::strcmp(name, "fake") != 0)
        return kErrFileNotFound;
    *size = static_cast<uint32_t>(g_fake->bytes.size());
    *handle = g_fake;
    return kOk;
}
// Nothing to free: the handle is the test's own FakeFile.
int FakeClose(void*, void*) { return kOk; }
int FakeRead(void* h, void* buffer, uint32_t size, uint32_t* read, void*)
{
    auto* f = static_cast<FakeFile*>(h);
    f->reads.push_back({f->pos, size});
    // Delivers what is left when the request goes past the end. The position must not lie beyond
    // the end, or the unsigned subtraction wraps around.
    const uint32_t n = std::min<uint32_t>(size, static_cast<uint32_t>(f->bytes.size()) - f->pos);
    std::memcpy(buffer, f->bytes.data() + f->pos, n);
    f->pos += n;
    *read = n;
    // A short read reports end of file although its bytes are valid, so the source has to use
    // `read` as well as the result.
    return n < size ? kErrFileEof : kOk;
}
int FakeSeek(void* h, uint32_t position, void*)
{
    static_cast<FakeFile*>(h)->pos = position;
    return kOk;
}

TEST(CallbackSourceTest, ReadsWholeAlignedBlocks)
{
    FakeFile file;
    for (int i = 0; i < 5000; ++i)
        file.bytes.push_back(static_cast<uint8_t>(i * 13));
    g_fake = &file;
    CallbackSource source({FakeOpen, FakeClose, FakeRead, FakeSeek}, 2048);
    std::string error;
    EXPECT_EQ(source.Open("missing", error), kErrFileNotFound);
    ASSERT_EQ(source.Open("fake", error), kOk);
    uint8_t buffer[3000];
    // Bytes 100 to 3099 touch the blocks at 0 and 2048, so an unaligned request of 3000 bytes
    // costs two block reads.
    ASSERT_TRUE(source.Seek(100));
    EXPECT_EQ(source.Read(buffer, 3000), 3000u);
    EXPECT_EQ(buffer[0], static_cast<uint8_t>(100 * 13));
    EXPECT_EQ(buffer[2999], static_cast<uint8_t>(3099 * 13));
    ASSERT_TRUE(source.Seek(4900));
    // Only 100 of the 300 bytes exist, from 4900 to 4999. A short count is the normal result at
    // the end, while seeking beyond the size of 5000 fails.
    EXPECT_EQ(source.Read(buffer, 300), 100u);
    EXPECT_FALSE(source.Seek(5001));
    // Even the last block, with 904 bytes left from 4096 on, is requested at the full 2048.
    for (const auto& [position, size] : file.reads) {
        EXPECT_EQ(position % 2048, 0u);
        EXPECT_EQ(size, 2048u);
    }
    // Two blocks for the first read and one for the second. Opening and seeking read nothing
    // themselves.
    EXPECT_EQ(file.reads.size(), 3u);
    g_fake = nullptr;
}

}  // namespace
}  // namespace vk2::plat::sound
