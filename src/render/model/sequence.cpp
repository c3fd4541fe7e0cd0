/*
 * Parses the sequence statements of a model description and turns loaded sequences into bone
 * poses. Load reads a one-line or a block form, and Finish then derives the duration that
 * sequences layering this one read later. For sampling, GetBlendSources maps pose-parameter values
 * to one, two or four animations with weights, and the pose methods mix those and add the layers.
 * Full-pose sampling works in scratch poses shared by the whole file, so two such calls must not
 * overlap. The RenderModel methods look sequences up by name or activity, or pick among candidates
 * by weight.
 */
#include "render/model/sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "platform/random.h"
#include "render/model/render_model.h"

namespace vk2::rend {

// ---------------------------------------------------------------------------
// Lexer helpers

void LexanReport(Lexan& lexer, const char* format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    VK2_ERROR("%s(%d)Parser: %s", lexer.GetSourceName(), lexer.GetLine(), message);
}

// The kind is tested as well as the character, so a brace inside a string literal does not count
// as a block's brace.
bool IsPunct(const LexanToken& t, char c) { return t.Kind() == kTokenPunctuation && t.IsChar(c); }

FixedString<256> TokenText(const LexanToken& t) {
    if (t.Kind() == kTokenString) {
        char buffer[257];
        const int n = t.GetString(buffer, 256);
        buffer[n > 0 ? n : 0] = 0;
        return FixedString<256>(buffer);
    }
    return t.Text();
}

namespace {

// Skips to the closing brace of the block whose opening brace was read.
void SkipRestOfBlock(Lexan& lexer, int depth = 1) {
    LexanToken t;
    // depth counts the braces still open: from inside a nested list the caller passes 2, so that
    // both the list and the block around it are consumed.
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (IsPunct(t, '{')) ++depth;
        if (IsPunct(t, '}')) --depth;
    }
}

// A number on the current line, with an optional sign.
bool ReadFloatOnLine(Lexan& lexer, float* value) {
    LexanToken t;
    if (!lexer.ReadTokenOnLine(&t)) return false;
    bool negative = false;
    if (IsPunct(t, '-') || IsPunct(t, '+')) {
        negative = IsPunct(t, '-');
        if (!lexer.ReadTokenOnLine(&t)) return false;
    }
    if (t.Kind() != kTokenNumber) {
        // Put back so that the caller's next read gets this token, as when another keyword follows
        // an activity instead of a weight.
        lexer.UnreadToken(t);
        return false;
    }
    *value = negative ? -t.ToFloat() : t.ToFloat();
    return true;
}

// A weight from its number, truncated and kept in a range where sums of
// weights cannot overflow.
int32_t WeightOf(float w) {
    // The negated test also sends NaN to 0. Truncation makes 2.9 a weight of 2 and 0.5 a weight of
    // 0.
    if (!(w > 0.0f)) return 0;
    return w < 1e6f ? int32_t(w) : 1000000;
}

// Working poses kept between calls. SamplePose overwrites A to D when it blends, so CrossFadeInto,
// which runs it for the sequence and each layer, gathers their sum in g_crossFade.
PoseBuffer g_scratchA, g_scratchB, g_scratchC, g_scratchD, g_crossFade;

}  // namespace

void SkipBlockIfAny(Lexan& lexer) {
    LexanToken t;
    // Peeks first, so that a token other than an opening brace stays unread for the caller.
    if (!lexer.PeekToken(&t) || !IsPunct(t, '{')) return;
    lexer.ReadToken(&t);
    SkipRestOfBlock(lexer);
}

void SkipTokenOrBlock(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return;
    if (IsPunct(t, '{')) SkipRestOfBlock(lexer);
}

// ---------------------------------------------------------------------------
// Parsing

bool Sequence::LoadFile(Lexan& lexer, const char* baseDirectory, RenderModel& model, const char* file) {
    (void)lexer;
    if (files.size() >= size_t(kMaxSequenceFiles)) {
        VK2_ERROR("Sequence '%s' lists more than %d files", name.CStr(), kMaxSequenceFiles);
        return false;
    }
    SourceAnimation* animation = model.GetAnimation(baseDirectory, file);
    if (!animation) return false;
    files.push_back(animation);
    return true;
}

