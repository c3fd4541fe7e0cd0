// The console's input side: the edit line and its keys, the history and its
// file, running a typed line, and Tab completion.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "app/console/console.h"
#include "app/input/input_devices.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/files/file_handle.h"
#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/text/clipboard_text.h"
#include "platform/text/code_page.h"
#include "script/script_dict.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

constexpr const char* kDelimiters = " ,.()\t|+-=/*$";

bool IsDelimiter(char c)
{
    // strchr also finds the terminating zero, so the zero character is ruled out first.
    return c && std::strchr(kDelimiters, c) != nullptr;
}

enum Key : int {
    kVkBack = 8, kVkTab = 9, kVkEnter = 13, kVkShift = 16, kVkCtrl = 17, kVkEsc = 27,
    kVkSpace = 32, kVkPgUp = 33, kVkPgDn = 34, kVkEnd = 35, kVkHome = 36, kVkLeft = 37,
    kVkUp = 38, kVkRight = 39, kVkDown = 40, kVkInsert = 45, kVkDelete = 46, kVkF1 = 112,
};

// The matches of one command completion. At over 50 KB they are kept in static storage and not on
// the stack. Sorting rearranges only index; names and isCVar stay in the order added.
struct Names {
    char names[Console::kMaxNames][Console::kNameBytes];
    bool isCVar[Console::kMaxNames];
    int index[Console::kMaxNames];
    int count = 0;
};
Names g_names;

void AddName(const char* name, bool cvar)
{
    // Names beyond the limit are left out, and longer ones are cut to 49 characters.
    if (g_names.count >= Console::kMaxNames)
        return;
    std::snprintf(g_names.names[g_names.count], Console::kNameBytes, "%s", name);
    g_names.isCVar[g_names.count] = cvar;
    g_names.index[g_names.count] = g_names.count;
    ++g_names.count;
}

// Puts one space between the words, whatever separated them in the typed line.
std::string JoinWords(const CommandArgs& args, int first)
{
    std::string text;
    for (int i = first; i < args.Count(); ++i) {
        if (i > first)
            text += ' ';
        text += args[i];
    }
    return text;
}

// Appends text to the command buffer as a line of its own.
void AppendLine(const std::string& text)
{
    // If the text waiting in the buffer does not end in a newline, one is added first; otherwise
    // the two commands would run together.
    int n = CommandBufferLength();
    std::string line;
    if (n > 0 && CommandBufferText()[n - 1] != '\n')
        line += '\n';
    line += text;
    line += '\n';
    AppendCommandText(line.c_str());
}

// UTF-8 text in the system ANSI page; characters the page lacks and
// invalid bytes are dropped.
std::string Utf8ToAnsi(const char* text)
{
    // A UTF-8 sequence never yields more UTF-16 units than it has bytes, so the byte count plus a
    // terminator is enough.
    std::u16string wide(std::strlen(text) + 1, u'\0');
    size_t n = plat::MultiByteToUtf16(plat::kCodePageUtf8, text, wide.data(), wide.size());
    std::string out;
    // Converts unit by unit, so a character that cannot be represented is dropped without
    // affecting its neighbours. A '?' is taken as the converter's substitute unless the source
    // really had one.
    for (size_t i = 0; i < n; ++i) {
        const char16_t unit[2] = {wide[i], 0};
        char byte[4] = {};
        if (plat::Utf16ToMultiByte(plat::kCodePageWestern, unit, byte, sizeof byte) == 1 &&
            (byte[0] != '?' || wide[i] == u'?'))
            out += byte[0];
    }
    return out;
}

std::string AnsiToUtf8(const char* text)
{
    std::u16string wide(std::strlen(text) + 1, u'\0');
    plat::MultiByteToUtf16(plat::kCodePageWestern, text, wide.data(), wide.size());
    // One UTF-16 unit needs at most three bytes in UTF-8.
    std::string out(wide.size() * 3 + 1, '\0');
    out.resize(plat::Utf16ToMultiByte(plat::kCodePageUtf8, wide.c_str(), out.data(), out.size()));
    return out;
}

}  // namespace

// The number of characters after the leading slash that belong to the user; what follows them on
// the line is proposed by completion. Zero means no completion is in progress.
int Console::SplitPosition() const
{
    return int(cmdPrefix_ > argPrefix_ ? cmdPrefix_ : argPrefix_);
}

