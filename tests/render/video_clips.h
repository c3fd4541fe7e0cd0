#pragma once
// Ogg clips made by the tests: Theora video of solid colour bands (each
// frame the top part one colour, the rest another), optionally with a
// Vorbis stream of a sine tone (whole or damaged), or Vorbis alone.
#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vk2::test {

struct ToneShape {
    double seconds = 0.2;
    double frequency = 351.0;
    float amplitude = 0.2f;
    int rate = 22050;
    // Bytes garbled (each page's checksum made good again) in the comment
    // and setup headers, or in the audio pages.
    enum Damage { kNone, kHeaders, kAudio } damage = kNone;
};

struct ClipShape {
    int width = 64, height = 48;
    int frames = 10;
    int fps = 25;
    // Rows [0, split) in `top`, the rest in `bottom` (0xRRGGBB).
    int split = 24;
    uint32_t top = 0xFF0000, bottom = 0x0000FF;
    bool vorbis = false;
    ToneShape tone;
};

inline void Rgb2Ycbcr(uint32_t rgb, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    y = uint8_t(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    cb = uint8_t(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    cr = uint8_t(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

inline void WritePage(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// Garbles the middle of a page's body and makes its checksum good again,
// so that the damage reaches the decoder.
inline void GarblePage(ogg_page& page)
{
    for (long i = page.body_len / 4; i < page.body_len * 3 / 4; ++i) page.body[i] ^= 0x5A;
    ogg_page_checksum_set(&page);
}

// A Vorbis stream of a mono tone into its own Ogg stream (serial 2);
// the first header goes out first (`headers`), then the others and the
// data pages.
inline void VorbisPages(std::string& headers, std::string& data, const ToneShape& tone = {})
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    vorbis_encode_init_vbr(&vi, 1, tone.rate, 0.2f);
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 2);
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) WritePage(headers, page);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    while (ogg_stream_flush(&os, &page)) {
        if (tone.damage == ToneShape::kHeaders) GarblePage(page);
        WritePage(data, page);
    }
    auto audioPage = [&] {
        if (tone.damage == ToneShape::kAudio) GarblePage(page);
        WritePage(data, page);
    };
    const int frames = int(tone.seconds * tone.rate);
    for (int done = 0; done < frames;) {
        const int n = std::min(1024, frames - done);
        float** buffer = vorbis_analysis_buffer(&vd, n);
        for (int i = 0; i < n; ++i)
            buffer[0][i] = tone.amplitude * float(std::sin(2 * M_PI * tone.frequency * (done + i) / tone.rate));
        vorbis_analysis_wrote(&vd, n);
        done += n;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &page)) audioPage();
            }
        }
    }
    vorbis_analysis_wrote(&vd, 0);
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
        vorbis_analysis(&vb, nullptr);
        vorbis_bitrate_addblock(&vb);
        ogg_packet op;
        while (vorbis_bitrate_flushpacket(&vd, &op)) {
            ogg_stream_packetin(&os, &op);
            while (ogg_stream_pageout(&os, &page)) audioPage();
        }
    }
    while (ogg_stream_flush(&os, &page)) audioPage();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
}

// The clip's bytes; empty when the encoder refuses the size.
inline std::string MakeTheoraClip(const ClipShape& shape)
{
    th_info info;
    th_info_init(&info);
    info.frame_width = uint32_t((shape.width + 15) & ~15);
    info.frame_height = uint32_t((shape.height + 15) & ~15);
    info.pic_width = uint32_t(shape.width);
    info.pic_height = uint32_t(shape.height);
    info.pic_x = 0;
    info.pic_y = 0;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.target_bitrate = 0;
    info.quality = 48;
    info.fps_numerator = uint32_t(shape.fps);
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* enc = th_encode_alloc(&info);
    if (!enc) {
        th_info_clear(&info);
        return {};
    }
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    th_comment comment;
    th_comment_init(&comment);
    std::string out, vorbisHeaders, vorbisData;
    if (shape.vorbis) VorbisPages(vorbisHeaders, vorbisData, shape.tone);
    ogg_packet packet;
    ogg_page page;
    // The first header alone on the first page, then the others.
    th_encode_flushheader(enc, &comment, &packet);
    ogg_stream_packetin(&os, &packet);
    while (ogg_stream_flush(&os, &page)) WritePage(out, page);
    out += vorbisHeaders;
    while (th_encode_flushheader(enc, &comment, &packet) > 0) ogg_stream_packetin(&os, &packet);
    while (ogg_stream_flush(&os, &page)) WritePage(out, page);
    out += vorbisData;

    const int fw = int(info.frame_width), fh = int(info.frame_height);
    std::vector<uint8_t> y(size_t(fw * fh)), cb(size_t(fw * fh / 4)), cr(size_t(fw * fh / 4));
    uint8_t topY, topCb, topCr, botY, botCb, botCr;
    Rgb2Ycbcr(shape.top, topY, topCb, topCr);
    Rgb2Ycbcr(shape.bottom, botY, botCb, botCr);
    for (int row = 0; row < fh; ++row)
        for (int col = 0; col < fw; ++col) y[size_t(row * fw + col)] = row < shape.split ? topY : botY;
    for (int row = 0; row < fh / 2; ++row)
        for (int col = 0; col < fw / 2; ++col) {
            const bool top = row * 2 < shape.split;
            cb[size_t(row * fw / 2 + col)] = top ? topCb : botCb;
            cr[size_t(row * fw / 2 + col)] = top ? topCr : botCr;
        }
    th_ycbcr_buffer planes;
    planes[0] = {fw, fh, fw, y.data()};
    planes[1] = {fw / 2, fh / 2, fw / 2, cb.data()};
    planes[2] = {fw / 2, fh / 2, fw / 2, cr.data()};
    for (int f = 0; f < shape.frames; ++f) {
        th_encode_ycbcr_in(enc, planes);
        while (th_encode_packetout(enc, f == shape.frames - 1, &packet) > 0) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) WritePage(out, page);
        }
    }
    while (ogg_stream_flush(&os, &page)) WritePage(out, page);
    ogg_stream_clear(&os);
    th_comment_clear(&comment);
    th_encode_free(enc);
    th_info_clear(&info);
    return out;
}

inline std::string MakeVorbisOnlyClip()
{
    std::string headers, data;
    VorbisPages(headers, data);
    return headers + data;
}

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vk2::test
