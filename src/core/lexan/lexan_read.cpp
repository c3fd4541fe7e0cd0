// The small read operations that the text-format parsers share.
#include <cstring>

#include "core/lexan/lexan.h"
#include "core/lexan/lexan_internal.h"

namespace vk2 {

namespace {

// The kind is checked too, so a quoted string holding just "(" is not taken for a delimiter.
bool IsPunct(const LexanToken& t, char c)
{
    return t.Kind() == kTokenPunctuation && t.IsChar(c);
}

}  // namespace

// Reads and pushes back, so the next read returns the same token. After a failed read there is
// nothing to push back.
bool Lexan::PeekToken(LexanToken* token)
{
    if (!ReadToken(token))
        return false;
    UnreadToken(*token);
    return true;
}

// False means either that the read failed or that the next token starts a new line. In the second
// case the token goes back to the stream, though the caller's copy stays filled in.
bool Lexan::ReadTokenOnLine(LexanToken* token)
{
    if (!ReadToken(token))
        return false;
    if (token->BeginsLine()) {
        UnreadToken(*token);
        return false;
    }
    return true;
}

bool Lexan::SkipToken()
{
    LexanToken t;
    return ReadToken(&t);
}

// Consumes tokens up to the next one that begins a line. If the next unread token already begins a
// line, nothing is consumed. False means the input ran out first.
bool Lexan::SkipLine()
{
    LexanToken t;
    while (ReadToken(&t)) {
        if (t.BeginsLine()) {
            UnreadToken(t);
            return true;
        }
    }
    return false;
}

// The sign arrives as its own punctuation token, so the number token holds digits without it.
// Tokens read before a failure stay consumed.
bool Lexan::ReadSignedNumber(LexanToken* token, bool* negative)
{
    if (!ReadToken(token))
        return false;
    *negative = false;
    if (IsPunct(*token, '-') || IsPunct(*token, '+')) {
        *negative = IsPunct(*token, '-');
        if (!ReadToken(token))
            return false;
    }
    return token->Kind() == kTokenNumber;
}

bool Lexan::ReadInt(int* value)
{
    LexanToken t;
    bool negative = false;
    if (!ReadSignedNumber(&t, &negative))
        return false;
    int v = t.ToInt();
    // Negating in unsigned arithmetic keeps the lowest int defined: the digits 2147483648 already
    // arrive as -2147483648, and 0u minus that bit pattern gives the same pattern again.
    if (value)
        *value = negative ? static_cast<int>(0u - static_cast<uint32_t>(v)) : v;
    return true;
}

bool Lexan::ReadFloat(float* value)
{
    LexanToken t;
    bool negative = false;
    if (!ReadSignedNumber(&t, &negative))
        return false;
    float v = t.ToFloat();
    if (value)
        *value = negative ? -v : v;
    return true;
}

// Items follow one another without separators, as in "( 1 2 3 )", and exactly count of them must
// stand before the closing parenthesis. Items stored before a failure remain written.
template <class ReadItem>
bool Lexan::ReadParenthesised(int count, ReadItem readItem)
{
    LexanToken t;
    if (!ReadToken(&t))
        return Error("failed read expected token");
    if (!IsPunct(t, '('))
        return false;
    for (int i = 0; i < count; ++i)
        if (!readItem(i))
            return false;
    if (!ReadToken(&t))
        return Error("failed read expected token");
    return IsPunct(t, ')');
}

bool Lexan::ReadFloatList(int count, float* out)
{
    return ReadParenthesised(count, [&](int i) { return ReadFloat(out + i); });
}

// Each item is itself a list of four, so out must hold 4 * count floats; item 1 fills out[4] to
// out[7].
bool Lexan::ReadFloatListList(int count, float* out)
{
    return ReadParenthesised(count, [&](int i) { return ReadFloatList(4, out + 4 * i); });
}

bool Lexan::ReadString(int maximumSize, char* out)
{
    LexanToken t;
    if (!ReadToken(&t))
        return Error("failed read expected token");
    if (t.Kind() != kTokenString || !out || maximumSize <= 0)
        return false;
    uint32_t n = t.Length();
    // Longer text is cut to leave room for the terminator: a size of 64 keeps 63 characters.
    // Escapes are copied undecoded.
    if (n > static_cast<uint32_t>(maximumSize - 1))
        n = static_cast<uint32_t>(maximumSize - 1);
    std::memcpy(out, t.begin, n);
    out[n] = 0;
    return true;
}

bool Lexan::ReadStringList4(char out[4][64])
{
    return ReadParenthesised(4, [&](int i) { return ReadString(64, out[i]); });
}

// The first token is taken even if it begins a line. Later ones are joined by single spaces, so
// the original spacing is lost.
bool Lexan::ReadRestOfLine(std::string* out)
{
    LexanToken t;
    if (!ReadToken(&t) || !out)
        return false;
    out->assign(t.begin, t.Length());
    while (ReadToken(&t)) {
        if (t.BeginsLine()) {
            UnreadToken(t);
            break;
        }
        *out += ' ';
        out->append(t.begin, t.Length());
    }
    return true;
}

// Mode 0 requires an opening brace and replaces the text in out. Mode 2 appends a brace of its own
// and counts it as open, and other modes append from depth 0.
bool Lexan::ReadBlockText(int mode, std::string* out, int maxDepth)
{
    if (!out)
        return false;
    int depth = 0;
    LexanToken t;
    if (mode == 0) {
        if (!ReadToken(&t))
            return Error("failed read expected token");
        if (!IsPunct(t, '{'))
            return false;
        out->assign("{");
        depth = 1;
    } else if (mode == 2) {
        out->append("{\r\n\t");
        depth = 1;
    }
    while (ReadToken(&t)) {
        const bool open = IsPunct(t, '{');
        // Each line is indented by its depth: an unbounded nesting would
        // grow the text with the square of its lines.
        if (open && depth >= maxDepth)
            return Error("braces nested deeper than %d", maxDepth);
        if (open)
            ++depth;
        else if (IsPunct(t, '}'))
            --depth;
        for (int i = 0; i < t.lineBreaks; ++i)
            out->append("\r\n");
        // An opening brace has already raised the depth, so it takes one tab less: a brace nested
        // in one block gets one tab, its contents two.
        if (t.BeginsLine())
            for (int i = 0; i < depth - (open ? 1 : 0); ++i)
                *out += '\t';
        if (t.Kind() == kTokenString) {
            *out += '"';
            out->append(t.begin, t.Length());
            *out += '"';
        } else if (t.Kind() == kTokenCharacter) {
            *out += '\'';
            out->append(t.begin, t.Length());
            *out += '\'';
        } else {
            out->append(t.begin, t.Length());
        }
        *out += ' ';
        // Testing for the brace as well keeps modes that start at depth 0 from stopping at their
        // first ordinary token.
        if (depth == 0 && IsPunct(t, '}'))
            return true;
    }
    // An error already recorded explains why reading stopped, so no missing brace is reported on
    // top of it.
    if (m_current && m_current->error)
        return false;
    return Error("missing closing brace");
}

}  // namespace vk2
