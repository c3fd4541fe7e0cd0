#pragma once
// Script natives of the profile menus: listing, creating, deleting and
// choosing player profiles and reading each local player's profile table.
namespace vk2 {

struct NativeArgs;

namespace natives {

int GetProfiles(NativeArgs* a);
int DeleteProfile(NativeArgs* a);
int CreateProfile(NativeArgs* a);
int ExistsUserProfile(NativeArgs* a);
int ChooseProfileAsCurrent(NativeArgs* a);
int ExistsProfile(NativeArgs* a);
int IsProfileNameValid(NativeArgs* a);
int GetProfilesMaxCount(NativeArgs* a);
int GetProfilesCount(NativeArgs* a);
int GetProfileTable(NativeArgs* a);
int GetProfileName(NativeArgs* a);

}  // namespace natives

}  // namespace vk2
