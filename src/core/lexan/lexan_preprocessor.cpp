/*
 * Runs the C-like preprocessor over the raw tokens. ReadToken is the loop: it sends "#" to
 * Directive, replaces defined names through Expand and "$name" by a console variable's value, and
 * returns what is left. Included files and expansions are pushed as new sources, so the loop
 * simply reads on and looks up their tokens as well. Conditionals keep two bits per nesting level,
 * one for "a branch was taken" and one for "this text is active"; while a level is inactive,
 * SkipInactive reads tokens and drops them. Defines last until Close.
 */
#include <cstring>
#include <new>
#include <string>

#include "core/console/cvar.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/lexan/lexan.h"
#include "core/lexan/lexan_internal.h"
#include "core/text/path.h"

namespace vk2 {

namespace {

// The kind is compared too because literals are stored without quotes: the string "(" has the same
// text as the symbol.
bool IsPunct(const LexanToken& t, const char* text)
{
    return t.Kind() == kTokenPunctuation && t.Equals(text);
}

// Appends a token's text as it stood in the source: literals with their quotes.
void AppendTokenText(std::string& out, const LexanToken& t)
{
    if (t.Kind() == kTokenString)
        out += '"';
    else if (t.Kind() == kTokenCharacter)
        out += '\'';
    out.append(t.begin, t.Length());
    if (t.Kind() == kTokenString)
        out += '"';
    else if (t.Kind() == kTokenCharacter)
        out += '\'';
}

}  // namespace

// New defines go to the front of the list, so after a redefinition the latest one is found.
// Comparing the lengths first keeps "AB" from matching "ABC".
Lexan::Define* Lexan::FindDefine(const LexanToken& name) const
{
    uint32_t length = name.Length();
    for (Define* d = m_defines; d; d = d->next)
        if (d->nameLength == length && std::memcmp(d->name, name.begin, length) == 0)
            return d;
    return nullptr;
}

// The text limit follows from the block layout: 8187 characters, one zero and the four length
// bytes fill 8192. Name and text are copied, so the define outlives the token or string it was
// made from.
Lexan::Define* Lexan::AddDefine(const char* name, uint32_t nameLength, int parameters,
                                const char* text, uint32_t textLength)
{
    if (nameLength > static_cast<uint32_t>(kLexanMaxDefineName)) {
        Error("#define - name longer than %d characters", kLexanMaxDefineName);
        return nullptr;
    }
    if (textLength > static_cast<uint32_t>(kLexanMaxDefineText)) {
        Error("#define - macro text longer than %d characters", kLexanMaxDefineText);
        return nullptr;
    }
    if (m_defineCount >= kLexanMaxDefines) {
        Error("#define - more than %d defines", kLexanMaxDefines);
        return nullptr;
    }
    void* record = LexanDefinePool().Take();
    void* block = record ? LexanTextPool().Take() : nullptr;
    if (!block) {
        LexanDefinePool().Give(record);
        Error("#define - out of memory");
        return nullptr;
    }
    auto* d = new (record) Define{};
    std::memcpy(d->name, name, nameLength);
    d->name[nameLength] = 0;
    d->nameLength = nameLength;
    d->parameters = parameters;
    d->text = static_cast<char*>(block);
    std::memcpy(d->text, text, textLength);
    d->text[textLength] = 0;
    std::memcpy(d->text + Define::kDefineTextBlock - 4, &textLength, 4);
    d->next = m_defines;
    m_defines = d;
    ++m_defineCount;
    return d;
}

void Lexan::FreeDefines()
{
    m_defineCount = 0;
    while (m_defines) {
        Define* d = m_defines;
        m_defines = d->next;
        LexanTextPool().Give(d->text);
        d->~Define();
        LexanDefinePool().Give(d);
    }
}

bool Lexan::ReadToken(LexanToken* token)
{
    for (;;) {
        LexanToken t;
        if (!ReadRawToken(&t))
            return false;
        if (IsPunct(t, "#")) {
            if (!Directive())
                return false;
            continue;
        }
        // Text of an inactive branch is skipped as it is: no expansion.
        if (!LevelActive(m_depth) && !m_evaluating) {
            *token = t;
            return true;
        }
        bool variable = false;
        if (IsPunct(t, "$")) {
            LexanToken name;
            if (!ReadRawToken(&name)) {
                *token = t;
                return true;
            }
            if (name.BeginsLine()) {
                UnreadToken(name);
                *token = t;
                return true;
            }
            variable = true;
            t = name;
        }
        // Defines are tried before console variables, which is how the value stored below is found
        // on the second pass and on later uses.
        if (Define* d = FindDefine(t)) {
            if (!Expand(d, t) && m_current && m_current->error)
                return false;
            continue;
        }
        if (variable) {
            FixedString<256> name = t.Text();
            CVar* cvar = FindCVar(name.CStr());
            if (!cvar)
                return Error("Cant find CVar '%s' in $...", name.CStr());
            std::string value;
            bool quoted = cvar->Type() == CVarType::String;
            if (quoted)
                value += '"';
            value += cvar->GetString();
            if (quoted)
                value += '"';
            // The value is kept as a define without parameters. Later changes of the variable are
            // therefore not seen before Close clears the defines, and the bare name is replaced
            // from here on even without its "$".
            if (!AddDefine(t.begin, t.Length(), 0, value.data(), static_cast<uint32_t>(value.size())))
                return false;
            UnreadToken(t);
            continue;
        }
        *token = t;
        return true;
    }
}

bool Lexan::Directive()
{
    LexanToken name;
    if (!ReadRawToken(&name))
        return Error("found '#' without name");
    if (name.BeginsLine()) {
        UnreadToken(name);
        return Error("found '#' without name");
    }
    if (IsPunct(name, "#"))
        return true;
    if (name.Kind() != kTokenName)
        return Error("invalid token '%s'", name.Text().CStr());
    if (name.Equals("include"))
        return LevelActive(m_depth) ? DirectiveInclude() : true;
    if (name.Equals("define"))
        return LevelActive(m_depth) ? DirectiveDefine() : true;
    if (name.Equals("ifdef") || name.Equals("ifndef")) {
        LexanToken t;
        bool value = false;
        // The name is read raw: ReadToken would replace a defined name by its text before
        // FindDefine could look for it.
        if (ReadRawToken(&t)) {
            if (t.BeginsLine())
                UnreadToken(t);
            if (t.Kind() == kTokenNumber)
                value = t.ToInt() != 0;
            else
                value = FindDefine(t) != nullptr;
        }
        if (name.Equals("ifndef"))
            value = !value;
        return PushCondition(value);
    }
    if (name.Equals("if")) {
        // Inside a skipped level the expression does not matter: its tokens
        // are skipped with the rest of the text.
        bool value = false;
        if (LevelActive(m_depth)) {
            m_evaluating = true;
            bool ok = Evaluate(0, &value);
            m_evaluating = false;
            if (!ok)
                return false;
        }
        return PushCondition(value);
    }
    if (name.Equals("elif")) {
        if (m_depth == 0)
            return Error("invalid directive #elif");
        const uint64_t bit = 1ull << m_depth;
        if (!LevelActive(m_depth - 1))
            return SkipLevel();
        if (m_taken & bit) {
            m_active &= ~bit;
            return SkipLevel();
        }
        bool value = false;
        // This level is still inactive here, and ReadToken does not expand in inactive text; the
        // flag lifts that while the expression is read.
        m_evaluating = true;
        bool ok = Evaluate(0, &value);
        m_evaluating = false;
        if (!ok)
            return false;
        if (value) {
            m_taken |= bit;
            m_active |= bit;
            return true;
        }
        m_active &= ~bit;
        return SkipLevel();
    }
    if (name.Equals("else")) {
        if (m_depth == 0)
            return Error("invalid directive #else");
        const uint64_t bit = 1ull << m_depth;
        // Taken when the enclosing level is active and no branch before it was: after "#if 0" the
        // bit is clear and this text is read, after "#if 1" it is set and the text is skipped.
        if (LevelActive(m_depth - 1) && !(m_taken & bit)) {
            m_taken |= bit;
            m_active |= bit;
            return true;
        }
        m_taken &= ~bit;
        m_active &= ~bit;
        return SkipLevel();
    }
    if (name.Equals("endif")) {
        if (m_depth == 0)
            return Error("invalid directive #endif");
        // Both bits are set again on leaving, which keeps the bits above the current depth set, as
        // they are after an open.
        const uint64_t bit = 1ull << m_depth;
        m_taken |= bit;
        m_active |= bit;
        --m_depth;
        return true;
    }
    Warning("unsupported directive '%s'", name.Text().CStr());
    return true;
}

// Opens a level, in skipped text as well, so that its #endif pairs up. The masks have 64 bits and
// the depth stops at 32, so the shift stays in range. A false condition returns after the skip has
// ended.
bool Lexan::PushCondition(bool value)
{
    if (m_depth >= kLexanMaxConditionals)
        return Error("Achieve maximum depth of #if-endif directives(%d)", kLexanMaxConditionals);
    ++m_depth;
    const uint64_t bit = 1ull << m_depth;
    if (LevelActive(m_depth - 1) && value) {
        m_taken |= bit;
        m_active |= bit;
        return true;
    }
    m_taken &= ~bit;
    m_active &= ~bit;
    return SkipInactive();
}

// An #elif or #else met while this level is being skipped already leaves the
// skipping to the running loop: one call per branch would let a long chain
// of them run the stack out.
bool Lexan::SkipLevel()
{
    // True hands control back to the loop that is already waiting on this level. When "#if 1" and
    // its text are followed by "#else", no skip is running yet, so one starts here.
    return m_skippingLevel == m_depth ? true : SkipInactive();
}

bool Lexan::SkipInactive()
{
    const int start = m_depth;
    const int outer = m_skippingLevel;
    m_skippingLevel = start;
    const bool ok = SkipInactiveLoop(start);
    m_skippingLevel = outer;
    return ok;
}

// ReadToken does the real work, as it runs the #elif, #else and #endif it meets, and these change
// the masks and the depth. The loop drops tokens until the level is active again or has been
// closed.
bool Lexan::SkipInactiveLoop(int start)
{
    for (;;) {
        LexanToken t;
        if (!ReadToken(&t)) {
            if (m_current && m_current->error)
                return false;
            // Running out of text is fine when the closing #endif was the last thing in it; with
            // the level still open and inactive it is an error.
            if (m_depth >= start && !LevelActive(m_depth))
                return Error("unexpected end of file while #ifdef-#endif expansion");
            return true;
        }
        if (LevelActive(m_depth) || m_depth < start) {
            UnreadToken(t);
            return true;
        }
    }
}

// Reads an operand of an #if expression: a (preprocessed) token on the
// directive's line.
bool Lexan::ReadOperand(LexanToken* token)
{
    // The raw token is looked at first and pushed back, so that the line test comes before
    // ReadToken, which could otherwise expand a name or run a directive on the next line.
    LexanToken raw;
    if (!ReadRawToken(&raw))
        return false;
    UnreadToken(raw);
    if (raw.BeginsLine())
        return false;
    return ReadToken(token);
}

bool Lexan::Evaluate(int level, bool* result)
{
    // Each nested part is a call: the bound keeps a hostile text from
    // running the stack out. A directive on the #if line (its own #if) counts
    // on, since the depth is the lexer's, not the expression's.
    if (m_expressionDepth >= kLexanMaxExpressionDepth)
        return Error("#if expression nested deeper than %d", kLexanMaxExpressionDepth);
    ++m_expressionDepth;
    const bool ok = EvaluatePart(level, result);
    --m_expressionDepth;
    return ok;
}

// Reads one operand, at most one operator with its right side, and at most one closing bracket.
// "(1 == 2) || 3" goes one level down for the bracket and gets false, then down again for "3" and
// gets true, so the result is true. An operand alone counts as true when it is a number whose
// integer value is not zero; a name left unexpanded counts as false.
bool Lexan::EvaluatePart(int level, bool* result)
{
    LexanToken t;
    if (!ReadOperand(&t)) {
        if (m_current && m_current->error)
            return false;
        return Error("expected value in #if directive");
    }
    bool left = false;
    if (t.Kind() == kTokenNumber) {
        left = t.ToInt() != 0;
    } else if (IsPunct(t, "(")) {
        if (!Evaluate(level + 1, &left))
            return false;
    }
    LexanToken op;
    if (ReadRawToken(&op)) {
        if (op.BeginsLine()) {
            UnreadToken(op);
        } else if (IsPunct(op, "||") || IsPunct(op, "&&")) {
            // No precedence: the operator applies to everything to its right.
            bool right = false;
            // The right side is read even if the left one decides the result, since its tokens
            // have to be consumed. "0 && 0 || 1" is read as 0 && (0 || 1) and gives false.
            if (!Evaluate(level + 1, &right))
                return false;
            left = IsPunct(op, "||") ? (left || right) : (left && right);
        } else if (IsPunct(op, "==") || IsPunct(op, "!=")) {
            LexanToken r;
            if (!ReadOperand(&r))
                return Error("expected value in #if directive");
            // Equality compares the text of the operands, so names work as well as numbers, but 1
            // and 1.0 are not equal.
            bool equal = t.Length() == r.Length() && std::memcmp(t.begin, r.begin, t.Length()) == 0;
            left = IsPunct(op, "==") ? equal : !equal;
        } else if (IsPunct(op, ">") || IsPunct(op, "<") || IsPunct(op, ">=") || IsPunct(op, "<=")) {
            LexanToken r;
            if (!ReadOperand(&r))
                return Error("expected value in #if directive");
            if (t.Kind() != kTokenNumber || r.Kind() != kTokenNumber)
                return Error("Expect numeral operands in #if directive");
            float a = t.ToFloat(), b = r.ToFloat();
            if (IsPunct(op, ">"))
                left = a > b;
            else if (IsPunct(op, "<"))
                left = a < b;
            else if (IsPunct(op, ">="))
                left = a >= b;
            else
                left = a <= b;
        } else {
            UnreadToken(op);
        }
    }
    LexanToken close;
    if (ReadRawToken(&close)) {
        // A bracket may be closed by a deeper part than the one that opened it: in "(1 || 0)" the
        // part reading "0" takes the ")". At level 0 no bracket is open.
        if (!close.BeginsLine() && IsPunct(close, ")")) {
            if (level == 0)
                return Error("Redundant ')' in #if directive");
        } else {
            UnreadToken(close);
        }
    }
    *result = left;
    return true;
}

bool Lexan::ReadRawTokenOnLine(LexanToken* token)
{
    if (ReadRawToken(token) && !token->BeginsLine())
        return true;
    // At the end of the text a new token still has a null begin, and nothing is pushed back;
    // callers therefore pass a fresh token, not a used one.
    if (token->begin && token->BeginsLine())
        UnreadToken(*token);
    return false;
}

bool Lexan::DirectiveInclude()
{
    LexanToken t;
    if (!ReadRawTokenOnLine(&t))
        return Error("#include - expected a filename, found 'newline'");
    PathString path;
    if (t.Kind() == kTokenString) {
        PathString file(t.begin, t.end);
        // The included file goes on top of this one even when this one has
        // no more text, so that nesting is counted.
        LexanToken next;
        if (ReadRawTokenHere(&next)) {
            if (!next.BeginsLine())
                return Error("#include - unexpected token - expect new line");
            // Pushed back before the new source goes on top, since the slot belongs to the current
            // source; it is read once the included file has ended.
            UnreadToken(next);
        } else if (m_current && m_current->error) {
            return false;
        }
        // Quoted names are relative to the file being read. An expansion carries the name of its
        // invoking source, so this holds there too.
        path = PathGetDirectory(m_current->name);
        PathAppend(path, file.CStr(), file.Length());
    } else if (IsPunct(t, "<")) {
        PathString name;
        LexanToken last = t;
        LexanToken n;
        bool closed = false;
        while (ReadRawToken(&n)) {
            if (n.BeginsLine()) {
                UnreadToken(n);
                break;
            }
            last = n;
            if (IsPunct(n, ">")) {
                closed = true;
                break;
            }
            name.AppendRange(n.begin, n.end);
        }
        if (m_current && m_current->error)
            return false;
        if (!closed || !IsPunct(last, ">"))
            return Error("'#include' - missing '>'");
        if (name.IsEmpty())
            return Error("'#include' - no name between '<>'");
        path = m_includeDirectory;
        path.Append(name.CStr());
    } else {
        return Error("'#include' - invalid token ");
    }
    // The depth limit stops files that include one another in a circle. It does not bound how many
    // are included side by side, so the total is counted below, failed loads included.
    if (FileDepth() >= m_maxIncludeDepth || SourceDepth() >= kLexanMaxSourceDepth)
        return Error("'#include' - more than %d nested files at '%s'", m_maxIncludeDepth, path.CStr());
    if (++m_includes > m_maxIncludes)
        return Error("'#include' - more than %d files included", m_maxIncludes);
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileServer::LoadFile(path.CStr(), &buffer, &size))
        return Error("'#include' - file '%s' not found", path.CStr());
    if (!PushFileSource(static_cast<const char*>(buffer), size, buffer, path.CStr(), m_flags)) {
        ReleaseTempBuffer(buffer);
        return Error("'#include' - out of memory");
    }
    return true;
}

