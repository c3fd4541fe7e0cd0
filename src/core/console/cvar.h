#pragma once
// Console variables: named settings in static data, each with a type, a
// default text, a range, flags and an optional change callback.
//
// A record is defined once in static data and linked into the static list by
// a static initialiser (CVarLink, or the table in cvar_table.cpp for the
// engine's own variables). At start-up RegisterStaticCVars closes the list
// into a registry sorted by name, ignoring case, parsing every default text
// (which runs each callback already installed once). Main thread only.
#include <atomic>
#include <cfloat>
#include <cstdint>

namespace vk2 {

class CVar;

enum class CVarType : uint32_t {
    Int = 0,
    Float = 1,
    String = 2,
    Color = 3,  // 0xAARRGGBB, written as "red green blue alpha"
};

namespace CVarFlags {
constexpr uint32_t kMarker = 0x1;     // carried by a few variables; no behaviour
constexpr uint32_t kArchived = 0x4;   // written back to the user configuration ("seta")
constexpr uint32_t kNoArchive = 0x8;  // never written to the user configuration
constexpr uint32_t kHex = 0x10;       // int shown as 0x%08x and parsed without clamping
constexpr uint32_t kVeto = 0x20;      // changes pass the global veto hook
}  // namespace CVarFlags

// Accepts (true) or refuses (false) a change that has already been stored;
// a refused change is undone by the setter.
using CVarChangeFn = bool (*)(CVar* variable, uint32_t userData);

// One bound of a range: i32 for int variables, f32 for float variables.
union CVarBound {
    int32_t i;
    float f;
    constexpr CVarBound(int32_t value) : i(value) {}
    constexpr CVarBound(float value) : f(value) {}
};

class CVar {
public:
    // An int or colour or string record (int variables span the full range).
    constexpr CVar(const char* name, CVarType type, const char* defaultText, uint32_t flags = 0,
                   CVarChangeFn onChange = nullptr)
        : type_(type), name_(name), defaultText_(defaultText),
          min_(type == CVarType::Float ? CVarBound(-FLT_MAX) : CVarBound(INT32_MIN)),
          max_(type == CVarType::Float ? CVarBound(FLT_MAX) : CVarBound(INT32_MAX)),
          flags_(flags), onChange_(onChange) {}
    // An int record with a range.
    constexpr CVar(const char* name, const char* defaultText, int32_t min, int32_t max,
                   uint32_t flags = 0, CVarChangeFn onChange = nullptr)
        : type_(CVarType::Int), name_(name), defaultText_(defaultText), min_(min), max_(max),
          flags_(flags), onChange_(onChange) {}
    // A float record with a range.
    constexpr CVar(const char* name, const char* defaultText, float min, float max,
                   uint32_t flags = 0, CVarChangeFn onChange = nullptr)
        : type_(CVarType::Float), name_(name), defaultText_(defaultText), min_(min), max_(max),
          flags_(flags), onChange_(onChange) {}

    CVar(const CVar&) = delete;
    CVar& operator=(const CVar&) = delete;

    // Getters: no side effects except GetString.
    int32_t GetInt() const;
    uint32_t GetUInt() const;
    float GetFloat() const;
    bool GetBool() const;
    // Refreshes the text from the value and returns it; valid until the
    // variable changes or is read again.
    const char* GetString();

    // Setters: false when the change was refused (or the text did not
    // parse) and the previous state was restored.
    bool SetString(const char* text);
    bool SetInt(int32_t value);
    bool SetFloat(float value);
    bool SetBool(bool value);
    bool SetUInt(uint32_t value);

    // Parses into the value (or text) by type without notification; a failed
    // parse leaves the value unchanged.
    bool Parse(const char* text);
    // The change decision: the veto hook for kVeto variables, else onChange.
    bool NotifyChanged();
    // Whether the current value equals the default text.
    bool IsDefault();

    const char* Name() const { return name_; }
    const char* DefaultText() const { return defaultText_; }
    const char* Description() const { return ""; }
    CVarType Type() const { return type_; }
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    void AddFlags(uint32_t flags) { flags_ |= flags; }
    bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
    int32_t MinInt() const { return min_.i; }
    int32_t MaxInt() const { return max_.i; }
    float MinFloat() const { return min_.f; }
    float MaxFloat() const { return max_.f; }

