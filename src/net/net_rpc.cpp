// Script remote calls: a call table {name, arguments...} travels as net
// message 4 (to clients) or 10 (to the server) and runs the global script
// function of that name on the far side. Only functions the scripts defined
// are reached: never a native or a library function, never script text.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/kernel/logger.h"
#include "core/net/bit_stream_delta.h"
#include "net/network_system.h"
#include "script/lua_api.h"
#include "script/script_dict.h"
#include "script/script_server.h"
#include "script/script_types.h"
#include "script/value_types.h"

namespace vk2::net {

namespace {

// The tag goes out as 32 bits ahead of each argument. BuildRpc and RunRpc must agree on these
// values and on the encoding that follows each one.
enum RpcType : uint32_t { kRpcInt = 1, kRpcNumber = 2, kRpcString = 3, kRpcBool = 4, kRpcVec3 = 8, kRpcQuat = 10 };
constexpr int kRpcTextMax = 512;

// One parsed argument. Only the member that type selects has a meaning; the text is copied, so it
// outlives the read buffer.
struct RpcValue {
    uint32_t type = 0;
    int32_t i = 0;
    float f = 0.0f;
    bool b = false;
    std::string s;
    Vec3 v;
    Quat q;
};

}  // namespace

// Writes the message id, a serial, the function name, the argument count and then a tag and value
// per argument. On false the stream may be half written, so the callers drop it.
bool NetworkSystem::BuildRpc(BitStream& out, uint8_t id, const ScriptDict& call)
{
    const char* name = nullptr;
    if (!call.IsValid() || !call.GetStringAt(0, name) || !name)
        return false;
    // Entry 0 is the function name, so a table of length 1 is a call without arguments. The count
    // must fit the single byte it is sent in.
    const int count = call.GetLength() - 1;
    if (count < 0 || count > 255)
        return false;
    out.WriteByte(id);
    // The serial also advances for a call that is refused further down because of an argument.
    out.WriteInt32(uint32_t(++rpcSerial));
    out.WriteString(name);
    out.WriteByte(uint8_t(count));
    for (int i = 1; i <= count; ++i) {
        switch (call.GetTypeAt(i)) {
            case kScriptNumber: {
                float f = 0.0f;
                call.GetFloatAt(i, f);
                const double whole = std::floor(double(f));
                // Whole numbers in the 32-bit range travel as integers: 3.0 is sent as 3, while
                // 2.5 and 3000000000 stay floats. The magnitude test must come before the cast,
                // which is undefined out of range; it also turns away infinity, and NaN fails the
                // equality.
                if (whole == double(f) && std::fabs(f) < 2147483648.0f) {
                    out.WriteInt32(kRpcInt);
                    out.WriteInt32(uint32_t(int32_t(f)));
                } else {
                    out.WriteInt32(kRpcNumber);
                    out.WriteFloat(f);
                }
                break;
            }
            case kScriptString: {
                const char* s = nullptr;
                call.GetStringAt(i, s);
                out.WriteInt32(kRpcString);
                out.WriteString(s ? s : "", kRpcTextMax);
                break;
            }
            case kScriptBoolean: {
                bool b = false;
                call.GetBoolAt(i, b);
                out.WriteInt32(kRpcBool);
                out.WriteBit(b);
                break;
            }
            case kScriptVec3: {
                Vec3 v;
                call.GetVec3At(i, v);
                out.WriteInt32(kRpcVec3);
                BitStreamDelta(nullptr, nullptr, &out, &out).WriteVector(v);
                break;
            }
            case kScriptQuat: {
                Quat q;
                call.GetQuatAt(i, q);
                out.WriteInt32(kRpcQuat);
                BitStreamDelta(nullptr, nullptr, &out, &out).WriteQuat(q);
                break;
            }
            // An argument of another type refuses the whole call, since leaving it out would shift
            // the later arguments.
            default: return false;
        }
    }
    return true;
}

// Client 0 on a server that is not dedicated is the local player; otherwise 0 and 1 name a remote
// slot, and any other number means everyone. True means the call was well formed, not that
// somebody received it.
bool NetworkSystem::ServerLuaRpc(const ScriptDict& call, int client)
{
    if (!IsRunning()) {
        VK2_ERROR("Mp game is not running!");
        return false;
    }
    if (!IsServer()) {
        VK2_ERROR("Command is valid only at server-side!");
        return false;
    }
    BitStream s;
    if (!BuildRpc(s, kNetMsgServerRpc, call))
        return false;
    // The local run decodes the same bytes the clients get, so arguments arrive converted in the
    // same way. The id byte has to be consumed first, because RunRpc starts at the serial.
    auto runLocally = [&] {
        BitStream in(s.Data(), s.BytesUsed());
        uint8_t id = 0;
        in.ReadByte(id);
        RunRpc(in, false);
    };
    if (client == 0 && !dedicated) {
        runLocally();
        return true;
    }
    if (client == 0 || client == 1) {
        // A slot that isn't playing is passed over silently, and the result is still true.
        if (client < slotCount && slots[client].state == kSlotPlaying)
            SendToSlot(s, client, 2, true);
        return true;
    }
    for (int i = FirstRemoteSlot(); i < slotCount; ++i)
        if (slots[i].state == kSlotPlaying)
            SendToSlot(s, i, 2, true);
    // Runs after the sends, so a remote call made by the function itself is sent after this one.
    runLocally();
    return true;
}

bool NetworkSystem::ClientLuaRpc(const ScriptDict& call)
{
    if (!IsRunning()) {
        VK2_ERROR("Mp game is not running!");
        return false;
    }
    if (!IsClient()) {
        VK2_ERROR("Command is valid only at client-side!");
        return false;
    }
    BitStream s;
    if (!BuildRpc(s, kNetMsgClientRpc, call))
        return false;
    // On a client, slot 0 is the connection to the server.
    SendToSlot(s, 0, 2, true);
    return true;
}

// Parses all arguments before touching Lua, so a damaged message never calls the function with
// part of them. The reads must follow BuildRpc's order exactly.
void NetworkSystem::RunRpc(BitStream& in, bool onServer)
{
    const char* side = onServer ? "server" : "client";
    uint32_t serial = 0;
    // Read only to move past it; the value is not used.
    in.ReadInt32(serial);
    char name[kRpcTextMax] = {};
    in.ReadString(name, sizeof name);
    uint8_t count = 0;
    bool ok = in.ReadByte(count);
    std::vector<RpcValue> values;
    for (int i = 0; ok && i < count; ++i) {
        RpcValue v;
        ok = in.ReadInt32(v.type);
        if (!ok)
            break;
        switch (v.type) {
            case kRpcInt: {
                uint32_t x = 0;
                ok = in.ReadInt32(x);
                v.i = int32_t(x);
                break;
            }
            case kRpcNumber: ok = in.ReadFloat(v.f); break;
            case kRpcString: {
                // The result of ReadString is not tested, so an exhausted stream has to be caught
                // beforehand.
                if (in.BitsLeft() < 8) {
                    ok = false;
                    break;
                }
                char text[kRpcTextMax] = {};
                in.ReadString(text, sizeof text);
                v.s = text;
                break;
            }
            case kRpcBool:
                v.b = in.ReadBit();
                // ReadBit returns the bit itself, so a failed read shows only in the stream's
                // state.
                ok = in.ReadOk();
                break;
            case kRpcVec3: ok = BitStreamDelta(nullptr, nullptr, nullptr, &in).ReadVector(v.v); break;
            case kRpcQuat: ok = BitStreamDelta(nullptr, nullptr, nullptr, &in).ReadQuat(v.q); break;
            // The length of an unknown type can't be known, so the rest of the message is
            // unreadable and parsing ends.
            default: ok = false; break;
        }
        if (ok)
            values.push_back(std::move(v));
    }
    if (!ok) {
        VK2_ERROR("%s: rpc failed to parse params %s", side, name);
        return;
    }
    lua_State* L = g_scriptServer.GetState();
    bool called = false;
    if (L && name[0]) {
        // The saved height lets one lua_settop clean up every path: a global that is no function,
        // a finished call or an error message.
        const int top = lua_gettop(L);
        lua_getglobal(L, name);
        // Only a function the scripts wrote: natives and library functions
        // are C functions and stay out of reach.
        if (lua_isfunction(L, -1) && !lua_iscfunction(L, -1)) {
            for (const RpcValue& v : values) {
                switch (v.type) {
                    case kRpcInt: lua_pushnumber(L, v.i); break;
                    case kRpcNumber: lua_pushnumber(L, v.f); break;
                    case kRpcString: lua_pushstring(L, v.s.c_str()); break;
                    case kRpcBool: lua_pushboolean(L, v.b); break;
                    case kRpcVec3: PushScriptVec3(L, v.v); break;
                    case kRpcQuat: PushScriptQuat(L, v.q); break;
                    default: lua_pushnil(L); break;
                }
            }
            // The function lies below its arguments, which were pushed first to last. lua_pcall
            // removes them all and on an error leaves one value, the message, on top.
            called = lua_pcall(L, int(values.size()), 0, 0) == 0;
            if (!called) {
                // Null when the script raised something other than a string or number, such as a
                // table.
                const char* message = lua_tostring(L, -1);
                VK2_ERROR("%s: %s", onServer ? "ServerProcessRPC" : "ClientProcessRPC", message ? message : "");
            }
        }
        lua_settop(L, top);
    }
    // Also reached without a Lua state, with an empty name or when the global is not a script
    // function. A script error therefore logs two lines.
    if (!called)
        VK2_ERROR("%s: rpc failed to call function %s", side, name);
}

}  // namespace vk2::net
