/*
 * Decodes the first Theora stream of an Ogg file, read through the caller's callback, into BGRA
 * pictures. ReadMore feeds bytes to the sync layer, NextPage takes pages from it, and NextPacket
 * passes on the pages of the chosen stream and returns their packets. Open has to succeed before
 * NextFrame gives anything: it picks the stream, takes in the three headers and allocates the
 * decoder. All of these steps share the one State object.
 */
#include "platform/video/theora_decoder.h"

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vk2::plat {

namespace {

constexpr int kReadChunk = 4096;
// A file that gives this many bytes without the headers is not a video.
constexpr size_t kHeaderReadLimit = 16u << 20;

// Needed because many YCbCr triples lie outside the RGB range and give results below 0 or above
// 255.
inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

// Owns the Ogg and Theora objects. The stream is valid only while haveStream is true, and setup
// and decoder may be null, so the destructor tests these before freeing.
struct TheoraDecoder::State {
    VideoSource source;
    ogg_sync_state sync;
    ogg_stream_state stream;
    bool haveStream = false;
    int serial = 0;
    // Only notes that a Vorbis stream is present; its pages are not decoded here.
    bool vorbis = false;
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    bool ended = false;
    size_t bytesRead = 0;

    State()
    {
        ogg_sync_init(&sync);
        th_info_init(&info);
        th_comment_init(&comment);
    }
    ~State()
    {
        if (decoder)
            th_decode_free(decoder);
        if (setup)
            th_setup_free(setup);
        th_comment_clear(&comment);
        th_info_clear(&info);
        if (haveStream)
            ogg_stream_clear(&stream);
        ogg_sync_clear(&sync);
    }

    // More bytes into the sync layer; false at the end or on an error.
    bool ReadMore()
    {
        // Once ended is set the callback is not called again, so the end of input and a read error
        // are both final.
        if (ended || !source.read)
            return false;
        char* buffer = ogg_sync_buffer(&sync, kReadChunk);
        // A failed buffer allocation is treated like a read error.
        const int n = buffer ? source.read(source.user, buffer, kReadChunk) : -1;
        if (n <= 0) {
            ended = true;
            return false;
        }
        ogg_sync_wrote(&sync, n);
        bytesRead += size_t(n);
        return true;
    }

    // The next page; false when the data ends.
    bool NextPage(ogg_page& page)
    {
        for (;;) {
            // Gives 1 for a whole page, 0 when more bytes are needed and a negative value after
            // skipping damaged data.
            const int r = ogg_sync_pageout(&sync, &page);
            if (r == 1)
                return true;
            // r < 0: bytes skipped to resynchronise; go on.
            if (r == 0 && !ReadMore())
                return false;
        }
    }

    // The next packet of the Theora stream; false when the data ends.
    bool NextPacket(ogg_packet& packet)
    {
        for (;;) {
            // Packets already buffered are used up before another page is read. The packet points
            // into the stream's memory, so it must be used before the next call.
            const int r = ogg_stream_packetout(&stream, &packet);
            if (r == 1)
                return true;
            // r < 0: a gap in the stream; the next packet follows.
            if (r < 0)
                continue;
            ogg_page page;
            if (!NextPage(page))
                return false;
            // Pages of other streams, such as sound, are dropped here.
            if (ogg_page_serialno(&page) == serial)
                ogg_stream_pagein(&stream, &page);
        }
    }
};

TheoraDecoder::TheoraDecoder() : s_(std::make_unique<State>()) {}
TheoraDecoder::~TheoraDecoder() = default;

// Expects a fresh object, since nothing from an earlier call is cleared. kReadFailed means that
// the very first read gave no data.
TheoraDecoder::OpenResult TheoraDecoder::Open(const VideoSource& source)
{
    State& s = *s_;
    s.source = source;
    if (!s.ReadMore())
        return OpenResult::kReadFailed;
    // The beginning-of-stream pages: the first Theora stream is kept.
    ogg_page page;
    int headers = 0;
    bool pendingPage = false;
    while (s.NextPage(page)) {
        if (!ogg_page_bos(&page)) {
            // This page has already left the sync layer. It is remembered and fed to the stream
            // below, or its packets would be lost.
            pendingPage = true;
            break;
        }
        ogg_stream_state probe;
        if (ogg_stream_init(&probe, ogg_page_serialno(&page)) != 0)
            continue;
        ogg_stream_pagein(&probe, &page);
        ogg_packet packet;
        bool kept = false;
        if (ogg_stream_packetout(&probe, &packet) == 1) {
            // A positive result means the packet was accepted as a Theora header. Once a stream is
            // kept, later ones are not tried.
            if (!s.haveStream && th_decode_headerin(&s.info, &s.comment, &s.setup, &packet) > 0) {
                // The struct copy takes over the probe's buffers, so the probe must not be cleared
                // afterwards; kept sees to that.
                s.stream = probe;
                s.haveStream = true;
                s.serial = ogg_page_serialno(&page);
                headers = 1;
                kept = true;
            } else if (packet.bytes >= 7 && packet.packet[0] == 1 && std::memcmp(packet.packet + 1, "vorbis", 6) == 0) {
                s.vorbis = true;
            }
        }
        if (!kept)
            ogg_stream_clear(&probe);
        if (s.bytesRead > kHeaderReadLimit)
            break;
    }
    if (!s.haveStream)
        return OpenResult::kNoTheora;
    if (pendingPage && ogg_page_serialno(&page) == s.serial)
        ogg_stream_pagein(&s.stream, &page);
    // The comment and setup headers.
    while (headers < 3) {
        ogg_packet packet;
        if (!s.NextPacket(packet) || s.bytesRead > kHeaderReadLimit)
            return OpenResult::kBadHeaders;
        // A result of 0 means that video data came before the headers were complete, which is
        // refused like an error.
        const int r = th_decode_headerin(&s.info, &s.comment, &s.setup, &packet);
        if (r <= 0)
            return OpenResult::kBadHeaders;
        ++headers;
    }
    if (s.info.pic_width == 0 || s.info.pic_height == 0 || !s.setup)
        return OpenResult::kBadHeaders;
    if (s.info.pixel_fmt != TH_PF_420 && s.info.pixel_fmt != TH_PF_422 && s.info.pixel_fmt != TH_PF_444)
        return OpenResult::kBadHeaders;
    s.decoder = th_decode_alloc(&s.info, s.setup);
    return s.decoder ? OpenResult::kOk : OpenResult::kBadHeaders;
}

// The size of the visible picture, not of the larger coded frame; 0 until Open has succeeded.
int TheoraDecoder::Width() const
{
    return s_->decoder ? int(s_->info.pic_width) : 0;
}

int TheoraDecoder::Height() const
{
    return s_->decoder ? int(s_->info.pic_height) : 0;
}

double TheoraDecoder::FrameDuration() const
{
    const th_info& i = s_->info;
    // A rate with a zero part is taken as 25 frames per second, which also avoids dividing by
    // zero. A rate of 30000/1001 gives about 0.0334 s.
    if (i.fps_numerator == 0 || i.fps_denominator == 0)
        return 1.0 / 25.0;
    return double(i.fps_denominator) / double(i.fps_numerator);
}

bool TheoraDecoder::HasVorbis() const
{
    return s_->vorbis;
}

bool TheoraDecoder::NextFrame(uint8_t* bgra, size_t bytes)
{
    State& s = *s_;
    if (!s.decoder || !bgra)
        return false;
    const int w = Width(), h = Height();
    // Four bytes a pixel without row padding: 320 x 240 needs 307200 bytes.
    if (bytes < size_t(w) * size_t(h) * 4)
        return false;
    for (;;) {
        ogg_packet packet;
        if (!s.NextPacket(packet))
            return false;
        ogg_int64_t granule = 0;
        const int r = th_decode_packetin(s.decoder, &packet, &granule);
        // TH_DUPFRAME means that the picture has not changed. It still counts as a frame and is
        // written out again, which keeps the timing even.
        if (r == TH_DUPFRAME || r == 0)
            break;
        // A damaged packet (TH_EBADPACKET and the like) is passed over; a
        // header packet here means nothing more to show.
        if (r == TH_EFAULT || r == TH_EINVAL)
            return false;
    }
    // Receives pointers into the decoder's own memory, so the planes are converted at once and not
    // freed.
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(s.decoder, planes) != 0)
        return false;
    // 4:2:0 halves the chroma planes both ways, 4:2:2 only across, and 4:4:4 not at all.
    const int xShift = s.info.pixel_fmt == TH_PF_444 ? 0 : 1;
    const int yShift = s.info.pixel_fmt == TH_PF_420 ? 1 : 0;
    // The planes must hold the picture region: a frame smaller than its
    // picture cannot be shown.
    if (planes[0].width < int(s.info.pic_x) + w || planes[0].height < int(s.info.pic_y) + h)
        return false;
    ConvertYCbCrToBgra(YCbCrPlanes{planes[0].data, planes[0].stride, planes[1].data, planes[2].data, planes[1].stride,
                                   xShift, yShift},
                       int(s.info.pic_x), int(s.info.pic_y), w, h, bgra);
    return true;
}

void ConvertYCbCrToBgra(const YCbCrPlanes& p, int picX, int picY, int width, int height, uint8_t* bgra)
{
    // BT.601 with studio range, in 16.16 fixed point.
    for (int row = 0; row < height; ++row) {
        const int y = picY + row;
        const uint8_t* yRow = p.y + ptrdiff_t(y) * p.yStride;
        // The chroma row comes from the position in the coded frame, not in the picture, so an odd
        // offset stays aligned: with picY 3 and one shift, the first row uses chroma row 1.
        const uint8_t* cbRow = p.cb + ptrdiff_t(y >> p.yShift) * p.cStride;
        const uint8_t* crRow = p.cr + ptrdiff_t(y >> p.yShift) * p.cStride;
        // Rows are written bottom-up: with a height of 240, picture row 0 lands in output row 239.
        uint8_t* out = bgra + size_t(height - 1 - row) * size_t(width) * 4;
        for (int col = 0; col < width; ++col) {
            const int x = picX + col;
            // Stretches the range 16..235 to 0..255: 16 gives 0, and 235 gives 255 after the
            // rounding and shift below.
            const int Y = (int(yRow[x]) - 16) * 76309;
            const int cb = int(cbRow[x >> p.xShift]) - 128;
            const int cr = int(crRow[x >> p.xShift]) - 128;
            // Adding 32768, half of one unit, rounds to the nearest value. With luma 16 and cb 240
            // blue is (132201 * 112 + 32768) >> 16 = 226.
            out[0] = Clamp255((Y + 132201 * cb + 32768) >> 16);
            out[1] = Clamp255((Y - 25675 * cb - 53279 * cr + 32768) >> 16);
            out[2] = Clamp255((Y + 104597 * cr + 32768) >> 16);
            out[3] = 255;
            out += 4;
        }
    }
}

}  // namespace vk2::plat
