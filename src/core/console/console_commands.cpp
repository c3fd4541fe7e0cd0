// The command table, the command buffer and its execution, and aliases.
#include "core/console/console_commands.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/console/cvar.h"
#include "core/kernel/heap.h"
#include "core/kernel/logger.h"
#include "core/text/string_util.h"

namespace vk2 {

namespace {

// Alias lines one execution of the buffer may expand; past this an alias
// that (directly or through others) invokes itself is stopped.
constexpr int kMaxAliasExpansions = 1024;

struct Alias {
    char* name;
    char* value;
};

ConsoleCommand* g_commands[kMaxCommands];
int g_commandCount = 0;

Alias* g_aliases[kMaxAliases];
int g_aliasCount = 0;

// Holds g_length characters with no terminating zero; bytes past g_length can be leftovers of
// earlier text.
char g_buffer[kCommandBufferBytes];
int g_length = 0;
uint32_t g_wait = 0;

// Set by the outermost ExecuteCommandBuffer. A nested call from a handler sees it and leaves both
// the flag and the expansion count alone, so the alias limit covers the whole pass.
bool g_executing = false;
int g_aliasExpansions = 0;

CommandFileReader g_fileReader = nullptr;

char* CopyText(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(GlobalHeap().Alloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

void FreeAlias(Alias* alias)
{
    GlobalHeap().Free(alias->name);
    GlobalHeap().Free(alias->value);
    delete alias;
}

int FindAliasIndex(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < g_aliasCount; ++i)
        if (StrEqualNoCase(g_aliases[i]->name, name))
            return i;
    return -1;
}

}  // namespace

void CompletionList::AddFormatted(const char* fmt, ...)
{
    char line[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    AddLine(line);
}

// ---------------------------------------------------------------------------
// Commands

ConsoleCommand* RegisterCommand(const char* name, CommandHandler handler, CommandCompleter complete)
{
    if (StrIsEmpty(name)) {
        VK2_ERROR("RegisterCommand: empty command name");
        return nullptr;
    }
    if (g_commandCount >= kMaxCommands) {
        VK2_ERROR("command table full (%d commands): '%s' not registered", kMaxCommands, name);
        return nullptr;
    }
    // Names are not checked for duplicates; FindCommand searches from the front, so the first
    // registration of a name wins.
    auto* command = new ConsoleCommand{name, "", "", handler, complete};
    g_commands[g_commandCount++] = command;
    return command;
}

ConsoleCommand* FindCommand(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < g_commandCount; ++i)
        if (StrEqualNoCase(g_commands[i]->name, name))
            return g_commands[i];
    return nullptr;
}

ConsoleCommand* GetCommandByIndex(int index)
{
    return index >= 0 && index < g_commandCount ? g_commands[index] : nullptr;
}

int CommandCount()
{
    return g_commandCount;
}

// Aliases go along with the commands, while buffered text and a pending wait stay;
// ClearCommandBuffer drops those.
void ClearCommands()
{
    for (int i = g_commandCount - 1; i >= 0; --i) {
        delete g_commands[i];
        g_commands[i] = nullptr;
    }
    g_commandCount = 0;
    for (int i = 0; i < g_aliasCount; ++i) {
        FreeAlias(g_aliases[i]);
        g_aliases[i] = nullptr;
    }
    g_aliasCount = 0;
}

// ---------------------------------------------------------------------------
// The buffer

int CommandLineLength(const char* text, int length)
{
    // The result is the index of the end character, or length if there is none. A line break ends
    // the command even inside quotes; a ';' does so only outside double quotes and comments. In
    // echo "a;b";c the first ';' is skipped and the result is 10.
    bool quoted = false;
    bool comment = false;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\n' || c == '\r')
            return i;
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && !comment) {
            if (c == '#' || (c == '/' && i + 1 < length && text[i + 1] == '/'))
                comment = true;
            else if (c == ';')
                return i;
        }
    }
    return length;
}

bool AppendCommandText(const char* text)
{
    if (!text)
        return true;
    size_t length = std::strlen(text);
    // The text goes in whole or not at all, and no separator is added: appending "echo a" and then
    // "echo b" leaves "echo aecho b", so callers must end their lines themselves.
    if (static_cast<size_t>(g_length) + length > kCommandBufferBytes - 1) {
        VK2_ERROR("command buffer full: %u characters dropped", static_cast<unsigned>(length));
        return false;
    }
    std::memcpy(g_buffer + g_length, text, length);
    g_length += static_cast<int>(length);
    return true;
}

