#pragma once
// The argument block of a global native. Argument i (from 0) is stack
// position i + 1. A native pushes its results and returns anything but -1;
// returning -1 raises the value on the stack top as a script error.
//
// Natives check counts and types first (with the messages below) and only
// then read their arguments; the accessors raise script errors of their own
// for wrong types.

#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec2.h"
#include "core/math/vec3.h"
#include "script/script_dict.h"
#include "script/script_types.h"

namespace vk2 {

class vk2Unk;
struct NativeArgs;
using ScriptNativeFn = int (*)(NativeArgs* args);

struct NativeArgs {
    lua_State* L;
    int count;

    int GetInt(int i) const;  // nearest, halves to even
    float GetFloat(int i) const;
    const char* GetString(int i) const;  // a number is converted in place
    bool GetBool(int i) const;           // false only for nil and false
    ScriptDict GetDict(int i) const;
    vk2Unk* GetObject(int i) const;      // null for a destroyed object
    float* GetVec3(int i) const;         // points into the script value
    float* GetVec2(int i) const;
    float* GetQuat(int i) const;
    ScriptType GetType(int i) const;     // never fails; 12 past the end

    void PushInt(int value) const;
    void PushUInt(uint32_t value) const;
    void PushFloat(float value) const;
    void PushBool(bool value) const;
    void PushString(const char* text) const;  // null pushes nil
    void PushDict(const ScriptDict& dict) const;
    void PushObject(vk2Unk* object) const;
    void PushVec3(const Vec3& v) const;
    void PushVec2(const Vec2& v) const;
    void PushQuat(const Quat& q) const;
    void PushNil() const;

    // Argument-check helpers: each pushes the standard message (formatted
    // with FormatTemp) and returns -1, to be returned by the native.
    int WrongCount(int expected) const;   // "Wrong arguments count: ..."
    int NotEnough(int expected) const;    // "Not enough arguments: ..."
    int BadType(int i, const char* typeName) const;  // "Bad #%d argument type: ..."
    int Fail(const char* message) const;  // a message of the native's own
    int Failf(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    void CheckIndex(int i) const;
};

}  // namespace vk2
