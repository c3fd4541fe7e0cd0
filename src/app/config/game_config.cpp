#include "app/config/game_config.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/config/config_text.h"
#include "app/input/impulse_manager.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/files/file_server.h"
#include "core/files/replace_file.h"
#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "platform/fs/file_system.h"

namespace vk2 {
namespace {

bool g_configLoaded = false;

// Names that need no quotes: nothing the line splitter, the comment rule or
// the reference expansion reacts to.
bool IsPlainName(const char* name)
{
    return !std::strpbrk(name, ";\"'#$ \t") && !std::strstr(name, "//");
}

// Appends "<command> <name> <quoted value>\r\n", or logs why it cannot.
void AppendSettingLine(const char* command, const char* kind, const char* name, const char* value,
                       std::string& out)
{
    std::string line = command;
    line += ' ';
    if (IsPlainName(name)) {
        line += name;
    } else if (!AppendConfigQuoted(name, line)) {
        VK2_ERROR("SaveConfig: the %s '%s' cannot be written to a configuration file and is left out",
                  kind, name);
        return;
    }
    line += ' ';
    if (!AppendConfigQuoted(value, line)) {
        VK2_ERROR("SaveConfig: the value of the %s '%s' cannot be written to a configuration file "
                  "(it holds a line break, '#', '//' or quotes that cannot be read back) and is left out",
                  kind, name);
        return;
    }
    if (line.size() > kMaxConfigLineLength) {
        VK2_ERROR("SaveConfig: the %s '%s' is too long for a configuration line and is left out", kind, name);
        return;
    }
    out += line;
    out += "\r\n";
}

bool HasDirectoryPart(const char* name)
{
    return std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':');
}

}  // namespace

bool IsAnyConfigLoaded()
{
    return g_configLoaded;
}

void ResetConfigLoadedFlag()
{
    g_configLoaded = false;
}

namespace {

// A configuration that did not load whole is kept beside itself as
// "<name>.bad" before the save at exit writes the settings that did load
// over it: what was left out stays for the user to mend.
void KeepDamagedConfig(const char* fileName, bool read)
{
    PathString name(fileName);
    PathSetExtension(name, "cfg");
    PathString path;
    FileServer::GetFullPath(name.CStr(), path);
    if (!plat::PathExists(path.CStr()))
        return;  // nothing on disk to keep (a first start)
    PathString bad = path;
    bad.Append(".bad");
    if (bad.Length() != path.Length() + 4) {
        VK2_ERROR("LoadConfig: '%s' did not load whole and its path is too long to keep a copy", path.CStr());
        return;
    }
    // A file that was read is copied; one that could not be read is moved
    // aside, so that the save does not replace it.
    const bool kept = read ? plat::CopyFilePath(path.CStr(), bad.CStr()) : plat::RenamePath(path.CStr(), bad.CStr());
    if (kept)
        VK2_ERROR("LoadConfig: '%s' did not load whole; it is kept as '%s'", path.CStr(), bad.CStr());
    else
        VK2_ERROR("LoadConfig: '%s' did not load whole and could not be kept as '%s': %s", path.CStr(), bad.CStr(),
                  std::strerror(errno));
}

}  // namespace

void LoadConfig(const char* fileName)
{
    if (!fileName || !*fileName) {
        VK2_ERROR("LoadConfig: empty config file name");
        return;
    }
    const CommandFileOutcome outcome = ExecCommandFile(fileName);
    ExecuteCommandBuffer();
    g_configLoaded = true;
    if (!outcome.read || outcome.skippedLines > 0)
        KeepDamagedConfig(fileName, outcome.read);
}

