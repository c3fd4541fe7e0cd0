// Tag points, the teleport point, spawn spots and the camera entity.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/files/page_pool.h"
#include "core/kernel/logger.h"
#include "core/math/matrix44.h"
#include "core/text/string_util.h"
#include "core/text/text_parse.h"
#include "entity/action_events.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/physics_overlaps.h"
#include "level/camera_entity.h"
#include "level/level_register.h"
#include "level/points.h"
#include "level/tag_point.h"
#include "platform/random.h"
#include "render/commands/debug_draw.h"
#include "script/script_method_args.h"

namespace vk2::ai {

// These stay null until RegisterPointClasses fills them, and the Cast methods below give null for
// every entity until then.
ClassInfo* TagPoint::s_record = nullptr;
ClassInfo* PointTeleport::s_record = nullptr;
ClassInfo* SpawnSpot::s_record = nullptr;
ClassInfo* CameraEntity::s_record = nullptr;

namespace {

// For level fields that are both saved and set by a key, the key being the last argument of
// DescProperty. A field without a key, such as m_locker, is only saved.
constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
constexpr size_t kTagPointPage = 32 * 1024;
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;

// --- The tag points' pool: made with the container, its pages freed with it.

std::unique_ptr<PagePool>& TagPointPool() {
    // The holder is a function static, so it exists at first use whatever the order of static
    // construction. It may hold no pool, which callers have to test.
    static std::unique_ptr<PagePool> pool;
    return pool;
}

// Makes the pool on first demand, so a tag point can be created even when no container hook has
// run. The blocks are exactly sizeof(TagPoint), too small for a larger derived class.
PagePool& EnsureTagPointPool() {
    std::unique_ptr<PagePool>& pool = TagPointPool();
    if (!pool) pool = std::make_unique<PagePool>(sizeof(TagPoint), kTagPointPage);
    return *pool;
}

void OnContainerCreated(EntityContainer*) { EnsureTagPointPool().Prepare(); }

// When points are still alive the pool is kept, and EnsureTagPointPool hands the same one to the
// next container.
void OnContainerDestroyed(EntityContainer*) {
    std::unique_ptr<PagePool>& pool = TagPointPool();
    // Every tag point went with the container; one still alive keeps its page.
    if (pool && pool->LiveObjects() == 0) pool.reset();
}

// Pairs with DestroyTagPoint: the memory belongs to the pool, so a tag point made here must go
// back through that function and not through delete.
vk2Unk* CreateTagPoint() {
    void* memory = EnsureTagPointPool().Take();
    if (!memory) return nullptr;
    return new (memory) TagPoint();
}

// The object must be a TagPoint, since the cast is unchecked. The destructor runs before Give
// because it still needs the point's handle to leave the list.
void DestroyTagPoint(vk2Unk* object) {
    if (!object) return;
    TagPoint* point = static_cast<TagPoint*>(object);
    point->~TagPoint();
    EnsureTagPointPool().Give(point);
}

// --- The list's prefix ranges.

TagPointList* List() {
    // Without a container there is no list. Every caller tests for null, the tag point's
    // destructor included.
    EntityContainer* container = GetEntityContainer();
    return container ? &container->TagPoints() : nullptr;
}

// The list holds handles and not pointers, so each access resolves one through the container. The
// result is null when the handle does not lead to a TagPoint, and callers must allow for that.
TagPoint* PointAt(const TagPointList& list, int i) {
    EntityContainer* container = GetEntityContainer();
    return container ? TagPoint::Cast(container->GetEntity(list.At(i))) : nullptr;
}

const char* NameAt(const TagPointList& list, int i) {
    TagPoint* p = PointAt(list, i);
    return p ? p->GetName() : nullptr;
}

bool HasPrefix(const char* name, const char* prefix, size_t length) {
    return name && StrCompareN(name, prefix, length) == 0;
}

// The half-open range [first, last) of the entries whose names begin with
// prefix: bisection on the sorted list, a scan of an unsorted one (then the
// range may hold others, which the callers skip by HasPrefix).
void PrefixRange(const TagPointList& list, const char* prefix, int& first, int& last) {
    first = 0;
    last = list.Count();
    // With no prefix, or with an unsorted list, the whole list is the answer.
    if (!prefix || !*prefix || !list.IsSorted()) return;
    const size_t length = std::strlen(prefix);
    // Unresolved handles sort last: treat a null name as above every prefix.
    auto below = [&](int i) {
        const char* n = NameAt(list, i);
        return n && StrCompareN(n, prefix, length) < 0;
    };
    auto atOrBelow = [&](int i) {
        const char* n = NameAt(list, i);
        return n && StrCompareN(n, prefix, length) <= 0;
    };
    // The first search finds the first name not below the prefix. With A, ExplorePoint1,
    // ExplorePoint2, Zed and the prefix ExplorePoint, mid goes 2, 1, 0 and lo ends at 1. The
    // second search then tries 2 and 3 and ends at 3, which gives the range [1, 3).
    int lo = 0, hi = list.Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (below(mid)) lo = mid + 1;
        else hi = mid;
    }
    first = lo;
    // Only hi is reset. Entries before first are already known to be below the prefix, so the
    // second search can go on from lo.
    hi = list.Count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (atOrBelow(mid)) lo = mid + 1;
        else hi = mid;
    }
    last = lo;
}

