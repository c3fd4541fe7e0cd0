// slidemaker: the pictures of the start-up logo slides and of the credits,
// and the credits' moving background, drawn here from the texts below.
//
//   slidemaker <output folder>
//
// Writes <folder>/textures/slides/*.dds (1024 x 512, A8R8G8B8, one level)
// and <folder>/video/credits.ogv (Ogg Theora, 320 x 180, 25 frames a
// second). The logo pictures are opaque; the credit pictures are text on a
// transparent ground, drawn over the clip.
#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "glyphs.h"
#include "platform/gpu/gpu_types.h"
#include "render/texture/dds.h"

namespace {

namespace fs = std::filesystem;
using slidemaker::kGlyphHeight;
using slidemaker::kGlyphWidth;

// Each picture has this one size: Blend clips to it, Text and Lines centre in it, and WriteDds
// puts it in the file's header.
constexpr int kWidth = 1024, kHeight = 512;

// ARGB pixels, rows top first.
struct Picture {
    // Starts fully transparent. The credit pages depend on that, as they never paint a ground.
    std::vector<uint32_t> px = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0u);

    // Lays c over the pixel with straight alpha, the colour not multiplied by it. Points off the
    // picture are dropped, so shadows and frames may overhang the edge.
    void Blend(int x, int y, uint32_t c)
    {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        uint32_t& d = px[size_t(y) * kWidth + size_t(x)];
        const uint32_t a = c >> 24, da = d >> 24;
        // An opaque colour hides what was there, and an empty pixel has nothing to mix with. So a
        // shadow on a transparent page keeps its own alpha of 0xA0 for the game to blend later.
        if (a == 255 || da == 0) {
            d = c;
            return;
        }
        // Over: the result's alpha and colour.
        const uint32_t oa = a + da * (255 - a) / 255;
        uint32_t out = oa << 24;
        for (int s = 0; s < 24; s += 8) {
            const uint32_t sc = (c >> s) & 0xFF, dc = (d >> s) & 0xFF;
            // Dividing by the result's alpha turns the sum back into a straight colour. Shadow
            // 0xA0000000 over an opaque 0x10 channel: oa = 160 + 95 = 255, v = 16 * 95 / 255 = 5.
            const uint32_t v = oa ? (sc * a + dc * da * (255 - a) / 255) / oa : 0;
            out |= std::min<uint32_t>(v, 255) << s;
        }
        d = out;
    }
    void Rect(int x0, int y0, int w, int h, uint32_t c)
    {
        // Through Blend, so half-transparent rectangles that overlap darken twice. The squares of
        // one glyph never overlap, which keeps its shadow even.
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Blend(x, y, c);
    }
};

// Mixes all four bytes, alpha included: t = 0 gives a, t = 1 gives b. Halfway from 0x10 to 0 a
// channel becomes 8.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float v = float((a >> s) & 0xFF) * (1 - t) + float((b >> s) & 0xFF) * t;
        out |= uint32_t(std::lround(std::clamp(v, 0.0f, 255.0f))) << s;
    }
    return out;
}

// One line of text centred at height y (its top), `scale` pixels to a font
// pixel (smaller when the line would not fit), with a soft shadow.
void Text(Picture& p, const std::string& text, int y, int scale, uint32_t colour)
{
    // One empty column follows each glyph as the gap between letters.
    const int cell = kGlyphWidth + 1;
    // Keeps 16 pixels free on either side. A line of 60 letters at scale 3 has 992 / 360 = 2, so
    // it is drawn at 2. The inner max keeps an empty text from dividing by zero.
    scale = std::max(1, std::min(scale, (kWidth - 32) / std::max(1, int(text.size()) * cell)));
    // The gap after the last letter is not counted, or the line would sit left of the middle.
    // "VK2CHESS" at 14 is 8 * 6 * 14 - 14 = 658 wide and starts at 183.
    const int width = int(text.size()) * cell * scale - scale;
    const int left = (kWidth - width) / 2;
    // The whole line's shadow goes down first, so that no letter's shadow falls on its neighbour's
    // face.
    for (int pass = 0; pass < 2; ++pass) {
        // A third of a font pixel, but at least one: 4 at scale 14, 1 at scale 2.
        const int off = pass == 0 ? std::max(1, scale / 3) : 0;
        const uint32_t c = pass == 0 ? 0xA0000000u : colour;
        for (size_t i = 0; i < text.size(); ++i) {
            const uint8_t* rows = slidemaker::Glyph(text[i]);
            // The position comes from i, so a skipped character still leaves its cell empty.
            if (!rows) continue;
            for (int gy = 0; gy < kGlyphHeight; ++gy)
                for (int gx = 0; gx < kGlyphWidth; ++gx)
                    if (rows[gy] & (0x10 >> gx))
                        p.Rect(left + (int(i) * cell + gx) * scale + off, y + gy * scale + off, scale, scale, c);
        }
    }
}

