/*
 * Cuts text held in memory into tokens and manages the stack of sources that the text comes from.
 * ReadRawToken asks ReadFromSource for a token of the top source and, when that source is
 * exhausted, pops it and goes on with the one below. ReadFromSource skips blanks and comments and
 * hands numbers, literals and symbols to their own readers. Tokens are pointers into the source
 * text, so popped file records wait on the free list until Close releases their buffers. An error
 * flag on the top source stops further reading until it is cleared.
 */
#include "core/lexan/lexan.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/logger.h"
#include "core/lexan/lexan_internal.h"

namespace vk2 {

// The pool is built on the first call and is not deleted, so its use does not depend on the order
// of static initialisers.
PagePool& LexanSourcePool()
{
    static PagePool* pool = new PagePool(sizeof(Lexan::Source), 32768);
    return *pool;
}

PagePool& LexanDefinePool()
{
    static PagePool* pool = new PagePool(sizeof(Lexan::Define), 192);
    return *pool;
}

PagePool& LexanExpansionPool()
{
    static PagePool* pool = new PagePool(kLexanExpansionBytes, 65536);
    return *pool;
}

PagePool& LexanTextPool()
{
    static PagePool* pool = new PagePool(Lexan::Define::kDefineTextBlock, 16384);
    return *pool;
}

void Lexan::InitPools()
{
    LexanSourcePool().Prepare();
    LexanDefinePool().Prepare();
    LexanExpansionPool().Prepare();
    LexanTextPool().Prepare();
}

namespace {

// The kernel's start-up creates the pools; their pages go with the process.
__attribute__((constructor)) void JoinKernel()
{
    KernelHooks().createLexerPools = Lexan::InitPools;
}

}  // namespace

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsPathStart(char c)
{
    return c == '.' || c == '/' || c == ':' || c == '\\' || c == '~';
}

bool IsPathPart(char c)
{
    return c == '-' || IsPathStart(c);
}

const char* const kThreeCharSymbols[] = {">>=", "<<="};
const char* const kTwoCharSymbols[] = {"+=", "-=", "*=", "/=", "%=", "++", "--", "&=", "|=", "^=",
                                       ">>", "<<", ">=", "<=", "==", "!=", "&&", "||"};
const char kOneCharSymbols[] = "=+-*/%&|^~!><{}()[];:#,.$?";

}  // namespace

Lexan::Source* Lexan::NewSource()
{
    // Popped records without a file buffer are reused; the others keep
    // their text alive until Close, since tokens may still point into it.
    for (Source** link = &m_freeSources; *link; link = &(*link)->nextFree) {
        if (!(*link)->fileBuffer) {
            Source* s = *link;
            *link = s->nextFree;
            new (s) Source{};
            return s;
        }
    }
    void* memory = LexanSourcePool().Take();
    if (!memory)
        return nullptr;
    return new (memory) Source{};
}

void Lexan::PushSource(Source* source)
{
    source->below = m_current;
    m_current = source;
}

// The expansion buffer is used as a stack like the sources themselves: the text of the top
// expansion is the last one in it, so lowering the used count frees just that text. With 300 bytes
// used and a source of 120, the next expansion is written from byte 180.
void Lexan::PopSource()
{
    Source* s = m_current;
    if (!s)
        return;
    m_current = s->below;
    if (s->expansionBytes && m_expansion) {
        uint32_t used = ExpansionUsed(m_expansion);
        SetExpansionUsed(m_expansion, used >= s->expansionBytes ? used - s->expansionBytes : 0);
    }
    s->expansionBytes = 0;
    s->nextFree = m_freeSources;
    m_freeSources = s;
}

// On failure the buffer still belongs to the caller, which has to release it; on success the
// source holds it until Close.
bool Lexan::PushFileSource(const char* text, uint32_t size, void* fileBuffer, const char* name, uint32_t flags)
{
    Source* s = NewSource();
    if (!s)
        return false;
    s->start = s->pos = text;
    s->end = text + size;
    s->fileBuffer = fileBuffer;
    s->line = 1;
    s->isFile = true;
    s->flags = flags;
    s->name.Assign(name);
    PushSource(s);
    return true;
}

void Lexan::StartReading(uint32_t flags)
{
    m_flags = flags;
    m_depth = 0;
    m_includes = 0;
    // Bit 0 of both masks stands for text outside of #if blocks and stays set; bits 1 and up
    // belong to conditionals. The masks start with their bits set, so a level counts as active
    // until a condition clears it.
    m_taken = m_active = ~0ull;
}