// After the name, a further token on the same line selects the one-line form, where it is a file;
// otherwise the next token must open a block.
bool Sequence::Load(Lexan& lexer, const char* baseDirectory, RenderModel& model) {
    LexanToken t;
    if (!lexer.ReadTokenOnLine(&t)) {
        VK2_ERROR("%s(%d): Expected sequence name", lexer.GetSourceName(), lexer.GetLine());
        lexer.SkipLine();
        SkipBlockIfAny(lexer);
        return false;
    }
    name = TokenText(t).CStr();
    if (lexer.ReadTokenOnLine(&t)) {
        // One-line form: name file [activity [weight]].
        if (!LoadFile(lexer, baseDirectory, model, TokenText(t).CStr())) {
            lexer.SkipLine();
            SkipBlockIfAny(lexer);
            return false;
        }
        if (lexer.ReadTokenOnLine(&t)) {
            const FixedString<256> text = TokenText(t);
            const int id = GetActivityId(text.CStr());
            // An unknown activity costs the rest of the line but not the sequence, which keeps its
            // file and the default activity and still loads.
            if (id == kActivityCount) {
                VK2_ERROR("%s(%d): Unknown activity name '%s'", lexer.GetSourceName(), lexer.GetLine(), text.CStr());
                lexer.SkipLine();
            } else {
                activity = id;
                float w = 0;
                if (ReadFloatOnLine(lexer, &w)) weight = WeightOf(w);
            }
        }
        Finish();
        return true;
    }
    if (!lexer.ReadToken(&t) || !IsPunct(t, '{')) {
        LexanReport(lexer, "Expected '{'");
        return false;
    }
    if (!ParseBlock(lexer, baseDirectory, model)) return false;
    // After a block: the grid and the frame-command positions.
    if (poseY != kPoseParameterCount && gridWidth == 0 && !files.empty()) {
        // Without a usable dimension line the grid is made nearly square: 9 files give 3 x 3, and
        // 6 files give floor(2.45) = 2 columns and 6 / 2 = 3 rows. The test for files keeps the
        // width from being 0 in the division.
        gridWidth = uint16_t(std::floor(std::sqrt(double(files.size()))));
        gridHeight = uint16_t(files.size() / gridWidth);
    }
    const float shortest = ShortestFileLength();
    // Converted after the whole block, because fc may come before the file lines. Seconds are
    // divided by the shortest file: 0.5 s in a 2 s file becomes 0.25. A negative value is a
    // locTime, already a fraction, and just gets its sign back: -0.5 becomes 0.5.
    for (FrameCommand& c : frameCommands) c.position = c.position >= 0.0f ? c.position / shortest : -c.position;
    Finish();
    return true;
}

