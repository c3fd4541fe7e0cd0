#pragma once
// Console commands, the command buffer and aliases. Text is appended to one
// buffer; once per frame ExecuteCommandBuffer runs it line by line. A line is
// expanded ("$(name)" console-variable references), tokenised and handed to
// a registered command, or replaced by the value of an alias. Main thread only.
#include <cstdint>

#include "core/console/command_args.h"

namespace vk2 {

// The console window's list of completions: a completion callback adds
// completed lines to it.
class CompletionList {
public:
    virtual ~CompletionList() = default;
    // Adds one formatted line (cut to 1023 characters).
    void AddFormatted(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

protected:
    virtual void AddLine(const char* line) = 0;
};

using CommandHandler = void (*)(const CommandArgs& args);
using CommandCompleter = void (*)(const CommandArgs& typed, CompletionList& list);

struct ConsoleCommand {
    const char* name;         // the caller's constant, not copied
    const char* description;  // "" at registration
    const char* params;       // "" at registration
    CommandHandler handler;
    CommandCompleter complete;
};

// The game's commands with those of the battles, the chess board and the
// driving keys fill more than 256.
constexpr int kMaxCommands = 512;
constexpr int kMaxAliases = 128;
constexpr int kCommandBufferBytes = 65536;
constexpr int kMaxCommandLine = 1023;  // characters of one line that are run

// Appends a command; a duplicate name is accepted (lookup finds the first).
// Null (and an error) when the table is full or the name is empty.
ConsoleCommand* RegisterCommand(const char* name, CommandHandler handler,
                                CommandCompleter complete = nullptr);
ConsoleCommand* FindCommand(const char* name);  // ignoring case
ConsoleCommand* GetCommandByIndex(int index);   // null past the end
int CommandCount();
// Frees every command and every alias.
void ClearCommands();

// Appends text to the buffer (no separator is added). False, with an error,
// when it does not fit; nothing is appended then.
bool AppendCommandText(const char* text);
// Puts the text and a "\n" in front of the buffer. False, with an error,
// when it does not fit.
bool InsertCommandText(const char* text);
// Length of the first line of a text as the buffer splits it: up to "\n" or
// "\r", or ";" outside double quotes and before a comment.
int CommandLineLength(const char* text, int length);
// Free room of the buffer in characters.
int CommandBufferRoom();
// Runs buffered lines until the buffer is empty or a wait is pending.
void ExecuteCommandBuffer();
// Expands, tokenises and dispatches one line; true when a command or an
// alias took it.
bool ExecuteCommandLine(const char* line);
// Copies the line with "$(name)" references replaced by the variables' texts
// (at most 1023 characters and the terminator into out[1024]). "#" and "//"
// end the copy, inside quotes as well.
void ExpandCVarRefs(const char* line, char* out);

// The buffer's state (tests, the console window).
int CommandBufferLength();
const char* CommandBufferText();  // not terminated; CommandBufferLength() bytes
uint32_t CommandWaitCount();
// Defers the rest of the buffer by that many executions ("wait").
void SetCommandWaitCount(uint32_t frames);
void ClearCommandBuffer();        // empties the buffer and the wait counter

// Aliases, names compared ignoring case.
bool SetAlias(const char* name, const char* value);
void RemoveAlias(const char* name);
const char* FindAlias(const char* name);
int AliasCount();
const char* AliasNameAt(int index);
const char* AliasValueAt(int index);

// What running a command file did: whether it was read, and how many of its
// lines were left out, each logged: a line longer than a command line holds
// (it would run cut, with a value the file never gave), or the lines for
// which the buffer has no room.
struct CommandFileOutcome {
    bool read = false;
    int skippedLines = 0;
};
// "exec": gives the name the extension "cfg", reads the file through the
// installed reader and puts its lines in front of the buffer.
CommandFileOutcome ExecCommandFile(const char* name);

// Registers "wait", "echo", "cvarList", "cmdList", "aliasList", "set",
// "seta", "alias", "unalias", "toggle", "incVar" and "exec".
void RegisterBuiltinCommands();

// How "exec" reads a file: the file server installs its reader. The reader
// fills `contents` with the whole file and returns true, or returns false
// when the file cannot be opened.
class CommandFileText;
using CommandFileReader = bool (*)(const char* path, CommandFileText& contents);
void SetCommandFileReader(CommandFileReader reader);
CommandFileReader GetCommandFileReader();

// The buffer a file reader fills: a 3072-byte local buffer, or a "Global"
// heap buffer when the file is larger.
class CommandFileText {
public:
    CommandFileText() = default;
    ~CommandFileText();
    CommandFileText(const CommandFileText&) = delete;
    CommandFileText& operator=(const CommandFileText&) = delete;
    // Room for `size` bytes and a terminator; null when the heap refuses.
    char* Reserve(uint32_t size);
    // Sets the number of bytes read and terminates the text.
    void SetSize(uint32_t size);
    const char* Text() const { return data_; }
    uint32_t Size() const { return size_; }

private:
    char local_[3072] = {};
    char* heap_ = nullptr;
    char* data_ = local_;
    uint32_t size_ = 0;
    uint32_t capacity_ = sizeof(local_) - 1;
};

}  // namespace vk2
