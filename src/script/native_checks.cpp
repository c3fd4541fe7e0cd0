/*
 * Compares a native's arguments with a string of type letters. The two count checks test the
 * number of arguments first and then share one type loop, so a missing argument is reported as a
 * count error.
 */
#include "script/native_checks.h"

#include <cstring>

namespace vk2 {

namespace {

bool Matches(ScriptType type, char letter) {
    switch (letter) {
        case 'n': return type == kScriptNumber;
        case 's': return type == kScriptString;
        case 'b': return type == kScriptBoolean;
        case 'o': return type == kScriptObject;
        case 't': return type == kScriptTable;
        // Accepts '.' and also unknown letters, so the null type word for them never reaches
        // BadType.
        default: return true;
    }
}

}  // namespace

const char* ArgTypeWord(char letter) {
    switch (letter) {
        case 'n': return "float";
        case 's': return "string";
        case 'b': return "bool";
        case 'o': return "object";
        case 't': return "table";
        default: return nullptr;
    }
}

int CheckArgTypes(const NativeArgs* a, const char* types) {
    if (!types) return 0;
    const int listed = static_cast<int>(std::strlen(types));
    // The shorter length wins: with "nnb" and two arguments, only positions 0 and 1 are checked;
    // arguments beyond the list pass unchecked.
    const int present = a->count < listed ? a->count : listed;
    for (int i = 0; i < present; ++i) {
        if (!Matches(a->GetType(i), types[i])) return a->BadType(i, ArgTypeWord(types[i]));
    }
    return 0;
}

int CheckArgsAtLeast(const NativeArgs* a, int minimum, const char* types) {
    if (a->count < minimum) return a->NotEnough(minimum);
    return CheckArgTypes(a, types);
}

int CheckArgsExactly(const NativeArgs* a, int count, const char* types) {
    if (a->count != count) return a->WrongCount(count);
    return CheckArgTypes(a, types);
}

}  // namespace vk2
