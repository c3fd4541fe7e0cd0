/*
 * Moves UI values across the script boundary in both directions. PushUiValue lets the value's type
 * choose what goes onto a prepared call, and ReadCallResult lets it choose which kind of result to
 * ask for. ReadUiValueFromScript works the other way round and takes the type from the script
 * entry. Both readers fetch into locals and write to the value only after a fetch succeeded.
 */
#include "ui/values/ui_script_values.h"

#include <utility>

#include "core/registry/class_registry.h"
#include "script/script_dict.h"
#include "ui/values/ui_value.h"

namespace vk2 {

bool PushUiValue(ScriptDict& call, const UiValue& value) {
    switch (value.Type()) {
        case kUiInt:
            call.PushInt(value.AsInt());
            return true;
        case kUiUInt:
            // The raw word, since AsInt would make anything above 2147483647 negative.
            call.PushUInt(value.Word(0));
            return true;
        case kUiFloat:
            call.PushFloat(value.AsFloat());
            return true;
        case kUiString:
            call.PushString(value.StringData());
            return true;
        case kUiBool:
            call.PushBool(value.AsBool());
            return true;
        case kUiBounds:
        case kUiVector4:
        case kUiQuaternion: {
            // The three four-float types share one script form, so the script cannot tell bounds
            // from a quaternion; left, top, width and height arrive as x, y, z and w.
            const auto v = value.AsVector4();
            call.PushQuat(Quat(v[0], v[1], v[2], v[3]));
            return true;
        }
        case kUiPointF: {
            const auto v = value.AsVector2();
            call.PushFloat(v[0]);
            call.PushFloat(v[1]);
            return true;
        }
        case kUiPointI: {
            const auto p = value.AsPointI();
            call.PushInt(p[0]);
            call.PushInt(p[1]);
            return true;
        }
        case kUiVector3: {
            const auto v = value.AsVector3();
            call.PushVec3(Vec3(v[0], v[1], v[2]));
            return true;
        }
        case kUiObj:
            call.PushObject(value.GetObj());
            return true;
        case kUiEmpty:
            return true;
        default:
            return false;
    }
}

namespace {

// Drops a prepared call, restoring the stack, and keeps the reference.
void DropCall(ScriptDict& call) {
    // Release lets go of the reference as well, so a copy holds it meanwhile and is then moved
    // back into the caller's object.
    ScriptDict keep(call);
    call.Release();
    call = std::move(keep);
}

}  // namespace

bool ReadCallResult(ScriptDict& call, UiValue& value) {
    // The caller sets the expected type beforehand, for example with SetInt(0) to ask for an
    // integer.
    switch (value.Type()) {
        case kUiInt: {
            int v = 0;
            if (!call.CallGetInt(v)) return false;
            value.SetInt(v);
            return true;
        }
        case kUiUInt: {
            uint32_t v = 0;
            if (!call.CallGetUInt(v)) return false;
            value.SetUInt(v);
            return true;
        }
        case kUiFloat: {
            float v = 0;
            if (!call.CallGetFloat(v)) return false;
            value.SetFloat(v);
            return true;
        }
        case kUiString: {
            const char* s = nullptr;
            if (!call.CallGetString(s)) return false;
            // SetString copies the text, so the value does not depend on the script keeping it
            // alive.
            value.SetString(s);
            return true;
        }
        case kUiBool: {
            bool b = false;
            if (!call.CallGetBool(b)) return false;
            value.SetBool(b);
            return true;
        }
        case kUiBounds:
        case kUiVector4:
        case kUiQuaternion: {
            Quat q;
            if (!call.CallGetQuat(q)) return false;
            // The result is stored under the type the value already had, so BOUNDS stays BOUNDS
            // instead of becoming a quaternion.
            if (value.Type() == kUiBounds)
                value.SetBounds(q.x, q.y, q.z, q.w);
            else if (value.Type() == kUiVector4)
                value.SetVector4(q.x, q.y, q.z, q.w);
            else
                value.SetQuaternion(q.x, q.y, q.z, q.w);
            return true;
        }
        case kUiVector3: {
            Vec3 v;
            if (!call.CallGetVec3(v)) return false;
            value.SetVector3(v.x, v.y, v.z);
            return true;
        }
        case kUiObj: {
            vk2Unk* object = nullptr;
            if (!call.CallGetObject(object)) return false;
            value.SetObj(object);
            return true;
        }
        default:
            // This type has no getter to run the call, so what was prepared must be taken off the
            // stack here.
            if (call.IsCallPending()) DropCall(call);
            return false;
    }
}

bool ReadUiValueFromScript(const ScriptDict& table, const ScriptDictIterator& iteration,
                           UiValue& value) {
    vk2Unk* object = nullptr;
    Vec3 v3;
    Quat q;
    bool b = false;
    const char* s = nullptr;
    if (iteration.GetValueBool(b)) {
        value.SetBool(b);
    } else if (iteration.GetValueObject(object)) {
        value.SetObj(object);
    } else if (iteration.GetValueVec3(v3)) {
        value.SetVector3(v3.x, v3.y, v3.z);
    } else if (iteration.GetValueQuat(q)) {
        value.SetQuaternion(q.x, q.y, q.z, q.w);
    } else if (float f = 0.0f; iteration.GetValueFloat(f)) {
        // A number or a numeric string; on an entry the iteration keeps the
        // value just below the key's copy. (Reading it as text first would
        // turn a number into a string in place.)
        if (GetScriptType(table.GetState(), -2) == kScriptNumber) {
            value.SetFloat(f);
        } else if (iteration.GetValueString(s)) {
            value.SetString(s);
        }
    } else if (iteration.GetValueString(s)) {
        value.SetString(s);
    } else {
        return false;
    }
    return true;
}

}  // namespace vk2