// Replaces the line and puts the cursor at its end, so callers that want it elsewhere set it
// afterwards. The text must not point into the current slot, because snprintf does not allow
// overlapping buffers.
void Console::SetEditLine(const char* text)
{
    std::snprintf(history_[currentSlot_], kLineBytes, "%s", text ? text : "");
    cursor_ = length_ = int(std::strlen(history_[currentSlot_]));
}

// Drops the proposed part of a completion. With "/con_dump" and a split of 5, the cut is at index
// 6 and leaves "/con_d"; the extra one is the slash.
void Console::CutAtSplit()
{
    int p = SplitPosition();
    char* line = history_[currentSlot_];
    if (p + 1 < kLineBytes && p + 1 < int(std::strlen(line)))
        line[p + 1] = 0;
    cursor_ = length_ = int(std::strlen(line));
}

void Console::InsertChar(char c)
{
    // Typing rejects the proposal first, so the character follows what the user had, not the
    // suggested name.
    if (SplitPosition() != 0)
        CutAtSplit();
    char* line = history_[currentSlot_];
    if (length_ >= kMaxEdit)
        return;
    // The count includes the terminator: with length 5 and cursor 2, four bytes move, three
    // characters and the zero.
    std::memmove(line + cursor_ + 1, line + cursor_, size_t(length_ - cursor_ + 1));
    line[cursor_] = c;
    ++cursor_;
    ++length_;
    ResetCompletion();
}

int Console::WordStart() const
{
    if (cursor_ == 0)
        return 0;
    const char* line = history_[currentSlot_];
    // Starts two to the left, so a delimiter right before the cursor does not stop the search. In
    // "say one " with the cursor at 8, the result is 4.
    for (int i = cursor_ - 2; i >= 0; --i)
        if (IsDelimiter(line[i]))
            return i + 1;
    return 0;
}

// Goes to just after the next delimiter, or to the end of the line if there is none: from 0 in
// "say one" to 4.
void Console::WordRight()
{
    const char* line = history_[currentSlot_];
    for (int i = cursor_; i < length_; ++i)
        if (IsDelimiter(line[i])) {
            cursor_ = i + 1;
            return;
        }
    cursor_ = length_;
}

void Console::Backspace(bool ctrl)
{
    // While a proposal is shown, the key removes only the proposal; the user's own characters go
    // from the next press on.
    if (SplitPosition() != 0) {
        CutAtSplit();
        ResetCompletion();
        return;
    }
    char* line = history_[currentSlot_];
    if (length_ != 0 && cursor_ != 0) {
        // With Ctrl, everything from the word start to the cursor goes: "say one" becomes "say ".
        int from = ctrl ? WordStart() : cursor_ - 1;
        std::memmove(line + from, line + cursor_, size_t(length_ - cursor_ + 1));
        cursor_ = from;
        length_ = int(std::strlen(line));
    }
    ResetCompletion();
}

void Console::Delete()
{
    if (SplitPosition() != 0) {
        CutAtSplit();
        ResetCompletion();
        return;
    }
    char* line = history_[currentSlot_];
    if (cursor_ < length_) {
        // Closes the gap with the terminator included, so the line stays ended without a further
        // write.
        std::memmove(line + cursor_, line + cursor_ + 1, size_t(length_ - cursor_));
        --length_;
    }
    ResetCompletion();
}

void Console::Paste()
{
    char raw[257] = {};
    PasteTextFromClipboard(raw, sizeof raw);
    if (!raw[0])
        return;
    // Only the first line of the clipboard text is used, so pasting cannot put a line break into
    // the edit line.
    raw[std::strcspn(raw, "\n\r\b")] = 0;
    std::string converted = Utf8ToAnsi(raw);
    const char* text = converted.c_str();
    // After the conversion a character is one byte, so this count is also the number of cursor
    // steps.
    int n = int(converted.size());
    // The line keeps its 255 characters and the terminator.
    if (length_ + n > kMaxEdit)
        n = kMaxEdit - length_;
    if (n <= 0)
        return;
    char* line = history_[currentSlot_];
    // The tail is moved before the copy, which would otherwise overwrite it.
    std::memmove(line + cursor_ + n, line + cursor_, size_t(length_ - cursor_ + 1));
    std::memcpy(line + cursor_, text, size_t(n));
    cursor_ += n;
    length_ += n;
}

