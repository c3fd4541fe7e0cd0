/*
 * Parses the text of a sprite effect into a SpriteEffectDef: animations, objects, sprites, their
 * vertices and a table of tracks with a slot for each pair of animation and element. Load reaches
 * the parser through an installable hook that opens the file, LoadFromMemory goes to it directly,
 * and both end in Reader::Run. The sections must come in a set order, since later ones use the
 * counts and names of earlier ones. Positions are snapped to the display's pixels while reading,
 * so a definition belongs to the resolution it was read at. A failed read returns false and leaves
 * the definition partly filled.
 */
#include "ui/widgets/effects/sprite_effect_def.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/texture/texture.h"
#include "render/texture/texture_ref.h"
#include "ui/manager/ui_manager.h"
#include "ui/manager/ui_script_tables.h"

namespace vk2 {

namespace {
// Null until InstallSpriteEffectReader has run; until then Load returns false.
SpriteEffectDef::LoadHook g_loadHook = nullptr;

// After the keyword and the object flag come the codes for position, texture coordinates, colour
// and opacity; 0 means the track has no such component. sp_posc_uv has 2, 1, 0, 0, so its text
// holds positions and coordinates but no colours. Reader::Track asks merely whether a code is
// zero, and rows are found by exact keyword, so their order is free.
constexpr EffectTrackKind kKinds[] = {
    {"sp_posc", false, 2, 0, 0, 0},         {"sp_uvc", false, 0, 2, 0, 0},
    {"sp_colc", false, 0, 0, 2, 0},         {"sp_posc_uvc", false, 2, 2, 0, 0},
    {"sp_posc_colc", false, 2, 0, 2, 0},    {"sp_uvc_colc", false, 0, 2, 2, 0},
    {"sp_pos_uvc", false, 1, 2, 0, 0},      {"sp_posc_uv", false, 2, 1, 0, 0},
    {"sp_pos_colc", false, 1, 0, 2, 0},     {"sp_posc_col", false, 2, 0, 1, 0},
    {"sp_uv_colc", false, 0, 1, 2, 0},      {"sp_uvc_col", false, 0, 2, 1, 0},
    {"sp_pos", false, 1, 0, 0, 0},          {"sp_uv", false, 0, 1, 0, 0},
    {"sp_col", false, 0, 0, 1, 0},          {"sp_pos_uv", false, 1, 1, 0, 0},
    {"sp_pos_col", false, 1, 0, 1, 0},      {"sp_uv_col", false, 0, 1, 1, 0},
    {"sp_pos_uv_col", false, 1, 1, 1, 0},   {"sp_posc_uv_col", false, 2, 1, 1, 0},
    {"sp_pos_uvc_col", false, 1, 2, 1, 0},  {"sp_pos_uv_colc", false, 1, 1, 2, 0},
    {"sp_pos_uvc_colc", false, 1, 2, 2, 0}, {"sp_posc_uv_colc", false, 2, 1, 2, 0},
    {"sp_posc_uvc_col", false, 2, 2, 1, 0}, {"sp_posc_uvc_colc", false, 2, 2, 2, 0},
    {"sp_uvd", false, 0, 3, 0, 0},          {"sp_uvd_colc", false, 0, 3, 2, 0},
    {"sp_uvd_col", false, 0, 3, 1, 0},      {"sp_posc_uvd", false, 2, 3, 0, 0},
    {"sp_pos_uvd", false, 1, 3, 0, 0},      {"sp_posc_uvd_colc", false, 2, 3, 2, 0},
    {"sp_pos_uvd_colc", false, 1, 3, 2, 0}, {"sp_posc_uvd_col", false, 2, 3, 1, 0},
    {"sp_pos_uvd_col", false, 1, 3, 1, 0},  {"obj_posc", true, 2, 0, 0, 0},
    {"obj_pos", true, 1, 0, 0, 0},          {"obj_opc", true, 0, 0, 0, 2},
    {"obj_op", true, 0, 0, 0, 1},           {"obj_posc_opc", true, 2, 0, 0, 2},
    {"obj_posc_op", true, 2, 0, 0, 1},      {"obj_pos_opc", true, 1, 0, 0, 2},
    {"obj_pos_op", true, 1, 0, 0, 1},
};

// Packs a coordinate with 11 fraction bits: 1.0 becomes 2048 and 0.5 becomes 1024. The limits are
// tested before the cast because converting a float that does not fit is undefined.
int16_t Fixed16(float v) {
    // Saturating: a coordinate outside -16 .. 16 keeps the nearest end.
    const float f = v * 2048.0f;
    // Written with a negation so that a NaN also enters this branch, where f != f turns it into 0.
    if (!(f > -32768.0f)) return f != f ? 0 : int16_t(-32768);
    if (f >= 32767.0f) return 32767;
    return int16_t(f);
}

// Whole numbers go through ParseInt, since a float keeps 24 significant bits and would round a
// 32-bit colour. What remains is read as a float and held to the range; a negative one passes
// through int32_t, so -1.0 gives 0xFFFFFFFF. A token that is no number gives 0.
uint32_t TokenColour(const LexanToken& t) {
    if (t.Kind() != kTokenNumber) return 0;
    int i = 0;
    if (t.NumberKind() != kNumberFloat && t.ParseInt(&i)) return uint32_t(i);
    float f = 0.0f;
    if (!t.ParseFloat(&f) || f != f) return 0;
    if (f >= 4294967295.0f) return 0xFFFFFFFFu;
    if (f <= -2147483648.0f) return 0x80000000u;
    return f < 0.0f ? uint32_t(int32_t(f)) : uint32_t(f);
}

// The reading state of one file.
class Reader {
public:
    // Keeps references to both, so the definition and the lexer must outlive the reader.
    Reader(SpriteEffectDef& def, Lexan& lexer) : d(def), lx(lexer) {}