namespace {

// One command of a line (the text up to ';', a comment or the line's end):
// why it cannot run, or "". Aliases the text defines before are `known`.
std::string CommandDamage(std::string command, std::vector<std::string>& known)
{
    // Cut the comment, and find a quote left open (double and single quotes
    // group a token alike).
    char open = 0;
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (open) {
            if (c == open)
                open = 0;
        } else if (c == '"' || c == '\'') {
            open = c;
        } else if (c == '#' || (c == '/' && i + 1 < command.size() && command[i + 1] == '/')) {
            command.resize(i);
            break;
        }
    }
    if (open)
        return StrFormat("a quote (%c) is never closed", open);
    CommandArgs args;
    args.TokenizeLine(command.c_str());
    if (args.Count() == 0)
        return "";
    const char* name = args[0];
    const bool setting = StrEqualNoCase(name, "seta") || StrEqualNoCase(name, "set");
    if (setting) {
        if (args.Count() != 2 && args.Count() != 3)
            return StrFormat("'%s' takes a variable and a value", name);
        if (!FindCVar(args[1]))
            return StrFormat("no variable is named '%.80s'", args[1]);
        return "";
    }
    if (StrEqualNoCase(name, "bind")) {
        int32_t keys[3];
        if (args.Count() != 3 && args.Count() != 4)
            return "'bind' takes a key, a command and a control mode";
        if (!ParseKeyText(args[1], keys))
            return StrFormat("no key is named '%.80s'", args[1]);
        if (args.Count() == 4 && StrToInt(args[3]) == 0)
            return StrFormat("'%.80s' is not a control mode", args[3]);
        return "";
    }
    if (StrEqualNoCase(name, "alias") && args.Count() >= 2)
        known.emplace_back(args[1]);
    if (FindCommand(name) || FindAlias(name) || FindCVar(name))
        return "";
    for (const std::string& alias : known)
        if (StrEqualNoCase(alias.c_str(), name))
            return "";
    return StrFormat("no command is named '%.80s'", name);
}

}  // namespace

std::string FindConfigDamage(const char* text, uint32_t size, int& line)
{
    line = 0;
    if (!text)
        return "";
    if (size > uint32_t(kCommandBufferBytes - 1)) {
        line = 1;
        return StrFormat("it holds %u bytes, more than the command buffer's %d", size, kCommandBufferBytes - 1);
    }
    std::vector<std::string> known;
    int number = 1;
    for (uint32_t at = 0; at < size;) {
        // One line: up to "\n", "\r\n" or a lone "\r".
        uint32_t end = at;
        while (end < size && text[end] != '\n' && text[end] != '\r')
            ++end;
        line = number;
        if (end - at > uint32_t(kMaxCommandLine))
            return StrFormat("the line holds %u characters, more than the %d of a command line", end - at,
                           kMaxCommandLine);
        for (uint32_t i = at; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return StrFormat("the line holds the control byte 0x%02X", c);
        }
        // The commands of the line, split where the command buffer splits it.
        const char* p = text + at;
        int left = int(end - at);
        while (left > 0) {
            const int length = CommandLineLength(p, left);
            std::string why = CommandDamage(std::string(p, size_t(length)), known);
            if (!why.empty())
                return why;
            p += length;
            left -= length;
            if (left > 0) {  // the ';'
                ++p;
                --left;
            }
        }
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            ++end;
        at = end + 1;
        ++number;
    }
    line = 0;
    return "";
}

void LoadUserConfig(const char* path)
{
    if (!path || !*path) {
        LoadConfig(path);
        return;
    }
    PathString name(path);
    PathSetExtension(name, "cfg");
    CommandFileReader reader = GetCommandFileReader();
    CommandFileText contents;
    // Unread (a first start, or a file that cannot be opened): as LoadConfig
    // handles it.
    if (!reader || !reader(name.CStr(), contents)) {
        LoadConfig(path);
        return;
    }
    int line = 0;
    const std::string why = FindConfigDamage(contents.Text(), contents.Size(), line);
    if (why.empty()) {
        LoadConfig(path);
        return;
    }
    // Nothing of it runs; the flag stands, so the exit writes the defaults.
    g_configLoaded = true;
    PathString full;
    FileServer::GetFullPath(name.CStr(), full);
    PathString bad = full;
    bad.Append(".bad");
    const bool kept = bad.Length() == full.Length() + 4 && plat::CopyFilePath(full.CStr(), bad.CStr());
    if (kept)
        VK2_ERROR("LoadConfig: the user configuration '%s' is damaged (line %d: %s); the default settings are used "
                  "and the file is kept as '%s'",
                  full.CStr(), line, why.c_str(), bad.CStr());
    else
        VK2_ERROR("LoadConfig: the user configuration '%s' is damaged (line %d: %s); the default settings are used "
                  "and the file could not be kept as '%s': %s",
                  full.CStr(), line, why.c_str(), bad.CStr(), std::strerror(errno));
}