// Calls fn for each live tag point whose name begins with prefix, in list order, until fn returns
// false. A null or empty prefix matches every point. The range is fixed before the loop, so fn
// must not add points to the list or remove them.
template <typename Fn>
void ForEachInRange(const char* prefix, Fn fn) {
    TagPointList* list = List();
    if (!list) return;
    int first = 0, last = 0;
    PrefixRange(*list, prefix, first, last);
    const size_t length = prefix ? std::strlen(prefix) : 0;
    for (int i = first; i < last; ++i) {
        TagPoint* p = PointAt(*list, i);
        if (!p || p->IsRemoved()) continue;
        if (length && !HasPrefix(p->GetName(), prefix, length)) continue;
        if (!fn(p)) return;
    }
}

float DistanceSquared(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// --- TagPoint.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& TagPoint::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_type", offsetof(TagPoint, m_type), PROP_INT, kLevel, "type"),
        DescProperty("m_locker", offsetof(TagPoint, m_locker), PROP_HANDLE, DescFlags::kSaved, nullptr),
    };
    // The number is the length of the entries array and must change with it. The last argument
    // links to the base class's description, so only the fields added here are listed.
    static const ClassDesc desc{entries, 2, "TagPoint", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& PointTeleport::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_target", offsetof(PointTeleport, m_target), PROP_NAME, kLevel, "target"),
        DescAction("ActionTeleport", "Teleport", static_cast<ActionHandler>(&PointTeleport::ActionTeleport)),
    };
    static const ClassDesc desc{entries, 2, "PointTeleport", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& SpawnSpot::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_dirType", offsetof(SpawnSpot, m_dirType), PROP_INT, kLevel, "spawn_dir"),
    };
    static const ClassDesc desc{entries, 1, "SpawnSpot", &BaseEntity::StaticClassDesc()};
    return desc;
}

// The fov key is in degrees but m_fov is in radians. SetProperty and GetProperty below catch that
// key and convert it before BaseEntity sees it.
const ClassDesc& CameraEntity::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_dof", offsetof(CameraEntity, m_dof), PROP_BOOL, kLevel, "dof"),
        DescProperty("m_dofFarPlane", offsetof(CameraEntity, m_dofFarPlane), PROP_FLOAT, kLevel, "dofFarPlane"),
        DescProperty("m_dofNearPlane", offsetof(CameraEntity, m_dofNearPlane), PROP_FLOAT, kLevel, "dofNearPlane"),
        DescProperty("m_dofFocusPlane", offsetof(CameraEntity, m_dofFocusPlane), PROP_FLOAT, kLevel,
                     "dofFocusPlane"),
        DescProperty("m_dofMaxBlur", offsetof(CameraEntity, m_dofMaxBlur), PROP_FLOAT, kLevel, "dofMaxBlur"),
        DescProperty("m_fov", offsetof(CameraEntity, m_fov), PROP_FLOAT, kLevel, "fov"),
        DescProperty("m_aimObjName", offsetof(CameraEntity, m_aimObjName), PROP_NAME, kLevel, "aimObj"),
    };
    static const ClassDesc desc{entries, 7, "CameraEntity", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// IsKindOf takes the record by reference, so a null record has to be ruled out before the call.
TagPoint* TagPoint::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<TagPoint*>(entity) : nullptr;
}

// The point does not enter the container's list here, because it has no handle yet; Precache adds
// it.
TagPoint::TagPoint() {
    if (!s_record) RegisterPointClasses();
    if (s_record) SetClassInfo(s_record);
    m_color = 0xFF0000FFu;
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
}

// Covers a point destroyed without a call to Remove, whose handle would otherwise stay in the
// list.
TagPoint::~TagPoint() {
    if (TagPointList* list = List()) list->Remove(GetHandle());
}