int Lexan::FileDepth() const
{
    int n = 0;
    for (const Source* s = m_current; s; s = s->below)
        n += s->isFile ? 1 : 0;
    return n;
}

int Lexan::SourceDepth() const
{
    int n = 0;
    for (const Source* s = m_current; s; s = s->below)
        ++n;
    return n;
}

bool Lexan::OpenFile(const char* path, uint32_t flags)
{
    Close();
    if (!path)
        return false;
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path, &buffer, &size))
        return false;
    if (!PushFileSource(static_cast<const char*>(buffer), size, buffer, path, flags)) {
        ReleaseTempBuffer(buffer);
        return false;
    }
    StartReading(flags);
    return true;
}

bool Lexan::OpenMemory(uint32_t size, const char* name, const char* text, uint32_t flags)
{
    Close();
    if (!text || !name || size == 0)
        return false;
    if (!PushFileSource(text, size, nullptr, name, flags))
        return false;
    StartReading(flags);
    return true;
}

// Popping comes first because it moves the records onto the free list; the last loop then releases
// buffers and records from that one place. Tokens taken from a loaded file must not be used
// afterwards.
void Lexan::Close()
{
    while (m_current)
        PopSource();
    if (m_expansion) {
        LexanExpansionPool().Give(m_expansion);
        m_expansion = nullptr;
    }
    FreeDefines();
    while (m_freeSources) {
        Source* s = m_freeSources;
        m_freeSources = s->nextFree;
        ReleaseTempBuffer(s->fileBuffer);
        s->~Source();
        LexanSourcePool().Give(s);
    }
    m_depth = 0;
    m_taken = m_active = ~0ull;
}

void Lexan::SetIncludeDirectory(const char* path)
{
    m_includeDirectory.Assign(path);
    char last = m_includeDirectory.Back();
    if (!m_includeDirectory.IsEmpty() && last != '\\' && last != '/')
        m_includeDirectory.Append('\\');
}

const char* Lexan::GetSourceName() const
{
    return m_current ? m_current->name.CStr() : "";
}

int Lexan::GetLine() const
{
    return m_current ? m_current->line : 0;
}

// The flag is set on the top source, which stays on the stack, so the read calls keep returning
// false until SkipBadCharacter or ClearError. The constant result lets a caller end with "return
// Error(...)".
bool Lexan::Error(const char* format, ...)
{
    if (!m_current)
        return false;
    m_current->error = true;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    VK2_ERROR("%s(%d)Parser: %s", m_current->name.CStr(), m_current->line, message);
    return false;
}

void Lexan::Warning(const char* format, ...)
{
    if (!m_current)
        return;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // Warnings are built for a caller that wants them and dropped here.
    (void)message;
}

// Works from the position the failed reader left behind. In "a @ b" the '@' is refused with the
// position still on it; one step takes the reader to " b". At the end of the text the error stays
// set.
bool Lexan::SkipBadCharacter()
{
    Source* s = m_current;
    if (!s || !s->error || s->pos >= s->end)
        return false;
    s->error = false;
    ++s->pos;
    return s->pos < s->end || s->below != nullptr;
}

bool Lexan::HasError() const
{
    return m_current && m_current->error;
}

// The opened file counts as one level, so a depth of 1 already refuses an #include, just as a
// count of 0 does.
void Lexan::SetIncludeLimits(int depth, int count)
{
    m_maxIncludeDepth = std::clamp(depth, 1, kLexanMaxIncludeDepth);
    m_maxIncludes = std::clamp(count, 0, kLexanMaxIncludes);
}

bool Lexan::ClearError()
{
    if (!m_current || !m_current->error)
        return false;
    m_current->error = false;
    return true;
}

void Lexan::UnreadToken(const LexanToken& token)
{
    if (!m_current)
        return;
    m_current->pushed = token;
    m_current->hasPushed = true;
    m_current->line = static_cast<uint16_t>(m_current->line - token.lineBreaks);
}

bool Lexan::ReadRawToken(LexanToken* token)
{
    uint16_t extraBreaks = 0;
    for (;;) {
        Source* s = m_current;
        if (!s || s->error)
            return false;
        if (s->hasPushed) {
            *token = s->pushed;
            s->hasPushed = false;
            s->line = static_cast<uint16_t>(s->line + token->lineBreaks);
            token->lineBreaks = static_cast<uint16_t>(token->lineBreaks + extraBreaks);
            s->line = static_cast<uint16_t>(s->line + extraBreaks);
            return true;
        }
        int r = ReadFromSource(s, token);
        if (r > 0) {
            token->lineBreaks = static_cast<uint16_t>(token->lineBreaks + extraBreaks);
            s->line = static_cast<uint16_t>(s->line + extraBreaks);
            return true;
        }
        // The lowest source is not popped at its end, so the lexer still counts as open and
        // GetSourceName and GetLine keep answering until Close.
        if (r < 0 || !s->below)
            return false;
        // The end of an included file counts as one line break before the
        // includer's next token; a macro expansion continues its line.
        if (s->isFile)
            extraBreaks = static_cast<uint16_t>(extraBreaks + 1);
        PopSource();
    }
}

