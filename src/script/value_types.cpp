/*
 * Implements the vector and quaternion values that scripts create, combine and modify. Each value
 * is a Lua userdata whose payload is a plain float array, and its metatable carries both the
 * operators and the type tag that later proves its type. InstallScriptValueTypes builds the
 * metatables and stores their registry references in the ScriptServer, which must happen before a
 * value is pushed, because the PushNew functions fetch the metatable by that reference. Operators
 * and GetNormalized-style methods push a new value, while component assignment, Zero, Identity and
 * the Rot methods change the existing one in place. Wrong operands end in a Lua error through
 * Raise or the library's own checks.
 */
#include "script/value_types.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "script/script_server.h"
#include "script/script_types.h"

namespace vk2 {

namespace {

// Formats the message onto the Lua stack and raises it, so callers can use a checked pointer right
// after the test. Unlike luaL_error, it puts no script position in front of the text. The format
// may use only the few conversions lua_pushvfstring knows, such as %s and %d.
[[noreturn]] void Raise(lua_State* L, const char* format, ...) {
    va_list args;
    va_start(args, format);
    lua_pushvfstring(L, format, args);
    va_end(args);
    lua_error(L);
    // lua_error is declared as returning int although it never returns; this keeps the noreturn
    // promise for the compiler.
    __builtin_unreachable();
}

// Leaves the new userdata on the stack top and returns its payload, whose floats are not
// initialised: the caller has to fill them all. Lua owns the memory, so the pointer is good only
// while the value stays reachable, for instance on the stack.
float* NewValue(lua_State* L, size_t bytes, int metatableRef) {
    auto* p = static_cast<float*>(lua_newuserdata(L, bytes));
    lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
    lua_setmetatable(L, -2);
    return p;
}

// A constructor component: nil counts as 0, numbers and numeric text as read.
float Component(lua_State* L, int index) {
    if (lua_isnil(L, index)) return 0.0f;
    // Narrowing to float loses digits, so a component set to 0.1 reads back as about 0.1000000015.
    return static_cast<float>(luaL_checknumber(L, index));
}

// The property key at stack position 2, as text: a string, or a number read
// as its text. Any other key is the library's type error.
const char* PropertyKey(lua_State* L, size_t& length) {
    const int t = lua_type(L, 2);
    if (t != LUA_TSTRING && t != LUA_TNUMBER) luaL_typerror(L, 2, "string");
    // lua_tolstring turns a number key into a string in its stack slot, so v[1] arrives as the
    // text "1" and is then refused as a bad property name.
    return lua_tolstring(L, 2, &length);
}

// Looks at the first character only, so callers check that the key is one character long. The
// count limits the valid names: with 2 components "z" gives -1, with 4 "w" gives 3. Upper case is
// not matched.
int ComponentIndex(const char* key, int components) {
    static const char kNames[] = "xyzw";
    for (int i = 0; i < components; ++i)
        if (key[0] == kNames[i]) return i;
    return -1;
}

// A row of a method table; a row with a null name ends the table.
struct Method {
    const char* name;
    lua_CFunction function;
};

// Shared __index / __newindex of the three types.
int IndexValue(lua_State* L, const char* tag, const char* typeName, int components,
               const Method* methods) {
    // A userdata has no fields of its own, so Lua comes here for every read such as v.x or
    // v:Length().
    float* v = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    if (!v) Raise(L, "%s expected as the indexed value", typeName);
    size_t len = 0;
    const char* key = PropertyKey(L, len);
    if (len == 1) {
        const int c = ComponentIndex(key, components);
        if (c < 0) Raise(L, "bad property name '%s'", key);
        lua_pushnumber(L, v[c]);
        return 1;
    }
    // Vec2 passes a null table, which the loop treats as empty. For v:Length() the function is
    // pushed here and Lua then calls it with v as the first argument.
    for (const Method* m = methods; m && m->name; ++m) {
        if (std::strcmp(m->name, key) == 0) {
            lua_pushcfunction(L, m->function);
            return 1;
        }
    }
    // An unknown name raises an error instead of giving nil, so a script cannot probe for a member
    // with a plain test.
    Raise(L, "bad object member name '%s'", key);
}

int NewIndexValue(lua_State* L, const char* tag, const char* typeName, int components) {
    float* v = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    if (!v) Raise(L, "%s expected as the indexed value", typeName);
    // Unlike in the constructors, nil is an error here. The value is checked before the key, so
    // when both are bad the error is about the value.
    const float value = static_cast<float>(luaL_checknumber(L, 3));
    size_t len = 0;
    const char* key = PropertyKey(L, len);
    const int c = len == 1 ? ComponentIndex(key, components) : -1;
    if (c < 0) Raise(L, "bad property name '%s'", key);
    v[c] = value;
    return 0;
}

// Self of a method: present and of its own type.
float* MethodSelf(lua_State* L, const char* tag, const char* qualifiedName) {
    // Calling v.Length() with a dot passes no self; index 1 is then empty, the lookup gives null
    // and the message points to the missing ':'.
    float* v = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    if (!v) Raise(L, "%s must be called with ':' on its own type", qualifiedName);
    return v;
}

float* NoArgSelf(lua_State* L, const char* tag, const char* qualifiedName) {
    // Self counts as one stack entry, so v:Length(5) has a top of 2 and fails. A call with no self
    // at all passes this test and is caught by MethodSelf.
    if (lua_gettop(L) > 1) Raise(L, "%s must have 0 arguments", qualifiedName);
    return MethodSelf(L, tag, qualifiedName);
}

// ---- Vec3

int Vec3New(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 1) {
        // One argument means a copy: the floats are duplicated, so later changes to either value
        // do not reach the other. Any other single argument, as in Vec3(5), gets the argument
        // count error.
        const float* src = ToScriptVec3(L, 1);
        if (!src) Raise(L, "invalid number of arguments to Vec3");
        float* v = PushNewVec3(L);
        std::memcpy(v, src, 12);
        return 1;
    }
    if (n != 3) Raise(L, "invalid number of arguments to Vec3");
    const float x = Component(L, 1), y = Component(L, 2), z = Component(L, 3);
    float* v = PushNewVec3(L);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return 1;
}

// Accepts exactly two Vec3 values and fills both pointers; on any mismatch it raises, so callers
// need no test of their own. The type names in the message come from Lua, which calls a Vec2 or a
// Quat just 'userdata'.
void CheckTwoVec3(lua_State* L, const char* what, float*& a, float*& b) {
    if (lua_gettop(L) != 2) Raise(L, "invalid number of arguments to %s", what);
    a = ToScriptVec3(L, 1);
    b = ToScriptVec3(L, 2);
    if (!a || !b)
        Raise(L, "bad arguments type to %s, expect Vec3 types, got '%s' and '%s'", what,
              ScriptTypeName(L, 1), ScriptTypeName(L, 2));
}

int DotProductFn(lua_State* L) {
    float *a, *b;
    CheckTwoVec3(L, "DotProduct", a, b);
    // Each product is taken in double, so components of 1e30 give 1e60 where a float product would
    // overflow to infinity.
    lua_pushnumber(L, static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                          static_cast<double>(a[2]) * b[2]);
    return 1;
}

int CrossProductFn(lua_State* L) {
    float *a, *b;
    CheckTwoVec3(L, "CrossProduct", a, b);
    const Vec3 r = Vec3(a[0], a[1], a[2]).Cross(Vec3(b[0], b[1], b[2]));
    PushScriptVec3(L, r);
    return 1;
}

// Binary + and - of Vec3 and Vec2 (n components).
int AddSub(lua_State* L, const char* tag, const char* typeName, int n, bool subtract) {
    const float* a = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    const float* b = static_cast<float*>(ToTaggedUserdata(L, 2, tag));
    // Lua runs the metamethod when either operand has one, so v + 1 and 1 + v both get here with
    // one null pointer. Mixing Vec3 with Vec2 fails too, as both operands must carry the same tag.
    if (!a || !b)
        Raise(L, "bad arguments type to the %soperator, expect %s types, got '%s' and '%s'",
              subtract ? "-" : "+", typeName, ScriptTypeName(L, 1), ScriptTypeName(L, 2));
    // Four slots, because Quat addition also comes through here with n = 4; the count then selects
    // which type is pushed.
    float r[4];
    for (int i = 0; i < n; ++i) r[i] = subtract ? a[i] - b[i] : a[i] + b[i];
    float* out = n == 3 ? PushNewVec3(L) : (n == 2 ? PushNewVec2(L) : PushNewQuat(L));
    std::memcpy(out, r, sizeof(float) * n);
    return 1;
}

// Multiplies n components, 2 or 3, by a number. Lua passes the operands in written order, so v * 2
// works while 2 * v finds no vector at index 1 and raises.
int Scale(lua_State* L, const char* tag, const char* typeName, int n) {
    const float* a = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    // lua_isnumber also accepts numeric text, so v * "2" doubles the vector.
    if (!a || !lua_isnumber(L, 2))
        Raise(L, "bad arguments type to the *operator, expect %s and float, got '%s' and '%s'",
              typeName, ScriptTypeName(L, 1), ScriptTypeName(L, 2));
    const float s = static_cast<float>(lua_tonumber(L, 2));
    float r[3];
    for (int i = 0; i < n; ++i) r[i] = a[i] * s;
    float* out = n == 3 ? PushNewVec3(L) : PushNewVec2(L);
    std::memcpy(out, r, sizeof(float) * n);
    return 1;
}

// Builds a new value and leaves the operand alone. The buffer holds 3 floats, enough for Vec3 and
// Vec2, the types that use it.
int Negate(lua_State* L, const char* tag, const char* typeName, int n) {
    const float* a = static_cast<float*>(ToTaggedUserdata(L, 1, tag));
    if (!a)
        Raise(L, "bad arguments type to the unary -operator, expect %s types, got '%s'", typeName,
              ScriptTypeName(L, 1));
    float r[3];
    for (int i = 0; i < n; ++i) r[i] = -a[i];  // flips the sign bit: 0 becomes -0
    float* out = n == 3 ? PushNewVec3(L) : PushNewVec2(L);
    std::memcpy(out, r, sizeof(float) * n);
    return 1;
}

// Sums in double, so squares of large or tiny floats neither overflow nor vanish: a component of
// 1e30 adds 1e60. The length operator and both length methods share it, which keeps their results
// consistent.
double LengthSq3(const float* v) {
    return static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
           static_cast<double>(v[2]) * v[2];
}

int Vec3Add(lua_State* L) { return AddSub(L, kVec3Tag, "Vec3", 3, false); }
int Vec3Sub(lua_State* L) { return AddSub(L, kVec3Tag, "Vec3", 3, true); }
int Vec3Mul(lua_State* L) { return Scale(L, kVec3Tag, "Vec3", 3); }
int Vec3Unm(lua_State* L) { return Negate(L, kVec3Tag, "Vec3", 3); }
// #v is the geometric length, not the number of components: #Vec3(3, 4, 0) gives 5. Lua hands this
// metamethod a second argument after the operand, so NoArgSelf, which refuses extra arguments,
// cannot be used here.
int Vec3Len(lua_State* L) {
    const float* a = ToScriptVec3(L, 1);
    if (!a)
        Raise(L, "bad arguments type to the #operator, expect Vec3 types, got '%s'",
              ScriptTypeName(L, 1));
    lua_pushnumber(L, std::sqrt(LengthSq3(a)));
    return 1;
}

int Vec3GetNormalized(lua_State* L) {
    const float* v = NoArgSelf(L, kVec3Tag, "Vec3:GetNormalized");
    PushScriptVec3(L, Vec3(v[0], v[1], v[2]).GetNormalized());
    return 1;
}
int Vec3Length(lua_State* L) {
    const float* v = NoArgSelf(L, kVec3Tag, "Vec3:Length");
    lua_pushnumber(L, std::sqrt(LengthSq3(v)));
    return 1;
}
int Vec3LengthSq(lua_State* L) {
    const float* v = NoArgSelf(L, kVec3Tag, "Vec3:LengthSq");
    lua_pushnumber(L, LengthSq3(v));
    return 1;
}
// Clears the vector itself, which every variable holding it will see, and returns nothing, so the
// call cannot be chained.
int Vec3Zero(lua_State* L) {
    float* v = NoArgSelf(L, kVec3Tag, "Vec3:Zero");
    v[0] = v[1] = v[2] = 0.0f;
    return 0;
}

// Method names must be longer than one character, because IndexValue treats any one-character key
// as a component before it looks here.
const Method kVec3Methods[] = {{"GetNormalized", Vec3GetNormalized},
                               {"Length", Vec3Length},
                               {"LengthSq", Vec3LengthSq},
                               {"Zero", Vec3Zero},
                               {nullptr, nullptr}};

int Vec3Index(lua_State* L) { return IndexValue(L, kVec3Tag, "Vec3", 3, kVec3Methods); }
int Vec3NewIndex(lua_State* L) { return NewIndexValue(L, kVec3Tag, "Vec3", 3); }

// ---- Vec2

int Vec2New(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 1) {
        const float* src = ToScriptVec2(L, 1);
        // A single number lands here as well: Vec2(5) is not a shorthand for two equal components.
        if (!src) Raise(L, "invalid number of arguments to Vec2");
        float* v = PushNewVec2(L);
        std::memcpy(v, src, 8);
        return 1;
    }
    if (n != 2) Raise(L, "invalid number of arguments to Vec2");
    const float x = Component(L, 1), y = Component(L, 2);
    float* v = PushNewVec2(L);
    v[0] = x;
    v[1] = y;
    return 1;
}