bool TagPoint::Precache() {
    const bool ok = BaseEntity::Precache();
    // The container gave the handle just before; a loaded game precaches
    // again, and a listed handle is not added twice.
    if (TagPointList* list = List(); list && GetHandle() != kNoEntity) list->Add(GetHandle());
    return ok;
}

// Leaves the list at once and does not wait for the destructor, so FindByName, which has no test
// for removed points, stops finding it.
void TagPoint::Remove() {
    BaseEntity::Remove();
    if (TagPointList* list = List()) list->Remove(GetHandle());
}

void TagPoint::DrawDebug() {
    const Vec3 p = GetPos();
    // Types 1 to 4 show a direction line, with type 4 in its own colour. Any other type shows the
    // full axes of its transform.
    if (m_type >= 1 && m_type <= 4) {
        const uint32_t colour = m_type == 4 ? 0xFF00FFFFu : 0xFF00FF00u;
        rend::DebugDrawPoint(p, 0.3f, 0.6f, colour);
        rend::DebugDrawLine(p, p + GetDirection(), colour);
    } else {
        rend::DebugDrawPoint(p, 0.3f, 0.6f, 0xFF0000FFu);
        rend::DebugDrawAxes(GetWorldTransform());
    }
}

// Finds an exact name; of several equal names the first in the list wins. In a sorted list of a,
// c, e a search for c ends at index 1. A search for d ends at index 2, where e fails the final
// comparison, so the result is null. An unresolved handle counts as above every name, which agrees
// with PrefixRange.
TagPoint* TagPoint::FindByName(const char* name) {
    TagPointList* list = List();
    if (!list || !name) return nullptr;
    if (list->IsSorted()) {
        int lo = 0, hi = list->Count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            const char* n = NameAt(*list, mid);
            if (n && StrCompare(n, name) < 0) lo = mid + 1;
            else hi = mid;
        }
        TagPoint* p = lo < list->Count() ? PointAt(*list, lo) : nullptr;
        return p && StrCompare(p->GetName(), name) == 0 ? p : nullptr;
    }
    for (int i = 0; i < list->Count(); ++i) {
        TagPoint* p = PointAt(*list, i);
        if (p && StrCompare(p->GetName(), name) == 0) return p;
    }
    return nullptr;
}

// The candidates are gathered first, because the range may hold entries that are skipped and the
// true count is known only after the scan. With 5 candidates a random value of 12 picks index 2.
// An empty or null prefix draws from all points.
TagPoint* TagPoint::GetRandom(const char* prefix) {
    std::vector<TagPoint*> range;
    ForEachInRange(prefix, [&](TagPoint* p) {
        range.push_back(p);
        return true;
    });
    if (range.empty()) return nullptr;
    return range[static_cast<size_t>(plat::Random()) % range.size()];
}

// Fills out in list order, not nearest first, and stops at maxCount, so a nearer point later in
// the list can be missed. The array needs room for maxCount pointers. A radius of 10 compares
// against 100, and a point at exactly 10 is left out.
int TagPoint::FindNear(const Vec3& position, float radius, int maxCount, TagPoint** out, const char* prefix) {
    if (!out || maxCount <= 0) return 0;
    const float r2 = radius * radius;
    int count = 0;
    ForEachInRange(prefix, [&](TagPoint* p) {
        if (DistanceSquared(p->GetPos(), position) < r2) out[count++] = p;
        // Stopping as soon as the array is full keeps the next write in bounds; the check on
        // maxCount above guarantees room for the first one.
        return count < maxCount;
    });
    return count;
}

// Takes points farther than 2 units and nearer than radius, so a radius of 2 or less finds none.
// The caller's array must hold kMaxExplorePoints pointers.
int TagPoint::FindExplorePoints(const Vec3& position, float radius, TagPoint** out) {
    if (!out) return 0;
    const float r2 = radius * radius;
    int count = 0;
    ForEachInRange("ExplorePoint", [&](TagPoint* p) {
        const float d2 = DistanceSquared(p->GetPos(), position);
        if (d2 > 4.0f && d2 < r2) out[count++] = p;
        return count < kMaxExplorePoints;
    });
    return count;
}

// Stores a handle and not a pointer; a null entity clears the lock. An earlier locker is
// overwritten without a check.
void TagPoint::SetLocker(BaseEntity* entity, TagPoint* point) {
    if (point) point->m_locker = entity ? entity->GetHandle() : kNoEntity;
}

// Has to run before a container is created for the pool to be prepared with it; otherwise the
// first CreateTagPoint makes the pool.
void InstallTagPointPoolHooks() {
    EntityContainerLifeHooks hooks;
    hooks.created = &OnContainerCreated;
    hooks.destroyed = &OnContainerDestroyed;
    AddEntityContainerLifeHooks(hooks);
}