bool InsertCommandText(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    if (static_cast<size_t>(g_length) + length + 1 > kCommandBufferBytes) {
        VK2_ERROR("command buffer full: %u characters dropped", static_cast<unsigned>(length));
        return false;
    }
    // The older text moves up first, with memmove because the regions can overlap. Inserting "b"
    // before "c;d" gives "b\nc;d", and g_length goes from 3 to 5.
    std::memmove(g_buffer + length + 1, g_buffer, static_cast<size_t>(g_length));
    std::memcpy(g_buffer, text, length);
    g_buffer[length] = '\n';
    g_length += static_cast<int>(length) + 1;
    return true;
}

int CommandBufferRoom()
{
    return kCommandBufferBytes - g_length;
}

void ExecuteCommandBuffer()
{
    if (g_length == 0)
        return;
    bool outer = !g_executing;
    if (outer) {
        g_executing = true;
        g_aliasExpansions = 0;
    }
    while (g_wait == 0) {
        int lineLength = CommandLineLength(g_buffer, g_length);
        char line[kMaxCommandLine + 1];
        size_t copied = static_cast<size_t>(lineLength < 0 ? 0 : lineLength);
        if (copied > kMaxCommandLine) {
            // The whole line leaves the buffer; its first 1023 characters run.
            VK2_ERROR("command line of %d characters cut to %d", lineLength, kMaxCommandLine);
            copied = kMaxCommandLine;
        }
        std::memcpy(line, g_buffer, copied);
        line[copied] = 0;
        // The line leaves the buffer before it runs, because running it may insert text at the
        // front, as exec and aliases do. Removing it afterwards would cut into the new text. Its
        // end character goes with it.
        if (lineLength >= g_length) {
            g_length = 0;
        } else {
            int removed = lineLength + 1;
            std::memmove(g_buffer, g_buffer + removed, static_cast<size_t>(g_length - removed));
            g_length -= removed;
        }
        ExecuteCommandLine(line);
        if (g_length == 0) {
            if (outer)
                g_executing = false;
            return;
        }
    }
    // Reached when a wait was pending on entry or was set by the line just run, so the pass that
    // meets the wait already counts.
    --g_wait;
    if (outer)
        g_executing = false;
}

void ExpandCVarRefs(const char* line, char* out)
{
    // out needs kMaxCommandLine + 1 bytes. Text beyond that is cut, even in the middle of a value.
    constexpr int kOut = kMaxCommandLine;  // characters, the terminator follows
    constexpr int kMaxName = 50;
    int n = 0;
    auto put = [&](const char* text, size_t count) {
        for (size_t i = 0; i < count && n < kOut; ++i)
            out[n++] = text[i];
    };
    bool quoted = false;
    const char* p = line ? line : "";
    while (*p && n < kOut) {
        if (*p == '#' || (p[0] == '/' && p[1] == '/'))
            break;
        if (*p == '"') {
            quoted = !quoted;
            out[n++] = *p++;
            continue;
        }
        // References are replaced only outside double quotes. The value goes straight to out and
        // is not scanned again, so a "$(" inside it stays text. ExecuteCommandBuffer splits lines
        // earlier, so a ';' in a value starts no new command.
        if (!quoted && p[0] == '$' && p[1] == '(') {
            const char* name = p + 2;
            int nameLength = 0;
            while (nameLength < kMaxName && name[nameLength] && name[nameLength] != ')')
                ++nameLength;
            // The name scan stops at ')', at the end of the line or after 50 characters. An
            // unclosed, too long or unknown reference is copied as it was written, and p moves on
            // behind the part already handled.
            bool closed = name[nameLength] == ')';
            char nameText[kMaxName + 1];
            std::memcpy(nameText, name, static_cast<size_t>(nameLength));
            nameText[nameLength] = 0;
            CVar* variable = closed ? FindCVar(nameText) : nullptr;
            if (variable) {
                const char* value = variable->GetString();
                put(value, std::strlen(value));
            } else {
                put("$(", 2);
                put(nameText, static_cast<size_t>(nameLength));
                if (closed)
                    put(")", 1);
            }
            p = name + nameLength + (closed ? 1 : 0);
            continue;
        }
        out[n++] = *p++;
    }
    out[n] = 0;
}