    // The change callback and its user value; a subsystem installs its own
    // when it starts (see InstallCVarHook in cvar_table.h for the engine's
    // named callbacks).
    void SetChangeCallback(CVarChangeFn onChange, uint32_t userData = 0)
    {
        onChange_ = onChange;
        userData_ = userData;
    }
    CVarChangeFn ChangeCallback() const { return onChange_; }
    uint32_t UserData() const { return userData_; }

    // The raw 32-bit value and the text buffer (tests, the configuration writer).
    uint32_t RawValue() const { return Load().u; }
    // Frees the text buffer (FreeCVarTexts).
    void FreeText();

private:
    friend void LinkStaticCVar(CVar& variable);
    friend void RegisterStaticCVars();
    friend CVar* StaticCVarListHead();

    union Value {
        int32_t i;
        float f;
        uint32_t u;
        static Value OfInt(int32_t v) { Value x; x.i = v; return x; }
        static Value OfFloat(float v) { Value x; x.f = v; return x; }
        static Value OfUInt(uint32_t v) { Value x; x.u = v; return x; }
    };
    // The value is one word read by the render job and other threads while
    // the main thread sets it: loads and stores are atomic (relaxed; a
    // variable orders nothing else). The text buffer stays the main thread's.
    Value Load() const { return Value::OfUInt(bits_.load(std::memory_order_relaxed)); }
    void Store(Value v) { bits_.store(v.u, std::memory_order_relaxed); }

    bool StoreText(const char* text);
    bool EnsureTextCapacity(uint32_t length);
    bool SetTextChecked(const char* text);
    bool SetIntValue(int32_t value);
    bool SetFloatValue(float value);
    bool SetColorValue(uint32_t value);
    bool SaveText(char* scratch, uint32_t scratchSize, char*& saved);

    std::atomic<uint32_t> bits_{0};
    char* text_ = nullptr;
    uint32_t textCapacity_ = 0;
    CVar* next_ = nullptr;
    CVarType type_;
    const char* name_;
    const char* defaultText_;
    CVarBound min_;
    CVarBound max_;
    uint32_t flags_;
    CVarChangeFn onChange_;
    uint32_t userData_ = 0;
};

// Links a record into the static list (a static initialiser's work); a record
// linked after RegisterStaticCVars is ignored.
void LinkStaticCVar(CVar& variable);
// Defines the static initialiser that links a record: static CVarLink l(v);
struct CVarLink {
    explicit CVarLink(CVar& variable) { LinkStaticCVar(variable); }
};

constexpr int kMaxCVars = 640;

// Closes the static list and builds the sorted registry (once). Records past
// the registry's capacity are refused with an error.
void RegisterStaticCVars();
bool AreStaticCVarsRegistered();
// The registry's construction over records given in list order: parses each
// record's default text (running its callback), keeps at most `capacity`
// records in `out` (the rest are refused with an error), sorts them by name
// ignoring case and drops every record whose name repeats the one before.
// Returns the number kept.
int BuildCVarRegistry(CVar* const* records, int count, CVar** out, int capacity);
// Frees every registered variable's text buffer.
void FreeCVarTexts();

// Case-insensitive lookup; null for a null or unknown name.
CVar* FindCVar(const char* name);
// Registry position of the name, or CVarCount() when absent.
int FindCVarSlot(const char* name);
int CVarCount();
// The registry in name order; null past the end.
CVar* CVarAt(int index);

// The global veto hook for kVeto variables (the network layer installs one).
void SetCVarVetoHook(CVarChangeFn hook);
CVarChangeFn GetCVarVetoHook();

// Truncation toward zero through a 64-bit integer.
int32_t FloatToInt(float value);

// Float text: seven significant digits, truncated ("1.5", ".4", "-.25",
// "9999999" above ten million). `out` needs 16 bytes; returns out.
char* FormatCVarFloat(float value, char* out);
// Parsers of the variable syntax; false (out unchanged) on failure.
bool ParseCVarInt(const char* text, int32_t& out);
bool ParseCVarFloat(const char* text, float& out);
bool ParseCVarColor(const char* text, uint32_t& out);

}  // namespace vk2