bool Lexan::DirectiveDefine()
{
    LexanToken name;
    if (!ReadRawTokenOnLine(&name))
        return Error("#define - expected a define name, found 'newline'");
    LexanToken parameters[kLexanMaxParameters];
    int count = 0;
    LexanToken t;
    bool have = ReadRawToken(&t);
    if (have && !t.BeginsLine() && IsPunct(t, "(")) {
        for (;;) {
            LexanToken p;
            if (!ReadRawTokenOnLine(&p))
                return Error("#define - expected argument name, found 'newline'");
            if (count == 0 && IsPunct(p, ")"))
                break;  // an empty list: a define without parameters
            if (count >= kLexanMaxParameters)
                return Error("#define - more than %d parameters", kLexanMaxParameters);
            parameters[count++] = p;
            LexanToken separator;
            if (!ReadRawTokenOnLine(&separator))
                return Error("#define - expected ',' or ')' while arguments enumerating, found 'newline'");
            if (IsPunct(separator, ")"))
                break;
        }
        have = ReadRawToken(&t);
    }
    std::string body;
    while (have) {
        if (t.BeginsLine()) {
            UnreadToken(t);
            break;
        }
        int parameter = -1;
        for (int i = 0; i < count && parameter < 0; ++i)
            if (t.Length() == parameters[i].Length() &&
                std::memcmp(t.begin, parameters[i].begin, t.Length()) == 0)
                parameter = i;
        if (parameter >= 0) {
            // A parameter is stored as a five-byte mark with its number, counted from 1, in the
            // middle. For "ADD(a, b) a + b" the body is mark 1, " + ", mark 2 and a blank.
            body += "@@";
            body += static_cast<char>(parameter + 1);
            body += "@@";
        } else {
            AppendTokenText(body, t);
        }
        // No blank follows "#", so that "a ## b" arrives as "a ##b " and the search for " ##"
        // below finds it; cutting those three characters leaves "ab ".
        if (!IsPunct(t, "#") && !IsPunct(t, "$"))
            body += ' ';
        if (body.size() > static_cast<size_t>(kLexanMaxDefineText))
            return Error("#define - macro text longer than %d characters", kLexanMaxDefineText);
        have = ReadRawToken(&t);
    }
    if (!have && m_current && m_current->error)
        return false;
    // Token pasting: "a ## b" is stored as "ab ".
    for (size_t at; (at = body.find(" ##")) != std::string::npos;)
        body.erase(at, 3);
    return AddDefine(name.begin, name.Length(), count, body.data(),
                     static_cast<uint32_t>(body.size())) != nullptr;
}