bool ExecuteCommandLine(const char* line)
{
    char expanded[kMaxCommandLine + 1];
    ExpandCVarRefs(line, expanded);
    CommandArgs args;
    args.TokenizeLine(expanded);
    if (args.Count() == 0)
        return false;
    // Commands come before aliases, so an alias that shares its name with a command that has a
    // handler does not run.
    ConsoleCommand* command = FindCommand(args[0]);
    if (command && command->handler) {
        command->handler(args);
        return true;
    }
    const char* value = FindAlias(args[0]);
    if (value) {
        // The count starts afresh in each outermost pass. An alias that keeps invoking itself is
        // stopped at expansion 1025, while one with a wait in its loop ends the pass first and can
        // go on from pass to pass.
        if (g_executing && ++g_aliasExpansions > kMaxAliasExpansions) {
            VK2_ERROR("alias '%s' not run: more than %d alias expansions in one pass (an alias loop?)",
                      args[0], kMaxAliasExpansions);
            return false;
        }
        // Insertion at the front makes the alias run before the rest of the buffer. Just its value
        // goes in; arguments typed after the alias name are dropped.
        return InsertCommandText(value);
    }
    return false;
}

int CommandBufferLength()
{
    return g_length;
}

const char* CommandBufferText()
{
    return g_buffer;
}

uint32_t CommandWaitCount()
{
    return g_wait;
}

void SetCommandWaitCount(uint32_t frames)
{
    g_wait = frames;
}

void ClearCommandBuffer()
{
    g_length = 0;
    g_wait = 0;
}

// ---------------------------------------------------------------------------
// Aliases

bool SetAlias(const char* name, const char* value)
{
    if (StrIsEmpty(name))
        return false;
    int index = FindAliasIndex(name);
    if (index >= 0) {
        // The copy is made before the old value is freed, so value may point into the old one, as
        // a FindAlias result does.
        char* copy = CopyText(value);
        GlobalHeap().Free(g_aliases[index]->value);
        g_aliases[index]->value = copy;
        return true;
    }
    if (g_aliasCount >= kMaxAliases) {
        VK2_ERROR("alias table full (%d aliases): '%s' not set", kMaxAliases, name);
        return false;
    }
    g_aliases[g_aliasCount++] = new Alias{CopyText(name), CopyText(value)};
    return true;
}

void RemoveAlias(const char* name)
{
    int index = FindAliasIndex(name);
    if (index < 0)
        return;
    FreeAlias(g_aliases[index]);
    // The last alias fills the gap, so indexes and listing order change: removing a from a, b, c
    // leaves c, b. When the removed alias is the last, its slot is written with itself and then
    // cleared.
    g_aliases[index] = g_aliases[g_aliasCount - 1];
    g_aliases[--g_aliasCount] = nullptr;
}

const char* FindAlias(const char* name)
{
    int index = FindAliasIndex(name);
    return index >= 0 ? g_aliases[index]->value : nullptr;
}

int AliasCount()
{
    return g_aliasCount;
}

const char* AliasNameAt(int index)
{
    return index >= 0 && index < g_aliasCount ? g_aliases[index]->name : nullptr;
}

const char* AliasValueAt(int index)
{
    return index >= 0 && index < g_aliasCount ? g_aliases[index]->value : nullptr;
}

// ---------------------------------------------------------------------------
// Files for "exec"

void SetCommandFileReader(CommandFileReader reader)
{
    g_fileReader = reader;
}

CommandFileReader GetCommandFileReader()
{
    return g_fileReader;
}

CommandFileText::~CommandFileText()
{
    if (heap_)
        GlobalHeap().Free(heap_);
}

char* CommandFileText::Reserve(uint32_t size)
{
    if (size <= sizeof(local_) - 1) {
        data_ = local_;
        capacity_ = sizeof(local_) - 1;
        return data_;
    }
    // The heap block is reused only while data_ points to it: after a small Reserve, capacity_
    // describes local_ and the block's own size is no longer known.
    if (!heap_ || capacity_ < size || data_ != heap_) {
        if (heap_)
            GlobalHeap().Free(heap_);
        heap_ = static_cast<char*>(GlobalHeap().Alloc(static_cast<size_t>(size) + 1));
        if (!heap_) {
            // When allocation fails the object falls back to local_, so data_ stays usable for
            // SetSize, and the null tells the caller not to write size bytes.
            data_ = local_;
            capacity_ = sizeof(local_) - 1;
            return nullptr;
        }
        capacity_ = size;
    }
    data_ = heap_;
    return data_;
}

void CommandFileText::SetSize(uint32_t size)
{
    // Clamping to capacity_ keeps the zero inside the extra byte that Reserve sets aside, so
    // Reserve has to come first.
    size_ = size > capacity_ ? capacity_ : size;
    data_[size_] = 0;
}

}  // namespace vk2
