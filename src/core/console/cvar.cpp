#include "core/console/cvar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/kernel/heap.h"
#include "core/kernel/kernel_hooks.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"

namespace vk2 {

// The engine's own records live in cvar_table.cpp; naming its count here
// keeps that object in every program that registers variables.
extern const int kStaticCVarTableCount;

namespace {

// Marks the static list closed.
CVar* const kClosedList = reinterpret_cast<CVar*>(~uintptr_t{0});

CVar* g_head = nullptr;
CVar* g_registry[kMaxCVars];
int g_count = 0;
CVarChangeFn g_vetoHook = nullptr;

bool IsBlank(char c)
{
    auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

// The integer syntax: blanks, sign, then hex ("0x" and at least one digit),
// octal (a leading 0) or decimal. Large values saturate rather than wrap so
// that clamping sees them as large. `end` receives the first unread byte.
bool ParseIntText(const char* text, int64_t& out, bool& negative, const char*& end)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (*p == 0)
        return false;
    negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    constexpr uint64_t kSaturate = 0xFFFFFFFFFFull;
    uint64_t value = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (HexDigitValue(p[2]) < 0)
            return false;
        p += 2;
        for (int d; (d = HexDigitValue(*p)) >= 0; ++p)
            value = std::min(value * 16 + static_cast<uint64_t>(d), kSaturate);
    } else if (p[0] == '0') {
        for (; *p >= '0' && *p <= '7'; ++p)
            value = std::min(value * 8 + static_cast<uint64_t>(*p - '0'), kSaturate);
    } else if (*p >= '1' && *p <= '9') {
        for (; *p >= '0' && *p <= '9'; ++p)
            value = std::min(value * 10 + static_cast<uint64_t>(*p - '0'), kSaturate);
    } else {
        return false;
    }
    out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    end = p;
    return true;
}

int32_t ClampInt(int64_t value, int32_t min, int32_t max)
{
    if (value > max)
        return max;
    if (value < min)
        return min;
    return static_cast<int32_t>(value);
}

float ClampFloat(float value, float min, float max)
{
    if (value > max)
        return max;
    if (value < min)
        return min;
    return value;
}

// The float syntax: blanks, sign, then a digit or "." (else the text is
// refused), digits, fraction, optional exponent; trailing text is ignored.
// The decimal is read correctly rounded to the nearest float, whatever the
// locale, so that every text the formatter writes reads back to its value.
// Overflow gives infinity (clamped by the range), underflow zero. A "." with
// no digits reads as 0.
bool ParseFloatText(const char* text, float& out)
{
    if (!text)
        return false;
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (*p == 0)
        return false;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!((*p >= '0' && *p <= '9') || *p == '.'))
        return false;
    // from_chars reads exactly this syntax (no sign, no hex in the general
    // format); it stops at the first character that does not continue it.
    float value = 0.0f;
    const char* end = p + std::strlen(p);
    const std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a float: tell them apart by the
        // position of the first significant digit against the point and
        // the exponent.
        long long position = 0;  // decimal exponent of the first significant digit, +1
        const char* q = p;
        bool seenDigit = false;
        for (; *q >= '0' && *q <= '9'; ++q) {
            if (*q != '0')
                seenDigit = true;
            if (seenDigit)
                ++position;
        }
        if (*q == '.') {
            for (++q; !seenDigit && *q >= '0' && *q <= '9'; ++q) {
                if (*q != '0')
                    seenDigit = true;
                else
                    --position;
            }
            while (*q >= '0' && *q <= '9')
                ++q;
        }
        if (*q == 'e' || *q == 'E') {
            const char* e = q + 1;
            bool negativeExponent = false;
            if (*e == '+' || *e == '-')
                negativeExponent = *e++ == '-';
            long long exponent = 0;
            for (; *e >= '0' && *e <= '9'; ++e)
                exponent = std::min(exponent * 10 + (*e - '0'), 1000000000LL);
            position += negativeExponent ? -exponent : exponent;
        }
        value = position > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (result.ec != std::errc()) {
        value = 0.0f;  // a lone "." (and what follows it)
    }
    out = negative ? -value : value;
    return true;
}