// Builds the replacement text, appends it to the shared expansion buffer and pushes it as a
// source. Defines named in the body or the arguments are expanded later, when ReadToken reads that
// source.
bool Lexan::Expand(Define* define, const LexanToken& invoking)
{
    std::string text;
    if (invoking.BeginsLine())
        text += '\n';
    const char* body = define->text;
    const uint32_t bodyLength = define->TextLength();
    if (define->parameters == 0) {
        text.append(body, bodyLength);
    } else {
        LexanToken open;
        if (!ReadRawToken(&open) || !IsPunct(open, "(")) {
            Error("Expected '(' while macro expansion");
            return false;
        }
        std::string arguments[kLexanMaxParameters];
        int count = 0;
        int depth = 0;
        bool started = false;
        for (;;) {
            LexanToken t;
            if (!ReadRawToken(&t)) {
                if (!(m_current && m_current->error))
                    Error("unexpected end of file in macro arguments");
                return false;
            }
            // Brackets inside an argument protect their commas: "F(a, (b, c))" has the two
            // arguments "a" and "( b , c )". The count rises at each separator, so "F()" passes
            // one empty argument.
            if (depth == 0 && (IsPunct(t, ",") || IsPunct(t, ")"))) {
                if (count >= kLexanMaxParameters) {
                    Error("more than %d arguments in macro expansion", kLexanMaxParameters);
                    return false;
                }
                ++count;
                started = false;
                if (IsPunct(t, ")"))
                    break;
                continue;
            }
            if (IsPunct(t, "("))
                ++depth;
            else if (IsPunct(t, ")"))
                --depth;
            if (count >= kLexanMaxParameters) {
                Error("more than %d arguments in macro expansion", kLexanMaxParameters);
                return false;
            }
            std::string& argument = arguments[count];
            if (started)
                argument += ' ';
            AppendTokenText(argument, t);
            started = true;
            if (argument.size() > kExpansionRoom) {
                Error("macro argument too long");
                return false;
            }
        }
        if (count != define->parameters) {
            Error("Number of arguments not equal macro definition, expected %d, but has %d",
                  define->parameters, count);
            return false;
        }
        // Marks are searched for in the body alone, not in inserted arguments. The step of 4 and
        // the loop's own step pass over the five bytes of a mark.
        for (uint32_t i = 0; i < bodyLength; ++i) {
            if (i + 5 <= bodyLength && body[i] == '@' && body[i + 1] == '@' && body[i + 3] == '@' &&
                body[i + 4] == '@' && body[i + 2] >= 1 && body[i + 2] <= kLexanMaxParameters) {
                text += arguments[body[i + 2] - 1];
                i += 4;
            } else {
                text += body[i];
            }
            if (text.size() > kExpansionRoom)
                break;
        }
    }
    if (text.empty())
        return true;
    // A define that names itself ends here or at the room check below: each round is pushed while
    // the source before it is unfinished, so the stack keeps growing.
    if (SourceDepth() >= kLexanMaxSourceDepth) {
        Error("macro expansion nested deeper than %d", kLexanMaxSourceDepth);
        return false;
    }
    if (!m_expansion) {
        m_expansion = static_cast<char*>(LexanExpansionPool().Take());
        if (!m_expansion) {
            Error("macro expansion: out of memory");
            return false;
        }
        SetExpansionUsed(m_expansion, 0);
    }
    const uint32_t used = ExpansionUsed(m_expansion);
    if (text.size() > kExpansionRoom - used) {
        Error("macro expansions longer than %u bytes", kExpansionRoom);
        return false;
    }
    Source* s = NewSource();
    if (!s) {
        Error("macro expansion: out of memory");
        return false;
    }
    // The text goes behind that of the unfinished expansions, which are still being read, and
    // PopSource gives the space back in reverse order.
    char* at = m_expansion + used;
    std::memcpy(at, text.data(), text.size());
    s->start = s->pos = at;
    s->end = at + text.size();
    s->expansionBytes = static_cast<uint32_t>(text.size());
    s->line = static_cast<uint16_t>(m_current->line - (invoking.BeginsLine() ? 1 : 0));
    s->flags = m_current->flags;
    s->name = m_current->name;
    SetExpansionUsed(m_expansion, used + static_cast<uint32_t>(text.size()));
    PushSource(s);
    return true;
}

}  // namespace vk2
