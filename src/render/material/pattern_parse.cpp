// The grammar of material pattern files (".mmp"): techniques with their
// shader variants, conditions, render states and pass; parameter
// declarations; conditional vertex types; maxInstances; value tables.
#include <cctype>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/geometry/vertex_types.h"
#include "render/material/material_instance.h"
#include "render/material/material_manager.h"
#include "render/material/parse_util.h"
#include "render/material/technique.h"

namespace vk2::rend {

namespace {

// A word written without blanks, such as "Skin/Base" or "0XNT_1NpAp",
// which the lexer gives as several adjacent tokens.
bool ReadJoinedWord(Lexan& lexer, FixedString<256>* out) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return false;
    *out = t.Text();
    // Tokens belong to the same word when one ends at the very address where the next begins.
    // "Skin/Base" joins three tokens, while "Skin /Base" stops after "Skin".
    const char* end = t.end;
    LexanToken next;
    // A brace ends the word even without a blank before it, so in "Base{" the brace stays unread
    // for the caller. Peeking before reading is what leaves the ending token in place.
    while (lexer.PeekToken(&next) && next.begin == end && !next.BeginsLine() && !next.IsChar('{') &&
           !next.IsChar('}') && next.Kind() != kTokenString) {
        lexer.ReadToken(&next);
        out->AppendRange(next.begin, next.end);
        end = next.end;
    }
    return true;
}

// Reads the optional number after a pin name and merges it into value and mask. A bare name counts
// as 1, so "PIN" and "PIN 1" mean the same. An unknown name makes the whole condition list fail.
bool ParsePinPair(Lexan& lexer, const LexanToken& pinName, uint32_t* value, uint32_t* mask) {
    FixedString<256> name = pinName.Text();
    int pin = FindPin(name.CStr());
    if (pin >= kPinCount) return lexer.Error("Unknown pin or CVar name '%s'", name.CStr());
    float v = 1;
    ReadOptionalNumber(lexer, &v);
    *value = SetPinMasked(mask, uint32_t(int64_t(v)), *value, pin);
    return true;
}

// Accepts a braced list, which may span lines, or a bare list that runs to the end of the line.
// Both results are zeroed first, so an empty list yields mask 0, and a second "conditions" entry
// in a technique replaces the first instead of adding to it.
bool ParseConditions(Lexan& lexer, uint32_t* value, uint32_t* mask) {
    *value = 0;
    *mask = 0;
    LexanToken t;
    if (lexer.PeekToken(&t) && t.IsChar('{')) {
        lexer.ReadToken(&t);
        while (lexer.ReadToken(&t) && !t.IsChar('}'))
            if (!ParsePinPair(lexer, t, value, mask)) return false;
        return true;
    }
    while (lexer.ReadTokenOnLine(&t))
        if (!ParsePinPair(lexer, t, value, mask)) return false;
    return true;
}

// The sign is expected as a token of its own, hence the second read. A token that is no number is
// consumed and gives 0 with a true result; false means that the source ran out.
bool ReadSignedFloat(Lexan& lexer, float* v) {
    LexanToken t;
    if (!lexer.ReadToken(&t)) return false;
    bool negative = t.IsChar('-');
    if (negative || t.IsChar('+'))
        if (!lexer.ReadToken(&t)) return false;
    if (!IsNumberToken(t)) {
        *v = 0;
        return true;
    }
    *v = negative ? -NumberValue(t) : NumberValue(t);
    return true;
}

// Turns one state keyword and its argument into a slot number and a 32-bit value of the technique.
// The slot numbers are positions in stateValues and bits in stateMask, so they have to stay in
// step with the code that reads those fields. No branch here fills slot 8.
void ParseState(Lexan& lexer, const LexanToken& keyword, Technique* tech) {
    FixedString<256> key = keyword.Text();
    const char* k = key.CStr();
    int index = -1;
    int32_t value = 0;
    auto word = [&]() {
        FixedString<256> w;
        ReadJoinedWord(lexer, &w);
        return w;
    };
    if (!std::strcmp(k, "Blend") || !std::strcmp(k, "BlendAlpha")) {
        // "Blend" is five characters long, so k[5] is its terminator and selects slot 0; in
        // "BlendAlpha" it is 'A' and selects slot 1. The zBias pair below is told apart in the
        // same way.
        index = k[5] ? 1 : 0;
        value = ParseBlendCode(word().CStr());
    } else if (!std::strcmp(k, "ZbState")) {
        index = 2;
        FixedString<256> w = word();
        // An unlisted word falls through to 0 without a report; Cull and FillMode treat their
        // words alike.
        value = w == "Enable" ? 1 : w == "NoWrite" ? 2 : w == "WriteOnly" ? 3 : 0;
    } else if (!std::strcmp(k, "Cull")) {
        index = 3;
        FixedString<256> w = word();
        value = w == "CW" ? 1 : w == "CCW" ? 2 : 0;
    } else if (!std::strcmp(k, "zFunc") || !std::strcmp(k, "StencilFunc")) {
        index = k[0] == 'z' ? 4 : 15;
        value = ParseCompareCode(word().CStr());
    } else if (!std::strcmp(k, "FillMode")) {
        index = 5;
        FixedString<256> w = word();
        value = w == "Solid" ? 2 : w == "Wireframe" ? 1 : 0;
    } else if (!std::strcmp(k, "zBias") || !std::strcmp(k, "zBiasSlopeScale")) {
        index = k[5] ? 7 : 6;
        float f = 0;
        ReadSignedFloat(lexer, &f);
        // The slot is an integer, so the float's bit pattern is stored, not its rounded value: 1.0
        // becomes 0x3F800000. A reader must copy the bits back the same way.
        std::memcpy(&value, &f, 4);
    } else if (!std::strcmp(k, "ColorWrite")) {
        index = 9;
        value = ParseColorWrite(word().CStr());
    } else if (!std::strcmp(k, "MSAA")) {
        index = 10;
        // The two switches default in opposite directions: MSAA is on for any word but "off",
        // while StencilEnable is off for any word but "true".
        value = word() == "off" ? 0 : 1;
    } else if (!std::strcmp(k, "StencilEnable")) {
        index = 11;
        value = word() == "true" ? 1 : 0;
    } else if (!std::strcmp(k, "StencilMask") || !std::strcmp(k, "StencilRef") ||
               !std::strcmp(k, "StencilWriteMask")) {
        index = !std::strcmp(k, "StencilMask") ? 12 : !std::strcmp(k, "StencilRef") ? 13 : 14;
        float f = 0;
        ReadSignedFloat(lexer, &f);
        value = int32_t(int64_t(f));
    } else {
        ReportParseProblem(lexer, "Undeclared identifier '%s'", k);
        word();
        index = 0;
        value = 0;
    }
    tech->stateValues[index] = value;
    // The bit records that the slot was given a value, which lets an explicit 0 be told apart from
    // a state that was not mentioned.
    tech->stateMask |= 1u << index;
}

// "vs" / "ps" Name ["{" defines "}"]
void ParseVariantName(Lexan& lexer, bool vertex, ShaderVariantName* out) {
    // Builds the variant's text key from the file name and its defines. For a vertex shader,
    // "Skin/Base { SKINNED LIGHTS 2 }" becomes "skin\base_v SKINNED=1 LIGHTS=2". Defines keep
    // their case and order, so the same defines in another order give a different key.
    FixedString<256> base;
    ReadJoinedWord(lexer, &base);
    std::string name(base.CStr());
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& c : name) c = c == '/' ? '\\' : char(std::tolower(static_cast<unsigned char>(c)));
    // BuildShaderSourcePath relies on this form: it cuts the name at the first blank and drops two
    // characters for a vertex shader.
    if (vertex) name += "_v";
    LexanToken t;
    if (lexer.PeekToken(&t) && t.IsChar('{')) {
        lexer.ReadToken(&t);
        while (lexer.ReadToken(&t) && !t.IsChar('}')) {
            name += ' ';
            name.append(t.begin, t.end);
            LexanToken n;
            if (lexer.PeekToken(&n) && IsNumberToken(n)) {
                lexer.ReadToken(&n);
                name += '=';
                // The number is copied as written, not converted, so "2" and "2.0" lead to
                // different names.
                name.append(n.begin, n.end);
            } else {
                name += "=1";
            }
        }
    }
    if (name.size() > kShaderVariantNameCapacity)
        VK2_ERROR("Shader variant name '%s' of '%s' is longer than %u characters and is cut", name.c_str(),
                  lexer.GetSourceName(), kShaderVariantNameCapacity);
    *out = name.c_str();
}