void Console::Copy()
{
    // There is no selection: the whole line is copied, converted to the UTF-8 that Paste expects.
    CopyTextToClipboard(AnsiToUtf8(history_[currentSlot_]).c_str());
}

// Steps back through the ring of slots, skipping empty ones, and copies the entry into the current
// slot, so editing it leaves the stored one unchanged. With the current slot at 3 and slots 0 to 2
// filled, presses show 2, 1, then 0.
void Console::HistoryUp()
{
    int i = browse_;
    for (int step = 0; step < kHistoryLines; ++step) {
        i = (i + kHistoryLines - 1) % kHistoryLines;
        // A full turn has reached the edit line's own slot, which is not history. The walk stops
        // at the slot after it, the oldest position.
        if (i == currentSlot_) {
            i = (currentSlot_ + 1) % kHistoryLines;
            break;
        }
        if (history_[i][0])
            break;
    }
    browse_ = i;
    std::string text = history_[browse_];
    SetEditLine(text.c_str());
    ResetCompletion();
}

void Console::HistoryDown()
{
    // Equal indices mean that no history entry is being shown, so there is nothing newer to go to.
    if (browse_ == currentSlot_)
        return;
    int i = browse_;
    for (int step = 0; step < kHistoryLines; ++step) {
        i = (i + 1) % kHistoryLines;
        if (i == currentSlot_ || history_[i][0])
            break;
    }
    browse_ = i;
    if (i == currentSlot_) {
        cursor_ = 0;
    } else {
        std::string text = history_[browse_];
        SetEditLine(text.c_str());
    }
    ResetCompletion();
}

namespace {

// A typed line that starts with the name of a command, an alias or a
// variable ("help", "r_width 800", 'say "a b"') is a command line, unless it
// is script text that could run: an assignment to that name, or a call of a
// script global of that name.
bool IsCommandLineNotScript(const std::string& line)
{
    size_t end = line.find_first_of(" \t");
    std::string word = line.substr(0, end);
    if (word.empty() || (!FindCommand(word.c_str()) && !FindAlias(word.c_str()) && !FindCVar(word.c_str())))
        return false;
    // Without a script state the line cannot be a script, so the known name decides.
    lua_State* L = g_scriptServer.GetState();
    if (!L)
        return true;
    int top = lua_gettop(L);
    // Compiles the line without running it. Resetting the stack top removes the compiled chunk or
    // the error message, whichever was pushed.
    int status = luaL_loadbuffer(L, line.data(), line.size(), "console_string");
    lua_settop(L, top);
    // A text such as "r_width 800" is no valid Lua and so must be a command line.
    if (status == LUA_ERRSYNTAX)
        return true;
    // "r_width = 800" does compile, and the equals sign after the word marks it as an assignment
    // for the script.
    const size_t rest = line.find_first_not_of(" \t", word.size());
    if (rest != std::string::npos && line[rest] == '=')
        return false;
    // What remains is a valid call such as 'say "a b"'. It is a script line only if a global of
    // that name exists; otherwise the command gets it.
    lua_getglobal(L, word.c_str());
    const bool scriptName = !lua_isnil(L, -1);
    lua_settop(L, top);
    return !scriptName;
}

}  // namespace

void Console::Execute()
{
    // A copy is needed because the slot is left behind below, and the entries may shift.
    std::string line = history_[currentSlot_];
    Printf("%s\n", line.c_str());
    // Earlier copies of the line go; the older entries move up into the gap.
    for (int slot = 0; slot < kHistoryLines; ++slot) {
        if (slot == currentSlot_ || line.empty() || line != history_[slot])
            continue;
        // Shifts older entries up by one until the oldest slot, the one after the current, is
        // free. With the current slot at 5 and a copy in slot 2, slot 1 moves to 2, 0 to 1, 31 to
        // 0 and so on down to 6 to 7, and slot 6 is emptied.
        int s = slot;
        while (s != (currentSlot_ + 1) % kHistoryLines) {
            int prev = (s + kHistoryLines - 1) % kHistoryLines;
            std::memcpy(history_[s], history_[prev], kLineBytes);
            s = prev;
        }
        history_[s][0] = 0;
    }
    // The typed line stays where it is and becomes the newest entry; the next slot is cleared to
    // be the new edit line. All editing state is reset before the line runs, so a command finds an
    // empty edit line.
    currentSlot_ = (currentSlot_ + 1) % kHistoryLines;
    history_[currentSlot_][0] = 0;
    browse_ = currentSlot_;
    cursor_ = length_ = 0;
    ResetCompletion();
    if (line.empty())
        return;
    // A leading slash or backslash forces a command, without the script test.
    if (line[0] == '/' || line[0] == '\\') {
        HandleCvarLine(line.c_str());
        ExecuteCommandBuffer();
    } else if (IsCommandLineNotScript(line)) {
        // HandleCvarLine ignores a line without the leading slash, so one is added.
        HandleCvarLine(("/" + line).c_str());
        // HandleCvarLine only queues what is not a variable; this runs it now.
        ExecuteCommandBuffer();
    } else if (!g_scriptServer.ExecString(line.c_str(), "console_string")) {
        Printf("^1Script error: %s\n", g_scriptServer.GetLastError() ? g_scriptServer.GetLastError() : "");
    }
    SaveHistory();
    FeedLine();
}