// Reads keyword by keyword until the closing brace. A file that cannot be loaded ends the parse
// with false, while an unknown activity, pose parameter, layer or keyword is logged and parsing
// goes on. Files, layers, blend times and frame commands append; other repeated keywords
// overwrite.
bool Sequence::ParseBlock(Lexan& lexer, const char* baseDirectory, RenderModel& model) {
    LexanToken t;
    const char* source = lexer.GetSourceName();
    auto unknownActivityLine = [&](const char* text) {
        VK2_ERROR("%s(%d): Unknown activity name '%s'", lexer.GetSourceName(), lexer.GetLine(), text);
        lexer.SkipLine();
    };
    // On an unknown name the id has already been set to kActivityCount, so callers must test the
    // result before using it.
    auto readActivity = [&](int* id) {
        LexanToken a;
        if (!lexer.ReadToken(&a)) return false;
        const FixedString<256> text = TokenText(a);
        *id = GetActivityId(text.CStr());
        if (*id == kActivityCount) {
            unknownActivityLine(text.CStr());
            return false;
        }
        return true;
    };
    // The three outputs are written together at the end, so a line with an unknown name or a
    // missing bound does not pair a new parameter with an old range.
    auto readPose = [&](int32_t* param, float* minimum, float* maximum) {
        LexanToken p;
        if (!lexer.ReadToken(&p)) return;
        const FixedString<256> text = TokenText(p);
        const int id = GetPoseParameterId(text.CStr());
        if (id == kPoseParameterCount) {
            VK2_ERROR("%s(%d): Unknown pose parameter name '%s'", lexer.GetSourceName(), lexer.GetLine(),
                      text.CStr());
            lexer.SkipLine();
            return;
        }
        float lo = 0, hi = 0;
        if (!ReadFloatOnLine(lexer, &lo)) {
            VK2_ERROR("%s(%d): Expected pose parameter minimum interval", lexer.GetSourceName(), lexer.GetLine());
            lexer.SkipLine();
            return;
        }
        if (!ReadFloatOnLine(lexer, &hi)) {
            VK2_ERROR("%s(%d): Expected pose parameter maximum interval", lexer.GetSourceName(), lexer.GetLine());
            lexer.SkipLine();
            return;
        }
        *param = id;
        *minimum = lo;
        *maximum = hi;
    };
    // scale turns the number into seconds: blendFramesTo 12 gives 12 / 24 = 0.5 s. Entries are
    // appended, and GetBlendTimeTo returns the first one for an activity.
    auto readBlendTo = [&](float scale) {
        LexanToken a;
        if (!lexer.ReadToken(&a)) return;
        const FixedString<256> text = TokenText(a);
        const int id = GetActivityId(text.CStr());
        if (id == kActivityCount) {
            LexanReport(lexer, "Unknown activity name '%s'", text.CStr());
            lexer.SkipToken();
            return;
        }
        float f = 0;
        lexer.ReadFloat(&f);
        f *= scale;
        blendTimes.push_back({id, f > 0.0f ? f : kBlendTimeMinimum});
    };

    while (lexer.ReadToken(&t)) {
        if (IsPunct(t, '}')) return true;
        if (t.Equals("file")) {
            LexanToken f;
            if (!lexer.ReadToken(&f) || !LoadFile(lexer, baseDirectory, model, TokenText(f).CStr())) {
                SkipRestOfBlock(lexer);
                return false;
            }
        } else if (t.Equals("files")) {
            LexanToken f;
            if (!lexer.ReadToken(&f) || !IsPunct(f, '{')) {
                LexanReport(lexer, "Expected '{'");
                SkipRestOfBlock(lexer);
                return false;
            }
            // Each token up to the closing brace is a file name. Order matters: on a grid the
            // files run row by row, with X changing fastest.
            while (lexer.ReadToken(&f) && !IsPunct(f, '}')) {
                if (!LoadFile(lexer, baseDirectory, model, TokenText(f).CStr())) {
                    SkipRestOfBlock(lexer, 2);
                    return false;
                }
            }
        } else if (t.Equals("activity")) {
            int id = 0;
            if (readActivity(&id)) {
                activity = id;
                float w = 0;
                if (ReadFloatOnLine(lexer, &w)) weight = WeightOf(w);
            }
        } else if (t.Equals("poseParameter") || t.Equals("poseParameterX")) {
            readPose(&poseX, &xMin, &xMax);
        } else if (t.Equals("poseParameterY")) {
            readPose(&poseY, &yMin, &yMax);
        } else if (t.Equals("dimension")) {
            // Both 3 x 2 and 3 x2 are accepted. In the second form the token is the name x2, and
            // comparing its digits with the number printed back refuses x02 or x2a. Sizes must fit
            // the 16-bit fields; otherwise the grid stays as it was.
            int w = 0, h = 0;
            LexanToken x;
            bool ok = lexer.ReadInt(&w) && lexer.ReadToken(&x);
            if (ok && x.Equals("x")) {
                ok = lexer.ReadInt(&h);
            } else if (ok && x.Kind() == kTokenName && *x.begin == 'x') {
                // "3 x3" reads the second number inside the name.
                ok = FixedString<256>(x.begin + 1, x.end) == std::to_string(std::atoi(x.begin + 1)).c_str();
                h = std::atoi(x.begin + 1);
            } else {
                ok = false;
            }
            if (!ok || w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) {
                VK2_ERROR("%s(%d): Expected dimension string in format X x Y", lexer.GetSourceName(), lexer.GetLine());
            } else {
                gridWidth = uint16_t(w);
                gridHeight = uint16_t(h);
            }
        } else if (t.Equals("addLayer")) {
            LexanToken l;
            if (!lexer.ReadToken(&l)) continue;
            const FixedString<256> text = TokenText(l);
            // The layer is looked up right away, so it must already be in the model's list at this
            // point.
            Sequence* layer = model.FindSequenceByName(text.CStr());
            if (!layer) {
                VK2_ERROR("%s(%d): Unknown sequence name '%s'", lexer.GetSourceName(), lexer.GetLine(), text.CStr());
            } else if (layers.size() + 1 + layer->layers.size() > size_t(kMaxSequenceLayers)) {
                VK2_ERROR("%s(%d): Sequence '%s' has more than %d layers", lexer.GetSourceName(), lexer.GetLine(),
                          name.CStr(), kMaxSequenceLayers);
            } else {
                // Copying the layer's own list keeps layers flat, so sampling and range queries
                // need no recursion. The limit counts the whole addition: with 30 present, a layer
                // that has 2 of its own would make 33 and is refused.
                layers.push_back(layer);
                layers.insert(layers.end(), layer->layers.begin(), layer->layers.end());
            }
        } else if (t.Equals("defaultSpeed") || t.Equals("speed")) {
            lexer.ReadFloat(&speed);
        } else if (t.Equals("defaultBlendTime") || t.Equals("defaultBlendFrames")) {
            float f = 0;
            lexer.ReadFloat(&f);
            if (t.Equals("defaultBlendFrames")) f /= 24.0f;
            defaultBlendTime = f > 0.0f ? f : kBlendTimeMinimum;
        } else if (t.Equals("randTime")) {
            float f = 0;
            lexer.ReadFloat(&f);
            randomStart = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        } else if (t.Equals("blendTimeTo")) {
            readBlendTo(1.0f);
        } else if (t.Equals("blendFramesTo")) {
            readBlendTo(1.0f / 24.0f);
        } else if (t.Equals("transition")) {
            int from = 0, to = 0;
            if (readActivity(&from) && readActivity(&to)) {
                transitionFrom = from;
                transitionTo = to;
            }
        } else if (t.Equals("fc")) {
            ParseFrameCommands(lexer);
        } else {
            VK2_ERROR("%s(%d): Unknown token '%s'", lexer.GetSourceName(), lexer.GetLine(), t.Text().CStr());
        }
    }
    VK2_ERROR("%s(%d): Expected '}' to end sequence '%s'", source, lexer.GetLine(), name.CStr());
    return false;
}

