// The current language of the user interface (name, code page, hieroglyphic
// flag), read from the script table locale.languages, and the conversion of
// text between multi-byte strings and UTF-16 for the whole UI.
// Process-wide state; main thread only (the buffers are shared).
#pragma once

#include <cstddef>

namespace vk2 {

class ScriptDict;

// Which code page a conversion uses.
enum LocaleConversion : int {
    kConvertAnsi = 0,      // the system ANSI code page
    kConvertUtf8 = 1,      // UTF-8
    kConvertLanguage = 2,  // UTF-8 for a hieroglyphic language, else ANSI
};

class Vk2Locale {
public:
    static constexpr size_t kBufferSize = 6144;
    // The bus message sent when the language changes ({50051, 0, 0}).
    static constexpr int kMsgLanguageChanged = 50051;

    // Runs "gamedata/locale_default.lua", then "gamedata/locale.lua" when the
    // file server knows it. A failing script is logged and skipped.
    static void Init();
    // Selects the language of cl_lastLanguage, "ENGLISH" when it is empty
    // (the start-up step after Init).
    static bool SelectStartupLanguage();
    // Back to the initial state: no language, code page 0, not hieroglyphic.
    static void Shutdown();

    // Selects a language of locale.languages: the current name again is true
    // at once; an empty name, a missing table or entry, or an entry without a
    // numeric codePage (a number or numeric text) is false and changes nothing.
    // Otherwise takes the code page, the name and isHieroglyphic (a boolean;
    // anything else counts as false) and sends {50051, 0, 0} on the bus.
    static bool SetLanguage(const char* name);
    // The entry of locale.languages for the name; false (out released) when
    // there is none or it is not a table.
    static bool GetLanguageTable(const char* name, ScriptDict& out);

    static const char* GetLanguage();
    static int GetCodePage();
    static bool IsHieroglyphic();

    // The code page a conversion kind stands for (any other kind acts as 0).
    static int CodePageForConversion(int kind);
    // Converts into the shared wide buffer (at most 6,143 units of whole
    // characters, terminated) and returns it; null text gives "".
    static const char16_t* ToWide(int kind, const char* text);
    // Converts into the shared multi-byte buffer (at most 6,143 bytes of whole
    // characters, terminated) and returns it; null text gives "".
    static const char* ToMultiByte(int kind, const char16_t* text);

    // The Windows character set of a code page, 0 when it has none.
    static int GetCharsetForCodePage(int codePage);
    // Whether the code page of a character set has characters of several bytes.
    static bool IsMultiByteCharset(int charset);
};

}  // namespace vk2