// Handles variables on the spot: with a value it sets them, without one it prints them. Anything
// else goes to the command buffer, and running that is left to the caller. A line needs the slash
// and at least one more character.
void Console::HandleCvarLine(const char* line)
{
    if (!line || std::strlen(line) < 2 || (line[0] != '/' && line[0] != '\\'))
        return;
    CommandArgs args;
    args.TokenizeLine(line + 1);
    if (args.Count() == 0)
        return;
    if (CVar* v = FindCVar(args[0])) {
        if (args.Count() > 1) {
            // Text and colour variables take all remaining words, so "1 0 0" stays together. Other
            // types take just the first: "/r_width 800 600" sets 800.
            std::string text = (v->Type() == CVarType::String || v->Type() == CVarType::Color) ? JoinWords(args, 1)
                                                                                             : std::string(args[1]);
            if (v->SetString(text.c_str()))
                Printf("%s changed to \"%s\"\n", v->Name(), text.c_str());
            else
                Printf("^1Cannot change '%s'. Return previous value \"%s\"\n", v->Name(), v->GetString());
        } else {
            std::string value = v->GetString();
            Printf("%s = \"%s\", default: \"%s\"\n", v->Name(), value.c_str(), v->DefaultText());
            if (v->Description()[0])
                Printf("^5%s\n", v->Description());
        }
        return;
    }
    AppendLine(line + 1);
}

// Queues a help command for the word at the cursor. In "/r_width 800" with the cursor on the space
// at 8, the search steps back to 7 and then widens to "r_width".
void Console::HelpOnWord()
{
    const char* line = history_[currentSlot_];
    if (length_ == 0)
        return;
    // A cursor at the end of the line has no character under it, so the last one is used.
    int at = cursor_ < length_ ? cursor_ : length_ - 1;
    while (at > 0 && IsDelimiter(line[at]))
        --at;
    // Only delimiters lie at or before the cursor, so there is no word to look up.
    if (IsDelimiter(line[at]))
        return;
    int from = at, to = at;
    while (from > 0 && !IsDelimiter(line[from - 1]))
        --from;
    while (to < length_ && !IsDelimiter(line[to]))
        ++to;
    std::string word(line + from, size_t(to - from));
    if (!word.empty())
        AppendCommandText(("help " + word + "\n").c_str());
}

