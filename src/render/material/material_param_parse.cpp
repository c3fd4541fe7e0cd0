// The declaration grammar of material parameters inside pattern files and
// the value blocks of material default properties.
#include <cstdlib>
#include <cstring>

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"
#include "render/material/material_param.h"
#include "render/material/parse_util.h"
#include "render/texture/texture.h"

namespace vk2::rend {

namespace {

// Changes the slot's value type, dropping a value of another type.
void SetSlotType(MaterialParamValue* slot, uint32_t type) {
    // Naming the same type again keeps the value already read. A table slot is reset even then, so
    // that a failed lookup cannot leave the previous table in place.
    if (slot->type == type && type != kValueTable) return;
    uint32_t declaredCount = slot->type == kValueFloat4Array ? slot->inl.array.count : 4;
    ClearMaterialParam(slot);
    slot->type = type;
    slot->inl = {};
    slot->borrowedCount = 0;
    // Inline types get data at once and so read as zero until a default arrives. Arrays, textures
    // and tables keep null data, which the upload skips.
    switch (type) {
        case kValueBool:
        case kValueInt:
        case kValueFloat:
        case kValueFloat4: slot->data = &slot->inl; break;
        // The count here is the declared size, with no storage behind it; ParseDefaultValue uses
        // it to know how many float4 values to read.
        case kValueFloat4Array: slot->inl.array = {nullptr, declaredCount, 0, 1}; break;
        case kValueTextureArray: slot->inl.textures = {nullptr, 0, 0, 1}; break;
        default: break;
    }
}

bool ParseSampler(MaterialParamValue* slot, Lexan& lexer) {
    SetSlotType(slot, kValueTexture);
    Texture* current = MaterialParamTexture(*slot);
    // A repeated sampler block starts from a copy of the current handle. The slot is changed only
    // after the block parsed, so a failure leaves its present texture in place.
    Texture* handle = current ? CopyTextureHandle(current) : CreateTextureHandle();
    if (!handle) return false;
    if (!ParseTextureBlock(handle, lexer)) {
        ReleaseTexture(handle);
        return false;
    }
    SetMaterialParamTexture(slot, handle);
    return true;
}

// Reads up to the "}" that closes a block whose "{" was already read.
void SkipRestOfBlock(Lexan& lexer) {
    LexanToken t;
    // Starts at 1 for the brace already read: the tokens "{", "}", "}" take the depth to 2, 1 and
    // 0. The end of the file also ends the loop.
    int depth = 1;
    while (depth > 0 && lexer.ReadToken(&t)) {
        if (t.IsChar('{')) ++depth;
        else if (t.IsChar('}')) --depth;
    }
}

// Collects the samplers in a local list and hands them over in one call, so a second
// samplers_array replaces the first instead of adding to it. Unknown words inside the block are
// passed over.
bool ParseSamplerArray(MaterialParamValue* slot, Lexan& lexer) {
    SetSlotType(slot, kValueTextureArray);
    LexanToken t;
    if (!lexer.PeekToken(&t) || !t.IsChar('{')) return true;  // capacity 1, no element
    lexer.ReadToken(&t);
    Texture* kept[kMaxSamplersInArray];
    uint32_t count = 0;
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        // The number is read but has no effect; the array is sized by the samplers that are kept.
        if (t.Equals("size")) {
            float size = 1;
            ReadOptionalNumber(lexer, &size);
        } else if (t.Equals("sampler")) {
            LexanToken open;
            if (!lexer.PeekToken(&open) || !open.IsChar('{')) {
                VK2_ERROR("Sampler without a block in a samplers_array of '%s'; it is skipped", lexer.GetSourceName());
                // The token was only peeked at, so the loop reads it next; a "}" here still closes
                // the array.
                continue;
            }
            Texture* handle = CreateTextureHandle();
            if (!handle) continue;
            if (!ParseTextureBlock(handle, lexer)) {
                // One bad element costs only itself: its handle goes, the rest
                // of its block is passed over and the array goes on.
                ReleaseTexture(handle);
                if (lexer.ClearError()) SkipRestOfBlock(lexer);
                VK2_ERROR("Bad sampler in a samplers_array of '%s'; it is skipped", lexer.GetSourceName());
                continue;
            }
            // Checked after the block has been parsed, so a surplus sampler is consumed in full
            // and the next token is again one of the array's own.
            if (count == kMaxSamplersInArray) {
                VK2_ERROR("More than %u samplers in one samplers_array of '%s'; the rest is dropped",
                          kMaxSamplersInArray, lexer.GetSourceName());
                ReleaseTexture(handle);
                continue;
            }
            kept[count++] = handle;
        }
    }
    SetMaterialParamTextureArray(slot, kept, count);
    return true;
}

// Reads according to the type the slot has by now, so in a declaration the type word must stand
// before "default".
bool ParseDefaultValue(MaterialParamValue* slot, Lexan& lexer) {
    switch (slot->type) {
        case kValueBool: {
            int v = 0;
            if (!lexer.ReadInt(&v)) return lexer.Error("Expected integer value");
            slot->inl.b = v != 0;
            // Pointing data at the inline area also detaches a slot that was sharing another
            // slot's value through CopyMaterialParam.
            slot->data = &slot->inl;
            return true;
        }
        case kValueInt: {
            int v = 0;
            if (!lexer.ReadInt(&v)) return lexer.Error("Expected integer value");
            slot->inl.i = v;
            slot->data = &slot->inl;
            return true;
        }
        // A plain number replaces a table: the slot becomes an ordinary float and no longer
        // follows the render time.
        case kValueTable:
            SetSlotType(slot, kValueFloat);
            [[fallthrough]];
        case kValueFloat: {
            float v = 0;
            if (!lexer.ReadFloat(&v)) return lexer.Error("Expected float value");
            slot->inl.f4[0] = v;
            // The upload sends four floats for a scalar, so the rest of the register is zeroed.
            slot->inl.f4[1] = slot->inl.f4[2] = slot->inl.f4[3] = 0;
            slot->data = &slot->inl;
            return true;
        }
        case kValueFloat4:
            if (!lexer.ReadFloatList(4, slot->inl.f4)) return lexer.Error("Expected float4 value");
            slot->data = &slot->inl;
            return true;
        case kValueFloat4Array: {
            uint32_t n = slot->inl.array.count;
            // The limit matches the local buffer of 256 * 4 floats. A declaration such as
            // "float4x0" ends up here with a count of 0.
            if (n == 0 || n > 256) return lexer.Error("Bad element count %u of a float4 array default", n);
            float values[256 * 4];
            if (!lexer.ReadFloatListList(int(n), values)) return lexer.Error("Expected %u float4 values", n);
            SetMaterialParamFloat4Array(slot, values, n);
            return true;
        }
        default: return true;  // textures take no default value
    }
}

// Reads a table name and a linear expression of time in brackets. "[ time * 0.5 + 1 ]" gives scale
// 0.5 and offset 1. Each operator just sets its own factor, so their order does not matter. Data
// is set last; a failure after the table was found leaves a table slot without a value.
bool ParseDefaultTable(MaterialParamValue* slot, Lexan& lexer) {
    const char* paramName = GetCommonShaderParam(slot->id).name;
    LexanToken name;
    if (!lexer.ReadToken(&name)) return lexer.Error("Unexpected end of file");
    SetSlotType(slot, kValueTable);
    const ValueTableLink& link = GetValueTableLink();
    ValueTable* table = link.find ? link.find(name.Text().CStr()) : nullptr;
    LexanToken t;
    if (!table) {
        VK2_ERROR("Can't find value table %s from %s param", name.Text().CStr(), paramName);
        // Passes over the bracketed expression, so that its tokens are not left for the next
        // reader. The slot then falls back to a float of 0.
        while (lexer.ReadToken(&t) && !t.IsChar(']')) {
        }
        SetSlotType(slot, kValueFloat);
        return false;
    }
    if (!lexer.ReadToken(&t) || !t.IsChar('[')) {
        VK2_ERROR("Expect '[' in default table param %s", paramName);
        return false;
    }
    float scale = 1, offset = 0;
    while (lexer.ReadToken(&t) && !t.IsChar(']')) {
        if (t.Equals("time")) continue;
        LexanToken n;
        // The number is peeked at first because an operator may lack one; its value then counts as
        // 0, so a lone "*" sets the scale to 0.
        bool isNumber = lexer.PeekToken(&n) && IsNumberToken(n);
        if (isNumber) lexer.ReadToken(&n);
        float v = isNumber ? NumberValue(n) : 0.0f;
        if (t.IsChar('*')) {
            scale = v;
        } else if (t.IsChar('+')) {
            offset = v;
        } else if (t.IsChar('-')) {
            offset = -v;
        } else {
            // The number is given back, since it was read before the word in front of it proved
            // not to be an operator.
            if (isNumber) lexer.UnreadToken(n);
            VK2_ERROR("Expect '+' or '*' in default table param %s", paramName);
            return false;
        }
    }
    slot->inl.table.scale = scale;
    slot->inl.table.offset = offset;
    // The time runs from the moment of parsing, so the table is first read at x = offset.
    slot->inl.table.start = RenderTime();
    slot->data = table;
    return true;
}

// The word "table" is consumed only when it is there; otherwise the token is left for
// ParseDefaultValue as the value itself.
bool ParseDefault(MaterialParamValue* slot, Lexan& lexer) {
    LexanToken t;
    if (lexer.PeekToken(&t) && t.Equals("table")) {
        lexer.ReadToken(&t);
        return ParseDefaultTable(slot, lexer);
    }
    return ParseDefaultValue(slot, lexer);
}

}  // namespace

