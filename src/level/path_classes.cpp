// Paths and the entity that travels along one.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/clock/game_clock.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/text/text_parse.h"
#include "entity/road_map.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/game_logic.h"
#include "entity/level_document.h"
#include "level/level_register.h"
#include "level/path_object.h"
#include "render/commands/debug_draw.h"
#include "script/script_method_args.h"
#include "world/scene.h"

namespace vk2::ai {

// Both records stay null until RegisterPathClasses runs, and Cast returns null for as long as its
// record is null.
ClassInfo* PathObject::s_record = nullptr;
ClassInfo* PathTrackedEntity::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;

// An absent attribute gives null, while an empty one gives an empty text; HasText treats the two
// alike.
const char* Attr(xml::Node node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    return a ? a.value() : nullptr;
}

bool HasText(const char* text) { return text && *text; }

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

// The level document of a saved game's paths: read by the first path that
// loads, released once every such path has taken its children from it.
struct SavedPathDocument {
    xml::Document doc;
    // Set before the load is tried, so a file that fails is not read and reported again by each
    // further path.
    bool read = false;
    bool usable = false;
    // Paths counted in by LoadRuntime and not yet counted out by BindToSavedParent or the
    // destructor.
    int waiting = 0;
};

// Returns the owning pointer by reference, so callers can create or free the state through it;
// null means that no document is held.
std::unique_ptr<SavedPathDocument>& SavedDocument() {
    static std::unique_ptr<SavedPathDocument> state;
    return state;
}

// The entity node of that name in the running level's document, or none.
xml::Node SavedNodeOf(const char* name) {
    std::unique_ptr<SavedPathDocument>& state = SavedDocument();
    if (!state) state = std::make_unique<SavedPathDocument>();
    if (!state->read) {
        state->read = true;
        const GameLogic* logic = GetGameLogic();
        const std::string file = LevelDocumentPath(logic ? logic->levelPath.CStr() : "");
        std::string reason;
        const LevelDocumentStatus status = LoadLevelDocument(file.c_str(), state->doc, reason);
        state->usable = status == LevelDocumentStatus::kLoaded;
        if (!state->usable && !reason.empty()) VK2_ERROR("%s", reason.c_str());
    }
    // A failed load gives an empty node, which LoadRuntime treats like a path that is missing from
    // the document.
    if (!state->usable || !name) return {};
    // Only direct Entity children of the container are compared, and the first of several equal
    // names wins.
    xml::Node container = LevelDocumentScene(state->doc).child("EntityContainer");
    for (xml::Node e = container.child("Entity"); e; e = e.next_sibling("Entity"))
        if (std::strcmp(e.attribute("Name").value(), name) == 0) return e;
    return {};
}

void ReleaseSavedDocument() { SavedDocument().reset(); }

}  // namespace

// --- PathObject.

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& PathObject::StaticClassDesc() {
    static const ClassDescEntry entries[] = {
        DescProperty("m_defRadius", offsetof(PathObject, m_defRadius), PROP_FLOAT, kLevel, "default_size"),
        DescProperty("m_pathType", offsetof(PathObject, m_pathType), PROP_INT, kLevel, "path_type"),
        DescProperty("m_unidirectionalRoad", offsetof(PathObject, m_unidirectionalRoad), PROP_BOOL, kLevel,
                     "unidirectional_road"),
    };
    // The entry count is written by hand: adding a property means raising the 3 as well.
    static const ClassDesc desc{entries, 3, "PathObject", &BaseEntity::StaticClassDesc()};
    return desc;
}