// Looks at the holder directly, so asking for the count never makes a pool.
size_t LiveTagPoints() {
    const std::unique_ptr<PagePool>& pool = TagPointPool();
    return pool ? pool->LiveObjects() : 0;
}

// --- PointTeleport.

PointTeleport::PointTeleport() {
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetUpdating(false);
}

// Gives the target this point's position and a rotation built from its direction alone. The
// target's former rotation is replaced, and a roll of this point is not passed on. Nothing happens
// when the target does not resolve.
void PointTeleport::ActionTeleport(const ActionArgs& args) {
    BaseEntity* target = ResolveEventTarget(m_target.CStr(), args.activator, args.caller);
    if (!target) return;
    Matrix44 m;
    m.SetFromDirection(GetDirection());
    m.SetTranslation(GetPos());
    target->SetTransform(m);
}

void PointTeleport::DrawDebug() {
    const Vec3 p = GetPos();
    rend::DebugDrawPoint(p, 0.3f, 0.6f, 0xFF00FF00u);
    rend::DebugDrawLine(p, p + GetDirection(), 0xFFFFFFFFu);
}

// --- SpawnSpot.

namespace {

// Pointers the list does not own: the constructor adds a spot and the destructor takes it out.
// Removal shifts later entries down, so an index is not a lasting name for a spot.
std::vector<SpawnSpot*>& SpawnSpots() {
    static std::vector<SpawnSpot*> spots;
    return spots;
}

// Dereferences the record, so it needs a registered class. The script methods that use it are
// handed over in the same call that makes the record.
SpawnSpot* SpotSelf(ScriptMethodArgs* a) { return a->Self<SpawnSpot>(*SpawnSpot::s_record); }

// The return value is the number of results pushed: 1 for the getters, 0 for setters such as
// ScriptSetFov. Without a valid self a fixed direction is pushed, so the script still gets a
// vector.
int ScriptGetSpawnDir(ScriptMethodArgs* a) {
    SpawnSpot* self = SpotSelf(a);
    a->PushVec3(self ? self->GetSpawnDir() : Vec3{0.0f, 0.0f, -1.0f});
    return 1;
}
int ScriptIsVisible(ScriptMethodArgs* a) {
    SpawnSpot* self = SpotSelf(a);
    a->PushBool(self && self->IsVisible());
    return 1;
}
int ScriptIsBusy(ScriptMethodArgs* a) {
    SpawnSpot* self = SpotSelf(a);
    a->PushBool(self && self->IsBusy());
    return 1;
}

// No count is passed along with the table, so the null pair has to stay last to mark its end.
const ScriptMethod kSpawnSpotMethods[] = {
    {"GetSpawnDir", ScriptGetSpawnDir},
    {"IsVisible", ScriptIsVisible},
    {"IsBusy", ScriptIsBusy},
    {nullptr, nullptr},
};

}  // namespace

SpawnSpot* SpawnSpot::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<SpawnSpot*>(entity) : nullptr;
}

SpawnSpot::SpawnSpot() {
    if (!s_record) RegisterPointClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
    SetLocalBounds({-2.0f, -2.0f, -2.0f}, {2.0f, 2.0f, 2.0f});
    std::vector<SpawnSpot*>& spots = SpawnSpots();
    // Testing before the push keeps the list within the limit. A spot beyond it still exists as an
    // entity, but Count and At do not know it.
    if (static_cast<int>(spots.size()) >= kMaxSpawnSpots) {
        VK2_ERROR("Too many SpawnSpots on level (maximum allowed '%d')", kMaxSpawnSpots);
        return;
    }
    spots.push_back(this);
}

// Does nothing to the list for a spot that was refused at the limit.
SpawnSpot::~SpawnSpot() {
    std::vector<SpawnSpot*>& spots = SpawnSpots();
    spots.erase(std::remove(spots.begin(), spots.end(), this), spots.end());
}

int SpawnSpot::Count() { return static_cast<int>(SpawnSpots().size()); }

SpawnSpot* SpawnSpot::At(int index) {
    return index >= 0 && index < Count() ? SpawnSpots()[static_cast<size_t>(index)] : nullptr;
}