// The common table supplies the type and storage; the words of the optional block then adjust them
// in the order they come. A type word that changes the type discards a default read before it.
bool ParseMaterialParamDecl(MaterialParamValue* slot, Lexan& lexer) {
    LexanToken name;
    if (!lexer.ReadToken(&name)) return lexer.Error("Unexpected end of file");
    uint32_t id = FindCommonShaderParam(name.begin, name.Length());
    if (id >= kCommonShaderParamCount) {
        VK2_ERROR("Can't find common name for constant parameter '%s' in '%s'", name.Text().CStr(),
                  lexer.GetSourceName());
        return false;
    }
    const CommonShaderParam& common = GetCommonShaderParam(id);
    // Has to run while the old type is still set, because the type decides what gets freed.
    ClearMaterialParam(slot);
    slot->id = id;
    slot->storage = common.global ? kStorageGlobal : kStorageConstant;
    // No real type matches this, so SetSlotType cannot take its early return. Otherwise a slot
    // that already had the common type would keep the null data left by the clearing.
    slot->type = 0xFFFFFFFFu;  // no type yet
    slot->inl = {};
    SetSlotType(slot, common.type);
    if (common.type == kValueFloat4Array) slot->inl.array.count = 4;
    LexanToken t;
    if (!lexer.PeekToken(&t) || !t.IsChar('{')) return true;
    lexer.ReadToken(&t);
    for (;;) {
        if (!lexer.ReadToken(&t)) return lexer.Error("Unexpected end of file");
        if (t.IsChar('}')) return true;
        if (t.Equals("bool")) {
            SetSlotType(slot, kValueBool);
        } else if (t.Equals("int")) {
            SetSlotType(slot, kValueInt);
        } else if (t.Equals("float")) {
            SetSlotType(slot, kValueFloat);
        } else if (t.Equals("float4")) {
            // At least eight characters means something follows the seven of "float4x":
            // "float4x16" yields 16, and a tail that does not start with a number yields 0.
            SetSlotType(slot, kValueFloat4);
        } else if (t.Length() >= 8 && std::strncmp(t.begin, "float4x", 7) == 0) {
            SetSlotType(slot, kValueFloat4Array);
            FixedString<32> digits(t.begin + 7, t.end);
            slot->inl.array.count = uint32_t(std::strtoul(digits.CStr(), nullptr, 10));
        } else if (t.Equals("sampler")) {
            if (!ParseSampler(slot, lexer)) return false;
        } else if (t.Equals("samplers_array")) {
            if (!ParseSamplerArray(slot, lexer)) return false;
        } else if (t.Equals("default")) {
            if (!ParseDefault(slot, lexer)) return false;
        } else if (t.Equals("perMaterial")) {
            // A global parameter stays global whatever the block says. For the others the last
            // word wins: "perMaterial perInstance" ends as instance storage.
            if (slot->storage != kStorageGlobal) slot->storage = kStorageMaterial;
        } else if (t.Equals("perInstance")) {
            if (slot->storage != kStorageGlobal) slot->storage = kStorageInstance;
        } else {
            ReportParseProblem(lexer, "Undeclared identifier '%s'", t.Text().CStr());
        }
    }
}

// The block has no words for scalar types, so the slot must come in with its type set for
// "default" to read the right kind of value. Other words are skipped without a message, unlike in
// a declaration.
bool ParseMaterialParamValue(MaterialParamValue* slot, Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t) && !t.IsChar('}')) {
        if (t.Equals("default")) {
            if (!ParseDefault(slot, lexer)) return false;
        } else if (t.Equals("sampler")) {
            if (!ParseSampler(slot, lexer)) return false;
        } else if (t.Equals("samplers_array")) {
            if (!ParseSamplerArray(slot, lexer)) return false;
        }
    }
    return true;
}

}  // namespace vk2::rend
