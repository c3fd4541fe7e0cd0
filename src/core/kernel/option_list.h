#pragma once
// The command-line option list handed to the application: the items of the
// command line, split at " \n\r\t" with quotes grouping (at most 32 items
// from the first 1023 characters). A command line that does not fit whole
// is not run: its cut or lost items would run changed or not at all.
#include <string>

#include "core/console/command_args.h"

namespace vk2 {

class OptionListInterface {
public:
    virtual ~OptionListInterface() = default;
    // Runs the main loop.
    virtual int Run() = 0;
    // Index of the item equal to one of the names (split at any of the
    // separators), or -1. The first name that occurs anywhere wins.
    virtual int FindSeparated(const char* names, const char* separators) const = 0;
    // FindSeparated with ";".
    virtual int Find(const char* names) const = 0;
    virtual int Count() const = 0;
    // Item text, or null past the end.
    virtual const char* Get(int index) const = 0;
};

class OptionList : public OptionListInterface {
public:
    // Names are split over at most this many characters...
    static constexpr int kNamesBytes = 512;
    // ...into at most this many names.
    static constexpr int kMaxNames = 32;

    // Tokenizes the command line (the arguments without the program name).
    explicit OptionList(const char* commandLine);

    int Run() override;
    int FindSeparated(const char* names, const char* separators) const override;
    int Find(const char* names) const override;
    int Count() const override;
    const char* Get(int index) const override;

    const CommandArgs& Args() const { return args_; }

    // Empty when every item was kept whole; otherwise the message that
    // names the first item cut or left out (an option, or the option whose
    // value it is) and the limits.
    const std::string& Overflow() const { return overflow_; }

private:
    CommandArgs args_;
    std::string overflow_;
};

// Joins program arguments into one command line that tokenizes back into
// the same items: an item that is empty or holds a delimiter or a quote is
// quoted with the quote character it does not contain.
std::string BuildCommandLine(int count, const char* const* items);

}  // namespace vk2