int Vec2Add(lua_State* L) { return AddSub(L, kVec2Tag, "Vec2", 2, false); }
int Vec2Sub(lua_State* L) { return AddSub(L, kVec2Tag, "Vec2", 2, true); }
int Vec2Mul(lua_State* L) { return Scale(L, kVec2Tag, "Vec2", 2); }
int Vec2Unm(lua_State* L) { return Negate(L, kVec2Tag, "Vec2", 2); }
// With no method table, any key longer than one character raises, so v:Length() works on a Vec3
// but not on a Vec2.
int Vec2Index(lua_State* L) { return IndexValue(L, kVec2Tag, "Vec2", 2, nullptr); }
int Vec2NewIndex(lua_State* L) { return NewIndexValue(L, kVec2Tag, "Vec2", 2); }

// ---- Quat

Quat ToQuat(const float* q) { return {q[0], q[1], q[2], q[3]}; }

int QuatNew(lua_State* L) {
    const int n = lua_gettop(L);
    if (n == 1) {
        const float* src = ToScriptQuat(L, 1);
        if (!src) Raise(L, "invalid number of arguments to Quat");
        float* q = PushNewQuat(L);
        std::memcpy(q, src, 16);
        return 1;
    }
    if (n != 4) Raise(L, "invalid number of arguments to Quat");
    // The order is x, y, z, w, with the scalar part last. Nothing is normalised, so a script can
    // build a quaternion of any magnitude.
    const float x = Component(L, 1), y = Component(L, 2), z = Component(L, 3),
                w = Component(L, 4);
    float* q = PushNewQuat(L);
    q[0] = x;
    q[1] = y;
    q[2] = z;
    q[3] = w;
    return 1;
}