const ClassDesc& PathTrackedEntity::StaticClassDesc() {
    // m_path is saved but has no level key, since a level gives the path by name and PostSpawn
    // turns that name into the handle. The count of 4 below must follow the number of entries.
    static const ClassDescEntry entries[] = {
        DescProperty("m_pathName", offsetof(PathTrackedEntity, m_pathName), PROP_NAME, kLevel, "path_name"),
        DescProperty("m_timeBetweenWaypoints", offsetof(PathTrackedEntity, m_timeBetweenWaypoints), PROP_FLOAT,
                     kLevel, "time_between_wp"),
        DescProperty("m_path", offsetof(PathTrackedEntity, m_path), PROP_HANDLE, DescFlags::kSaved, nullptr),
        DescAction("ActionSetPath", "SetPath", static_cast<ActionHandler>(&PathTrackedEntity::ActionSetPath),
                   PROP_NAME),
    };
    static const ClassDesc desc{entries, 4, "PathTrackedEntity", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

// Classes derived from PathObject pass too. The kind check must come first, as the static_cast
// itself verifies nothing.
PathObject* PathObject::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<PathObject*>(entity) : nullptr;
}

PathObject::PathObject() {
    // A path built before registration registers both classes of this unit itself, so it does not
    // start without a record.
    if (!s_record) RegisterPathClasses();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNothingToRender, true);
    SetUpdating(false);
    // The road map receives the path while it still has no points; they arrive in Load or
    // LoadRuntime.
    if (RoadMap* roads = GetRoadMap()) roads->AddPath(this);
}

PathObject::~PathObject() {
    if (RoadMap* roads = GetRoadMap()) roads->RemovePath(this);
    // A path destroyed between LoadRuntime and BindToSavedParent gives its count back here,
    // otherwise the document would stay in memory.
    if (m_awaitsSavedDocument) {
        std::unique_ptr<SavedPathDocument>& state = SavedDocument();
        if (state && --state->waiting <= 0) ReleaseSavedDocument();
    }
}

// Starts from empty lists but fills them as it goes, so after a false return they hold the
// children read before the bad one.
bool PathObject::ReadChildren(xml::Node node) {
    m_points.clear();
    m_pendingNames.clear();
    for (xml::Node child = node.first_child(); child; child = child.next_sibling()) {
        // Comments and plain text between the elements are passed over.
        if (child.type() != pugi::node_element) continue;
        if (std::strcmp(child.name(), "Point") == 0) {
            const char* p = Attr(child, "p");
            if (!HasText(p)) {
                VK2_ERROR("PathObject '%s': a point without 'p'", GetName());
                return false;
            }
            float v[3] = {0.0f, 0.0f, 0.0f};
            // The finite checks matter because one NaN or infinite coordinate would spread into
            // the bounds and all later distances.
            if (ParseFloats(p, v, 3) < 3 || !std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
                VK2_ERROR("PathObject '%s': bad point '%s'", GetName(), p);
                return false;
            }
            PathPoint point;
            point.position = {v[0], v[1], v[2]};
            const char* lb = Attr(child, "lb");
            const char* rb = Attr(child, "rb");
            // A border left out stays at -1, which makes FinishPoints carry on the width of the
            // point before.
            if (HasText(lb)) point.leftBorder = StrToFloat(lb);
            if (HasText(rb)) point.rightBorder = StrToFloat(rb);
            // A border that is not a number counts as not given.
            if (!std::isfinite(point.leftBorder)) point.leftBorder = -1.0f;
            if (!std::isfinite(point.rightBorder)) point.rightBorder = -1.0f;
            m_points.push_back(point);
        } else if (std::strcmp(child.name(), "FollowingPath") == 0) {
            const char* name = Attr(child, "name");
            if (!HasText(name)) {
                VK2_ERROR("PathObject '%s': a following path without a name", GetName());
                return false;
            }
            // Tested before adding, so four names fit the fixed array of handles and a fifth fails
            // the read.
            if (static_cast<int>(m_pendingNames.size()) >= kMaxFollowingPaths) {
                VK2_ERROR("PathObject '%s': more than %d following paths", GetName(), kMaxFollowingPaths);
                return false;
            }
            // Only the name is kept for now, because the path it names may not exist yet;
            // ResolveFollowing looks it up later.
            m_pendingNames.emplace_back(name);
        }
    }
    return true;
}