// Type 0 gives the spot's own direction, type 1 a new random one at each call, and any other value
// a fixed one. A caller that needs one steady direction for type 1 must keep the result.
Vec3 SpawnSpot::GetSpawnDir() {
    if (m_dirType == 0) return GetDirection();
    if (m_dirType == 1) {
        // Maps 0 to -pi and 32767 to pi, as 32767 * 0.00019175345 is about 6.28319, a full turn.
        const float angle = static_cast<float>(plat::Random()) * 0.00019175345f - 3.14159265f;
        Matrix44 turn;
        turn.SetRotationY(angle);
        const Matrix44 m = Matrix44::Multiply(GetWorldTransform(), turn);
        // Forward is the negated third row. For an identity matrix that gives 0, 0, -1, the same
        // as the fallback below.
        const Vec3 row = m.GetRow(2);
        return {-row.x, -row.y, -row.z};
    }
    return {0.0f, 0.0f, -1.0f};
}

bool SpawnSpot::IsVisible() const { return IsRenderedThisFrame(0xFFFFFFFFu); }

bool SpawnSpot::IsBusy() { return PhysicsTestSphere(true, 3, 0x6000, GetPos(), 2.0f); }

// --- CameraEntity.

namespace {

CameraEntity* CameraSelf(ScriptMethodArgs* a) { return a->Self<CameraEntity>(*CameraEntity::s_record); }

// Scripts read and write the stored value, so they work in radians, unlike the fov key.
int ScriptGetFov(ScriptMethodArgs* a) {
    CameraEntity* self = CameraSelf(a);
    a->PushFloat(self ? self->m_fov : 0.0f);
    return 1;
}
int ScriptSetFov(ScriptMethodArgs* a) {
    if (CameraEntity* self = CameraSelf(a)) self->m_fov = a->GetFloat(1);
    return 0;
}
int ScriptGetAimObjectName(ScriptMethodArgs* a) {
    CameraEntity* self = CameraSelf(a);
    a->PushString(self ? self->m_aimObjName.CStr() : "");
    return 1;
}
int ScriptSetAimObjectName(ScriptMethodArgs* a) {
    // A call without a name passes null, which SetAimObjectName turns into an empty name.
    if (CameraEntity* self = CameraSelf(a)) self->SetAimObjectName(a->Count() > 1 ? a->GetString(1) : nullptr);
    return 0;
}

const ScriptMethod kCameraEntityMethods[] = {
    {"GetFov", ScriptGetFov},
    {"SetFov", ScriptSetFov},
    {"GetAimObjectName", ScriptGetAimObjectName},
    {"SetAimObjectName", ScriptSetAimObjectName},
    {nullptr, nullptr},
};

}  // namespace

CameraEntity* CameraEntity::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<CameraEntity*>(entity) : nullptr;
}

CameraEntity::CameraEntity() {
    if (!s_record) RegisterPointClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(false);
}

// The text 90 is stored as 90 * 0.017453292, about 1.5708. Null text stores 0. Every other key
// goes to the base class.
bool CameraEntity::SetProperty(const char* key, const char* text) {
    if (key && std::strcmp(key, "fov") == 0) {
        // Given in degrees, kept in radians.
        m_fov = (text ? StrToFloat(text) : 0.0f) * kDegToRad;
        return true;
    }
    return BaseEntity::SetProperty(key, text);
}

// The inverse of SetProperty: a stored 1.5708 is reported as about 90.
bool CameraEntity::GetProperty(const char* key, Variant& value) {
    if (key && std::strcmp(key, "fov") == 0) {
        value.SetFloat(m_fov * kRadToDeg);
        return true;
    }
    return BaseEntity::GetProperty(key, value);
}

void CameraEntity::SetAimObjectName(const char* name) { m_aimObjName = name ? name : ""; }

// --- Records.

void RegisterPointClasses() {
    TagPoint::s_record = FillEntityClassRecord("TagPoint", sizeof(TagPoint), &CreateTagPoint, nullptr);
    // Tag points live in pool memory, so the record needs the matching destroy function. The other
    // classes here are made by CreateClassInstance and keep what FillEntityClassRecord set up.
    if (TagPoint::s_record) TagPoint::s_record->destroy = &DestroyTagPoint;
    PointTeleport::s_record = FillEntityClassRecord("PointTeleport", sizeof(PointTeleport),
                                                    &CreateClassInstance<PointTeleport>, nullptr);
    SpawnSpot::s_record = FillEntityClassRecord("SpawnSpot", sizeof(SpawnSpot), &CreateClassInstance<SpawnSpot>,
                                                kSpawnSpotMethods);
    CameraEntity::s_record = FillEntityClassRecord("CameraEntity", sizeof(CameraEntity),
                                                   &CreateClassInstance<CameraEntity>, kCameraEntityMethods);
    InstallTagPointPoolHooks();
}

}  // namespace vk2::ai