// "technique" Name "{" entries "}" (the keyword already read).
bool ParseTechnique(Lexan& lexer, Technique* tech, TechniqueCondition* condition) {
    LexanToken t;
    // This token is the technique's name; it is read past and not stored.
    if (!lexer.ReadToken(&t)) return lexer.Error("Unexpected end of file");
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{' ");
    // Clearing valid means that the technique has to be validated again after a parse. Shader
    // names and pass are not reset here, so the caller must pass a freshly initialised technique,
    // or entries missing from the text would keep old values.
    tech->valid = 0;
    tech->stateMask = 0;
    *condition = TechniqueCondition{};
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        if (t.Equals("vs")) {
            ParseVariantName(lexer, true, &tech->vertexName);
        } else if (t.Equals("ps")) {
            ParseVariantName(lexer, false, &tech->pixelName);
        } else if (t.Equals("conditions") || t.Equals("condition")) {
            if (!ParseConditions(lexer, &condition->value, &condition->mask)) return false;
        } else if (t.Equals("state")) {
            LexanToken key;
            if (lexer.ReadToken(&key)) ParseState(lexer, key, tech);
        } else if (t.Equals("states")) {
            if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{' ");
            while (lexer.ReadToken(&t) && !t.IsChar('}')) ParseState(lexer, t, tech);
        } else if (t.Equals("pass")) {
            FixedString<256> w;
            ReadJoinedWord(lexer, &w);
            int pass = FindRenderPass(w.CStr());
            // An unknown pass is reported but not fatal, and tech->pass keeps the value it had
            // before.
            if (pass < 0)
                ReportParseProblem(lexer, "Unknown render pass '%s'", w.CStr());
            else
                tech->pass = uint32_t(pass);
        } else {
            // Just this one token is dropped. Any arguments behind it are then read as keywords
            // and may cause further reports.
            ReportParseProblem(lexer, "Undeclared identifier '%s'", t.Text().CStr());
        }
    }
    return true;
}

// A "vertex" line; conditional types are appended when `apply` is set.
void ParseVertexLine(Lexan& lexer, MaterialPattern* pattern, bool apply) {
    FixedString<256> typeName;
    ReadJoinedWord(lexer, &typeName);
    uint32_t type = ParseVertexType(typeName.CStr());
    // Type 0 stands for an unknown name. The rest of the line is skipped so that its conditions
    // are not taken for top-level keywords.
    if (!type) {
        ReportParseProblem(lexer, "Unknown vertex type '%s'", typeName.CStr());
        lexer.SkipLine();
        return;
    }
    LexanToken t;
    if (lexer.PeekToken(&t) && (t.Equals("conditions") || t.Equals("condition"))) {
        lexer.ReadToken(&t);
        VertexCondition c;
        c.vertexType = type;
        // The conditions are parsed before apply is tested, because their tokens must be consumed
        // during a reload too.
        if (!ParseConditions(lexer, &c.value, &c.mask) || !apply) return;
        if (pattern->vertexConditionCount == uint32_t(kMaxVertexConditions)) {
            VK2_ERROR("Pattern '%s' has more than %d conditional vertex types; '%s' is dropped", pattern->name.CStr(),
                      kMaxVertexConditions, typeName.CStr());
            return;
        }
        pattern->vertexConditions[pattern->vertexConditionCount++] = c;
    } else if (apply) {
        // Without conditions the type becomes the default; with several such lines the last one
        // wins.
        pattern->defaultVertexType = type;
    }
}

void ParseTableEntry(Lexan& lexer) {
    // A registered parser takes over right after the "table" keyword and must consume the entry
    // itself. Without one, the name and block are skipped here, so the contents are not mistaken
    // for pattern keywords.
    const ValueTableParseFn parse = GetValueTableParser();
    if (parse) {
        parse(lexer);
        return;
    }
    LexanToken name;
    lexer.ReadToken(&name);
    SkipBlockIfAny(lexer);
}

}  // namespace