// Needs the points and the world transform in place, so it runs after the base class has loaded
// and ReadChildren has finished.
void PathObject::FinishPoints() {
    // Level attributes are read without SetProperty: a width out of the float
    // range would spread into the bounds and the scene's boxes.
    if (!std::isfinite(m_defRadius)) {
        VK2_ERROR("PathObject '%s': bad 'default_size', %.1f used", GetName(), 5.0);
        m_defRadius = 5.0f;
    }
    const Matrix44& m = GetWorldTransform();
    const Vec3 origin = m.GetTranslation();
    // The rows serve as the entity's axes: a dot product with each turns a world offset into local
    // coordinates, which holds for a transform without scale.
    const Vec3 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2);
    // The box starts as a small cube round the entity's origin, so it contains the origin even
    // when all points lie far away.
    Vec3 lo{-1.0f, -1.0f, -1.0f};
    Vec3 hi{1.0f, 1.0f, 1.0f};
    float left = m_defRadius;
    float right = m_defRadius;
    // Borders carry forward from point to point. With a default of 5 and an 'lb' of 2 on the
    // second of three points, left is 5, 2, 2 while right stays 5.
    for (size_t i = 0; i < m_points.size(); ++i) {
        PathPoint& p = m_points[i];
        if (p.leftBorder >= 0.0f) left = p.leftBorder;
        if (p.rightBorder >= 0.0f) right = p.rightBorder;
        const Vec3 d = p.position - origin;
        const Vec3 local{Dot(d, r0), Dot(d, r1), Dot(d, r2)};
        // The wider side is used in both horizontal directions. A point at local (10, 0, 0) with
        // width 5 stretches the box to x 15, y -5 to 5 and z -5 to 5.
        const float w = left > right ? left : right;
        const Vec3 ext{w, 5.0f, w};
        lo = {std::fmin(lo.x, local.x - ext.x), std::fmin(lo.y, local.y - ext.y), std::fmin(lo.z, local.z - ext.z)};
        hi = {std::fmax(hi.x, local.x + ext.x), std::fmax(hi.y, local.y + ext.y), std::fmax(hi.z, local.z + ext.z)};
        // Running length: points (0, 0, 0), (3, 0, 0) and (3, 0, 4) get distances 0, 3 and 7.
        // GetPointAlong searches these values, so they must never fall from one point to the next.
        p.distance = i == 0 ? 0.0f : m_points[i - 1].distance + Length(p.position - m_points[i - 1].position);
    }
    SetLocalBounds(lo, hi);
}

bool PathObject::Load(xml::Node node) {
    // The base class goes first because FinishPoints and the fallback point below use the position
    // it reads.
    if (!BaseEntity::Load(node)) return false;
    if (!ReadChildren(node)) return false;
    if (m_points.empty()) {
        // The load fails here, yet the path keeps one point at its own position, so the list is
        // not left empty.
        PathPoint own;
        own.position = GetPos();
        m_points.push_back(own);
        VK2_ERROR("'%s' has no points", GetName());
        return false;
    }
    FinishPoints();
    return true;
}

bool PathObject::Save(xml::Node node) {
    if (!BaseEntity::Save(node)) return false;
    char text[128];
    for (const PathPoint& p : m_points) {
        xml::Node child = xml::AppendChild(node, "Point");
        std::snprintf(text, sizeof(text), "%.3f %.3f %.3f", double(p.position.x), double(p.position.y),
                      double(p.position.z));
        child.append_attribute("p") = text;
        // Only borders that were given are written, 0 included. Writing the inherited width
        // instead would pin it to this point on the next load.
        if (p.leftBorder >= 0.0f) {
            std::snprintf(text, sizeof(text), "%0.2f", double(p.leftBorder));
            child.append_attribute("lb") = text;
        }
        if (p.rightBorder >= 0.0f) {
            std::snprintf(text, sizeof(text), "%0.2f", double(p.rightBorder));
            child.append_attribute("rb") = text;
        }
    }
    // Names come from the resolved handles, not from m_pendingNames; a following path that no
    // longer exists is left out.
    EntityContainer* container = GetEntityContainer();
    for (int i = 0; i < m_followingCount; ++i) {
        BaseEntity* next = container ? container->GetEntity(m_following[i]) : nullptr;
        if (!next) continue;
        xml::AppendChild(node, "FollowingPath").append_attribute("name") = next->GetName();
    }
    return true;
}