// Adds component by component without normalising, so the sum of two unit quaternions is in
// general not a unit one.
int QuatAdd(lua_State* L) { return AddSub(L, kQuatTag, "Quat", 4, false); }

// Both operands must be Quat: q * 2 and q * v raise, and a vector is rotated with VecRot instead.
// Quaternion products depend on order, so the left operand has to stay first.
int QuatMul(lua_State* L) {
    const float* a = ToScriptQuat(L, 1);
    const float* b = ToScriptQuat(L, 2);
    if (!a || !b)
        Raise(L, "bad arguments type to the *operator, expect Quat types, got '%s' and '%s'",
              ScriptTypeName(L, 1), ScriptTypeName(L, 2));
    PushScriptQuat(L, Quat::Multiply(ToQuat(a), ToQuat(b)));
    return 1;
}

double MagnitudeSq(const float* q) {
    return static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
           static_cast<double>(q[2]) * q[2] + static_cast<double>(q[3]) * q[3];
}

// Overwrites the quaternion in place with (0, 0, 0, 1), the rotation that changes nothing.
int QuatIdentity(lua_State* L) {
    float* q = NoArgSelf(L, kQuatTag, "Quat:Identity");
    q[0] = q[1] = q[2] = 0.0f;
    q[3] = 1.0f;
    return 0;
}
int QuatMagnitude(lua_State* L) {
    const float* q = NoArgSelf(L, kQuatTag, "Quat:Magnitude");
    lua_pushnumber(L, std::sqrt(MagnitudeSq(q)));
    return 1;
}
int QuatGetNormalized(lua_State* L) {
    const float* q = NoArgSelf(L, kQuatTag, "Quat:GetNormalized");
    PushScriptQuat(L, ToQuat(q).GetNormalized());
    return 1;
}