// Matches the first word against commands, aliases and variables. If only con_drawNotify and
// con_dump match "con_d", the first Tab lists both and shows "/con_drawNotify", the next shows
// "/con_dump". cmdPrefix_ stays at 5 meanwhile, so the name on show does not narrow the search.
void Console::CompleteCommand()
{
    std::string before = history_[currentSlot_];
    const char* body = before.c_str();
    if (*body == '/' || *body == '\\')
        ++body;
    CommandArgs args;
    args.TokenizeLine(body);
    std::string typed = args.Count() > 0 ? args[0] : "";
    // Zero means a new completion, so what is on the line now is taken as the user's part.
    if (cmdPrefix_ == 0)
        cmdPrefix_ = uint32_t(typed.size());
    std::string prefix = typed.substr(0, std::min<size_t>(typed.size(), cmdPrefix_));
    // A second word or a trailing space ends the name, so from then on it has to match in full and
    // in case.
    bool exact = args.Count() >= 2 || (!before.empty() && before.back() == ' ');

    g_names.count = 0;
    auto match = [&](const char* name) {
        return exact ? std::strcmp(name, prefix.c_str()) == 0
                     : strncasecmp(name, prefix.c_str(), prefix.size()) == 0;
    };
    for (int i = 0; ConsoleCommand* c = GetCommandByIndex(i); ++i)
        if (c->name && match(c->name))
            AddName(c->name, false);
    for (int i = 0; i < AliasCount(); ++i)
        if (const char* a = AliasNameAt(i); a && match(a))
            AddName(a, false);
    for (int i = 0; i < CVarCount(); ++i)
        if (CVar* v = CVarAt(i); v && match(v->Name()))
            AddName(v->Name(), true);
    // Sorts the indices only, so isCVar still belongs to the same entry as its name.
    std::sort(g_names.index, g_names.index + g_names.count,
              [](int a, int b) { return std::strcmp(g_names.names[a], g_names.names[b]) < 0; });
    if (g_names.count == 0) {
        ResetCompletion();
        return;
    }
    // Shortens the first name to what all matches have in common, here with case respected.
    std::string completed = g_names.names[0];
    for (int i = 1; i < g_names.count; ++i) {
        size_t n = 0;
        const char* other = g_names.names[i];
        while (n < completed.size() && other[n] == completed[n])
            ++n;
        completed.resize(n);
    }
    // Matching ignores case but the comparison above does not, so names that differ in case can
    // share less than was typed. For "fo" with "Foo_a" and "foo_b" nothing is shared, and "fo" is
    // kept.
    if (completed.size() < prefix.size())
        completed = prefix;
    cmdPrefix_ = uint32_t(completed.size());
    std::string newLine = "/" + completed;
    if (args.Count() >= 2) {
        // The rest of the typed line after the typed word.
        const char* rest = std::strstr(body, args[0]);
        rest = rest ? rest + std::strlen(args[0]) : "";
        newLine += rest;
    } else if (g_names.count == 1) {
        // The trailing space makes the next Tab look for the exact name.
        newLine += ' ';
    }
    if (args.Count() <= 1)
        SetEditLine(newLine.c_str());
    if (g_names.count > 1) {
        // The list is printed once, at the start of a cycle, not on each Tab.
        if (cmdCycle_ == 0) {
            Printf("%s\n", completed.c_str());
            for (int i = 0; i < g_names.count; ++i) {
                int k = g_names.index[i];
                if (g_names.isCVar[k]) {
                    CVar* v = FindCVar(g_names.names[k]);
                    Printf("  %s^5 = \"%s\"\n", g_names.names[k], v ? v->GetString() : "");
                } else {
                    Printf("  %s\n", g_names.names[k]);
                }
            }
            FeedLine();
        }
        // With nothing typed and nothing in common, the list is all there is; no name is put on
        // the line.
        if (!completed.empty()) {
            SetEditLine((std::string("/") + g_names.names[g_names.index[cmdCycle_ % uint32_t(g_names.count)]]).c_str());
            ++cmdCycle_;
            // SetEditLine left the cursor at the end; it belongs after the user's part, one
            // further for the slash.
            cursor_ = int(cmdPrefix_) + 1;
        }
        return;
    }
    // One Tab does one thing: if the name was completed now, the arguments wait for the next
    // press. "r_wi" may become "/r_width ", and a Tab on that unchanged line then prints the
    // variable.
    if (newLine != before) {
        if (args.Count() >= 2)
            SetEditLine(newLine.c_str());
        return;
    }
    ResetCompletion();
    std::string name = g_names.names[0];
    bool isCVar = g_names.isCVar[0];
    ConsoleCommand* command = isCVar ? nullptr : FindCommand(name.c_str());
    if (!command || !command->complete) {
        ResetCompletion();
        if (isCVar) {
            HandleCvarLine(("/" + name).c_str());
            Printf("\n");
        }
        return;
    }
    CompleteArguments(name.c_str());
}