// Turns pending names into handles and stops at the first bad one, keeping those already found.
// After success the name list is empty, so another call adds nothing.
bool PathObject::ResolveFollowing() {
    EntityContainer* container = GetEntityContainer();
    for (const FixedString<59>& name : m_pendingNames) {
        BaseEntity* next = container ? container->GetEntityByName(name.CStr()) : nullptr;
        // The record must be exactly PathObject's, unlike in Cast, which also accepts derived
        // classes.
        if (!next || next->GetClassInfo() != s_record || m_followingCount >= kMaxFollowingPaths) {
            VK2_ERROR("'%s': Wrong following path '%s'", GetName(), name.CStr());
            return false;
        }
        m_following[m_followingCount++] = next->GetHandle();
    }
    m_pendingNames.clear();
    return true;
}

// Names are resolved here and not in Load, since a following path may stand later in the level
// than this one.
bool PathObject::PostSpawn() { return ResolveFollowing(); }

void PathObject::LoadRuntime(SaveGame& save) {
    BaseEntity::LoadRuntime(save);
    // Points and following paths are not in the save image: they come again
    // from this path's node of the level's document.
    m_points.clear();
    m_pendingNames.clear();
    // ResolveFollowing appends at this count, so without the reset old handles would stay in front
    // of the new ones.
    m_followingCount = 0;
    xml::Node node = SavedNodeOf(GetName());
    // The flag makes a path count once even if it loads twice. SavedNodeOf has created the state
    // by now, so the pointer below is not null.
    if (!m_awaitsSavedDocument) {
        m_awaitsSavedDocument = true;
        ++SavedDocument()->waiting;
    }
    if (!node) {
        VK2_ERROR("PathObject '%s': no node in the level's document", GetName());
    } else if (!ReadChildren(node)) {
        // A half-read node is dropped whole, and the path falls back to the single point below.
        m_points.clear();
        m_pendingNames.clear();
    }
    // Unlike Load, this cannot report failure, so the path goes on with one point at its own
    // position.
    if (m_points.empty()) {
        PathPoint own;
        own.position = GetPos();
        m_points.push_back(own);
        VK2_ERROR("'%s' has no points", GetName());
    }
    FinishPoints();
}

// Second stage after LoadRuntime: names become handles, then the path gives up its share of the
// document. Paths that did not come through LoadRuntime leave early.
void PathObject::BindToSavedParent() {
    BaseEntity::BindToSavedParent();
    if (!m_awaitsSavedDocument) return;
    ResolveFollowing();
    // ResolveFollowing leaves the names in place when it fails; they are dropped here because its
    // result is ignored.
    m_pendingNames.clear();
    // Cleared before counting down, so the destructor does not count this path out a second time.
    m_awaitsSavedDocument = false;
    std::unique_ptr<SavedPathDocument>& state = SavedDocument();
    // With three paths loaded, waiting goes 3, 2, 1, 0 and the last one frees the document.
    if (state && --state->waiting <= 0) ReleaseSavedDocument();
}