bool NameLess(const CVar* a, const CVar* b)
{
    return StrCompareNoCase(a->Name(), b->Name()) < 0;
}

}  // namespace

int32_t FloatToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18f)
        return static_cast<int32_t>(INT64_MAX);
    if (value <= -9.2e18f)
        return static_cast<int32_t>(INT64_MIN);
    return static_cast<int32_t>(static_cast<int64_t>(value));
}

namespace {

uint32_t FloatToUInt(float value)
{
    return static_cast<uint32_t>(FloatToInt(value) & 0xFFFFFFFF) |
           static_cast<uint32_t>(0);
}

}  // namespace

bool ParseCVarInt(const char* text, int32_t& out)
{
    int64_t value = 0;
    bool negative = false;
    const char* end = nullptr;
    if (!ParseIntText(text, value, negative, end))
        return false;
    out = ClampInt(value, INT32_MIN, INT32_MAX);
    return true;
}

bool ParseCVarFloat(const char* text, float& out)
{
    return ParseFloatText(text, out);
}

bool ParseCVarColor(const char* text, uint32_t& out)
{
    if (!text)
        return false;
    uint32_t parts[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        int64_t value = 0;
        bool negative = false;
        const char* end = nullptr;
        if (!ParseIntText(p, value, negative, end)) {
            if (i < 3)
                return false;
            break;
        }
        parts[i] = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 255));
        p = end;
    }
    // Parts are red, green, blue, alpha; packed 0xAARRGGBB.
    out = (parts[3] << 24) | (parts[0] << 16) | (parts[1] << 8) | parts[2];
    return true;
}