// The next token of the current source only: an exhausted source is not
// left for the one below.
bool Lexan::ReadRawTokenHere(LexanToken* token)
{
    Source* s = m_current;
    if (!s || s->error)
        return false;
    if (s->hasPushed) {
        *token = s->pushed;
        s->hasPushed = false;
        s->line = static_cast<uint16_t>(s->line + token->lineBreaks);
        return true;
    }
    return ReadFromSource(s, token) > 0;
}

// Returns 1 for a token, 0 at the end of the text and -1 after an error, so that ReadRawToken can
// tell a source to pop from one to stop at.
int Lexan::ReadFromSource(Source* s, LexanToken* token)
{
    const char* p = s->pos;
    const char* end = s->end;
    uint32_t breaks = 0;
    for (;;) {
        while (p < end && static_cast<unsigned char>(*p) >= 1 && static_cast<unsigned char>(*p) <= 32) {
            if (*p == '\n') {
                ++s->line;
                ++breaks;
            }
            ++p;
        }
        // With the break uncounted, the token after it does not begin a line, so a #define body or
        // an #if expression can run on over several text lines.
        if (end - p >= 3 && p[0] == '\\' && (p[1] == '\n' || (p[1] == '\r' && p[2] == '\n'))) {
            p += p[1] == '\n' ? 2 : 3;  // joined lines: the break is not counted
            continue;
        }
        if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
            while (p < end && *p != '\n')
                ++p;
            continue;
        }
        if (end - p >= 2 && p[0] == '/' && p[1] == '*') {
            p += 2;
            while (p < end && !(p[0] == '*' && end - p >= 2 && p[1] == '/')) {
                if (*p == '\n') {
                    ++s->line;
                    ++breaks;
                }
                ++p;
            }
            if (p >= end) {
                s->pos = end;  // a comment without its end ends the source
                return 0;
            }
            p += 2;
            continue;
        }
        break;
    }
    s->pos = p;
    if (p >= end)
        return 0;
    token->line = s->line;
    token->lineBreaks = static_cast<uint16_t>(breaks > 0xFFFF ? 0xFFFF : breaks);
    token->type = 0;
    char c = *p;
    const bool pathMode = (s->flags & kLexanPathMode) != 0;
    // Tested before names, so ".5" is a number in path mode too, while "../a" becomes a name
    // there.
    if (IsDigit(c) || (c == '.' && end - p >= 2 && IsDigit(p[1])))
        return ReadNumber(s, p, token);
    if (IsLetter(c) || c == '_' || (pathMode && IsPathStart(c))) {
        const char* q = p + 1;
        // Comments are looked for between tokens, not inside them: in path mode "a//b" is one
        // name.
        while (q < end && (IsLetter(*q) || IsDigit(*q) || *q == '_' || (pathMode && IsPathPart(*q))))
            ++q;
        token->begin = p;
        token->end = q;
        token->type = kTokenName;
        s->pos = q;
        return 1;
    }
    if (c == '"' || c == '\'')
        return ReadLiteral(s, p, token);
    return ReadPunctuation(s, p, token);
}

