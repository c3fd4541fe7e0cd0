#pragma once
// The engine's lexer for all of its text formats. It reads a text held in
// memory (a file loaded whole through the file server, or the caller's
// block) and cuts it into tokens that point into that text. A stack of
// sources carries included files and macro expansions through one token
// stream. ReadRawToken gives the tokens as they are; ReadToken runs the
// C-like preprocessor over them ("#include", "#define", "#if" and its kin,
// "$name" console-variable references).
#include <cstdint>
#include <string>

#include "core/text/fixed_string.h"

namespace vk2 {

enum LexanTokenKind : uint32_t {
    kTokenCharacter = 1,
    kTokenName = 2,
    kTokenString = 3,
    kTokenNumber = 4,
    kTokenPunctuation = 5,
    kTokenDotted = 6,  // dotted integer such as 1.2.3
};

enum LexanNumberKind : uint32_t {
    kNumberDecimal = 1,
    kNumberHex = 2,
    kNumberOctal = 3,
    kNumberFloat = 4,
};

enum LexanFlags : uint32_t {
    // A token may begin with '.', '/', ':', '\' or '~' (then it is a name),
    // and '-', '.', '/', ':', '\' and '~' continue names.
    kLexanPathMode = 1,
    // Numbers with two or more '.' that begin with a digit are dotted integers.
    kLexanDottedIntegers = 2,
    // A backslash inside a literal has no escaping meaning.
    kLexanRawStrings = 4,
};

// Limits of the preprocessor's records.
constexpr int kLexanMaxDefineName = 63;     // characters of a define name
constexpr int kLexanMaxDefineText = 8187;   // characters of a define body
constexpr int kLexanMaxParameters = 16;
constexpr int kLexanExpansionBytes = 32768;
constexpr int kLexanMaxConditionals = 32;
// Nested parts of one #if expression: each "(", "||" and "&&" goes one deeper.
constexpr int kLexanMaxExpressionDepth = 64;
constexpr int kLexanMaxIncludeDepth = 32;    // files on the source stack
constexpr int kLexanMaxSourceDepth = 256;    // sources of any kind
constexpr int kLexanMaxIncludes = 1024;      // files included after one open
constexpr int kLexanMaxDefines = 4096;       // defines of one lexer (each takes an 8 KB text block)
constexpr int kLexanMaxBlockDepth = 256;     // braces open at once in ReadBlockText

struct LexanToken {
    const char* begin = nullptr;
    const char* end = nullptr;
    // Kind in the low byte, number kind in the next one.
    uint32_t type = 0;
    uint16_t line = 0;
    // Line breaks between the previous token and this one.
    uint16_t lineBreaks = 0;

    uint32_t Kind() const { return type & 0xFF; }
    uint32_t NumberKind() const { return (type >> 8) & 0xFF; }
    uint32_t Length() const { return static_cast<uint32_t>(end - begin); }
    bool BeginsLine() const { return lineBreaks > 0; }
    // Copy of the text (cut to 256 characters), for messages.
    FixedString<256> Text() const { return FixedString<256>(begin, end); }

    bool Equals(const char* text) const;
    bool IsChar(char c) const;
    bool IsNotChar(char c) const { return !IsChar(c); }
    bool ParseInt(int* value) const;
    bool ParseFloat(float* value) const;
    int ToInt() const;
    float ToFloat() const;
    // Copies the text with escape sequences decoded, at most maximum
    // characters, without a terminator; returns the characters written.
    int GetString(char* destination, int maximum) const;
    int GetDottedCount() const;
    int GetDottedPart(int n) const;
};

class Lexan {
public:
    Lexan() = default;
    ~Lexan() { Close(); }
    Lexan(const Lexan&) = delete;
    Lexan& operator=(const Lexan&) = delete;

    // Gives each of the process-wide record pools its first page.
    static void InitPools();

    // Loads a file through the file server as the only source.
    bool OpenFile(const char* path, uint32_t flags);
    // Reads the caller's text, which must stay valid while the lexer reads it.
    bool OpenMemory(uint32_t size, const char* name, const char* text, uint32_t flags);
    void Close();
    bool IsOpen() const { return m_current != nullptr; }
    // Directory of #include <...>; a backslash is appended when missing.
    void SetIncludeDirectory(const char* path);
    void SetBaseDirectory(const char* path) { SetIncludeDirectory(path); }
    // Tighter bounds than kLexanMaxIncludeDepth and kLexanMaxIncludes for the
    // files a reader expects (larger values are held to those); they stay
    // set across opens.
    void SetIncludeLimits(int depth, int count);

    // The next token of the source stack, without preprocessing.
    bool ReadRawToken(LexanToken* token);
    // Pushes one token back onto the current source.
    void UnreadToken(const LexanToken& token);

