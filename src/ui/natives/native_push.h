#pragma once
// Short result pushers shared by the UI script method tables: each pushes one
// value and returns the count of results (1), so a method body can end in
// `return B(a, ...)`.
#include <cstdint>

#include "script/script_method_args.h"

namespace vk2::native_push {

inline int B(ScriptMethodArgs* a, bool v) {
    a->PushBool(v);
    return 1;
}
inline int I(ScriptMethodArgs* a, int v) {
    a->PushInt(v);
    return 1;
}
inline int U(ScriptMethodArgs* a, uint32_t v) {
    a->PushUInt(v);
    return 1;
}
inline int F(ScriptMethodArgs* a, float v) {
    a->PushFloat(v);
    return 1;
}
inline int Str(ScriptMethodArgs* a, const char* v) {
    a->PushString(v);
    return 1;
}
inline int O(ScriptMethodArgs* a, vk2Unk* v) {
    a->PushObject(v);
    return 1;
}

}  // namespace vk2::native_push