void PathObject::DrawDebug() {
    // Types 1 to 6 replace the entity's own colour; any other value keeps it.
    uint32_t colour = m_color;
    switch (m_pathType) {
        case 1: colour = 0xFF00FF00u; break;
        case 2: colour = 0xFFFF0000u; break;
        case 3: colour = 0xFF0000FFu; break;
        case 4: colour = 0xFFFFFF00u; break;
        case 5: colour = 0xFF000000u; break;
        case 6: colour = 0xFF00FFFFu; break;
        default: break;
    }
    // Points are stored in world coordinates, so the boxes need no transform of the entity.
    Matrix44 identity;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const Vec3& p = m_points[i].position;
        rend::DebugBox box;
        box.min = {p.x - 0.5f, p.y - 0.5f, p.z - 0.5f};
        box.max = {p.x + 0.5f, p.y + 0.5f, p.z + 0.5f};
        rend::DebugDrawBox(box, identity, colour);
        if (i > 0) rend::DebugDrawLine(m_points[i - 1].position, p, colour);
    }
    if (cvars::road_drawBox.GetInt() != 0) BaseEntity::DrawDebug();
}

Vec3 PathObject::GetWayPoint(int index) const {
    // The range is checked while the index is still signed; a negative one would become huge after
    // the cast to size_t.
    if (index < 0 || index >= GetNum()) return {0.0f, 0.0f, 0.0f};
    return m_points[static_cast<size_t>(index)].position;
}

Vec3 PathObject::GetSegmentEnd(int index) const {
    const int count = GetNum();
    if (index < 0 || index >= count) return {0.0f, 0.0f, 0.0f};
    if (index + 1 < count) return m_points[static_cast<size_t>(index) + 1].position;
    const Vec3 last = m_points[static_cast<size_t>(index)].position;
    if (count < 2) return last;
    // For points (0, 0, 0) and (4, 0, 0), index 1 gives (5, 0, 0). If the last two points coincide
    // there is no direction, and the last point itself is returned.
    const Vec3 d = last - m_points[static_cast<size_t>(index) - 1].position;
    const float length = Length(d);
    return length > 0.0f ? last + d * (1.0f / length) : last;
}

// Projects the position onto each segment, clamps it to the ends and keeps the nearest. For points
// (0, 0, 0), (10, 0, 0), (10, 0, 10) and position (12, 0, 5), the second segment wins at distance
// 2, and (10 + 5) / 20 gives 0.75.
float PathObject::GetPointDistAlong(const Vec3& position) const {
    const int count = GetNum();
    if (count < 2) return 0.0f;
    float bestDistance = 0.0f;
    float bestAlong = 0.0f;
    float total = 0.0f;
    for (int i = 0; i + 1 < count; ++i) {
        const PathPoint& a = m_points[static_cast<size_t>(i)];
        const PathPoint& b = m_points[static_cast<size_t>(i) + 1];
        const Vec3 seg = b.position - a.position;
        const float length = Length(seg);
        total += length;
        float t = 0.0f;
        // The segment is normalised, so t is a length from a's position and not a fraction; it is
        // divided by length only to find the nearest point.
        if (length > 0.0f) t = Dot(position - a.position, seg * (1.0f / length));
        if (!(t >= 0.0f)) t = 0.0f;  // a position out of the float range: the segment's start
        if (t > length) t = length;
        const Vec3 nearest = length > 0.0f ? a.position + seg * (t / length) : a.position;
        const float distance = Length(position - nearest);
        // The first segment always sets the starting values, and on equal distances the earlier
        // segment stays.
        if (i == 0 || distance < bestDistance) {
            bestDistance = distance;
            bestAlong = a.distance + t;
        }
    }
    return total > 0.0f ? bestAlong / total : 0.0f;
}