// Fills the pattern from its source, keeping techniques and conditions parallel: index i in one
// belongs to index i in the other. Unknown top-level tokens are passed over without a report. A
// false result leaves what was read so far in the pattern, without slot maps.
bool MaterialPattern::Load(const char* patternName, Lexan& lexer) {
    name = patternName;
    int announced = -1;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.Equals("technique")) {
            auto* tech = new Technique();
            tech->pattern = this;
            tech->Init();
            TechniqueCondition c;
            if (!ParseTechnique(lexer, tech, &c)) {
                delete tech;
                return false;
            }
            techniques.push_back(tech);
            conditions.push_back(c);
        } else if (t.Equals("params")) {
            if (announced >= 0) return lexer.Error("Doubling of 'params'");
            int n = 0;
            if (!lexer.ReadInt(&n) || n < 0) return lexer.Error("Expected number of params");
            if (n > kMaxPatternDeclarations) {
                VK2_ERROR("Pattern '%s' announces %d params; at most %d are kept", name.CStr(), n,
                          kMaxPatternDeclarations);
                n = kMaxPatternDeclarations;
            }
            announced = n;
            // The reserve is needed for correctness, not just speed. Stored parameters may point
            // at their own inline data, and a reallocation would leave those pointers aimed at
            // freed memory. The size check under "param" keeps the count within this capacity.
            declarations.reserve(size_t(n));
        } else if (t.Equals("param")) {
            // Before "params" was read, announced is -1 and the limit is 0, so an early "param" is
            // reported and skipped as well.
            if (int(declarations.size()) >= std::max(announced, 0)) {
                ReportParseProblem(lexer, "Too many param descriptions");
                LexanToken paramName;
                lexer.ReadToken(&paramName);
                SkipBlockIfAny(lexer);
                continue;
            }
            MaterialParamValue d;
            if (!ParseMaterialParamDecl(&d, lexer)) {
                ClearMaterialParam(&d);
                return false;
            }
            bool repeated = false;
            // Duplicates are found by id among the stored declarations, and the first one stays.
            // The paths that do not store d clear it instead.
            for (const MaterialParamValue& e : declarations) repeated |= e.id == d.id;
            if (repeated) {
                VK2_ERROR("Parameter '%s' in '%s' pattern describe more than once", GetCommonShaderParam(d.id).name,
                          name.CStr());
                ClearMaterialParam(&d);
            } else if (d.storage == kStorageGlobal) {
                ClearMaterialParam(&d);
            } else {
                declarations.push_back(d);
                // The slot is now the vector's: its inline data pointer must
                // point into the stored copy.
                MaterialParamValue& kept = declarations.back();
                if (kept.data == &d.inl) kept.data = &kept.inl;
            }
        } else if (t.Equals("vertex")) {
            ParseVertexLine(lexer, this, true);
        } else if (t.Equals("maxInstances")) {
            int n = 0;
            if (lexer.ReadInt(&n)) maxInstances = uint8_t(n);
        } else if (t.Equals("table")) {
            ParseTableEntry(lexer);
        }
    }
    // The maps are built last, once the set of declarations is final.
    BuildSlotMaps();
    return true;
}