void Sequence::ParseFrameCommands(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return;
    if (!IsPunct(t, '{')) {
        lexer.UnreadToken(t);
        return;
    }
    while (lexer.ReadToken(&t)) {
        if (IsPunct(t, '}')) return;
        float time = 0;
        if (t.Equals("time") || t.Equals("frame") || t.Equals("locTime")) {
            if (!lexer.ReadFloat(&time)) {
                SkipRestOfBlock(lexer);
                return;
            }
            // Raised to 0 first, because a negative position is the mark of a locTime until Load
            // converts it. A frame value of 12 becomes 0.5 s.
            if (time < 0.0f) time = 0.0f;
            if (t.Equals("frame")) time /= 24.0f;
            // Positions are kept negated until the times are converted.
            if (t.Equals("locTime")) time = -time;
        } else {
            VK2_ERROR("Expect 'time' while parse frame commands in '%s'", lexer.GetSourceName());
            continue;
        }
        LexanToken c;
        if (!lexer.ReadToken(&c)) return;
        if (IsPunct(c, '}')) return;
        const FixedString<256> commandName = TokenText(c);
        const int id = GetFrameCommandId(commandName.CStr());
        if (id == kFrameCommandCount) {
            VK2_ERROR("Can't find frame command type '%s' in '%s'", commandName.CStr(), lexer.GetSourceName());
            continue;
        }
        std::string args;
        LexanToken a;
        // All tokens left on the line join the argument text, a closing brace included, so the
        // block's brace belongs on a later line.
        while (lexer.ReadTokenOnLine(&a)) {
            if (!args.empty()) args += ' ';
            args += TokenText(a).CStr();
        }
        FrameCommand command;
        command.position = time;
        command.command = uint32_t(id);
        if (!args.empty()) {
            // The extra byte is the terminator: with 1000 bytes used, 23 characters still fit and
            // 24 do not.
            if (commandTextUsed + args.size() + 1 > sizeof commandText) {
                VK2_ERROR("Frame command texts of sequence '%s' need more than %d bytes in '%s'; command dropped",
                          name.CStr(), kFrameCommandTextBytes, lexer.GetSourceName());
                continue;
            }
            std::memcpy(commandText + commandTextUsed, args.c_str(), args.size() + 1);
            // Points into this object's own array, so the Sequence must stay at its address for as
            // long as its frame commands are used.
            command.text = commandText + commandTextUsed;
            commandTextUsed += uint32_t(args.size() + 1);
        }
        frameCommands.push_back(command);
    }
}