char* FormatCVarFloat(float value, char* out)
{
    if (std::isnan(value)) {
        std::strcpy(out, "0");
        return out;
    }
    bool negative = value < 0.0f;
    float magnitude = negative ? -value : value;
    if (magnitude > 10000000.0f) {
        std::strcpy(out, negative ? "-9999999" : "9999999");
        return out;
    }
    if (magnitude == 10000000.0f) {
        // Eight digits: the one value the seven-digit rule cannot hold.
        std::strcpy(out, negative ? "-10000000" : "10000000");
        return out;
    }
    uint64_t integerPart = static_cast<uint64_t>(magnitude);
    int k = 0;
    for (uint64_t n = integerPart; n > 0; n /= 10)
        ++k;
    int f = 7 - k;
    long double scale = 1.0L;
    for (int i = 0; i < f; ++i)
        scale *= 10.0L;
    // Rounded to the nearest: the text is the shortest step of the format
    // away from the value, and reads back to it.
    uint64_t c = static_cast<uint64_t>(std::llroundl(static_cast<long double>(magnitude) * scale));

    // Characters are produced least significant first, then reversed.
    char reversed[24];
    int n = 0;
    int digits = 0;
    while (c > 0 && n < 8) {
        reversed[n++] = static_cast<char>('0' + c % 10);
        c /= 10;
        ++digits;
        if (digits == f && f > 0)
            reversed[n++] = '.';
    }
    if (digits < f) {
        while (digits < f) {
            reversed[n++] = '0';
            ++digits;
        }
        reversed[n++] = '.';
        reversed[n++] = '0';
    }
    if (negative)
        reversed[n++] = '-';
    for (int i = 0; i < n; ++i)
        out[i] = reversed[n - 1 - i];
    out[n] = 0;
    if (f > 0) {
        // Trailing zeros of the fraction go, and the point with an empty fraction.
        while (n > 0 && out[n - 1] == '0')
            out[--n] = 0;
        if (n > 0 && out[n - 1] == '.')
            out[--n] = 0;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Text buffer

bool CVar::EnsureTextCapacity(uint32_t length)
{
    if (text_ && textCapacity_ >= length)
        return true;
    char* buffer = static_cast<char*>(GlobalHeap().Alloc(length + 1));
    if (!buffer)
        return false;
    if (text_)
        GlobalHeap().Free(text_);
    text_ = buffer;
    text_[0] = 0;
    textCapacity_ = length;
    return true;
}

bool CVar::StoreText(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    if (length > 0xFFFFFFF0u)
        return false;
    if (text == text_)
        return true;
    if (!EnsureTextCapacity(static_cast<uint32_t>(length)))
        return false;
    std::memmove(text_, text, length + 1);
    return true;
}

void CVar::FreeText()
{
    if (text_)
        GlobalHeap().Free(text_);
    text_ = nullptr;
    textCapacity_ = 0;
}

// Copies the current text into `scratch` when it fits, else into a heap
// block returned in `saved` (the caller frees it).
bool CVar::SaveText(char* scratch, uint32_t scratchSize, char*& saved)
{
    const char* current = text_ ? text_ : "";
    size_t length = std::strlen(current);
    if (length + 1 <= scratchSize) {
        std::memcpy(scratch, current, length + 1);
        saved = scratch;
        return true;
    }
    saved = static_cast<char*>(GlobalHeap().Alloc(length + 1));
    if (!saved)
        return false;
    std::memcpy(saved, current, length + 1);
    return true;
}

// Stores a text into a string variable and notifies; the old text comes back
// when the change is refused.
bool CVar::SetTextChecked(const char* text)
{
    char scratch[256];
    char* saved = nullptr;
    if (!SaveText(scratch, sizeof(scratch), saved))
        return false;
    bool ok = StoreText(text);
    bool accepted = NotifyChanged();
    if (!ok || !accepted)
        StoreText(saved);
    if (saved != scratch)
        GlobalHeap().Free(saved);
    return ok && accepted;
}

// ---------------------------------------------------------------------------
// Getters

int32_t CVar::GetInt() const
{
    switch (type_) {
    case CVarType::Int:
    case CVarType::Color:
        return Load().i;
    case CVarType::Float:
        return FloatToInt(Load().f);
    default:
        return 0;
    }
}

uint32_t CVar::GetUInt() const
{
    switch (type_) {
    case CVarType::Int:
    case CVarType::Color:
        return Load().u;
    case CVarType::Float:
        return FloatToUInt(Load().f);
    default:
        return 0;
    }
}

float CVar::GetFloat() const
{
    switch (type_) {
    case CVarType::Int:
        return static_cast<float>(Load().i);
    case CVarType::Float:
        return Load().f;
    case CVarType::Color:
        return static_cast<float>(Load().u);
    default:
        return 0.0f;
    }
}

bool CVar::GetBool() const
{
    switch (type_) {
    case CVarType::Int:
    case CVarType::Color:
        return Load().u != 0;
    case CVarType::Float:
        return Load().f != 0.0f;
    default:
        return false;
    }
}

const char* CVar::GetString()
{
    char buffer[48];
    switch (type_) {
    case CVarType::Int:
        if (flags_ & CVarFlags::kHex)
            std::snprintf(buffer, sizeof(buffer), "0x%08x", Load().u);
        else
            std::snprintf(buffer, sizeof(buffer), "%d", Load().i);
        break;
    case CVarType::Float:
        FormatCVarFloat(Load().f, buffer);
        break;
    case CVarType::Color:
    {
        const uint32_t c = Load().u;
        std::snprintf(buffer, sizeof(buffer), "%u %u %u %u", (c >> 16) & 0xFF, (c >> 8) & 0xFF,
                      c & 0xFF, c >> 24);
    }
        break;
    default:
        return text_ ? text_ : "";
    }
    if (!StoreText(buffer))
        return "";
    return text_;
}

// ---------------------------------------------------------------------------
// Parsing and the change decision

bool CVar::Parse(const char* text)
{
    switch (type_) {
    case CVarType::Int: {
        int64_t value = 0;
        bool negative = false;
        const char* end = nullptr;
        if (!ParseIntText(text, value, negative, end))
            return false;
        if (flags_ & CVarFlags::kHex) {
            Store(Value::OfUInt(static_cast<uint32_t>(value)));
        } else {
            Store(Value::OfInt(ClampInt(value, min_.i, max_.i)));
            // A value out of range is used clamped; the user is told what was
            // given and what is used (the configuration keeps the latter).
            if (Load().i != value)
                VK2_WARNING("%s %s is out of range: %d used", name_, text, Load().i);
        }
        return true;
    }
    case CVarType::Float: {
        float value = 0.0f;
        if (!ParseFloatText(text, value))
            return false;
        Store(Value::OfFloat(ClampFloat(value, min_.f, max_.f)));
        if (Load().f != value) {
            char used[48];
            VK2_WARNING("%s %s is out of range: %s used", name_, text, FormatCVarFloat(Load().f, used));
        }
        return true;
    }
    case CVarType::Color: {
        uint32_t value = 0;
        if (!ParseCVarColor(text, value))
            return false;
        Store(Value::OfUInt(value));
        return true;
    }
    case CVarType::String:
        return StoreText(text);
    }
    return false;
}

bool CVar::NotifyChanged()
{
    if ((flags_ & CVarFlags::kVeto) && g_vetoHook) {
        bool accepted = g_vetoHook(this, userData_);
        if (accepted && onChange_)
            onChange_(this, userData_);
        return accepted;
    }
    if (onChange_)
        return onChange_(this, userData_);
    return true;
}

// ---------------------------------------------------------------------------
// Setters

bool CVar::SetString(const char* text)
{
    if (type_ == CVarType::String)
        return SetTextChecked(text);
    // Numeric types keep the previous value itself: the text may be stale
    // (it is only refreshed when read), so it cannot restore the value.
    Value old = Load();
    bool parsed = Parse(text);
    bool accepted = NotifyChanged();
    if (!parsed || !accepted) {
        Store(old);
        return false;
    }
    return true;
}

bool CVar::SetIntValue(int32_t value)
{
    value = std::clamp(value, min_.i, max_.i);
    if (value == Load().i)
        return true;
    Value old = Load();
    Store(Value::OfInt(value));
    if (!NotifyChanged()) {
        Store(old);
        return false;
    }
    return true;
}

bool CVar::SetFloatValue(float value)
{
    value = ClampFloat(value, min_.f, max_.f);
    if (value == Load().f)
        return true;
    Value old = Load();
    Store(Value::OfFloat(value));
    if (!NotifyChanged()) {
        Store(old);
        return false;
    }
    return true;
}

bool CVar::SetColorValue(uint32_t value)
{
    if (value == Load().u)
        return true;
    Value old = Load();
    Store(Value::OfUInt(value));
    if (!NotifyChanged()) {
        Store(old);
        return false;
    }
    return true;
}

bool CVar::SetInt(int32_t value)
{
    switch (type_) {
    case CVarType::Int:
        return SetIntValue(value);
    case CVarType::Float:
        return SetFloat(static_cast<float>(value));
    case CVarType::String: {
        char buffer[16];
        std::snprintf(buffer, sizeof(buffer), "%d", value);
        return SetTextChecked(buffer);
    }
    case CVarType::Color:
        return SetUInt(static_cast<uint32_t>(value));
    }
    return false;
}

bool CVar::SetFloat(float value)
{
    switch (type_) {
    case CVarType::Float:
        return SetFloatValue(value);
    case CVarType::Int:
        return SetIntValue(FloatToInt(value));
    case CVarType::String: {
        char buffer[24];
        return SetTextChecked(FormatCVarFloat(value, buffer));
    }
    case CVarType::Color:
        return SetUInt(FloatToUInt(value));
    }
    return false;
}

bool CVar::SetBool(bool value)
{
    switch (type_) {
    case CVarType::Int: {
        int32_t v = value ? 1 : 0;
        if (v == Load().i)
            return true;
        Value old = Load();
        Store(Value::OfInt(v));
        if (!NotifyChanged()) {
            Store(old);
            return false;
        }
        return true;
    }
    case CVarType::Float:
        return SetFloat(value ? 1.0f : 0.0f);
    case CVarType::String:
        return SetTextChecked(value ? "true" : "false");
    case CVarType::Color:
        return SetUInt(value ? 1u : 0u);
    }
    return false;
}

bool CVar::SetUInt(uint32_t value)
{
    switch (type_) {
    case CVarType::Int:
        return SetIntValue(static_cast<int32_t>(value));
    case CVarType::Float:
        return SetFloatValue(static_cast<float>(value));
    case CVarType::String: {
        char buffer[24];
        std::snprintf(buffer, sizeof(buffer), "%u %u %u %u", (value >> 16) & 0xFF,
                      (value >> 8) & 0xFF, value & 0xFF, value >> 24);
        return SetTextChecked(buffer);
    }
    case CVarType::Color:
        return SetColorValue(value);
    }
    return false;
}

bool CVar::IsDefault()
{
    switch (type_) {
    case CVarType::Int: {
        int32_t def = 0;
        if (flags_ & CVarFlags::kHex) {
            int64_t value = 0;
            bool negative = false;
            const char* end = nullptr;
            if (ParseIntText(defaultText_, value, negative, end))
                def = static_cast<int32_t>(static_cast<uint32_t>(value));
        } else {
            def = std::atoi(defaultText_ ? defaultText_ : "");
        }
        return def == GetInt();
    }
    case CVarType::Float:
        return std::fabs(StrToFloat(defaultText_) - GetFloat()) <= 0.00001f;
    case CVarType::String:
        return std::strcmp(text_ ? text_ : "", defaultText_ ? defaultText_ : "") == 0;
    case CVarType::Color: {
        uint32_t def = 0;
        ParseCVarColor(defaultText_, def);
        return def == GetUInt();
    }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The static list and the registry

void LinkStaticCVar(CVar& variable)
{
    if (g_head == kClosedList)
        return;
    variable.next_ = g_head;
    g_head = &variable;
}

CVar* StaticCVarListHead()
{
    return g_head == kClosedList ? nullptr : g_head;
}

int BuildCVarRegistry(CVar* const* records, int count, CVar** out, int capacity)
{
    int kept = 0;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        CVar* v = records[i];
        v->SetString(v->DefaultText());
        if (kept < capacity)
            out[kept++] = v;
        else
            ++refused;
    }
    if (refused)
        VK2_ERROR("cvar registry full (%d entries): %d variables not registered", capacity, refused);
    std::stable_sort(out, out + kept, NameLess);
    int unique = 0;
    for (int i = 0; i < kept; ++i) {
        if (unique > 0 && StrCompareNoCase(out[unique - 1]->Name(), out[i]->Name()) == 0)
            continue;
        out[unique++] = out[i];
    }
    return unique;
}

void RegisterStaticCVars()
{
    if (g_head == kClosedList)
        return;
    // The list in its own order (each record made itself the head).
    int listed = 0;
    for (CVar* v = g_head; v; v = v->next_)
        ++listed;
    CVar** list = new CVar*[listed > 0 ? listed : 1];
    int n = 0;
    for (CVar* v = g_head; v; v = v->next_)
        list[n++] = v;
    g_count = BuildCVarRegistry(list, n, g_registry, kMaxCVars);
    delete[] list;
    g_head = kClosedList;
    (void)kStaticCVarTableCount;
}

bool AreStaticCVarsRegistered()
{
    return g_head == kClosedList;
}

void FreeCVarTexts()
{
    for (int i = 0; i < g_count; ++i)
        g_registry[i]->FreeText();
}

int FindCVarSlot(const char* name)
{
    if (!name)
        return g_count;
    int lo = 0;
    int hi = g_count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (StrCompareNoCase(g_registry[mid]->Name(), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < g_count && StrCompareNoCase(g_registry[lo]->Name(), name) == 0)
        return lo;
    return g_count;
}

CVar* FindCVar(const char* name)
{
    if (!name)
        return nullptr;
    int slot = FindCVarSlot(name);
    return slot < g_count ? g_registry[slot] : nullptr;
}

int CVarCount()
{
    return g_count;
}

CVar* CVarAt(int index)
{
    return index >= 0 && index < g_count ? g_registry[index] : nullptr;
}

void SetCVarVetoHook(CVarChangeFn hook)
{
    g_vetoHook = hook;
}

CVarChangeFn GetCVarVetoHook()
{
    return g_vetoHook;
}

namespace {

// The kernel closes the registry at its start and frees the texts at its end.
struct KernelJoin {
    KernelJoin()
    {
        KernelHooks().registerStaticCVars = RegisterStaticCVars;
        KernelHooks().freeCVarTexts = FreeCVarTexts;
    }
};

KernelJoin g_kernelJoin;

}  // namespace

}  // namespace vk2
