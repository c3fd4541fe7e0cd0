/*
 * Forwards to the fixed-size Tokenizer member, which does the splitting; TokenizeLine replaces the
 * delimiter set before splitting, because the set in force decides the tokens.
 */
#include "core/console/command_args.h"

namespace vk2 {

CommandArgs::CommandArgs() : tokens_(kLineDelimiters) {}

CommandArgs::CommandArgs(const char* delimiters) : tokens_(delimiters) {}

void CommandArgs::SetDelimiters(const char* characters)
{
    tokens_.SetDelimiters(characters);
}

void CommandArgs::Tokenize(const char* text)
{
    tokens_.Tokenize(text);
}

void CommandArgs::TokenizeLine(const char* text)
{
    tokens_.SetDelimiters(kLineDelimiters);
    tokens_.Tokenize(text);
}

}  // namespace vk2