// Last step of both forms, once files, speed, layers and activity are known. Unless the block gave
// one, a blend time of 0 to the own activity is added, so that GetBlendTimeTo does not return the
// default there. With fewer than two files, clearing poseX makes GetBlendSources take its
// single-file path.
void Sequence::Finish() {
    ComputeDuration();
    bool own = false;
    for (const BlendTime& b : blendTimes) own = own || b.activity == activity;
    if (!own) blendTimes.push_back({activity, 0.0f});
    if (files.size() < 2) poseX = kPoseParameterCount;
}

float Sequence::ShortestFileLength() const {
    float shortest = kStaticAnimationLength;
    for (const SourceAnimation* a : files)
        if (a->length < shortest) shortest = a->length;
    return shortest;
}

void Sequence::ComputeDuration() {
    if (!files.empty()) {
        const float shortest = ShortestFileLength();
        // A 2 s file at speed 2 lasts 1 s. A speed of 0 or below has no usable quotient, so the
        // static length is taken. Without files the earlier duration stays.
        duration = speed > 0.0f ? shortest / speed : kStaticAnimationLength;
    }
    for (const Sequence* layer : layers)
        if (layer->duration < duration) duration = layer->duration;
}

float Sequence::GetBlendTimeTo(int toActivity) const {
    for (const BlendTime& b : blendTimes)
        if (b.activity == toActivity) return b.seconds;
    return defaultBlendTime;
}

bool Sequence::GetPoseParameterRange(int parameter, float* minimum, float* maximum) const {
    bool found = false;
    float lo = 0, hi = 0;
    auto take = [&](float a, float b) {
        // Bounds may be given in reverse, so they are ordered before merging: an own range of
        // -90..90 and a layer's 45..-120 give -120..90.
        if (a > b) std::swap(a, b);
        lo = found ? std::min(lo, a) : a;
        hi = found ? std::max(hi, b) : b;
        found = true;
    };
    auto visit = [&](const Sequence& s) {
        if (s.poseX == parameter) take(s.xMin, s.xMax);
        if (s.poseY == parameter) take(s.yMin, s.yMax);
    };
    visit(*this);
    for (const Sequence* layer : layers) visit(*layer);
    if (found) {
        if (minimum) *minimum = lo;
        if (maximum) *maximum = hi;
    }
    return found;
}

