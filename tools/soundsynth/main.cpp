// soundsynth: writes the game's sounds from the written descriptions.
//
//   soundsynth <description file>... <output folder>
//
// Effects become 16-bit mono WAV files (sound/fx/<name>.wav, 22,050 Hz),
// songs mono Ogg Vorbis files (sound/music/<name>.ogg, 32,000 Hz). A bad
// description (an unknown statement, a value out of range, a voice longer
// than its effect, a note outside its range, a song shorter than a minute)
// stops the tool with the file and line and a failing exit status, and
// nothing is written. The output is the same bytes on every run.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "synth.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 32000;

int16_t ToPcm(float v)
{
    const float c = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    return int16_t(std::lrint(c * 32767.0f));
}

void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void Put16(std::string& s, uint16_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char(v >> 8));
}

std::string Wav(const std::vector<float>& samples, int rate)
{
    std::string s = "RIFF";
    const uint32_t data = uint32_t(samples.size() * 2);
    Put32(s, 36 + data);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);  // PCM
    Put16(s, 1);  // mono
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate * 2));
    Put16(s, 2);
    Put16(s, 16);
    s += "data";
    Put32(s, data);
    for (float v : samples) Put16(s, uint16_t(ToPcm(v)));
    return s;
}

// Encodes with a fixed stream serial number, so the bytes never change.
bool Ogg(const std::vector<float>& samples, int rate, const std::string& title, std::string& out)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, rate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", title.c_str());
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x766B3263);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    auto emit = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
            out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
        }
    };
    emit(true);
    const size_t chunk = 4096;
    for (size_t at = 0; at <= samples.size(); at += chunk) {
        const size_t n = std::min(chunk, samples.size() - std::min(at, samples.size()));
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) buffer[0][i] = samples[at + i];
            vorbis_analysis_wrote(&vd, int(n));
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                emit(false);
            }
        }
        if (n == 0) break;
    }
    emit(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

// Writes only when the bytes differ, so the build's time stamps stay calm.
bool WriteIfChanged(const fs::path& path, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == bytes) return true;
        }
    }
    // Written beside and moved into place, so that a failed write (a full
    // disk) never leaves a cut-off sound where the old one was.
    fs::path part = path;
    part += ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (!out) {
            fs::remove(part, ec);
            return false;
        }
    }
    fs::rename(part, path, ec);
    if (!ec) return true;
    fs::remove(part, ec);
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: soundsynth <description file>... <output folder>\n");
        return 2;
    }
    synth::Library lib;
    for (int i = 1; i + 1 < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "soundsynth: cannot read %s\n", argv[i]);
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string error;
        if (!synth::Parse(text.str(), argv[i], lib, error)) {
            std::fprintf(stderr, "soundsynth: %s\n", error.c_str());
            return 2;
        }
    }
    const fs::path out = argv[argc - 1];
    std::vector<std::pair<fs::path, std::string>> files;
    for (const synth::Effect& e : lib.effects)
        files.push_back({out / "sound" / "fx" / (e.name + ".wav"), Wav(synth::RenderEffect(e, kEffectRate), kEffectRate)});
    for (const synth::Song& s : lib.songs) {
        std::string bytes;
        if (!Ogg(synth::RenderSong(s, kMusicRate), kMusicRate, s.name, bytes)) {
            std::fprintf(stderr, "soundsynth: the encoder refused song '%s'\n", s.name.c_str());
            return 1;
        }
        files.push_back({out / "sound" / "music" / (s.name + ".ogg"), bytes});
    }
    for (const auto& [path, bytes] : files) {
        if (!WriteIfChanged(path, bytes)) {
            std::fprintf(stderr, "soundsynth: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    std::printf("soundsynth: %zu effects, %zu songs\n", lib.effects.size(), lib.songs.size());
    return 0;
}