// A small board of 4 x 4 squares in a gold frame, centred at (cx, cy).
void Board(Picture& p, int cx, int cy, int square)
{
    const int size = square * 4;
    const int x0 = cx - size / 2, y0 = cy - size / 2;
    // One filled rectangle. The squares drawn next cover all but a rim 6 pixels wide, so the frame
    // must come first.
    p.Rect(x0 - 6, y0 - 6, size + 12, size + 12, 0xFFC8A040u);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p.Rect(x0 + c * square, y0 + r * square, square, square, (r + c) % 2 ? 0xFF3A2A1Au : 0xFFE8DCC0u);
}

// A dark ground fading from the top colour to the bottom one.
void Ground(Picture& p, uint32_t top, uint32_t bottom)
{
    for (int y = 0; y < kHeight; ++y) {
        // Divided by the height less one, so the last row gets exactly the bottom colour.
        const uint32_t c = Mix(top, bottom, float(y) / float(kHeight - 1));
        // Overwrites instead of blending, so the ground must be laid before anything else.
        for (int x = 0; x < kWidth; ++x) p.px[size_t(y) * kWidth + size_t(x)] = c;
    }
}

bool WriteBytes(const fs::path& path, const void* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // A file that did not open and a short write both count as failure.
    const bool ok = f && std::fwrite(data, 1, size, f) == size;
    if (f) std::fclose(f);
    if (!ok) std::fprintf(stderr, "slidemaker: cannot write %s\n", path.c_str());
    return ok;
}

bool WriteDds(const fs::path& path, const Picture& p)
{
    std::vector<uint8_t> file = vk2::rend::BuildDdsHeader(vk2::plat::FMT_A8R8G8B8, kWidth, kHeight, 1, 1, false);
    file.reserve(file.size() + p.px.size() * 4);
    // Lowest byte first whatever the machine's byte order: 0xFFF0C860 is stored as 60 C8 F0 FF,
    // that is blue, green, red, alpha.
    for (uint32_t c : p.px)
        for (int i = 0; i < 4; ++i) file.push_back(uint8_t(c >> (8 * i)));
    return WriteBytes(path, file.data(), file.size());
}

// Their alpha is 255, so letters replace the shadow beneath them instead of mixing with it.
constexpr uint32_t kGold = 0xFFF0C860u, kWhite = 0xFFF4F0E8u, kGrey = 0xFFB8B4AAu;

// An empty text draws nothing but still takes up its height, so it serves as a spacer.
struct Line {
    const char* text;
    int scale;
    uint32_t colour;
};

// Lines stacked from the middle of the picture.
void Lines(Picture& p, const std::vector<Line>& lines)
{
    // A line takes its 7 font rows and 4 of gap, times its scale. The first credit page, with
    // scales 12, 2 and 3, needs 132 + 22 + 33 = 187 pixels and starts at y = 162.
    int total = 0;
    for (const Line& l : lines) total += (kGlyphHeight + 4) * l.scale;
    int y = (kHeight - total) / 2;
    for (const Line& l : lines) {
        Text(p, l.text, y, l.scale, l.colour);
        y += (kGlyphHeight + 4) * l.scale;
    }
}