    bool Run();

private:
    // Logs the place and returns false in every case, so callers can write return Fail(...) and
    // the error travels up through all levels.
    bool Fail(const char* what) {
        VK2_ERROR("Effect '%s': %s (%s, line %d)", d.GetName(), what, lx.GetSourceName(), lx.GetLine());
        return false;
    }
    bool Next(LexanToken& t) { return lx.ReadToken(&t); }
    // The end of the input reads as 0, the same as a written 0; callers that must tell them apart
    // read the token themselves.
    int Int() {
        LexanToken t;
        return Next(t) ? t.ToInt() : 0;
    }
    // Gives the passed value when no number can be read, so a missing number is not an error here.
    float Float(float previous) {
        float f = previous;
        if (!lx.ReadFloat(&f)) return previous;
        return f;
    }
    bool Count(uint32_t& out, const char* what) {
        const int n = Int();
        if (n < 0 || n > 255) return Fail(what);
        out = uint32_t(n);
        return true;
    }
    // A name that is too long is refused, not cut.
    bool Name(FixedString<59>& out) {
        LexanToken t;
        if (!Next(t)) return Fail("input ends before a name");
        if (t.Length() > 59) return Fail("a name is longer than 59 characters");
        out = FixedString<59>(t.begin, t.end);
        return true;
    }
    // Goes from base units to whole display pixels and on to virtual units. With a base width of
    // 1280 on a 1920 display sx is 1.5 and ux 0.5333, so x = 101 becomes floor(151.5) = 151
    // pixels, or 80.53 units.
    float SnapX(float x) const { return std::floor(x * sx) * ux; }
    float SnapY(float y) const { return std::floor(y * sy) * uy; }

    bool Animations();
    bool Objects();
    bool Sprites();
    bool ObjectDefaults(EffectObjectDef& o);
    bool SpriteDefaults(SpriteDef& s, uint32_t& poolPos);
    bool AnimRef(SpriteEffectAnim*& out);
    bool Track(EffectTrack& track, uint32_t n);