Vec3 PathObject::GetPointAlong(float fraction) const {
    if (m_points.empty()) return const_cast<PathObject*>(this)->GetPos();
    // NaN fails every comparison below and would reach the interpolation, so it is caught first
    // and gives the first point.
    if (std::isnan(fraction)) {
        VK2_ERROR("percent must be in range [0.0f, 1.0f], and got %f", double(fraction));
        return m_points.front().position;
    }
    if (fraction < 0.0f || fraction > 1.0f)
        VK2_ERROR("percent must be in range [0.0f, 1.0f], and got %f", double(fraction));
    // Fractions outside the range have been logged but still work, clamped to the first or last
    // point.
    if (fraction <= 0.0f || m_points.size() == 1) return m_points.front().position;
    if (fraction >= 1.0f) return m_points.back().position;
    const float d = fraction * m_points.back().distance;
    // Finds the first point at or beyond d, starting at 1 so that a point before it exists. With
    // distances 0, 10, 20 and fraction 0.75, d is 15, lo ends at 2 and k is 0.5.
    size_t lo = 1, hi = m_points.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m_points[mid].distance < d) lo = mid + 1;
        else hi = mid;
    }
    const PathPoint& before = m_points[lo - 1];
    const PathPoint& at = m_points[lo];
    const float span = at.distance - before.distance;
    // Coinciding points have a span of 0, and the division is skipped for them.
    const float k = span > 0.0f ? (d - before.distance) / span : 0.0f;
    return before.position + (at.position - before.position) * k;
}

namespace {

// Dereferences the record, so the classes must be registered before a script method runs. The
// callers below handle a null result with a zero value.
PathObject* PathSelf(ScriptMethodArgs* a) { return a->Self<PathObject>(*PathObject::s_record); }

int ScriptGetNum(ScriptMethodArgs* a) {
    PathObject* self = PathSelf(a);
    a->PushInt(self ? self->GetNum() : 0);
    return 1;
}
int ScriptGetFullLength(ScriptMethodArgs* a) {
    PathObject* self = PathSelf(a);
    a->PushFloat(self ? self->GetFullLength() : 0.0f);
    return 1;
}
int ScriptGetWayPoint(ScriptMethodArgs* a) {
    PathObject* self = PathSelf(a);
    // The script's index goes through unchanged, so waypoints count from 0 in scripts too.
    a->PushVec3(self ? self->GetWayPoint(a->GetInt(1)) : Vec3{});
    return 1;
}
int ScriptGetPointDistAlong(ScriptMethodArgs* a) {
    PathObject* self = PathSelf(a);
    const float* v = self ? a->GetVec3(1) : nullptr;
    a->PushFloat(self && v ? self->GetPointDistAlong({v[0], v[1], v[2]}) : 0.0f);
    return 1;
}
int ScriptGetPointAlong(ScriptMethodArgs* a) {
    PathObject* self = PathSelf(a);
    a->PushVec3(self ? self->GetPointAlong(a->GetFloat(1)) : Vec3{});
    return 1;
}

// The table is passed on without a size, so the null pair must stay last.
const ScriptMethod kPathMethods[] = {
    {"GetNum", ScriptGetNum},
    {"GetFullLength", ScriptGetFullLength},
    {"GetWayPoint", ScriptGetWayPoint},
    {"GetPointDistAlong", ScriptGetPointDistAlong},
    {"GetPointAlong", ScriptGetPointAlong},
    {nullptr, nullptr},
};

}  // namespace

// --- PathTrackedEntity.

PathTrackedEntity::PathTrackedEntity() {
    if (!s_record) RegisterPathClasses();
    if (s_record) SetClassInfo(s_record);
    // Idle until PostSpawn or ActionSetPath finds a path and turns updating on.
    SetUpdating(false);
}

void PathTrackedEntity::Spawn(const ScriptDict& defTable) { BaseEntity::Spawn(defTable); }

