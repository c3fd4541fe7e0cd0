// UI values in and out of script calls and table iterations.
#pragma once

namespace vk2 {

class ScriptDict;
class ScriptDictIterator;
class UiValue;

// Pushes a value as arguments of the prepared call by its type: INT and UINT
// one integer, FLOAT a number, STRING a string, BOOL a boolean, BOUNDS,
// VECTOR4 and QUATERNION one quaternion, POINTF two numbers, POINTI two
// integers, VECTOR3 a vector, OBJ its object. The empty value pushes nothing
// and gives true; VECTOR2, the array types and WSTRING push nothing: false.
bool PushUiValue(ScriptDict& call, const UiValue& value);

// Runs the prepared call for one result and reads it as the value's current
// type; a result of another kind gives false and leaves the value alone.
// For POINTF, POINTI, VECTOR2, the array types, WSTRING and the empty value
// the call is not run: it is dropped, the script stack is as it was before
// it was prepared, and the answer is false.
bool ReadCallResult(ScriptDict& call, UiValue& value);

// The current value of an iteration over `table`: a number gives FLOAT, a
// string STRING, a boolean BOOL, an engine object OBJ, a vector VECTOR3, a
// quaternion QUATERNION. Functions, tables, two-float vectors and anything
// else give false and leave the value alone.
bool ReadUiValueFromScript(const ScriptDict& table, const ScriptDictIterator& iteration,
                           UiValue& value);

}  // namespace vk2
