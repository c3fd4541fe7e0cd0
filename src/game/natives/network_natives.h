#pragma once
// Script natives of the network game and of content packages: starting,
// joining, closing and leaving games, the LAN locator, remote script calls,
// the players' ready flags, and which packages are loaded, used and needed.
namespace vk2 {

struct NativeArgs;

namespace natives {

int MpIsPlayerReady(NativeArgs* a);
int MpSetPlayerReady(NativeArgs* a);
int MpServerStart(NativeArgs* a);
int MpClientConnect(NativeArgs* a);
int ServerLuaRpc(NativeArgs* a);
int ClientLuaRpc(NativeArgs* a);
int MpStartNetLocator(NativeArgs* a);
int MpStopNetLocator(NativeArgs* a);
int MpServerClose(NativeArgs* a);
int MpClientDisconnect(NativeArgs* a);
int DLC_GetNameByIdx(NativeArgs* a);
int DLC_IsLoaded(NativeArgs* a);
int DLC_SetUsingDLC(NativeArgs* a);
int DLC_GetNeededDLC(NativeArgs* a);

}  // namespace natives

}  // namespace vk2