    SpriteEffectDef& d;
    Lexan& lx;
    // sx and sy lead from base units to pixels, ux and uy from pixels to the 1024 x 768 screen.
    // Run sets them before any section with positions is read.
    float sx = 1, sy = 1, ux = 1, uy = 1;
    // Set once the animations are sorted; AnimRef refuses to search before that.
    bool animationsRead = false;
};

// Sections other than total_elements are optional, so t always holds the one token read ahead, and
// each test either consumes its section or leaves t for the next test.
bool Reader::Run() {
    const float rw = cvars::r_width.GetFloat(), rh = cvars::r_height.GetFloat();
    LexanToken t;
    if (!Next(t)) return Fail("no total_elements");
    if (t.Equals("base_res")) {
        LexanToken w, h;
        if (!Next(w) || !Next(h)) return Fail("base_res without two values");
        d.baseW = w.ToFloat(), d.baseH = h.ToFloat();
        // The negated form also refuses a NaN.
        if (!(d.baseW > 0.0f) || !(d.baseH > 0.0f)) return Fail("base_res is not a size");
        if (!Next(t)) return Fail("no total_elements");
    } else {
        // Without a base_res the layout is taken to be made for the known aspect nearest to the
        // display's, given as height over width: 1080 / 1920 = 0.5625.
        const AspectReference a = GetNearestAspectRatio(rw > 0.0f ? rh / rw : 0.75f);
        d.baseW = float(a.width), d.baseH = float(a.height);
    }
    // Must be checked before the next line, which divides by both.
    if (!(rw > 0.0f) || !(rh > 0.0f)) return Fail("the display has no size");
    sx = rw / d.baseW, sy = rh / d.baseH, ux = 1024.0f / rw, uy = 768.0f / rh;
    if (t.Equals("animations")) {
        if (!Animations()) return false;
        if (!Next(t)) return Fail("no total_elements");
    }
    if (!t.Equals("total_elements")) return Fail("no total_elements");
    if (!Count(d.totalElements, "total_elements outside 0 .. 255")) return false;
    // One row per animation, with the objects' slots ahead of the sprites'. With 5 elements, 2 of
    // them objects, sprite 1 in animation 1 uses slot 1 * 5 + 2 + 1 = 8.
    d.tracks.assign(size_t(d.animCount) * d.totalElements, EffectTrack{});
    if (!Next(t)) return true;
    if (t.Equals("objects")) {
        if (!Objects()) return false;
        if (!Next(t)) return true;
    }
    if (t.Equals("sprites")) {
        if (!Sprites()) return false;
    }
    return true;
}

bool Reader::Animations() {
    uint32_t n = 0;
    if (!Count(n, "an animation count outside 0 .. 255")) return false;
    d.anims.assign(n, SpriteEffectAnim{});
    d.animCount = n;
    // Declared animations without a block of their own still get a row number; their names stay
    // empty.
    for (uint32_t i = 0; i < n; ++i) d.anims[i].index = int32_t(i);
    uint32_t filled = 0;
    LexanToken t;
    if (!Next(t)) return Fail("input ends inside animations");  // the "{"
    for (;;) {
        if (!Next(t)) return Fail("input ends inside animations");
        if (t.IsChar('}')) break;
        if (!t.Equals("anim")) continue;
        if (filled >= n) return Fail("more anim blocks than declared");
        SpriteEffectAnim& a = d.anims[filled];
        a = SpriteEffectAnim{};
        // The row in d.tracks, fixed in file order. The sort below moves the entries but not the
        // rows, so later code must use index and not the position in anims.
        a.index = int32_t(filled++);
        if (!Name(a.name)) return false;
        if (!Next(t)) return Fail("input ends inside an anim block");  // "{"
        for (;;) {
            if (!Next(t)) return Fail("input ends inside an anim block");
            if (t.IsChar('}')) break;
            if (t.Equals("mode")) {
                LexanToken m;
                if (!Next(m)) return Fail("input ends inside an anim block");
                // Anything other than looped counts as mode 1.
                a.mode = m.Equals("looped") ? 0 : 1;
            } else if (t.Equals("cycle_time")) {
                LexanToken v;
                if (!Next(v)) return Fail("input ends inside an anim block");
                const float c = v.Kind() == kTokenNumber ? v.ToFloat() : 0.0f;
                // Non-numbers, NaN, infinity, zero and negative values all end at the small
                // minimum, which keeps the cycle time above zero.
                a.cycleTime = std::isfinite(c) && c >= 0.000001f ? c : 0.000001f;
            }
        }
    }
    // FindAnim searches by halves and needs this order. Being stable, the sort keeps equal names
    // in file order, so the first of them is the one found.
    std::stable_sort(d.anims.begin(), d.anims.end(), [](const SpriteEffectAnim& x, const SpriteEffectAnim& y) {
        return std::strcmp(x.name.CStr(), y.name.CStr()) < 0;
    });
    animationsRead = true;
    return true;
}

bool Reader::AnimRef(SpriteEffectAnim*& out) {
    FixedString<59> name;
    if (!Name(name)) return false;
    if (!animationsRead) return Fail("an animation is named before animations");
    const SpriteEffectAnim* a = d.FindAnim(name.CStr());
    if (!a) return Fail("an undeclared animation is named");
    // The cast undoes the const that FindAnim adds; d itself is not const. The pointer holds
    // because anims is not resized after its section has been read.
    out = const_cast<SpriteEffectAnim*>(a);
    return true;
}

// Reads the keyword, the key counts and then the values of one component after another. For a
// sprite n is its vertex count and goes into counts[0], with the keys for position, coordinates
// and colour in 1 to 3; an object's track ignores n and keeps its position and opacity keys in 0
// and 1.
bool Reader::Track(EffectTrack& track, uint32_t n) {
    LexanToken t;
    if (!Next(t)) return Fail("input ends before a track");
    char keyword[64] = {};
    // One byte less than the buffer, so the zeroed last byte ends the string.
    t.GetString(keyword, sizeof keyword - 1);
    const EffectTrackKind* kind = FindEffectTrackKind(keyword);
    if (!kind) return Fail("an unknown track type");
    if (!Next(t)) return Fail("input ends inside a track");  // "{"
    track = EffectTrack{};
    track.kind = kind;
    auto count = [&](uint8_t& out) {
        const int c = Int();
        out = uint8_t(c);
        if (out == 0) return Fail("a track component has no keys");
        return true;
    };
    if (!kind->object) {
        // counts[0] is 8 bits wide, so a larger sprite cannot have tracks.
        if (n > 255) return Fail("a sprite with tracks has over 255 vertices");
        track.counts[0] = uint8_t(n);
        if (kind->pos && !count(track.counts[1])) return false;
        if (kind->uv && !count(track.counts[2])) return false;
        if (kind->col && !count(track.counts[3])) return false;
        // Each key holds an x and a y for every vertex: 3 keys of 4 vertices make 24 floats. A
        // component the kind lacks has a count of 0 and reads nothing.
        track.pos.resize(size_t(track.counts[1]) * n * 2);
        for (size_t i = 0; i < track.pos.size(); i += 2) {
            // The same snap and half-pixel shift as for the vertices in SpriteDefaults; the two
            // must stay alike, or a sprite would jump by a fraction of a pixel when a track takes
            // over. Object positions get no such shift.
            track.pos[i] = (std::floor(Float(0.0f) * sx) - 0.5f) * ux;
            track.pos[i + 1] = (std::floor(Float(0.0f) * sy) - 0.5f) * uy;
        }
        track.uv.resize(size_t(track.counts[2]) * n * 2);
        for (int16_t& v : track.uv) v = Fixed16(Float(0.0f));
        track.colour.resize(size_t(track.counts[3]) * n);
        for (uint32_t& c : track.colour) {
            if (!Next(t)) return Fail("input ends inside a track");
            c = TokenColour(t);
        }
    } else {
        if (kind->pos && !count(track.counts[0])) return false;
        if (kind->op && !count(track.counts[1])) return false;
        track.pos.resize(size_t(track.counts[0]) * 2);
        for (size_t i = 0; i < track.pos.size(); i += 2) {
            track.pos[i] = SnapX(Float(0.0f));
            track.pos[i + 1] = SnapY(Float(0.0f));
        }
        track.opacity.resize(track.counts[1]);
        for (uint8_t& o : track.opacity) o = uint8_t(Int());
    }
    // Takes the closing brace, which the caller's loop would otherwise read as the end of the
    // sprite or object.
    if (!Next(t)) return Fail("input ends inside a track");
    return true;
}

bool Reader::ObjectDefaults(EffectObjectDef& o) {
    LexanToken t;
    // Takes the opening brace. In the loop below, words it does not know are skipped.
    if (!Next(t)) return Fail("input ends inside an object's defaults");
    for (;;) {
        if (!Next(t)) return Fail("input ends inside an object's defaults");
        if (t.IsChar('}')) break;
        if (t.Equals("pos")) {
            const float x = Float(o.x), y = Float(o.y);
            o.x = SnapX(x), o.y = SnapY(y);
        } else if (t.Equals("size")) {
            const float w = Float(1.0f), h = Float(1.0f);
            // Sizes are scaled but not snapped: a width of 100 in a base of 1280 becomes 80.
            o.w = w * 1024.0f / d.baseW, o.h = h * 768.0f / d.baseH;
        } else if (t.Equals("opacity")) {
            o.opacity = uint8_t(Int());
        } else if (t.Equals("visible")) {
            o.visible = Int() != 0;
        }
    }
    return true;
}

bool Reader::Objects() {
    uint32_t n = 0;
    if (!Count(n, "an object count outside 0 .. 255")) return false;
    // objectMask has one bit per object, so an index past 31 would have no bit.
    if (n > kEffectMaxElements) return Fail("over 32 objects");
    d.objects.assign(n, EffectObjectDef{});
    d.objectCount = n;
    // This check keeps the track slots computed below inside their animation's row.
    if (d.totalElements < d.objectCount) return Fail("total_elements below the objects and sprites");
    uint32_t filled = 0;
    LexanToken t;
    if (!Next(t)) return Fail("input ends inside objects");
    for (;;) {
        if (!Next(t)) return Fail("input ends inside objects");
        if (t.IsChar('}')) break;
        if (!t.Equals("object")) continue;
        if (filled >= n) return Fail("more object blocks than declared");
        const uint32_t index = filled++;
        FixedString<59> name;
        if (!Name(name)) return false;
        if (!Next(t)) return Fail("input ends inside an object");
        for (;;) {
            if (!Next(t)) return Fail("input ends inside an object");
            if (t.IsChar('}')) break;
            if (t.Equals("defaults")) {
                d.objects[index].name = name;
                if (!ObjectDefaults(d.objects[index])) return false;
            } else if (t.Equals("anim") || t.Equals("visible_on")) {
                // Both keywords mark the object as part of the animation; anim is followed by a
                // track, visible_on by nothing more.
                const bool track = t.Equals("anim");
                SpriteEffectAnim* a = nullptr;
                if (!AnimRef(a)) return false;
                if (track && !Track(d.tracks[size_t(a->index) * d.totalElements + index], 0)) return false;
                a->objectMask |= 1u << index;
            }
        }
    }
    // Sorts a list of indices and leaves the objects in place, because mask bits and track slots
    // go by file order.
    for (uint32_t i = 0; i < n; ++i) d.objectOrder[i] = uint8_t(i);
    std::stable_sort(d.objectOrder, d.objectOrder + n, [&](uint8_t x, uint8_t y) {
        return std::strcmp(d.objects[x].name.CStr(), d.objects[y].name.CStr()) < 0;
    });
    return true;
}

// Claims the sprite's range in the shared vertex pool, starting at poolPos. The rows, cols and
// texture lines have to stand before the vertices block, which uses the vertex count and the
// texture's size.
bool Reader::SpriteDefaults(SpriteDef& s, uint32_t& poolPos) {
    s.first = poolPos;
    bool clampX = false, clampY = false;
    float tw = 0.0f, th = 0.0f;
    LexanToken t;
    if (!Next(t)) return Fail("input ends inside a sprite's defaults");
    for (;;) {
        if (!Next(t)) return Fail("input ends inside a sprite's defaults");
        if (t.IsChar('}')) break;
        if (t.Equals("rows")) {
            s.rows = uint8_t(Int());
        } else if (t.Equals("cols")) {
            s.cols = uint8_t(Int());
        } else if (t.Equals("texture")) {
            LexanToken v;
            if (!Next(v)) return Fail("input ends inside a sprite's defaults");
            char name[256] = {};
            v.GetString(name, sizeof name - 1);
            // A second texture line replaces the first, whose handle must be given back.
            if (s.texture != kUiResourceNone && g_uiManager) g_uiManager->ReleaseResourceHandle(s.texture);
            s.texture = g_uiManager ? g_uiManager->LoadTexture(name, name, UiRect{}, true, true, false)
                                    : kUiResourceNone;
            // Stays 0 x 0 if the texture is not found, and the coordinates below then become 0
            // without a division.
            uint32_t w = 0, h = 0;
            if (rend::Texture* tex = g_uiManager ? g_uiManager->GetTextureByHandle(s.texture) : nullptr)
                rend::GetTextureSize(tex, &w, &h);
            tw = float(w), th = float(h);
        } else if (t.Equals("blend")) {
            LexanToken v;
            if (!Next(v)) return Fail("input ends inside a sprite's defaults");
            if (v.Equals("color_add")) s.blend = 1;
            else if (v.Equals("modulate")) s.blend = 4;
        } else if (t.Equals("clampX")) {
            clampX = true;
        } else if (t.Equals("clampY")) {
            clampY = true;
        } else if (t.Equals("visible")) {
            s.visible = Int() != 0;
        } else if (t.Equals("vertices") || t.Equals("vertices_nc")) {
            // vertices_nc has no colours in the text; its vertices are opaque white.
            const bool colours = t.Equals("vertices");
            const uint32_t n = uint32_t(s.rows) * s.cols;
            // Checked before the first write, as the loops below store straight into the pool.
            if (size_t(s.first) + n > d.vertices.size()) return Fail("a sprite's vertices run past total_vertices");
            Quad2DVertex* v = d.vertices.data() + s.first;
            if (!Next(t)) return Fail("input ends inside vertices");
            // The text lists all positions first, then all coordinates, then all colours, hence
            // three passes over the same vertices.
            for (uint32_t i = 0; i < n; ++i) {
                v[i].x = (std::floor(Float(0.0f) * sx) - 0.5f) * ux;
                v[i].y = (std::floor(Float(0.0f) * sy) - 0.5f) * uy;
            }
            for (uint32_t i = 0; i < n; ++i) {
                const float u = Float(0.0f), w = Float(0.0f);
                // Rounds to the nearest texel edge: u = 0.5019 on 256 texels is 128.49, which
                // becomes 128 / 256 = 0.5 and is stored as 1024.
                v[i].u = tw > 0.0f ? Fixed16(std::floor(u * tw + 0.5f) / tw) : 0;
                v[i].v = th > 0.0f ? Fixed16(std::floor(w * th + 0.5f) / th) : 0;
            }
            for (uint32_t i = 0; i < n; ++i) {
                if (colours) {
                    if (!Next(t)) return Fail("input ends inside vertices");
                    v[i].colour = TokenColour(t);
                } else {
                    v[i].colour = 0xFFFFFFFFu;
                }
            }
            if (!Next(t)) return Fail("input ends inside vertices");
        }
    }
    if (s.texture == kUiResourceNone) return Fail("a sprite's defaults name no texture that loads");
    // Tested again because rows and cols may be given without a vertices block, or changed after
    // it.
    if (size_t(s.first) + size_t(s.rows) * s.cols > d.vertices.size())
        return Fail("the sprites' rows x cols run past total_vertices");
    // Done after the loop since clampX may stand before the texture line. Once either axis is
    // clamped the other is set to wrap; with neither word the texture's addressing is left alone.
    if (clampX || clampY) {
        if (rend::Texture* tex = g_uiManager ? g_uiManager->GetTextureByHandle(s.texture) : nullptr) {
            rend::SetTextureSamplerState(tex, 2, clampX ? rend::kAddressClamp : rend::kAddressWrap);
            rend::SetTextureSamplerState(tex, 3, clampY ? rend::kAddressClamp : rend::kAddressWrap);
        }
    }
    // The next sprite starts right behind this one: a 2 x 2 sprite followed by a 3 x 2 one start
    // at 0 and 4, and a third at 10.
    poolPos += uint32_t(s.rows) * s.cols;
    s.hasDefaults = true;
    return true;
}

bool Reader::Sprites() {
    uint32_t n = 0;
    if (!Count(n, "a sprite count outside 0 .. 255")) return false;
    if (n > kEffectMaxElements) return Fail("over 32 sprites");
    d.sprites.assign(n, SpriteDef{});
    d.spriteCount = n;
    if (d.totalElements < d.objectCount + d.spriteCount) return Fail("total_elements below the objects and sprites");
    LexanToken t;
    if (!Next(t)) return Fail("input ends inside sprites");  // "{"
    // Has to be the first entry, because the whole pool is allocated once before any sprite takes
    // its range.
    if (!Next(t) || !t.Equals("total_vertices")) return Fail("total_vertices does not follow the sprites' {");
    const int v = Int();
    if (v < 0 || uint32_t(v) > kEffectMaxVertices) return Fail("total_vertices outside 0 .. 65536");
    d.totalVertices = uint32_t(v);
    d.vertices.assign(d.totalVertices, Quad2DVertex{});
    uint32_t filled = 0, poolPos = 0;
    for (;;) {
        if (!Next(t)) return Fail("input ends inside sprites");
        if (t.IsChar('}')) break;
        if (!t.Equals("sprite")) continue;
        if (filled >= n) return Fail("more sprite blocks than declared");
        const uint32_t index = filled++;
        SpriteDef& s = d.sprites[index];
        FixedString<59> name;
        if (!Name(name)) return false;
        if (!Next(t)) return Fail("input ends inside a sprite");
        for (;;) {
            if (!Next(t)) return Fail("input ends inside a sprite");
            if (t.IsChar('}')) break;
            if (t.Equals("defaults")) {
                // A second block would claim a second range of the pool and leave the first one
                // unused.
                if (s.hasDefaults) return Fail("a sprite has two defaults blocks");
                s.name = name;
                if (!SpriteDefaults(s, poolPos)) return false;
            } else if (t.Equals("anim") || t.Equals("visible_on")) {
                const bool track = t.Equals("anim");
                SpriteEffectAnim* a = nullptr;
                if (!AnimRef(a)) return false;
                if (track) {
                    // The track's length depends on rows x cols, which the defaults supply.
                    if (!s.hasDefaults) return Fail("a sprite track comes before its defaults");
                    const size_t e = size_t(a->index) * d.totalElements + d.objectCount + index;
                    if (!Track(d.tracks[e], uint32_t(s.rows) * s.cols)) return false;
                }
                a->spriteMask |= 1u << index;
            }
        }
        if (!s.hasDefaults) return Fail("a sprite has no defaults block");
    }
    // As with the objects, the order is sorted and the sprites stay, so mask bits and track slots
    // remain valid.
    for (uint32_t i = 0; i < n; ++i) d.spriteOrder[i] = uint8_t(i);
    std::stable_sort(d.spriteOrder, d.spriteOrder + n, [&](uint8_t x, uint8_t y) {
        return std::strcmp(d.sprites[x].name.CStr(), d.sprites[y].name.CStr()) < 0;
    });
    return true;
}

// The function installed as the load hook. The lexer is closed whether or not the read succeeded.
bool ReadEffectFile(SpriteEffectDef& def, const char* path) {
    Lexan lexer;
    if (!lexer.OpenFile(path, 0)) {
        VK2_ERROR("Effect '%s': cannot open '%s'", def.GetName(), path);
        return false;
    }
    const bool ok = def.Read(lexer);
    lexer.Close();
    return ok;
}

// Searches the sorted index list by name and returns the element's index in file order, or
// kEffectNone for a null or unknown name. Among equal names the stable sorts make the first in the
// file win.
uint32_t FindOrdered(const uint8_t* order, uint32_t count, const char* name, auto nameOf) {
    if (!name) return kEffectNone;
    const uint8_t* it = std::lower_bound(order, order + count, name, [&](uint8_t i, const char* n) {
        return std::strcmp(nameOf(i), n) < 0;
    });
    return (it != order + count && std::strcmp(nameOf(*it), name) == 0) ? *it : kEffectNone;
}

}  // namespace

const EffectTrackKind* EffectTrackKinds(int32_t& count) {
    count = int32_t(sizeof kKinds / sizeof kKinds[0]);
    return kKinds;
}

// The match is exact and case-sensitive, and keyword must not be null.
const EffectTrackKind* FindEffectTrackKind(const char* keyword) {
    for (const EffectTrackKind& k : kKinds)
        if (std::strcmp(k.keyword, keyword) == 0) return &k;
    return nullptr;
}

void SpriteEffectDef::SetLoadHook(LoadHook hook) { g_loadHook = hook; }
SpriteEffectDef::LoadHook SpriteEffectDef::GetLoadHook() { return g_loadHook; }

bool SpriteEffectDef::Load(const char* path) { return g_loadHook && path && *path && g_loadHook(*this, path); }

// Nothing is cleared beforehand: members of a section the text lacks keep their old contents, so
// this expects a freshly made definition.
bool SpriteEffectDef::Read(Lexan& lexer) {
    Reader reader(*this, lexer);
    return reader.Run();
}

bool SpriteEffectDef::LoadFromMemory(const char* text, uint32_t size, const char* sourceName) {
    Lexan lexer;
    if (!lexer.OpenMemory(size, sourceName, text, 0)) return false;
    const bool ok = Read(lexer);
    lexer.Close();
    return ok;
}

// The pointer must not be used after this call, which may have deleted the definition.
void SpriteEffectDef::Release(SpriteEffectDef* def) {
    if (def && --def->m_refs <= 0) delete def;
}

SpriteEffectDef::~SpriteEffectDef() { DropTextures(); }

// Gives back one reference per sprite and clears the handle, so a second call finds nothing to do.
// If the manager is already gone, the handles are just cleared.
void SpriteEffectDef::DropTextures() {
    UiResourceManager* store = g_uiManager ? g_uiManager->Resources() : nullptr;
    for (size_t i = sprites.size(); i-- > 0;) {
        UiResourceHandle& h = sprites[i].texture;
        if (h == kUiResourceNone) continue;
        if (store && store->IsResourceHandleValid(h)) {
            IUiResource* r = store->GetResource(h);
            if (r && (r->GetResourceType() & kResTexture)) {
                store->ReleaseResourceHandle(h);
                // A texture made for this effect alone goes with it; a
                // listed one stays with its list.
                if (r->GetFileIndex() == -1 && r->GetRefCount() <= 1) store->UnloadResource(h);
            }
        }
        h = kUiResourceNone;
    }
}

// Relies on anims being sorted by name. The pointer leads into the vector and is good until that
// is resized.
const SpriteEffectAnim* SpriteEffectDef::FindAnim(const char* name) const {
    if (!name) return nullptr;
    auto it = std::lower_bound(anims.begin(), anims.end(), name, [](const SpriteEffectAnim& a, const char* n) {
        return std::strcmp(a.name.CStr(), n) < 0;
    });
    return (it != anims.end() && std::strcmp(it->name.CStr(), name) == 0) ? &*it : nullptr;
}

// The result is the object's bit in objectMask and its slot in an animation's track row.
uint32_t SpriteEffectDef::FindObject(const char* name) const {
    return FindOrdered(objectOrder, objectCount, name, [&](uint8_t i) { return objects[i].name.CStr(); });
}

// The result is the bit in spriteMask; for the track slot objectCount has to be added.
uint32_t SpriteEffectDef::FindSprite(const char* name) const {
    return FindOrdered(spriteOrder, spriteCount, name, [&](uint8_t i) { return sprites[i].name.CStr(); });
}

void InstallSpriteEffectReader() { SpriteEffectDef::SetLoadHook(ReadEffectFile); }

}  // namespace vk2