bool Sequence::UsesMoveYaw() const {
    if (poseX == kPoseMoveYaw || poseY == kPoseMoveYaw) return true;
    for (const Sequence* layer : layers)
        if (layer->poseX == kPoseMoveYaw || layer->poseY == kPoseMoveYaw) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Sampling

namespace {

float Fraction(float value, float minimum, float maximum) {
    float u = (value - minimum) / (maximum - minimum);
    if (!(u > 0.0f)) return 0.0f;  // also a range of width 0
    return u > 1.0f ? 1.0f : u;
}

// Cell index and weight along one grid axis of n points.
void Cell(uint32_t n, float u, uint32_t* i, float* w) {
    // The tiny amount taken off keeps u = 1 inside the last cell: with 5 points c is about
    // 3.999999, so the index is 3 and the weight nearly 1, and index + 1 still exists. With 1
    // point the clamps give index 0 and weight 0.
    const float c = (float(n) - 1.0f - 0.000001f) * u;
    float f = std::floor(c);
    if (f < 0.0f) f = 0.0f;
    *i = uint32_t(f);
    float r = c - f;
    *w = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
}

}  // namespace

BlendSources Sequence::GetBlendSources(const float* values) const {
    BlendSources s;
    const uint32_t n = uint32_t(files.size());
    // Indices past the end give the last file, so a grid larger than the file list still finds an
    // animation. With no files the result is null.
    auto file = [&](uint32_t i) { return n ? files[i < n ? i : n - 1] : nullptr; };
    if (poseX == kPoseParameterCount || !values) {
        s.count = 1;
        s.animations[0] = file(0);
        return s;
    }
    const float u = Fraction(values[poseX], xMin, xMax);
    if (poseY == kPoseParameterCount) {
        uint32_t i = 0;
        Cell(n, u, &i, &s.x);
        s.count = 2;
        s.animations[0] = file(i);
        s.animations[1] = file(i + 1);
        return s;
    }
    const float v = Fraction(values[poseY], yMin, yMax);
    const uint32_t width = gridWidth ? gridWidth : 1, height = gridHeight ? gridHeight : 1;
    uint32_t i = 0, j = 0;
    // On a 3 x 3 grid with u = 0.75 and v = 0.25, the cell is i = 1, j = 0 with both weights about
    // 0.5, and the corners are files 1, 2, 4 and 5.
    Cell(width, u, &i, &s.x);
    Cell(height, v, &j, &s.y);
    const uint32_t i1 = i + 1 < width ? i + 1 : i, j1 = j + 1 < height ? j + 1 : j;
    s.count = 4;
    s.animations[0] = file(i + width * j);
    s.animations[1] = file(i1 + width * j);
    s.animations[2] = file(i + width * j1);
    s.animations[3] = file(i1 + width * j1);
    return s;
}

namespace {

void SampleInto(const SourceAnimation* a, float t, PoseBuffer& pose, BoneSet& set) {
    // Reset comes before the null test, so that a missing source does not leave an earlier call's
    // pose in the scratch buffer.
    pose.Reset();
    if (!a) return;
    SampleAnimationInto(*a, t, pose);
    set.Unite(a->bones);
}

}  // namespace

void Sequence::SamplePose(const float* values, float t, PoseBuffer& pose, BoneSet& animated, BoneSet& second) const {
    const BlendSources s = GetBlendSources(values);
    if (s.count == 1) {
        if (s.animations[0]) AddAnimation(*s.animations[0], t, pose);
    } else if (s.count == 2) {
        BoneSet both;
        SampleInto(s.animations[0], t, g_scratchA, both);
        SampleInto(s.animations[1], t, g_scratchB, both);
        BlendPoses(g_scratchA, g_scratchB, s.x, both, pose);
    } else {
        BoneSet ab, cd;
        SampleInto(s.animations[0], t, g_scratchA, ab);
        SampleInto(s.animations[1], t, g_scratchB, ab);
        // Each pair is blended by x in place, into A and C, and then the two results by y into the
        // caller's pose.
        MovePoseToward(g_scratchA, g_scratchB, s.x, ab);
        SampleInto(s.animations[2], t, g_scratchC, cd);
        SampleInto(s.animations[3], t, g_scratchD, cd);
        MovePoseToward(g_scratchC, g_scratchD, s.x, cd);
        // A bone animated in just one pair still has to blend between the rows, hence the union.
        ab.Unite(cd);
        BlendPoses(g_scratchA, g_scratchC, s.y, ab, pose);
    }
    for (int i = 0; i < s.count; ++i) {
        if (!s.animations[i]) continue;
        animated.Unite(s.animations[i]->bones);
        second.Unite(s.animations[i]->secondBones);
    }
}

void Sequence::SamplePoseWithLayers(const float* values, float t, PoseBuffer& pose, BoneSet& animated,
                                    BoneSet& second) const {
    SamplePose(values, t, pose, animated, second);
    // Layers go through SamplePose, not this method, since nested layers are already in the list
    // and would be added twice.
    for (const Sequence* layer : layers) layer->SamplePose(values, t, pose, animated, second);
}

void Sequence::CrossFadeInto(const float* values, float t, float w, PoseBuffer& pose, BoneSet& animated,
                             BoneSet& second) const {
    g_crossFade.Reset();
    // Must run before MovePoseToward: it adds this sequence's bones to animated, which then says
    // which bones the move covers.
    SamplePoseWithLayers(values, t, g_crossFade, animated, second);
    MovePoseToward(pose, g_crossFade, w, animated);
}

BonePose Sequence::SampleBone(uint32_t bone, float t, const float* values) const {
    const BlendSources s = GetBlendSources(values);
    BonePose p[4];
    // The track is looked up in each animation separately, and a null source leaves the default
    // pose. Layers are not included.
    for (int i = 0; i < s.count; ++i)
        if (const SourceAnimation* a = s.animations[i]) p[i] = a->SampleTrack(a->TrackOf(bone), t);
    if (s.count == 2) return BlendBonePose(p[0], p[1], s.x);
    if (s.count == 4) return BlendBonePose(BlendBonePose(p[0], p[1], s.x), BlendBonePose(p[2], p[3], s.x), s.y);
    return p[0];
}

// ---------------------------------------------------------------------------
// Choosing sequences

namespace {

template <class Match>
Sequence* ChooseWeighted(const std::vector<Sequence*>& sequences, Match match) {
    Sequence* chosen = nullptr;
    int sum = 0;
    // One pass gives a choice proportional to weight, as each match replaces the current one with
    // probability w / sum. With weights 1 and 3 the first is taken at 1 of 1, then the second
    // replaces it in 3 of 4 cases.
    for (Sequence* s : sequences) {
        if (!match(*s)) continue;
        const int w = s->weight > 0 ? s->weight : 0;
        sum += w;
        // While the sum is 0 (weights of 0) a candidate is skipped.
        if (sum > 0 && plat::Random() % sum < w) chosen = s;
    }
    return chosen;
}

}  // namespace

Sequence* RenderModel::FindSequenceByName(const char* text) const {
    for (Sequence* s : sequences)
        if (s->name == text) return s;
    return nullptr;
}

bool RenderModel::FindSequenceForActivity(int act, int* index) const {
    // Takes the first match whatever its weight, so it can succeed where the random choice finds
    // nothing among weights of 0.
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (sequences[i]->activity == act) {
            if (index) *index = int(i);
            return true;
        }
    }
    return false;
}

Sequence* RenderModel::GetRandomSequenceForActivity(int act) const {
    return ChooseWeighted(sequences, [&](const Sequence& s) { return s.activity == act; });
}

Sequence* RenderModel::GetRandomTransitionSequence(int from, int to) const {
    // A block's transition line sets the two ends but not the activity, so the activity has to
    // match as well.
    return ChooseWeighted(sequences, [&](const Sequence& s) {
        return s.activity == kActivityTransition && s.transitionFrom == from && s.transitionTo == to;
    });
}

}  // namespace vk2::rend