// The command's own callback adds whole command lines as candidates, so the filter prefix contains
// the command name as well as the arguments typed so far.
void Console::CompleteArguments(const char* name)
{
    ConsoleCommand* command = FindCommand(name);
    if (!command || !command->complete)
        return;
    std::string body = history_[currentSlot_] + 1;
    if (argPrefix_ == 0)
        argPrefix_ = uint32_t(body.size());
    CommandArgs args;
    args.TokenizeLine(body.c_str());
    std::string prefix = JoinWords(args, 0);
    // Joining can make the text shorter than the typed one. For a body "cmd " the length is 4 but
    // the joined text has 3 characters; the resize pads it with a zero, and the next statement
    // cuts it there again.
    prefix.resize(argPrefix_, '\0');
    prefix = prefix.c_str();
    // The list has to be emptied and given its prefix before the callback fills it, and sorted
    // before Sorted is used.
    candidates_.Reset(prefix.c_str());
    command->complete(args, candidates_);
    candidates_.Sort();
    int count = candidates_.Count();
    if (count == 0) {
        ResetCompletion();
        return;
    }
    if (count == 1) {
        SetEditLine((std::string("/") + candidates_.Sorted(0)).c_str());
        ResetCompletion();
        return;
    }
    if (argCycle_ == 0) {
        for (int i = 0; i < count; ++i)
            Printf("  %s\n", candidates_.Sorted(i));
        FeedLine();
    }
    SetEditLine((std::string("/") + candidates_.Sorted(int(argCycle_ % uint32_t(count)))).c_str());
    // Finds the part shared by all candidates, so the split and the cursor come after the text
    // that is certain. It is never made shorter than the prefix.
    std::string common = candidates_.Sorted(0);
    for (int i = 1; i < count; ++i) {
        size_t n = 0;
        const char* other = candidates_.Sorted(i);
        while (n < common.size() && other[n] == common[n])
            ++n;
        common.resize(n);
    }
    if (common.size() < prefix.size())
        common = prefix;
    argPrefix_ = uint32_t(common.size());
    cursor_ = int(argPrefix_) + 1;
    ++argCycle_;
}

// Hands the whole line to the script function sys.autocomplete and takes the string it returns as
// the new line. If the table, the function or the result is absent, the line stays as it was.
void Console::CompleteScript()
{
    if (length_ == 0)
        return;
    ScriptDict sys;
    if (!ScriptDict::GetGlobalTable(sys, "sys"))
        return;
    ScriptDict fn;
    if (!sys.GetFunction(fn, "autocomplete"))
        return;
    std::string line = history_[currentSlot_];
    const char* result = nullptr;
    if (!sys.BeginCall("autocomplete"))
        return;
    sys.PushString(line.c_str());
    if (!sys.CallGetString(result) || !result)
        return;
    if (line != result)
        SetEditLine(result);
}

// The editing keys are handled first, then the shortcuts, and what is left is tried as a
// character. Shortcuts have to come before that last step, or Ctrl with a letter could be taken as
// text.
void Console::OnKey(int key, bool ctrl, bool shift)
{
    const char* line = history_[currentSlot_];
    switch (key) {
        case kVkF1: HelpOnWord(); return;
        case kVkUp: HistoryUp(); return;
        case kVkDown: HistoryDown(); return;
        case kVkTab:
            // Ctrl+Tab completes script text, except on a line with a leading slash, which is
            // completed as a command. On an empty line it does nothing.
            if (ctrl && length_ > 0 && line[0] != '/' && line[0] != '\\')
                CompleteScript();
            else if (!(ctrl && length_ == 0))
                CompleteCommand();
            return;
        case kVkEsc:
            SetEditLine("");
            ResetCompletion();
            return;
        case kVkEnter: Execute(); return;
        case kVkBack: Backspace(ctrl); return;
        case kVkDelete: Delete(); return;
        case kVkLeft:
            if (ctrl)
                cursor_ = WordStart();
            else if (cursor_ > 0)
                --cursor_;
            ResetCompletion();
            return;
        case kVkRight:
            if (ctrl)
                WordRight();
            else if (cursor_ < length_)
                ++cursor_;
            ResetCompletion();
            return;
        case kVkHome:
            cursor_ = 0;
            ResetCompletion();
            return;
        case kVkEnd:
            // Ctrl+End moves the output view to the newest line; End alone moves the cursor.
            if (ctrl) {
                displayLine_ = currentLine_;
            } else {
                cursor_ = length_;
                ResetCompletion();
            }
            return;
        case kVkPgUp: ScrollUp(2); return;
        case kVkPgDn: ScrollDown(2); return;
        default: break;
    }
    if (ctrl && key == 'L') {
        Clear();
        return;
    }
    if ((ctrl && (key == 'C' || key == kVkInsert))) {
        Copy();
        return;
    }
    if ((ctrl && key == 'V') || (shift && key == kVkInsert)) {
        Paste();
        return;
    }
    // Adds the space at the end of the line, wherever the cursor was.
    if (ctrl && key == kVkSpace) {
        cursor_ = length_;
        InsertChar(' ');
        return;
    }
    if (cursor_ >= kMaxEdit)
        return;
    char c = 0;
    if (KeyToChar(key, &c) && c && c != '`')
        InsertChar(c);
}

