// The console commands of the action bindings: bind, unbindall, bindList.
#include <cstring>

#include "app/input/impulse_manager.h"
#include "app/input/key_names.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/text/format_temp.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"

namespace vk2 {
namespace {

// Without a mode the binding gets mask 1. An empty command text is passed on like any other, and
// BindKeys takes it as a request to remove the binding.
void BindCommand(const CommandArgs& args)
{
    if (args.Count() != 3 && args.Count() != 4) {
        ConsolePrintf("usage: /bind <key> <command> [<mode>]");
        return;
    }
    uint32_t mode = 1;
    if (args.Count() == 4) {
        // The number is kept as a bit pattern, so -1 becomes a mask with every bit set. Zero would
        // match no mode and gets its own message here.
        mode = static_cast<uint32_t>(StrToInt(args[3]));
        if (mode == 0) {
            ConsolePrintf("^1failed to bind: bad control mode '%s'", args[3]);
            return;
        }
    }
    if (!BindKeys(args[1], args[2], mode))
        ConsolePrintf("^1failed to bind '%s' to command '%s'", args[1], args[2]);
}

// Each candidate is a whole command line, so the key already typed is repeated in front of every
// command, alias and variable name.
void CompleteBind(const CommandArgs& typed, CompletionList& list)
{
    if (typed.Count() != 3) {
        for (const KeyName* k = KeyNameTable(); k->name; ++k)
            list.AddFormatted("%s %s", "bind", k->name);
        return;
    }
    for (int i = 0; ConsoleCommand* c = GetCommandByIndex(i); ++i)
        list.AddFormatted("%s %s %s", "bind", typed[1], c->name);
    for (int i = 0; i < AliasCount(); ++i)
        list.AddFormatted("%s %s %s", "bind", typed[1], AliasNameAt(i));
    for (int i = 0; CVar* v = CVarAt(i); ++i)
        list.AddFormatted("%s %s \"%s\"", "bind", typed[1], v->Name());
}

void UnbindAllCommand(const CommandArgs&)
{
    if (ImpulseManager* m = GetImpulseManager())
        m->UnbindAll();
}

void BindListCommand(const CommandArgs& args)
{
    const ImpulseManager* m = GetImpulseManager();
    const char* filter = nullptr;
    bool byKey = false;
    int keyCode = kKeyNone;
    // The word "key" selects by key only with a name after it: "bindList key" alone has a count of
    // 2 and searches for that text instead.
    if (args.Count() >= 3 && (std::strcmp(args[1], "key") == 0 || std::strcmp(args[1], "Key") == 0)) {
        byKey = true;
        keyCode = KeyNameToCode(args[2]);
    } else if (args.Count() >= 2) {
        filter = args[1];
    }
    int printed = 0;
    for (int i = 0; m && i < m->BindingCount(); ++i) {
        const ImpulseBinding& b = m->BindingAt(i);
        if (!b.userBinding || b.command.IsEmpty())
            continue;
        // An unknown key name matches nothing (not the empty slots).
        if (byKey && (keyCode == kKeyNone ||
                      (b.keys[0] != keyCode && b.keys[1] != keyCode && b.keys[2] != keyCode)))
            continue;
        // The text filter runs over the finished line, so it can match the keys, the command or
        // the mask.
        const char* line = FormatTemp("bind %s ^5\"%s\" %d", KeyComboToText(b.keys), b.command.CStr(),
                                      static_cast<int>(b.modeMask));
        if (filter && !StrFind(line, filter))
            continue;
        ConsolePrintf("%s", line);
        ++printed;
    }
    ConsolePrintf("\n%d bindings\n", printed);
}

}  // namespace

// The presence of bind stands for all three commands. The handlers look the store up when they
// run, so they also work with a store created later.
void RegisterImpulseCommands()
{
    // Commands stay registered across a restart of the input side.
    if (FindCommand("bind"))
        return;
    RegisterCommand("bindList", BindListCommand);
    RegisterCommand("unbindall", UnbindAllCommand);
    RegisterCommand("bind", BindCommand, CompleteBind);
}

}  // namespace vk2