// RotX/RotY/RotZ: self and exactly one angle.
int QuatRot(lua_State* L, int axis, const char* qualifiedName) {
    if (lua_gettop(L) != 2) Raise(L, "%s must have number 1 arguments", qualifiedName);
    float* q = MethodSelf(L, kQuatTag, qualifiedName);
    // Read before anything is written, so a bad angle leaves the quaternion unchanged. The angle
    // is in radians, as std::sin takes it.
    const double a = luaL_checknumber(L, 2);
    // The old rotation is replaced, not combined with the new one. Clearing has to come before the
    // axis is set. An angle of pi about axis 0 gives x = 1 and w close to 0; an angle of 0 gives
    // the identity.
    q[0] = q[1] = q[2] = 0.0f;
    q[axis] = static_cast<float>(std::sin(a / 2));
    q[3] = static_cast<float>(std::cos(a / 2));
    return 0;
}
int QuatRotX(lua_State* L) { return QuatRot(L, 0, "Quat:RotX"); }
int QuatRotY(lua_State* L) { return QuatRot(L, 1, "Quat:RotY"); }
int QuatRotZ(lua_State* L) { return QuatRot(L, 2, "Quat:RotZ"); }

// Self is the rotation and the argument the Vec3 to rotate; the result is a new Vec3 and both
// inputs keep their values. The quaternion is passed on as it is, without normalising it here.
int QuatVecRot(lua_State* L) {
    if (lua_gettop(L) != 2) Raise(L, "Quat:VecRot must have 1 argument!");
    const float* q = MethodSelf(L, kQuatTag, "Quat:VecRot");
    const float* v = ToScriptVec3(L, 2);
    if (!v) Raise(L, "Quat:VecRot expects a Vec3, got '%s'", ScriptTypeName(L, 2));
    PushScriptVec3(L, Quat::Rotate(ToQuat(q), Vec3(v[0], v[1], v[2])));
    return 1;
}