int Lexan::ReadNumber(Source* s, const char* p, LexanToken* token)
{
    const char* end = s->end;
    const char* q = p;
    uint32_t kind;
    // Hex numbers return before the suffix test at the end, which keeps the F of "0x1F" a digit.
    if (p[0] == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        q = p + 2;
        while (q < end && IsHexDigit(*q))
            ++q;
        if (q == p + 2) {
            s->pos = q;
            Error("incomplete hex number or invalid char");
            return -1;
        }
        token->begin = p;
        token->end = q;
        token->type = kTokenNumber | kNumberHex << 8;
        s->pos = q;
        return 1;
    }
    int dots = 0;
    while (q < end && (IsDigit(*q) || *q == '.')) {
        if (*q == '.')
            ++dots;
        ++q;
    }
    // A leading zero matters only if neither a dot nor an exponent follows: "0.9" and "09e1" are
    // floats, "017" is octal and "09" is an error. A single "0" counts as octal too.
    const bool octalCandidate = p[0] == '0';
    const bool exponent = q < end && (*q == 'e' || *q == 'E');
    if (dots == 1 || (dots == 0 && exponent)) {
        kind = kNumberFloat;
        if (exponent) {
            ++q;
            if (q < end && (*q == '+' || *q == '-'))
                ++q;
            if (q >= end || !IsDigit(*q)) {
                s->pos = q;
                Error("expected exponent value");
                return -1;
            }
            while (q < end && IsDigit(*q))
                ++q;
        }
    } else if (dots >= 2) {
        s->pos = q;
        if (!(s->flags & kLexanDottedIntegers)) {
            Error("invalid number");
            return -1;
        }
        if (!IsDigit(p[0])) {
            Error("invalid doted integer token");
            return -1;
        }
        token->begin = p;
        token->end = q;
        token->type = kTokenDotted;
        return 1;
    } else if (octalCandidate) {
        for (const char* d = p; d < q; ++d) {
            if (*d == '8' || *d == '9') {
                s->pos = q;
                Error("illegal digit for octal");
                return -1;
            }
        }
        kind = kNumberOctal;
    } else {
        kind = kNumberDecimal;
    }
    token->begin = p;
    token->end = q;
    // The token's end is set before the suffix is stepped over: "2.5f" gives the text "2.5", and
    // "10f" gives "10", marked as a float by the suffix alone.
    if (q < end && (*q == 'F' || *q == 'L' || *q == 'f' || *q == 'l')) {
        kind = kNumberFloat;
        ++q;  // the suffix stays outside the token text
    }
    token->type = kTokenNumber | kind << 8;
    s->pos = q;
    return 1;
}

// The token covers the text between the quotes with its escape sequences still undecoded. The scan
// steps over the character after a backslash, so the inner quote of "a\"b" does not end the
// string; in raw mode it does.
int Lexan::ReadLiteral(Source* s, const char* p, LexanToken* token)
{
    const char* end = s->end;
    const char quote = *p;
    const bool raw = (s->flags & kLexanRawStrings) != 0;
    const char* q = p + 1;
    while (q < end && *q != quote) {
        if (*q == '\n') {
            s->pos = q;
            Error("new line in string");
            return -1;
        }
        if (!raw && *q == '\\') {
            ++q;
            if (q >= end)
                break;
            if (*q == '\n') {
                s->pos = q;
                Error("new line in string");
                return -1;
            }
        }
        ++q;
    }
    if (q >= end) {
        // The text ends inside the literal: the source stops without a message.
        s->pos = end;
        s->error = true;
        return -1;
    }
    token->begin = p + 1;
    token->end = q;
    s->pos = q + 1;
    if (quote == '"') {
        token->type = kTokenString;
        return 1;
    }
    // One character, or (unless raw) one escape sequence standing for one.
    const uint32_t length = token->Length();
    const char* t = token->begin;
    // Accepted lengths are 1 (a), 2 (\n), and 4 for a hex or octal escape (\x41, \101). The
    // position is already past the closing quote, so reading can go on behind a refused literal
    // once the error is cleared.
    bool single = length == 1 ||
                  (!raw && t[0] == '\\' &&
                   (length == 2 || (length == 4 && (t[1] == 'x' || (t[1] >= '0' && t[1] <= '7')))));
    if (!single) {
        Error("literal is not one character long");
        return -1;
    }
    token->type = kTokenCharacter;
    return 1;
}

// Longer symbols are tried first, so ">>=" is not cut into ">>" and "=". The number of bytes left
// is checked before the comparisons because the text need not end in a zero.
int Lexan::ReadPunctuation(Source* s, const char* p, LexanToken* token)
{
    const ptrdiff_t left = s->end - p;
    int length = 0;
    if (left >= 3)
        for (const char* sym : kThreeCharSymbols)
            if (std::memcmp(p, sym, 3) == 0)
                length = 3;
    if (!length && left >= 2)
        for (const char* sym : kTwoCharSymbols)
            if (p[0] == sym[0] && p[1] == sym[1])
                length = 2;
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // first.
    if (!length && *p != 0 && std::strchr(kOneCharSymbols, *p))
        length = 1;
    if (!length) {
        Error("invalid punctuation '%c'", *p);
        return -1;
    }
    token->begin = p;
    token->end = p + length;
    token->type = kTokenPunctuation;
    s->pos = p + length;
    return 1;
}

}  // namespace vk2
