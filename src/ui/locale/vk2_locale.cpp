/*
 * Keeps one process-wide language state and converts UI text by it. Init runs the locale scripts,
 * which supply the table that GetLanguageTable reads, so it comes before SelectStartupLanguage.
 * SetLanguage copies an entry of that table into the state and tells the message bus. ToWide and
 * ToMultiByte pick a code page from the state and write into its two buffers.
 */
#include "ui/locale/vk2_locale.h"

#include <cstring>
#include <string>

#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "platform/text/code_page.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

struct LocaleState {
    // The whole name is kept: a cut one would never match its entry again.
    std::string language;
    int codePage = 0;
    bool hieroglyphic = false;
    char multiByte[Vk2Locale::kBufferSize] = {};
    char16_t wide[Vk2Locale::kBufferSize] = {};
};

LocaleState& State() {
    static LocaleState state;
    return state;
}

bool RunLocaleScript(const char* path) {
    if (g_scriptServer.ExecFile(path)) return true;
    VK2_ERROR("Script error: %s", g_scriptServer.GetLastError());
    return false;
}

}  // namespace

void Vk2Locale::Init() {
    RunLocaleScript("gamedata/locale_default.lua");
    // Runs second, so whatever it assigns replaces the defaults set by the first script.
    if (FileServer::FileExists("gamedata/locale.lua")) RunLocaleScript("gamedata/locale.lua");
}

bool Vk2Locale::SelectStartupLanguage() {
    const char* name = cvars::cl_lastLanguage.GetString();
    return SetLanguage(name && *name ? name : "ENGLISH");
}

void Vk2Locale::Shutdown() {
    LocaleState& s = State();
    s.language.clear();
    s.codePage = 0;
    s.hieroglyphic = false;
}

bool Vk2Locale::GetLanguageTable(const char* name, ScriptDict& out) {
    // Released before any check, so each failing return leaves the caller an empty dictionary, not
    // an old entry.
    out.Release();
    if (!name || !*name || !g_scriptServer.IsRunning()) return false;
    ScriptDict locale, languages;
    if (!ScriptDict::GetGlobalTable(locale, "locale")) return false;
    if (!locale.GetDict(languages, "languages")) return false;
    return languages.GetDict(out, name);
}

bool Vk2Locale::SetLanguage(const char* name) {
    LocaleState& s = State();
    // Reselecting the current name reads no table and sends no message, so an edited entry is not
    // picked up this way.
    if (name && *name && s.language == name) return true;
    ScriptDict entry;
    if (!GetLanguageTable(name, entry)) return false;
    int codePage = 0;
    if (!entry.GetInt("codePage", codePage)) return false;
    bool hieroglyphic = false;
    entry.GetBool("isHieroglyphic", hieroglyphic);  // only a boolean counts

    // State is written only after the entry and its code page were read, so a failure keeps the
    // old language whole. It is written before the message goes out, so listeners that call the
    // getters see the new values.
    s.codePage = codePage;
    s.language = name;
    s.hieroglyphic = hieroglyphic;
    if (MessageBus* bus = GetMessageBus()) bus->Send({kMsgLanguageChanged, 0, 0});
    return true;
}

const char* Vk2Locale::GetLanguage() { return State().language.c_str(); }
int Vk2Locale::GetCodePage() { return State().codePage; }
bool Vk2Locale::IsHieroglyphic() { return State().hieroglyphic; }

int Vk2Locale::CodePageForConversion(int kind) {
    if (kind == kConvertUtf8) return plat::kCodePageUtf8;
    // With kind 2, a hieroglyphic language gives UTF-8 and another language gives ANSI; the
    // language's own codePage plays no part here.
    if (kind == kConvertLanguage && State().hieroglyphic) return plat::kCodePageUtf8;
    return plat::kCodePageAnsi;
}

const char16_t* Vk2Locale::ToWide(int kind, const char* text) {
    LocaleState& s = State();
    plat::MultiByteToUtf16(CodePageForConversion(kind), text, s.wide, kBufferSize);
    // The last element, index 6143, is forced to zero, so a full buffer still ends. The next
    // ToWide call overwrites the result.
    s.wide[kBufferSize - 1] = 0;
    return s.wide;
}

const char* Vk2Locale::ToMultiByte(int kind, const char16_t* text) {
    LocaleState& s = State();
    plat::Utf16ToMultiByte(CodePageForConversion(kind), text, s.multiByte, kBufferSize);
    s.multiByte[kBufferSize - 1] = 0;
    return s.multiByte;
}

int Vk2Locale::GetCharsetForCodePage(int codePage) { return plat::GetCharsetForCodePage(codePage); }

bool Vk2Locale::IsMultiByteCharset(int charset) {
    return plat::IsMultiByteCodePage(plat::GetCodePageForCharset(charset));
}

}  // namespace vk2