bool WriteSlides(const fs::path& folder)
{
    bool ok = true;
    {
        Picture p;
        Ground(p, 0xFF101018u, 0xFF000000u);
        Board(p, kWidth / 2, 170, 40);
        Text(p, "VK2 ENGINE", 300, 9, kGold);
        Text(p, "MADE FOR LINUX", 400, 3, kGrey);
        // The write stands before "&& ok" so that the remaining pictures are still tried after one
        // fails.
        ok = WriteDds(folder / "logo_engine.dds", p) && ok;
    }
    {
        Picture p;
        Ground(p, 0xFF1A1008u, 0xFF000000u);
        Text(p, "VK2CHESS", 150, 14, kGold);
        Text(p, "A CHESS GAME OF FIGHTING PIECES", 300, 4, kWhite);
        Text(p, "PRESS ANY KEY", 420, 2, kGrey);
        ok = WriteDds(folder / "logo_game.dds", p) && ok;
    }
    // One inner list is one picture, numbered from 1 by its place here. Another page would also
    // need a longer clip, whose length main sets.
    const std::vector<std::vector<Line>> credits = {
        {{"VK2CHESS", 12, kGold}, {"", 2, kWhite}, {"A 3D CHESS GAME ON ITS OWN ENGINE, FOR LINUX.", 3, kWhite}},
        {{"MADE WITH", 6, kGold},
         {"", 2, kWhite},
         {"SDL2 (ZLIB LICENCE)", 3, kWhite},
         {"MESA OPENGL (MIT LICENCE)", 3, kWhite},
         {"OPENAL SOFT (LGPL 2.1)", 3, kWhite},
         {"FREETYPE (FREETYPE LICENCE)", 3, kWhite},
         {"LUA 5.1 (MIT LICENCE)", 3, kWhite},
         {"ZLIB (ZLIB LICENCE)", 3, kWhite}},
        {{"ALSO", 6, kGold},
         {"", 2, kWhite},
         {"PUGIXML (MIT LICENCE)", 3, kWhite},
         {"BULLET PHYSICS (ZLIB LICENCE)", 3, kWhite},
         {"DEJAVU FONTS (BITSTREAM VERA LICENCE)", 3, kWhite},
         {"LIBTHEORA AND LIBOGG (BSD LICENCE)", 3, kWhite},
         {"", 2, kWhite},
         {"MODELS, TEXTURES, SOUNDS, MUSIC, THIS CLIP", 3, kGrey},
         {"AND THE OPENING BOOK: MADE BY THE GAME'S OWN TOOLS.", 3, kGrey}},
    };
    for (size_t i = 0; i < credits.size(); ++i) {
        Picture p;  // transparent: the clip shows through
        Lines(p, credits[i]);
        ok = WriteDds(folder / ("credits_" + std::to_string(i + 1) + ".dds"), p) && ok;
    }
    return ok;
}

// Video-range values: black gives y = 16, white 235, and greys give 128 in both colour planes. The
// factors keep the results between 16 and 240, so no clamp is needed.
void Ycbcr(uint32_t rgb, uint8_t& y, uint8_t& cb, uint8_t& cr)
{
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    y = uint8_t(std::lround(16 + 0.257 * r + 0.504 * g + 0.098 * b));
    cb = uint8_t(std::lround(128 - 0.148 * r - 0.291 * g + 0.439 * b));
    cr = uint8_t(std::lround(128 + 0.439 * r - 0.368 * g - 0.071 * b));
}

// The page only points into the stream's own memory, so both parts are copied before the next call
// on the stream.
void Page(std::string& out, const ogg_page& page)
{
    out.append(reinterpret_cast<const char*>(page.header), size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), size_t(page.body_len));
}

// The clip's picture at time t: a dim board drifting slowly under a warm
// light that wanders across it.
uint32_t ClipPixel(int x, int y, double t, int w, int h)
{
    const double sq = 30.0;
    // Adding to the coordinates moves the board left and up, 12 and 5 pixels a second.
    const double u = x + t * 12.0, v = y + t * 5.0;
    const bool dark = (int(std::floor(u / sq)) + int(std::floor(v / sq))) % 2 != 0;
    // The light's centre stays within 15 to 85 % of the width and 20 to 80 % of the height.
    const double lx = w * (0.5 + 0.35 * std::sin(t * 0.6)), ly = h * (0.5 + 0.3 * std::cos(t * 0.45));
    // Both distances are divided by the width, which keeps the light round on a wide picture.
    const double d = std::hypot(x - lx, y - ly) / w;
    const double light = 0.35 + 0.65 * std::exp(-d * d * 6.0);
    const double base[3] = {dark ? 40.0 : 92.0, dark ? 26.0 : 70.0, dark ? 20.0 : 48.0};
    uint32_t rgb = 0;
    // Red is shifted in first and so ends in bits 16 to 23, where Ycbcr looks for it.
    for (int i = 0; i < 3; ++i) rgb = (rgb << 8) | uint32_t(std::clamp(base[i] * light, 0.0, 255.0));
    return rgb;
}

