/*
 * Turns script calls into operations on the one profile object that GetProfile returns and pushes
 * the answers back as script values. A native returns how many values it pushed, so without a
 * profile object most give 0 and the script receives nothing. A failed argument check hands back
 * its own non-zero code, which is passed on unchanged. The two tests come in different orders, so
 * without a profile object DeleteProfile skips the argument check while ExistsProfile still makes
 * it.
 */
#include "game/natives/profile_natives.h"

#include "entity/profile.h"
#include "script/native_args.h"
#include "script/native_checks.h"

namespace vk2::natives {

namespace {

using ai::GetProfile;
using ai::Profile;

// The optional player index of GetProfileTable and GetProfileName: default
// 0; outside 0..3 the call fails without a message of its own.
bool PlayerIndex(NativeArgs* a, int& index)
{
    index = a->count >= 1 ? a->GetInt(0) : 0;
    return index >= 0 && index < ai::kProfileSlotCount;
}

}  // namespace

int GetProfiles(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    ScriptDict list;
    ScriptDict::CreateTable(a->L, list);
    for (int i = 0; i < p->Count(); ++i) list.SetStringAt(i, p->Entry(i).name.c_str());
    a->PushDict(list);
    return 1;
}

int DeleteProfile(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    p->Delete(a->GetString(0));
    return 0;
}

int CreateProfile(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    a->PushBool(p->Create(a->GetString(0)));
    return 1;
}

int ExistsUserProfile(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    // Looks at slot 0 alone, the slot ChooseProfileAsCurrent loads into; the list of profiles is
    // not searched.
    a->PushBool(!p->Slot(0).isDefault);
    return 1;
}

int ChooseProfileAsCurrent(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    Profile* p = GetProfile();
    if (!p) return 0;
    a->PushBool(p->Load(a->GetString(0), 0));
    return 1;
}

int ExistsProfile(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    Profile* p = GetProfile();
    if (!p) return 0;
    const char* name = a->GetString(0);
    // The tests run left to right, so a null or empty name answers false before any lookup.
    a->PushBool(name && name[0] && p->FindFileName(name) != nullptr);
    return 1;
}

int IsProfileNameValid(NativeArgs* a)
{
    if (int bad = CheckArgsAtLeast(a, 1, "s")) return bad;
    if (!GetProfile()) return 0;
    a->PushBool(Profile::IsNameValid(a->GetString(0)));
    return 1;
}

int GetProfilesMaxCount(NativeArgs* a)
{
    a->PushInt(ai::kMaxProfiles);
    return 1;
}

int GetProfilesCount(NativeArgs* a)
{
    Profile* p = GetProfile();
    // Pushes 0 without a profile object, so the script still gets a number to compare.
    a->PushInt(p ? p->Count() : 0);
    return 1;
}

int GetProfileTable(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    if (int bad = CheckArgTypes(a, "n")) return bad;
    int index = 0;
    if (!PlayerIndex(a, index)) return -1;
    const ScriptDict& table = p->Slot(index).table;
    // Pushes nil for a slot without a table, so a valid index yields one value either way.
    if (table.IsValid())
        a->PushDict(table);
    else
        a->PushNil();
    return 1;
}

int GetProfileName(NativeArgs* a)
{
    Profile* p = GetProfile();
    if (!p) return 0;
    if (int bad = CheckArgTypes(a, "n")) return bad;
    int index = 0;
    if (!PlayerIndex(a, index)) return -1;
    a->PushString(p->Slot(index).name.c_str());
    return 1;
}

}  // namespace vk2::natives