void BuildConfigText(bool nonDefaultsOnly, std::string& out)
{
    out += "// generated by vk2engine, do not modify\r\n";
    out += "\r\n// bindings\r\n";
    out += "unbindall\r\n";
    if (GetImpulseManager())
        WriteBindings(out);

    out += "\r\n// cvars\r\n";
    for (int i = 0; CVar* v = CVarAt(i); ++i) {
        if (!v->HasFlag(CVarFlags::kArchived) || v->HasFlag(CVarFlags::kNoArchive))
            continue;
        if (nonDefaultsOnly && v->IsDefault())
            continue;
        const char* text = v->GetString();
        AppendSettingLine("seta", "variable", v->Name(), text ? text : "", out);
    }

    out += "\r\n// aliases\r\n";
    for (int i = 0; i < AliasCount(); ++i) {
        const char* value = AliasValueAt(i);
        AppendSettingLine("alias", "alias", AliasNameAt(i), value ? value : "", out);
    }
}

bool SaveConfig(const char* path, bool nonDefaultsOnly)
{
    if (!path || !*path) {
        VK2_ERROR("SaveConfig: empty config file name");
        return false;
    }
    std::string text;
    BuildConfigText(nonDefaultsOnly, text);

    // Write a temporary file beside the target and rename it over the
    // target only once it is complete. A failure is told in one line that
    // names the file and the reason, on stderr too: the log may be in the
    // very folder that cannot be written.
    PathString target, temp;
    errno = 0;
    const ReplaceFileResult result =
        WriteFileReplacing(path, text.data(), static_cast<uint32_t>(text.size()), target, temp);
    if (result != ReplaceFileResult::kOk) {
        const int error = errno ? errno : EIO;
        const char* file = target.IsEmpty() ? path : target.CStr();
        char line[1200];
        if (result == ReplaceFileResult::kPathTooLong) {
            std::snprintf(line, sizeof line, "SaveConfig: failed to save '%s': the path is too long", file);
        } else {
            const char* step = result == ReplaceFileResult::kOpenFailed    ? "creating"
                               : result == ReplaceFileResult::kWriteFailed ? "writing"
                                                                           : "renaming";
            std::snprintf(line, sizeof line, "SaveConfig: failed to save '%s': %s (%s '%s')", file,
                          std::strerror(error), step, temp.CStr());
        }
        VK2_ERROR("%s", line);
        std::fprintf(stderr, "%s\n", line);
        return false;
    }
    // A new file under a mounted directory becomes visible to exec by name.
    if (!FileServer::IsAbsolutePath(path))
        FileServer::AddFile(path);
    return true;
}

void UserConfigPath(const char* fileName, PathString& out)
{
    if (!fileName)
        fileName = "";
    if (HasDirectoryPart(fileName)) {
        out = fileName;
        return;
    }
    out = GetSystemFolders().userFolder;
    const char last = out.Back();
    if (!out.IsEmpty() && last != '/' && last != '\\')
        out.Append('/');
    out.Append(fileName);
}

bool SaveUserConfigAtExit(bool dev)
{
    if (!g_configLoaded)
        return true;
    PathString path;
    UserConfigPath(dev ? kUserConfigDevFile : kUserConfigFile, path);
    return SaveConfig(path.CStr(), false);
}

}  // namespace vk2