// Negates x, y and z and keeps w: (0.5, 0.5, 0.5, 0.5) gives (-0.5, -0.5, -0.5, 0.5). The name
// passed in serves only the error messages, so each script method reports its own.
int PushConjugate(lua_State* L, const char* qualifiedName) {
    const float* q = NoArgSelf(L, kQuatTag, qualifiedName);
    PushScriptQuat(L, Quat(-q[0], -q[1], -q[2], q[3]));
    return 1;
}
int QuatGetConjugate(lua_State* L) { return PushConjugate(L, "Quat:GetConjugate"); }
// The conjugate: the inverse of a unit quaternion.
int QuatGetInversed(lua_State* L) { return PushConjugate(L, "Quat:GetInversed"); }

int QuatCalcW(lua_State* L) {
    const float* q = NoArgSelf(L, kQuatTag, "Quat:CalcW");
    const double s = static_cast<double>(q[0]) * q[0] + static_cast<double>(q[1]) * q[1] +
                     static_cast<double>(q[2]) * q[2];
    // When the squares add up to slightly more than 1, fabs keeps the root real instead of giving
    // NaN.
    lua_pushnumber(L, std::sqrt(std::fabs(1.0 - s)));
    return 1;
}

const Method kQuatMethods[] = {{"Identity", QuatIdentity},
                               {"Magnitude", QuatMagnitude},
                               {"GetNormalized", QuatGetNormalized},
                               {"RotX", QuatRotX},
                               {"RotY", QuatRotY},
                               {"RotZ", QuatRotZ},
                               {"VecRot", QuatVecRot},
                               {"GetConjugate", QuatGetConjugate},
                               {"CalcW", QuatCalcW},
                               {"GetInversed", QuatGetInversed},
                               {nullptr, nullptr}};

int QuatIndex(lua_State* L) { return IndexValue(L, kQuatTag, "Quat", 4, kQuatMethods); }
int QuatNewIndex(lua_State* L) { return NewIndexValue(L, kQuatTag, "Quat", 4); }

