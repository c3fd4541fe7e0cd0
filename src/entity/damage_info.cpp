/*
 * Fills in hit records, describes them for saving and turns them into console text. The
 * initialisers build on each other: InitWithDirection calls InitAtPoint, which calls Init, and
 * Init resets the whole record first. LogDamage combines the names of those involved with the text
 * GetDamageTypeName puts together from the type bits.
 */
#include "entity/damage_info.h"

#include <cstring>

#include "core/kernel/logger.h"
#include "core/text/string_util.h"
#include "entity/base_entity.h"

namespace vk2::ai {

// The reset also clears point, direction, extra and body, so a reused record keeps nothing of its
// previous hit.
void DamageInfo::Init(BaseEntity* inflictor_, BaseEntity* attacker_, float amount_, uint32_t type_) {
    *this = DamageInfo();
    inflictor = inflictor_;
    attacker = attacker_;
    amount = amount_;
    type = type_;
}

void DamageInfo::InitAtPoint(const Vec3& point_, float amount_, BaseEntity* inflictor_, BaseEntity* attacker_,
                             uint32_t type_) {
    Init(inflictor_, attacker_, amount_, type_);
    // Has to follow Init, which would wipe it.
    point = point_;
}

void DamageInfo::InitWithDirection(const Vec3& direction_, const Vec3& point_, float amount_,
                                   BaseEntity* inflictor_, BaseEntity* attacker_, uint32_t type_) {
    InitAtPoint(point_, amount_, inflictor_, attacker_, type_);
    direction = direction_;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& DamageInfo::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_inflictor", offsetof(DamageInfo, inflictor), PROP_OBJECT, DescFlags::kSaved, nullptr),
    };
    // The 1 is the number of entries above and has to grow with them.
    static const ClassDesc desc{entries, 1, "DamageInfo", nullptr};
    return desc;
}
#pragma GCC diagnostic pop

namespace {

struct TypeName {
    uint32_t bit;
    const char* name;
};

const TypeName kBaseTypes[] = {
    {0x1, "DMG_GENERIC"},   {0x2, "DMG_SWORD"},   {0x4, "DMG_BULLET"},  {0x8, "DMG_CLUB"},
    {0x10, "DMG_EXPLOSION"}, {0x20, "DMG_STEAM"}, {0x40, "DMG_HEAT"},   {0x80, "DMG_PLASMA"},
    {0x100, "DMG_PHYSICS"}, {0x200, "DMG_FALL"},  {0x400, "DMG_EXPLOSIVE_BULLET"}, {0x800, "DMG_POISON"},
};

// Each name brings its own leading bar, so the flags can be appended as they are.
const TypeName kFlags[] = {
    {0x100000, "|DMG_NEVERGIB"},          {0x200000, "|DMG_ALWAYSGIB"},
    {0x400000, "|DMG_IGNORE_DAMAGE_SCALE"}, {0x800000, "|DMG_CAST_TARGET_AWAY"},
    {0x1000000, "|DMG_BLAST_NO_STUN"},    {0x2000000, "|DMG_QUICK_ATTACK"},
    {0x4000000, "|DMG_STRONG_ATTACK"},
};

constexpr size_t kTypeNameLength = 67;

// "n/a" when null; the name, else the def's name, else "n/a".
const char* DamageParty(const BaseEntity* e) {
    if (!e) return "n/a";
    const char* name = e->GetName();
    if (name && *name) return name;
    const char* defName = e->GetEntityDefName();
    return defName && *defName ? defName : "n/a";
}

}  // namespace

const char* GetDamageTypeName(uint32_t type) {
    static char buffer[kTypeNameLength + 1];
    const char* base = "<BAD TYPE>";
    // The table runs from the lowest bit up and the search stops at the first match: 0x6 gives
    // "DMG_SWORD", and 0x200002 gives "DMG_SWORD|DMG_ALWAYSGIB". A type with flags alone starts
    // with "<BAD TYPE>".
    for (const TypeName& t : kBaseTypes)
        if (type & t.bit) {
            base = t.name;
            break;
        }
    buffer[0] = 0;
    StrAppend(sizeof(buffer), base, buffer);
    for (const TypeName& t : kFlags)
        if (type & t.bit) StrAppend(sizeof(buffer), t.name, buffer);
    return buffer;
}

void LogDamage(const BaseEntity* target, const DamageInfo& damage) {
    // The target shows "n/a" when unnamed; the definition name is a fallback for inflictor and
    // attacker only.
    const char* targetName = target && target->GetName() && *target->GetName() ? target->GetName() : "n/a";
    ConsolePrintf("Damage to '%s': inflictor '%s', attacker '%s', type '%s', value %.3f", targetName,
                  DamageParty(damage.inflictor), DamageParty(damage.attacker), GetDamageTypeName(damage.type),
                  static_cast<double>(damage.amount));
}

}  // namespace vk2::ai
