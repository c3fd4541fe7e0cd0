// Writing tuned sequence values back into a model description: the numbers
// of every "anim" block are rewritten in place, missing speed and default
// blend time lines are added, and the new text replaces the file through a
// temporary file beside it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/files/replace_file.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "core/text/path.h"
#include "platform/fs/file_system.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"

namespace vk2::rend {

namespace {

// Replaces the bytes from begin up to, but not including, end in the original text; equal offsets
// make it an insertion.
struct Edit {
    size_t begin, end;
    std::string text;
};

std::string Number(float v) {
    char buffer[64];
    // The leading space parts the number from its keyword, as the edit also swallows the original
    // gap: 1.25 becomes " 1.250".
    std::snprintf(buffer, sizeof buffer, " %5.3f", double(v));
    return buffer;
}

// Collects edits without touching the text. It holds references, and its offsets are pointer
// differences into the text, so the lexer and the string must outlive it and the string must not
// change.
class Rewriter {
public:
    Rewriter(Lexan& lexer, const std::string& text) : m_lexer(lexer), m_text(text) {}

    bool InText(const LexanToken& t) const {
        // Tokens from an included file point into other memory and have no offset here, so they
        // cannot be edited.
        return t.begin >= m_text.data() && t.end <= m_text.data() + m_text.size();
    }
    size_t Offset(const char* p) const { return size_t(p - m_text.data()); }

    // Replaces the number after `after` (with its sign) by the value.
    void RewriteNumber(const LexanToken& after, float value) {
        LexanToken t;
        if (!m_lexer.ReadToken(&t)) return;
        // The sign arrives as a token of its own and falls inside the replaced span, so "-1.5"
        // does not leave its minus behind.
        if (IsPunct(t, '-') || IsPunct(t, '+')) {
            if (!m_lexer.ReadToken(&t)) return;
        }
        // Anything but a number is left as written, though its token has been consumed.
        if (t.Kind() != kTokenNumber || !InText(t) || !InText(after)) return;
        edits.push_back({Offset(after.end), Offset(t.end), Number(value)});
    }

