/*
 * Turns the command line into items that can be looked up, and detects a line too long to be kept
 * whole. The constructor splits the text twice: once into the bounded token table that lookups
 * use, and once without limits. Comparing the two finds the first item that was cut or lost, and
 * the message about it is stored for the caller to check before running. Joining program arguments
 * into such a line is done here too, with quoting that matches the splitting.
 */
#include "core/kernel/option_list.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/kernel/log_sinks.h"
#include "core/kernel/main_loop.h"
#include "core/text/tokenizer.h"

namespace vk2 {

namespace {

// One item of a command line as the tokenizer reads it, over the whole text.
struct LineItem {
    std::string text;
    size_t end;  // the offset after its last character (a closing quote counts)
};

// Follows the quoting and delimiter rules without the limits. For -a "b c" it yields -a ending at
// 2 and b c ending at 8, the closing quote included.
std::vector<LineItem> SplitWhole(const char* text, const CommandArgs& rules)
{
    std::vector<LineItem> items;
    const size_t length = std::strlen(text);
    size_t p = 0;
    while (p < length) {
        while (p < length && rules.IsDelimiter(text[p])) ++p;
        if (p >= length) break;
        LineItem item;
        if (text[p] == '"' || text[p] == '\'') {
            const char quote = text[p++];
            while (p < length && text[p] != quote) item.text += text[p++];
            // An unclosed quote takes the rest of the text as its item; there is then no closing
            // quote to step over.
            if (p < length) ++p;
        } else {
            // A quote also ends a bare word, so ab"c d" gives two items, ab and c d.
            while (p < length && !rules.IsDelimiter(text[p]) && text[p] != '"' && text[p] != '\'')
                item.text += text[p++];
        }
        item.end = p;
        items.push_back(std::move(item));
    }
    return items;
}

// An item as a message shows it: at most 40 characters.
std::string Shown(const std::string& text)
{
    return "'" + (text.size() > 40 ? text.substr(0, 40) + "...'" : text + "'");
}

}  // namespace

OptionList::OptionList(const char* commandLine) : args_(CommandArgs::kLineDelimiters)
{
    const char* text = commandLine ? commandLine : "";
    args_.Tokenize(text);
    const std::vector<LineItem> items = SplitWhole(text, args_);
    const size_t window = CommandArgs::kBufferSize - 1;
    for (size_t i = 0; i < items.size(); ++i) {
        // An item is whole if it is among the first kMaxTokens and ends inside the window. With 32
        // tokens allowed, index 31 can still fit and index 32 cannot.
        if (i < size_t(CommandArgs::kMaxTokens) && items[i].end <= window) continue;
        std::string what;
        // A lone "-" does not count as an option. If the first lost item is 5 and follows -width,
        // the message speaks of the value of '-width'.
        if (items[i].text.size() > 1 && items[i].text[0] == '-')
            what = "the option " + Shown(items[i].text);
        else if (i > 0 && items[i - 1].text.size() > 1 && items[i - 1].text[0] == '-')
            what = "the value of the option " + Shown(items[i - 1].text);
        else
            what = "the item " + Shown(items[i].text);
        overflow_ = "The command line is refused: " + what + " does not fit whole. The option list holds at most " +
                    std::to_string(CommandArgs::kMaxTokens) + " items in " + std::to_string(window) +
                    " characters; this command line has " + std::to_string(items.size()) + " items in " +
                    std::to_string(std::strlen(text)) + " characters.";
        break;
    }
}

int OptionList::Run()
{
    return RunMainLoop();
}

int OptionList::FindSeparated(const char* names, const char* separators) const
{
    if (!names)
        return -1;
    Tokenizer<kNamesBytes, kMaxNames> split(separators ? separators : "");
    split.Tokenize(names);
    // Names form the outer loop, so their order decides, not that of the command line: for the
    // line -a -b, Find("-b;-a") returns 1. The comparison is exact, case included.
    for (int n = 0; n < split.Count(); ++n) {
        for (int i = 0; i < args_.Count(); ++i) {
            if (strcmp(args_.Arg(i), split.Token(n)) == 0)
                return i;
        }
    }
    return -1;
}

int OptionList::Find(const char* names) const
{
    return FindSeparated(names, ";");
}

int OptionList::Count() const
{
    return args_.Count();
}

const char* OptionList::Get(int index) const
{
    return args_.Arg(index);
}

std::string BuildCommandLine(int count, const char* const* items)
{
    std::string line;
    for (int i = 0; i < count; ++i) {
        // A null item is written as an empty quoted one, so the items after it keep their
        // positions.
        const char* item = items && items[i] ? items[i] : "";
        bool needsQuotes = *item == 0 || strpbrk(item, " \n\r\t\"'") != nullptr;
        // Single quotes are used only when the item holds a double quote: say "hi" becomes 'say
        // "hi"'.
        char quote = strchr(item, '"') ? '\'' : '"';
        if (!line.empty())
            line += ' ';
        if (needsQuotes)
            line += quote;
        for (const char* p = item; *p; ++p) {
            // A text holding both quote characters cannot be grouped: the
            // grouping quote is dropped from it.
            if (!needsQuotes || *p != quote)
                line += *p;
        }
        if (needsQuotes)
            line += quote;
    }
    return line;
}

uint32_t GameLogMask(const OptionList& options)
{
    // Index 0 is a valid find, so the test is against 0 and not for a nonzero result.
    return GameLogMask(options.Find("-logFull") >= 0);
}

}  // namespace vk2