// Builds the table from a list ended by a null name, tags it, and parks it in the registry.
// luaL_ref pops the table, so the stack ends as it began, and the reference keeps the table from
// being collected.
int MakeMetatable(lua_State* L, const char* tag, const luaL_Reg* entries) {
    lua_newtable(L);
    for (const luaL_Reg* e = entries; e->name; ++e) {
        lua_pushcfunction(L, e->func);
        lua_setfield(L, -2, e->name);
    }
    SetScriptTypeTag(L, -1, tag);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

// The size is 3 floats of 4 bytes. The server is found from the Lua state, so each state uses the
// metatables installed for its own server.
float* PushNewVec3(lua_State* L) {
    return NewValue(L, 12, ScriptServer::FromState(L)->Vec3MetatableRef());
}
float* PushNewVec2(lua_State* L) {
    return NewValue(L, 8, ScriptServer::FromState(L)->Vec2MetatableRef());
}
float* PushNewQuat(lua_State* L) {
    return NewValue(L, 16, ScriptServer::FromState(L)->QuatMetatableRef());
}

// Copies the object's bytes directly, which relies on Vec3, Vec2 and Quat starting with their
// floats in the order x, y, z, w. A member added in front would break all three functions.
void PushScriptVec3(lua_State* L, const Vec3& v) { std::memcpy(PushNewVec3(L), &v, 12); }
void PushScriptVec2(lua_State* L, const Vec2& v) { std::memcpy(PushNewVec2(L), &v, 8); }
void PushScriptQuat(lua_State* L, const Quat& q) { std::memcpy(PushNewQuat(L), &q, 16); }

// The result points into the script's own value: writing through it changes what the script sees,
// and it must not outlive the userdata.
float* ToScriptVec3(lua_State* L, int index) {
    return static_cast<float*>(ToTaggedUserdata(L, index, kVec3Tag));
}
float* ToScriptVec2(lua_State* L, int index) {
    return static_cast<float*>(ToTaggedUserdata(L, index, kVec2Tag));
}
float* ToScriptQuat(lua_State* L, int index) {
    return static_cast<float*>(ToTaggedUserdata(L, index, kQuatTag));
}

// None of the metatables has __eq, so == compares identity and two separate Vec3(1, 2, 3) values
// are unequal. They need no __gc either, since the payload is plain floats.
void InstallScriptValueTypes(lua_State* L, ScriptServer& server) {
    static const luaL_Reg kVec3Meta[] = {{"__add", Vec3Add},     {"__sub", Vec3Sub},
                                         {"__mul", Vec3Mul},     {"__unm", Vec3Unm},
                                         {"__len", Vec3Len},     {"__index", Vec3Index},
                                         {"__newindex", Vec3NewIndex}, {nullptr, nullptr}};
    // Quat has no __sub, __unm or __len, so Lua itself raises an error for those operators.
    static const luaL_Reg kQuatMeta[] = {{"__add", QuatAdd},
                                         {"__mul", QuatMul},
                                         {"__index", QuatIndex},
                                         {"__newindex", QuatNewIndex},
                                         {nullptr, nullptr}};
    static const luaL_Reg kVec2Meta[] = {{"__add", Vec2Add},     {"__sub", Vec2Sub},
                                         {"__mul", Vec2Mul},     {"__unm", Vec2Unm},
                                         {"__index", Vec2Index}, {"__newindex", Vec2NewIndex},
                                         {nullptr, nullptr}};
    // These references must be in place before a script calls a constructor, because NewValue
    // finds the metatable through them.
    server.m_vec3MetatableRef = MakeMetatable(L, kVec3Tag, kVec3Meta);
    server.m_quatMetatableRef = MakeMetatable(L, kQuatTag, kQuatMeta);
    server.m_vec2MetatableRef = MakeMetatable(L, kVec2Tag, kVec2Meta);

    lua_register(L, "Vec3", Vec3New);
    lua_register(L, "DotProduct", DotProductFn);
    lua_register(L, "CrossProduct", CrossProductFn);
    lua_register(L, "Quat", QuatNew);
    lua_register(L, "Vec2", Vec2New);
}

}  // namespace vk2
