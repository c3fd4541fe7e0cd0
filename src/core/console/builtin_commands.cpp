// The console's built-in commands.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/files/game_folders.h"
#include "core/kernel/logger.h"
#include "core/text/fixed_string.h"
#include "core/text/path.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"

namespace vk2 {

namespace {

// Shown in place of the network password wherever values are listed.
constexpr const char* kPasswordMask = "********";

bool IsSecret(const CVar* variable)
{
    return StrEqualNoCase(variable->Name(), "net_password");
}

bool IsNumeric(const CVar* variable)
{
    return variable->Type() == CVarType::Int || variable->Type() == CVarType::Float;
}

// ExecuteCommandBuffer stops at the count and takes one off per pass. With text left in the
// buffer, "wait 3" drops to 2 in the same pass, to 1 and 0 in the next two, and the pass after
// those runs the next line.
void CmdWait(const CommandArgs& args)
{
    uint32_t frames = 1;
    if (args.Count() == 2) {
        // The cast to unsigned makes a negative number huge, so "wait -1" gives 100 frames; 0 or
        // text that is no number gives 1.
        auto n = static_cast<uint32_t>(std::atoi(args[1]));
        frames = n == 0 ? 1 : (n > 100 ? 100 : n);
    }
    SetCommandWaitCount(frames);
}

void CmdEcho(const CommandArgs& args)
{
    for (int i = 1; i < args.Count(); ++i)
        ConsolePrintf("%s ", args[i]);
}

void CmdCvarList(const CommandArgs& args)
{
    const char* filter = args.Count() > 1 ? args[1] : nullptr;
    int printed = 0;
    for (int i = 0; i < CVarCount(); ++i) {
        CVar* variable = CVarAt(i);
        // The mask goes in before the filter is applied, so a filter can match the asterisks but
        // not the password itself.
        const char* text = IsSecret(variable) ? kPasswordMask : variable->GetString();
        char line[1024];
        std::snprintf(line, sizeof(line), "%s ^5= \"%s\"", variable->Name(), text);
        // The filter is a case-sensitive substring test on the whole formatted line, so it finds
        // text in values as well as in names.
        if (filter && !std::strstr(line, filter))
            continue;
        ConsolePrintf("%s", line);
        ++printed;
    }
    ConsolePrintf("\n%d cvars", printed);
}

void CmdCmdList(const CommandArgs& args)
{
    const char* filter = args.Count() > 1 ? args[1] : nullptr;
    int printed = 0;
    for (int i = 0; i < CommandCount(); ++i) {
        const char* name = GetCommandByIndex(i)->name;
        if (filter && !std::strstr(name, filter))
            continue;
        ConsolePrintf("%s", name);
        ++printed;
    }
    ConsolePrintf("\n%d commands", printed);
}

void CmdAliasList(const CommandArgs& args)
{
    const char* filter = args.Count() > 1 ? args[1] : nullptr;
    int printed = 0;
    for (int i = 0; i < AliasCount(); ++i) {
        char line[1024];
        std::snprintf(line, sizeof(line), "%s ^5: %s", AliasNameAt(i), AliasValueAt(i));
        if (filter && !std::strstr(line, filter))
            continue;
        ConsolePrintf("%s", line);
        ++printed;
    }
    ConsolePrintf("%d aliases", printed);
}

// "set" and "seta": the variable, or null after the messages.
CVar* SetFromArgs(const CommandArgs& args, const char* usage)
{
    // One argument resets the variable to its default and two set it. A value with spaces has to
    // be quoted, or the count is wrong and the usage text appears.
    if (args.Count() != 2 && args.Count() != 3) {
        ConsolePrintf("%s", usage);
        return nullptr;
    }
    CVar* variable = FindCVar(args[1]);
    if (!variable) {
        ConsolePrintf("^1cvar '%s' not found", args[1]);
        return nullptr;
    }
    variable->SetString(args.Count() == 3 ? args[2] : variable->DefaultText());
    return variable;
}

void CmdSet(const CommandArgs& args)
{
    SetFromArgs(args, "usage: /set <cvar> [value]\n");
}

// "seta x" alone resets x to its default and archives it. On a usage error or an unknown name
// SetFromArgs returns null and no flag is added.
void CmdSeta(const CommandArgs& args)
{
    // Archived even when the change was refused.
    if (CVar* variable = SetFromArgs(args, "usage: /seta <cvar> [value]\n"))
        variable->AddFlags(CVarFlags::kArchived);
}

void CmdAlias(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("usage: /alias <name> [<value>]");
        return;
    }
    if (args.Count() == 2) {
        const char* value = FindAlias(args[1]);
        if (value && *value)
            ConsolePrintf("%s ^5: %s", args[1], value);
        else
            ConsolePrintf("alias not found");
        return;
    }
    // Later tokens are dropped, so a value of several words or commands must be quoted: alias go
    // "echo a; echo b". The quotes also keep the ';' from ending the line in CommandLineLength.
    SetAlias(args[1], args[2]);
}

void CmdUnalias(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: /unalias <alias>\n");
        return;
    }
    RemoveAlias(args[1]);
}