void Console::OnInputEvent(const BusMessage& event)
{
    InputDevices* devices = GetInputDevices();
    bool ctrl = devices && devices->IsKeyDown(kVkCtrl);
    bool shift = devices && devices->IsKeyDown(kVkShift);
    if (event.id == kMsgKeyDown) {
        OnKey(event.a, ctrl, shift);
    } else if (event.id == 114) {
        // The sign gives the direction and Ctrl doubles the amount: -3 with Ctrl becomes
        // ScrollDown(6).
        int steps = ctrl ? event.a * 2 : event.a;
        if (steps >= 1)
            ScrollUp(steps);
        else
            ScrollDown(-steps);
    } else if (event.id == kMsgConsoleChar) {
        // A typed character (a Unicode code point) in the system ANSI page.
        if (event.a <= 0 || event.a > 0xFFFF)
            return;
        // The check above guarantees that the code point fits in one UTF-16 unit.
        const char16_t unit[2] = {char16_t(event.a), 0};
        char byte[4] = {};
        if (plat::Utf16ToMultiByte(plat::kCodePageWestern, unit, byte, sizeof byte) != 1)
            return;
        // A '?' that was not typed stands for a character the code page lacks, so it is ignored.
        if (byte[0] == '?' && event.a != '?')
            return;
        if (cursor_ < kMaxEdit && byte[0] != '`')
            InsertChar(byte[0]);
    }
}

// Runs whatever is on the edit line first, which leaves it empty, then enters the text as if typed
// and runs it. Characters beyond the line limit are ignored.
bool Console::TypeString(const char* text)
{
    if (!text || !*text)
        return false;
    Execute();
    for (const char* p = text; *p; ++p)
        InsertChar(*p);
    Execute();
    return true;
}

void Console::SetHistoryPath(const char* path)
{
    historyPath_ = path ? path : "";
}

void Console::ClearHistory()
{
    std::memset(history_, 0, sizeof history_);
    currentSlot_ = browse_ = cursor_ = length_ = 0;
}

// Fills the slots from 0 in file order, so the last line read is the newest. At most 31 lines are
// taken, which leaves one slot for the edit line.
void Console::LoadHistory()
{
    ClearHistory();
    void* buffer = nullptr;
    uint32_t size = 0;
    if (historyPath_.empty() || !FileServer::FileExists(historyPath_.c_str()) ||
        !FileServer::LoadFile(historyPath_.c_str(), &buffer, &size))
        return;
    uint32_t n = size < 8191 ? size : 8191;
    // The text is copied out so that the loaded buffer can be released before parsing.
    std::vector<char> data(static_cast<char*>(buffer), static_cast<char*>(buffer) + n);
    ReleaseTempBuffer(buffer);
    int loaded = 0;
    size_t start = 0;
    // The index runs to n itself, so the end of the data closes a last line without a line break.
    // The empty piece between '\r' and '\n' has length 0 and is skipped.
    for (size_t i = 0; i <= n && loaded < kHistoryLines - 1; ++i) {
        if (i < n && data[i] != '\r' && data[i] != '\n' && data[i] != 0)
            continue;
        size_t len = i - start;
        if (len > 0) {
            if (len > size_t(kMaxEdit))
                len = size_t(kMaxEdit);
            std::memcpy(history_[loaded], data.data() + start, len);
            history_[loaded][len] = 0;
            ++loaded;
        }
        start = i + 1;
    }
    currentSlot_ = browse_ = loaded;
}

// Writes from the current slot round the ring. After Execute that slot is empty, so the file runs
// from oldest to newest, the order LoadHistory relies on.
void Console::SaveHistory()
{
    FileHandle file;
    FileServer::OpenFile(historyPath_.c_str(), file, 1);
    if (!file.IsOpen())
        return;
    for (int i = 0; i < kHistoryLines; ++i) {
        const char* text = history_[(currentSlot_ + i) % kHistoryLines];
        if (!text[0])
            continue;
        std::string line = std::string(text) + "\r\n";
        file.Write(line.data(), uint32_t(line.size()));
    }
    file.Close();
}

}  // namespace vk2