bool PathTrackedEntity::PostSpawn() {
    if (!BaseEntity::PostSpawn()) return false;
    // An empty name is no error: the entity spawns idle and can get a path later through the
    // SetPath action.
    if (!m_pathName.IsEmpty()) {
        EntityContainer* container = GetEntityContainer();
        PathObject* path = PathObject::Cast(container ? container->GetEntityByName(m_pathName.CStr()) : nullptr);
        if (!path) {
            VK2_ERROR("Can not find path '%s' for PathTrackedEntity '%s'", m_pathName.CStr(), GetName());
            return false;
        }
        m_path = path->GetHandle();
        SetUpdating(true);
    }
    // Written as a negated comparison so that NaN is replaced as well; 0.05 becomes 0.1.
    if (!(m_timeBetweenWaypoints >= 0.1f)) m_timeBetweenWaypoints = 0.1f;
    m_timeLeft = m_timeBetweenWaypoints;
    return true;
}

void PathTrackedEntity::ActionSetPath(const ActionArgs& args) {
    const char* name = args.parameter.ToString();
    // An empty name is the way to stop: it clears the path, while an unknown name below only stops
    // the updates.
    if (!name || !*name) {
        SetUpdating(false);
        m_path = kNoEntity;
        return;
    }
    EntityContainer* container = GetEntityContainer();
    PathObject* path = PathObject::Cast(container ? container->GetEntityByName(name) : nullptr);
    if (!path) {
        VK2_ERROR("Can not find path '%s' for tornado '%s'", name, GetName());
        SetUpdating(false);
        return;
    }
    m_path = path->GetHandle();
    // A new path starts at its first waypoint with a full interval, whatever was left of the old
    // one.
    m_timeLeft = m_timeBetweenWaypoints;
    m_nextWaypoint = 0;
    SetUpdating(true);
}

void PathTrackedEntity::Think() {
    EntityContainer* container = GetEntityContainer();
    PathObject* path = PathObject::Cast(container ? container->GetEntity(m_path) : nullptr);
    // The handle is looked up on every call, since the path can be removed while the entity is
    // under way.
    if (!path || path->IsRemoved()) {
        SetUpdating(false);
        return;
    }
    const int count = path->GetNum();
    if (count < 2) return;
    // The index may lie past the end if the path now has fewer points than when it was advanced.
    if (m_nextWaypoint < 0 || m_nextWaypoint >= count) m_nextWaypoint = 0;
    const Vec3 position = GetPos();
    Vec3 target = rend::Scene::WrapPosition(path->GetWayPoint(m_nextWaypoint));
    // The entity keeps its own height and moves only horizontally.
    target.y = position.y;
    const float dt = GameClock::delta;
    // The frame reaches past the end of the interval: the entity lands on the waypoint and the
    // surplus is dropped. With 0.02 left and a step of 0.05, the 0.03 over is not carried on.
    if (dt > m_timeLeft) {
        SetPosition(target);
        m_timeLeft = m_timeBetweenWaypoints;
        // After the last waypoint the route goes back to waypoint 0.
        m_nextWaypoint = (m_nextWaypoint + 1) % count;
        return;
    }
    const float before = m_timeLeft;
    m_timeLeft -= dt;
    // Picks the copy of the target nearest to the entity across the wrapped world edge, so it
    // takes the short way; the result is wrapped back below.
    const Vec3 toward = rend::Scene::NearestWrappedPosition(target, position);
    // The share is taken of the time still left, which keeps the speed even: 1 of 10 seconds
    // covers a tenth, then 1 of 9 covers a ninth of the remaining nine tenths.
    const float k = before > 0.0f ? dt / before : 1.0f;
    SetPosition(rend::Scene::WrapPosition(position + (toward - position) * k));
}

// --- Records.

void RegisterPathClasses() {
    // Only PathObject gets a script method table. Both records are filled together, so either
    // constructor may trigger this call.
    PathObject::s_record = FillEntityClassRecord("PathObject", sizeof(PathObject), &CreateClassInstance<PathObject>,
                                                 kPathMethods);
    PathTrackedEntity::s_record = FillEntityClassRecord("PathTrackedEntity", sizeof(PathTrackedEntity),
                                                        &CreateClassInstance<PathTrackedEntity>, nullptr);
}

}  // namespace vk2::ai
