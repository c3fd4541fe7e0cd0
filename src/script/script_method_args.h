#pragma once
// The argument accessor of script methods of engine classes. Argument i
// (from 0) is stack position i + 2: position 1 holds the method value, so
// argument 0 is the object the method was called on.

#include <cstdint>

#include "core/math/quat.h"
#include "core/math/vec2.h"
#include "core/math/vec3.h"
#include "script/lua_api.h"

namespace vk2 {

class vk2Unk;
struct ClassInfo;

class ScriptMethodArgsInterface {
public:
    virtual ~ScriptMethodArgsInterface() = default;
    virtual int GetInt(int i) = 0;            // truncated toward zero
    virtual uint32_t GetUInt(int i) = 0;      // truncated via 64 bits, low 32 kept
    virtual float GetFloat(int i) = 0;
    virtual bool GetBool(int i) = 0;          // false only for nil and false
    virtual const char* GetString(int i) = 0; // a string or a number
    // nil gives null; an object of the class or a derived one gives it;
    // anything else raises a script error.
    virtual vk2Unk* GetObject(int i, const ClassInfo& target) = 0;
    virtual float* GetVec3(int i) = 0;        // point into the script value
    virtual float* GetVec2(int i) = 0;
    virtual float* GetQuat(int i) = 0;
    virtual void PushInt(int value) = 0;
    virtual void PushUInt(uint32_t value) = 0;
    virtual void PushFloat(float value) = 0;
    virtual void PushBool(bool value) = 0;
    virtual void PushString(const char* text) = 0;  // null pushes nil
    virtual void PushObject(vk2Unk* object) = 0;    // null pushes nil
    virtual void PushVec3(const Vec3& v) = 0;
    virtual void PushVec2(const Vec2& v) = 0;
    virtual void PushQuat(const Quat& q) = 0;
};

class ScriptMethodArgs final : public ScriptMethodArgsInterface {
public:
    explicit ScriptMethodArgs(lua_State* L) : m_state(L) {}

    int GetInt(int i) override;
    uint32_t GetUInt(int i) override;
    float GetFloat(int i) override;
    bool GetBool(int i) override;
    const char* GetString(int i) override;
    vk2Unk* GetObject(int i, const ClassInfo& target) override;
    float* GetVec3(int i) override;
    float* GetVec2(int i) override;
    float* GetQuat(int i) override;
    void PushInt(int value) override;
    void PushUInt(uint32_t value) override;
    void PushFloat(float value) override;
    void PushBool(bool value) override;
    void PushString(const char* text) override;
    void PushObject(vk2Unk* object) override;
    void PushVec3(const Vec3& v) override;
    void PushVec2(const Vec2& v) override;
    void PushQuat(const Quat& q) override;

    lua_State* GetState() const { return m_state; }
    // Arguments after the method value, self included.
    int Count() const { return lua_gettop(m_state) - 1; }

    // The self of a typed method: GetObject(0, ...) cast down.
    template <typename T>
    T* Self(const ClassInfo& target) {
        return static_cast<T*>(GetObject(0, target));
    }

private:
    lua_State* m_state;
};

}  // namespace vk2