bool WriteClip(const fs::path& path, int seconds)
{
    constexpr int kClipW = 320, kClipH = 180, kFps = 25;
    th_info info;
    th_info_init(&info);
    // Theora codes frames in multiples of 16: 320 stays, 180 becomes 192. The picture size below
    // keeps the extra rows from being shown.
    info.frame_width = (kClipW + 15) & ~15;
    info.frame_height = (kClipH + 15) & ~15;
    info.pic_width = kClipW;
    info.pic_height = kClipH;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = 40;
    info.fps_numerator = kFps;
    info.fps_denominator = 1;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    th_enc_ctx* enc = th_encode_alloc(&info);
    if (!enc) {
        std::fprintf(stderr, "slidemaker: the Theora encoder refused the clip's format\n");
        th_info_clear(&info);
        return false;
    }
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    th_comment comment;
    th_comment_init(&comment);
    std::string out;
    ogg_packet packet;
    ogg_page page;
    // The first header alone on the first page, then the others.
    th_encode_flushheader(enc, &comment, &packet);
    // Flushed before the next header is queued, which is what keeps this one alone on its page.
    ogg_stream_packetin(&os, &packet);
    while (ogg_stream_flush(&os, &page)) Page(out, page);
    while (th_encode_flushheader(enc, &comment, &packet) > 0) ogg_stream_packetin(&os, &packet);
    while (ogg_stream_flush(&os, &page)) Page(out, page);

    const int fw = int(info.frame_width), fh = int(info.frame_height);
    std::vector<uint8_t> y(size_t(fw * fh)), cb(size_t(fw * fh / 4)), cr(size_t(fw * fh / 4));
    th_ycbcr_buffer planes;
    // Width, height, bytes per row, data. The planes point into the vectors above, which are
    // refilled for each frame and must not be resized.
    planes[0] = {fw, fh, fw, y.data()};
    planes[1] = {fw / 2, fh / 2, fw / 2, cb.data()};
    planes[2] = {fw / 2, fh / 2, fw / 2, cr.data()};
    const int frames = seconds * kFps;
    for (int f = 0; f < frames; ++f) {
        // Taken from the frame number, so no rounding error builds up.
        const double t = double(f) / kFps;
        for (int row = 0; row < fh; ++row)
            for (int col = 0; col < fw; ++col) {
                uint8_t py, pcb, pcr;
                // The light's path follows the visible size, while the loops also fill the padding
                // rows with the continued board.
                Ycbcr(ClipPixel(col, row, t, kClipW, kClipH), py, pcb, pcr);
                y[size_t(row * fw + col)] = py;
                // Colour is kept at half size both ways, taken from the top left pixel of each 2 x
                // 2 block. Row 4, column 6 goes to 2 * 320 / 2 + 3 = 323.
                if (row % 2 == 0 && col % 2 == 0) {
                    cb[size_t(row / 2 * fw / 2 + col / 2)] = pcb;
                    cr[size_t(row / 2 * fw / 2 + col / 2)] = pcr;
                }
            }
        th_encode_ycbcr_in(enc, planes);
        // All packets of a frame are taken out before the next frame goes in. The flag on the last
        // frame marks the end of the stream.
        while (th_encode_packetout(enc, f == frames - 1, &packet) > 0) {
            ogg_stream_packetin(&os, &packet);
            while (ogg_stream_pageout(&os, &page)) Page(out, page);
        }
    }
    while (ogg_stream_flush(&os, &page)) Page(out, page);
    // Only after the last flush, since pages still waiting in the stream would be lost.
    ogg_stream_clear(&os);
    th_comment_clear(&comment);
    th_encode_free(enc);
    th_info_clear(&info);
    return WriteBytes(path, out.data(), out.size());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: slidemaker <output folder>\n");
        return 2;
    }
    const fs::path root = argv[1];
    std::error_code ec;
    fs::create_directories(root / "textures" / "slides", ec);
    fs::create_directories(root / "video", ec);
    if (ec) {
        std::fprintf(stderr, "slidemaker: cannot make the folders under %s\n", argv[1]);
        return 1;
    }
    // The clip lasts as long as the credits (three slides of 5 s).
    const bool ok = WriteSlides(root / "textures" / "slides") && WriteClip(root / "video" / "credits.ogv", 15);
    return ok ? 0 : 1;
}