// "toggle" and "incVar": the numeric variable, or null after the messages.
CVar* FindNumeric(const char* name)
{
    CVar* variable = FindCVar(name);
    if (!variable) {
        ConsolePrintf("^1cound not find cvar '%s'", name);
        return nullptr;
    }
    if (!IsNumeric(variable)) {
        ConsolePrintf("^1only int/float cvars are supported");
        return nullptr;
    }
    return variable;
}

void CmdToggle(const CommandArgs& args)
{
    if (args.Count() < 2) {
        ConsolePrintf("usage: /toggle <cvar> <values...>");
        return;
    }
    CVar* variable = FindNumeric(args[1]);
    if (!variable)
        return;
    bool isFloat = variable->Type() == CVarType::Float;
    if (args.Count() == 2) {
        if (isFloat)
            variable->SetFloat(variable->GetFloat() == 0.0f ? 1.0f : 0.0f);
        else
            variable->SetBool(!variable->GetBool());
        return;
    }
    // Int text is parsed with atoi here just as it is when stored, so "2.7" compares as 2 and
    // matches a variable that was set from it.
    auto read = [isFloat](const char* text) {
        return isFloat ? StrToFloat(text) : static_cast<float>(std::atoi(text));
    };
    int values = args.Count() - 2;
    float current = variable->GetFloat();
    int chosen = 0;
    // The value after the first match is chosen, wrapping at the end: with values 1 2 4, a current
    // 2 gives 4 and a current 4 gives 1. When nothing matches, the first value is set.
    for (int i = 0; i < values; ++i) {
        if (read(args[2 + i]) == current) {
            chosen = (i + 1) % values;
            break;
        }
    }
    const char* next = args[2 + chosen];
    if (isFloat)
        variable->SetFloat(StrToFloat(next));
    else
        variable->SetInt(std::atoi(next));
}

void CmdIncVar(const CommandArgs& args)
{
    if (args.Count() != 4 && args.Count() != 5) {
        ConsolePrintf("usage: incVar <cvar> <startValue> <endValue> [<step>]");
        return;
    }
    CVar* variable = FindNumeric(args[1]);
    if (!variable)
        return;
    if (variable->Type() == CVarType::Float) {
        float start = StrToFloat(args[2]);
        float end = StrToFloat(args[3]);
        float step = args.Count() == 5 ? StrToFloat(args[4]) : 1.0f;
        float next = variable->GetFloat() + step;
        // Passing one bound jumps to the other, whatever the overshoot: with bounds 0 and 3, a
        // value of 3 plus 1 gives 0, and 0 with step -1 gives 3. Landing exactly on a bound keeps
        // it.
        variable->SetFloat(next > end ? start : (next < start ? end : next));
    } else {
        // 64-bit arithmetic keeps the sum from overflowing before the comparison. The result
        // written is start, end or a value between them, so it fits 32 bits again.
        int64_t start = std::atoi(args[2]);
        int64_t end = std::atoi(args[3]);
        int64_t step = args.Count() == 5 ? std::atoi(args[4]) : 1;
        int64_t next = static_cast<int64_t>(variable->GetInt()) + step;
        variable->SetInt(static_cast<int32_t>(next > end ? start : (next < start ? end : next)));
    }
}

