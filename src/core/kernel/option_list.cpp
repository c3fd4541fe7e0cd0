#include "core/kernel/option_list.h"

#include <cstring>

#include "core/kernel/log_sinks.h"
#include "core/kernel/main_loop.h"
#include "core/text/tokenizer.h"

namespace vk2 {

OptionList::OptionList(const char* commandLine) : args_(CommandArgs::kLineDelimiters)
{
    args_.Tokenize(commandLine ? commandLine : "");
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
        const char* item = items && items[i] ? items[i] : "";
        bool needsQuotes = *item == 0 || strpbrk(item, " \n\r\t\"'") != nullptr;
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
    return GameLogMask(options.Find("-logFull") >= 0);
}

}  // namespace vk2