    // Logs "name(line)Parser: message" at the ERROR level, stops the current
    // source; always returns false.
    bool Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Builds the same text and drops it.
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // After an error at a byte the tokenizer cannot read: clears the error
    // and steps over that byte, so a raw reader can go on. False at the end.
    bool SkipBadCharacter();
    // Clears the current source's error after a caller reported and skipped a
    // bad entry itself; true when an error was set.
    bool ClearError();
    // True when reading stopped at an error (the current source's).
    bool HasError() const;

    // Preprocessed reading.
    bool ReadToken(LexanToken* token);
    bool PeekToken(LexanToken* token);
    // False (the token pushed back) when the next token begins a new line.
    bool ReadTokenOnLine(LexanToken* token);
    bool SkipToken();
    bool SkipLine();
    bool ReadInt(int* value);
    bool ReadFloat(float* value);
    // "(" count numbers ")".
    bool ReadFloatList(int count, float* out);
    // "(" count lists of four numbers ")", stored four floats apart.
    bool ReadFloatListList(int count, float* out);
    // A string token, cut to maximumSize - 1 characters and terminated.
    bool ReadString(int maximumSize, char* out);
    // "(" four strings ")" of at most 63 characters each.
    bool ReadStringList4(char out[4][64]);
    bool ReadNameTuple(char out[4][64]) { return ReadStringList4(out); }
    // The next token and every further token on its line, joined by blanks.
    bool ReadRestOfLine(std::string* out);
    // The source text of a brace block (mode 0: expects "{"; mode 1: the
    // opening brace is read as the first token, text kept; mode 2: appends
    // "{\r\n\t" and starts inside the block). More than maxDepth braces
    // open at once are an error.
    bool ReadBlockText(int mode, std::string* out, int maxDepth = kLexanMaxBlockDepth);

    // The current source's name and line (empty and 0 when closed).
    const char* GetSourceName() const;
    int GetLine() const;
    uint32_t GetFlags() const { return m_flags; }

    // Records of the implementation (lexan_internal.h).
    struct Source;
    struct Define;

private:

    Source* NewSource();
    void PushSource(Source* source);
    void PopSource();
    // Pushes a new file source over text; fileBuffer (a file server buffer,
    // or null) stays with it. False when no source record is free.
    bool PushFileSource(const char* text, uint32_t size, void* fileBuffer, const char* name, uint32_t flags);
    // The reading state of a newly opened top-level source.
    void StartReading(uint32_t flags);
    int ReadFromSource(Source* source, LexanToken* token);
    bool ReadRawTokenHere(LexanToken* token);
    int ReadNumber(Source* source, const char* p, LexanToken* token);
    int ReadLiteral(Source* source, const char* p, LexanToken* token);
    int ReadPunctuation(Source* source, const char* p, LexanToken* token);
    int FileDepth() const;
    int SourceDepth() const;

    bool LevelActive(int level) const { return (m_active >> level) & 1; }
    bool Directive();
    bool DirectiveInclude();
    bool DirectiveDefine();
    bool PushCondition(bool value);
    bool SkipInactive();
    bool SkipInactiveLoop(int start);
    bool SkipLevel();
    bool Evaluate(int level, bool* result);
    bool EvaluatePart(int level, bool* result);
    Define* FindDefine(const LexanToken& name) const;
    Define* AddDefine(const char* name, uint32_t nameLength, int parameters, const char* text,
                      uint32_t textLength);
    bool Expand(Define* define, const LexanToken& invoking);
    void FreeDefines();
    bool ReadOperand(LexanToken* token);
    // The next raw token of the directive's line; false (a token that begins
    // the next line pushed back) at the end of the line.
    bool ReadRawTokenOnLine(LexanToken* token);
    // A number token after an optional sign; false when none follows.
    bool ReadSignedNumber(LexanToken* token, bool* negative);
    // "(" then count items, item i read by readItem(i), then ")".
    template <class ReadItem>
    bool ReadParenthesised(int count, ReadItem readItem);

    Source* m_current = nullptr;
    uint32_t m_flags = 0;
    PathString m_includeDirectory;
    Source* m_freeSources = nullptr;
    Define* m_defines = nullptr;
    char* m_expansion = nullptr;
    int m_depth = 0;
    uint64_t m_taken = ~0ull;
    uint64_t m_active = ~0ull;
    int m_includes = 0;
    int m_maxIncludeDepth = kLexanMaxIncludeDepth;
    int m_maxIncludes = kLexanMaxIncludes;
    int m_defineCount = 0;
    int m_skippingLevel = 0;    // conditional level the innermost running skip waits on (0: none)
    int m_expressionDepth = 0;  // nesting of the #if expressions being evaluated
    bool m_evaluating = false;  // an #if expression is read: expand even in a skipped level
};

}  // namespace vk2