void CmdExec(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("usage: /exec <filename>");
        return;
    }
    // A configuration runs any command: only the game's own folders hold one.
    if (!PathInGameFolders(args[1])) {
        VK2_ERROR("exec '%s': refused, a configuration is read only from the data folders (by a name without "
                  "\"..\") or from the user folder", args[1]);
        return;
    }
    ExecCommandFile(args[1]);
}

}  // namespace

CommandFileOutcome ExecCommandFile(const char* name)
{
    CommandFileOutcome outcome;
    PathString path(name ? name : "");
    PathSetExtension(path, "cfg");
    CommandFileReader reader = GetCommandFileReader();
    CommandFileText contents;
    if (!reader || !reader(path.CStr(), contents)) {
        ConsolePrintf("failed to read file '%s'", path.CStr());
        return outcome;
    }
    outcome.read = true;
    // The lines that run, each with its end character. A line too long to
    // run whole is left out; so are the last lines when the buffer has no
    // room for them, and the rest of the file still applies.
    const char* text = contents.Text();
    const int size = static_cast<int>(std::strlen(text));
    const int room = CommandBufferRoom() - 1;  // InsertCommandText adds "\n"
    std::string kept;
    int lineNumber = 1;
    int tooLong = 0;
    int noRoom = 0;
    bool full = false;  // once a line finds no room, the lines after it are left out too
    for (int at = 0; at < size;) {
        const int length = CommandLineLength(text + at, size - at);
        // The end character stays with its line. The last line may have none; InsertCommandText
        // then supplies a line break, which keeps that line from running into the text already
        // buffered.
        const int taken = at + length < size ? length + 1 : length;
        // ExecuteCommandBuffer would cut such a line to its first kMaxCommandLine characters and
        // run those; leaving it out avoids running part of a command.
        if (length > kMaxCommandLine) {
            VK2_ERROR("exec '%s': line %d holds %d characters, more than the %d of a command line; skipped",
                      path.CStr(), lineNumber, length, kMaxCommandLine);
            ++tooLong;
        } else if (full || static_cast<int>(kept.size()) + taken > room) {
            // With room for 10, a 7-byte line is kept, a 5-byte one would make 12 and sets full,
            // and a 2-byte line after it is dropped although it would fit.
            full = true;
            if (length > 0)
                ++noRoom;
        } else {
            kept.append(text + at, static_cast<size_t>(taken));
        }
        if (at + length < size) {
            const char end = text[at + length];
            if (end == '\n' || (end == '\r' && text[at + length + 1] != '\n'))
                ++lineNumber;
        }
        at += taken;
    }
    if (noRoom > 0)
        VK2_ERROR("exec '%s': %d lines do not fit the command buffer; skipped", path.CStr(), noRoom);
    outcome.skippedLines = tooLong + noRoom;
    // The file runs before whatever else is buffered.
    InsertCommandText(kept.c_str());
    ConsolePrintf("executing '%s'", path.CStr());
    return outcome;
}

// Calling this twice without ClearCommands in between fills table slots with duplicates that a
// lookup by name never reaches.
void RegisterBuiltinCommands()
{
    RegisterCommand("wait", CmdWait);
    RegisterCommand("echo", CmdEcho);
    RegisterCommand("cvarList", CmdCvarList);
    RegisterCommand("cmdList", CmdCmdList);
    RegisterCommand("aliasList", CmdAliasList);
    RegisterCommand("set", CmdSet);
    RegisterCommand("seta", CmdSeta);
    RegisterCommand("alias", CmdAlias);
    RegisterCommand("unalias", CmdUnalias);
    RegisterCommand("toggle", CmdToggle);
    RegisterCommand("incVar", CmdIncVar);
    RegisterCommand("exec", CmdExec);
}

}  // namespace vk2