    Lexan& m_lexer;
    const std::string& m_text;
    // Filled in reading order, so the offsets rise; applying them from the back depends on that.
    std::vector<Edit> edits;
};

}  // namespace

// Walks the description once, matching each anim statement to a loaded sequence and noting edits.
// Nothing is written until the whole text has been read, so the early returns leave the file as it
// was.
bool RenderModel::SaveModelFile() {
    PathString path = name;
    path.Append(".model");
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path.CStr(), &buffer, &size)) {
        VK2_ERROR("Can't read model file '%s'", path.CStr());
        return false;
    }
    // A copy of its own, because the temporary buffer is released next while tokens and offsets go
    // on pointing into the text.
    const std::string text(static_cast<const char*>(buffer), size);
    ReleaseTempBuffer(buffer);

    Lexan lexer;
    if (!lexer.OpenMemory(uint32_t(text.size()), path.CStr(), text.data(), kLexanPathMode)) return false;
    lexer.SetBaseDirectory(PathGetDirectory(name).CStr());
    Rewriter rw(lexer, text);
    std::vector<std::pair<std::string, int>> seen;  // occurrences of each sequence name
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (!t.Equals("anim")) continue;
        LexanToken nameToken;
        if (!rw.InText(t) || !lexer.ReadTokenOnLine(&nameToken) || !rw.InText(nameToken)) {
            VK2_ERROR("Model file '%s': an anim statement comes from an included file; nothing saved", path.CStr());
            return false;
        }
        const FixedString<256> seqName = nameToken.Text();
        int occurrence = 0;
        // The first "walk" finds no entry and is stored with 0, the second gets 1, the third 2. A
        // match yields at least 1, so 0 below means the name is new.
        for (auto& s : seen)
            if (s.first == seqName.CStr()) occurrence = ++s.second;
        if (occurrence == 0) seen.push_back({seqName.CStr(), 0});
        Sequence* sequence = nullptr;
        for (Sequence* s : sequences)
            if (s->name == seqName.CStr() && occurrence-- == 0) {
                sequence = s;
                break;
            }
        if (!sequence) {
            VK2_ERROR("Model file '%s': model has no sequence '%s'; nothing saved", path.CStr(), seqName.CStr());
            return false;
        }
        LexanToken next;
        if (lexer.ReadTokenOnLine(&next)) {
            lexer.SkipLine();  // one-line form: nothing to rewrite
            continue;
        }
        if (!lexer.ReadToken(&next) || !IsPunct(next, '{')) continue;
        bool speedWritten = false, blendWritten = false;
        // The opening brace just read counts as the first level, so 0 means the anim block has
        // closed.
        int depth = 1;
        bool inFc = false;
        int fcDepth = 0;
        size_t command = 0;
        const float shortest = sequence->ShortestFileLength();
        while (depth > 0 && lexer.ReadToken(&t)) {
            if (IsPunct(t, '{')) {
                ++depth;
                continue;
            }
            if (IsPunct(t, '}')) {
                if (--depth == 0) {
                    // With the closing brace in another file there is no place in this text for
                    // added lines.
                    if (!rw.InText(t)) break;
                    std::string insert;
                    // A value within 0.001 of 1.0 gets no line, which keeps untouched sequences
                    // from growing; the blend time is held against 0.1 likewise. The lines go in
                    // just before the brace.
                    if (!speedWritten && std::fabs(sequence->speed - 1.0f) > 0.001f)
                        insert += "\tspeed" + Number(sequence->speed) + "\n";
                    if (!blendWritten && std::fabs(sequence->defaultBlendTime - 0.1f) > 0.001f)
                        insert += "\tdefaultBlendTime" + Number(sequence->defaultBlendTime) + "\n";
                    if (!insert.empty()) rw.edits.push_back({rw.Offset(t.begin), rw.Offset(t.begin), insert});
                }
                // An fc block opened from the anim level has fcDepth 2: closing a nested pair
                // returns to 2 and stays inside, and falling to 1 leaves it.
                if (inFc && depth < fcDepth) inFc = false;
                continue;
            }
            if (inFc) {
                if (t.Equals("time") || t.Equals("frame") || t.Equals("locTime")) {
                    const bool frame = t.Equals("frame"), loc = t.Equals("locTime");
                    const LexanToken keyword = t;
                    const FrameCommand* c =
                        command < sequence->frameCommands.size() ? &sequence->frameCommands[command] : nullptr;
                    // Advances for skipped entries too, including locTime, so that later time
                    // keywords still meet their own command. The pairing relies on frameCommands
                    // being in file order.
                    ++command;
                    if (!c || loc) {
                        lexer.SkipLine();
                        continue;
                    }
                    // Turns the stored fraction back into file time: position 0.25 with a shortest
                    // length of 2 seconds gives 0.5, or 12 for the "frame" keyword.
                    const float seconds = c->position * shortest;
                    rw.RewriteNumber(keyword, frame ? seconds * 24.0f : seconds);
                    // The rest of the command's line is dropped, so its words are not taken for
                    // time keywords.
                    lexer.SkipLine();
                }
                continue;
            }
            if (t.Equals("defaultSpeed") || t.Equals("speed")) {
                rw.RewriteNumber(t, sequence->speed);
                // Either spelling counts, so the closing brace does not add a second speed line.
                speedWritten = true;
            } else if (t.Equals("defaultBlendTime")) {
                rw.RewriteNumber(t, sequence->defaultBlendTime);
                blendWritten = true;
            } else if (t.Equals("defaultBlendFrames")) {
                // The keyword's unit is kept, at 24 frames to the second: 0.5 is written as
                // 12.000.
                rw.RewriteNumber(t, sequence->defaultBlendTime * 24.0f);
                blendWritten = true;
            } else if (t.Equals("blendTimeTo") || t.Equals("blendFramesTo")) {
                LexanToken a;
                if (!lexer.ReadToken(&a)) break;
                const int id = GetActivityId(a.Text().CStr());
                // kActivityCount is the answer for an unknown name; its number stays as it is and
                // reading goes on.
                if (id == kActivityCount) {
                    LexanReport(lexer, "Unknown activity name '%s'", a.Text().CStr());
                    continue;
                }
                const float seconds = sequence->GetBlendTimeTo(id);
                rw.RewriteNumber(a, t.Equals("blendFramesTo") ? seconds * 24.0f : seconds);
            } else if (t.Equals("fc")) {
                LexanToken b;
                // Only peeked at, so that a token other than '{' is left for the loop to handle.
                if (lexer.PeekToken(&b) && IsPunct(b, '{')) {
                    lexer.ReadToken(&b);
                    ++depth;
                    inFc = true;
                    fcDepth = depth;
                }
            }
        }
    }
    lexer.Close();

    // Apply the edits from the back, so earlier offsets stay valid; the
    // text grows as it needs to.
    std::string out = text;
    for (size_t i = rw.edits.size(); i-- > 0;) {
        const Edit& e = rw.edits[i];
        out.replace(e.begin, e.end - e.begin, e.text);
    }

    PathString target, temp;
    // Runs even with no edits, writing the same text again. The paths it fills in serve the
    // messages below.
    switch (WriteFileReplacing(path.CStr(), out.data(), uint32_t(out.size()), target, temp)) {
        case ReplaceFileResult::kOk: break;
        case ReplaceFileResult::kPathTooLong:
            VK2_ERROR("Can't save model file '%s': path too long", path.CStr());
            return false;
        case ReplaceFileResult::kOpenFailed:
            VK2_ERROR("Can't open '%s' for writing", temp.CStr());
            return false;
        case ReplaceFileResult::kWriteFailed:
        case ReplaceFileResult::kRenameFailed:
            VK2_ERROR("Can't write model file '%s'", target.CStr());
            return false;
    }
    return true;
}

}  // namespace vk2::rend
