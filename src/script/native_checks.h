#pragma once
// The argument checks the game natives share. Arguments are numbered from 0
// in the messages. A type list names one letter per argument position:
//   'n' a number   (type word "float", also for numbers read as integers)
//   's' a string   ("string")
//   'b' a boolean  ("bool")
//   'o' an engine object ("object"; one whose object is gone still passes)
//   't' a table    ("table")
//   '.' any value, not checked
// Positions past the required count are optional: each is checked only when
// it is given. Every check returns 0 when the arguments pass; otherwise it
// pushes the message and returns -1, which the native returns at once:
//     if (int bad = CheckArgsAtLeast(a, 2, "nnb")) return bad;
#include "script/native_args.h"

namespace vk2 {

// Types of the arguments that are present, in order; stops at the first failure.
int CheckArgTypes(const NativeArgs* a, const char* types);
// At least `minimum` arguments ("Not enough arguments: ..."), then the types.
int CheckArgsAtLeast(const NativeArgs* a, int minimum, const char* types = "");
// Exactly `count` arguments ("Wrong arguments count: ..."), then the types.
int CheckArgsExactly(const NativeArgs* a, int count, const char* types = "");

// The type word of a type letter ("float", "string", ...); null for '.'.
const char* ArgTypeWord(char letter);

}  // namespace vk2