// Re-reads techniques into the existing objects, so pointers to those that remain stay valid.
// Parameter declarations and vertex types are parsed past but not changed, which is why the slot
// maps are not rebuilt.
bool MaterialPattern::Reload(Lexan& lexer) {
    bool wasValid[128] = {};
    // The flags must be saved before parsing, since ParseTechnique clears valid. Indices from 128
    // up are not recorded and so are not revalidated below.
    for (size_t i = 0; i < techniques.size() && i < 128; ++i) wasValid[i] = techniques[i] && techniques[i]->valid;
    size_t read = 0, params = 0;
    LexanToken t;
    while (lexer.ReadToken(&t)) {
        if (t.Equals("technique")) {
            Technique* tech;
            if (read < techniques.size()) {
                tech = techniques[read];
                // The id survives the reset, so the technique keeps its identity; Init runs just
                // for techniques that are new to the pattern.
                uint32_t id = tech->techniqueId;
                *tech = Technique{};
                tech->pattern = this;
                tech->techniqueId = id;
            } else {
                tech = new Technique();
                tech->pattern = this;
                tech->Init();
                techniques.push_back(tech);
                // A condition is added along with the technique, because the parse below writes to
                // conditions[read].
                conditions.push_back({});
            }
            if (!ParseTechnique(lexer, tech, &conditions[read])) return false;
            ++read;
        } else if (t.Equals("params")) {
            int n = 0;
            lexer.ReadInt(&n);
            if (n != int(declarations.size())) {
                VK2_ERROR("You cannot change number of parameters while reloading pattern %s", name.CStr());
                return false;
            }
        } else if (t.Equals("param")) {
            LexanToken paramName;
            lexer.ReadToken(&paramName);
            SkipBlockIfAny(lexer);
            if (++params > declarations.size()) ReportParseProblem(lexer, "Too many param descriptions");
        } else if (t.Equals("vertex")) {
            ParseVertexLine(lexer, this, false);
        } else if (t.Equals("maxInstances")) {
            int n = 0;
            if (lexer.ReadInt(&n)) maxInstances = uint8_t(n);
        } else if (t.Equals("table")) {
            ParseTableEntry(lexer);
        }
    }
    // Techniques that the new text no longer has are freed before the vectors shrink, as the
    // vectors hold plain pointers.
    for (size_t i = read; i < techniques.size(); ++i) delete techniques[i];
    techniques.resize(read);
    conditions.resize(read);
    // A material with too few keys gets a full set of blank ones, so its old keys go too; a list
    // that is already long enough is left alone.
    for (Material* m : materials)
        if (m->techniqueKeys.size() < read) m->techniqueKeys.assign(read, MaterialKey{});
    for (size_t i = 0; i < read && i < 128; ++i)
        if (wasValid[i]) ValidateTechnique(int(i));
    return true;
}

}  // namespace vk2::rend
