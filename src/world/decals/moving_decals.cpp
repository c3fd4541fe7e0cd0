/*
 * Lays a continuous strip of decal pieces behind a moving point. Each update spans a piece from
 * the last committed pose to the current one: while the path is nearly straight it is redrawn as a
 * frame decal, and once it bends enough, or a caller forces it, it is queued as a persistent decal
 * and becomes the start of the next piece. Direction, side ends, texture offset and fade carry
 * over between pieces so that they join up. Slots come from one fixed table shared by all calls.
 */
#include "world/decals/moving_decals.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "world/decals/decal_mapping.h"
#include "world/decals/decals_system.h"
#include "world/decals/level_decals.h"
#include "world/scene.h"
#include "world/scene_types.h"
#include "world/zone_queries.h"

namespace vk2::rend {

namespace {

// Slots at or above highWater have not been handed out since the last reset; released ones below
// it wait on freeStack and are reused first, newest first.
struct MovingTable {
    MovingDecal slots[kMaxMovingDecals];
    uint8_t freeStack[kMaxMovingDecals];
    int freeCount = 0;
    int highWater = 0;
};

MovingTable& Table()
{
    static MovingTable table;
    return table;
}

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Turns a slot number into its entry, or null when it is out of range or released, so the callers
// can ignore stale numbers.
MovingDecal* Slot(int slot)
{
    if (slot < 0 || slot >= kMaxMovingDecals)
        return nullptr;
    MovingDecal& m = Table().slots[slot];
    return m.inUse ? &m : nullptr;
}

// Sets the strip's two side points, halfWidth either side of p, across the direction. Needs
// direction, normal and halfWidth to be set already.
void SegmentAround(MovingDecal& m, const Vec3& p)
{
    const Vec3 n = m.direction.Cross(m.normal).GetNormalized();
    m.segmentStart = p - n * m.halfWidth;
    m.segmentEnd = p + n * m.halfWidth;
}

// The plane through `through` that holds the line, facing as `old` does.
DecalPlane PlaneThroughLine(const Vec3& linePoint, const Vec3& lineDir, const Vec3& through, const DecalPlane& old)
{
    // The cross product is perpendicular to both the line and the vector from the point to it, so
    // the plane holds both. The sign is then matched to the old plane to keep the same side
    // inside.
    Vec3 n = lineDir.Cross(linePoint - through).GetNormalized();
    if (n.Dot(old.n) < 0.0f)
        n = -n;
    return {n, n.Dot(through)};
}

// Finds where the line q + e * t crosses the plane through `on` with normal n. For q = 0, e =
// (0,2,0), n = (0,1,0) and `on` at height 3, t is 3 / 2 and the result is (0,3,0). A line parallel
// to the plane gives the fallback.
Vec3 MeetPlane(const Vec3& q, const Vec3& e, const Vec3& n, const Vec3& on, const Vec3& fallback)
{
    const float den = n.Dot(e);
    if (std::fabs(den) < 1e-12f)
        return fallback;
    return q + e * ((n.Dot(on) - n.Dot(q)) / den);
}

// A commit asks for persistent parts on each leaf's receiver; otherwise the parts last for this
// frame only. Requests keep a pointer to the leaf's targets, so that array must live until they
// are processed.
void QueueForLeaves(const BoundingBox& box, const DecalPlacement& p, bool commit)
{
    DecalsSystem* decals = GetDecalsSystem();
    SceneState& s = GetSceneState();
    if (!decals || !s.resultList)
        return;
    const uint32_t n = Scene::QueryLeavesByCellBox(box, s.resultList);
    for (uint32_t i = 0; i < n; ++i) {
        QuadTreeNode* leaf = s.resultList[i];
        const auto* targets = static_cast<const DecalSource*>(leaf->decalTargets);
        if (!targets || leaf->decalTargetCount == 0)
            continue;
        if (commit)
            decals->QueuePendingRequest(LeafDecalReceiver(decals, leaf), p, targets, leaf->decalTargetCount);
        else
            decals->QueueFrameDecalParts(targets, p, leaf->decalTargetCount);
    }
}

}  // namespace

const MovingDecal* Scene::GetMovingDecal(int slot) { return Slot(slot); }

int Scene::CountMovingDecals()
{
    const MovingTable& t = Table();
    int n = 0;
    for (int i = 0; i < t.highWater; ++i) n += t.slots[i].inUse ? 1 : 0;
    return n;
}

// Makes all slot numbers given out before invalid; the same numbers will be handed out again.
void Scene::ResetMovingDecals()
{
    MovingTable& t = Table();
    for (MovingDecal& m : t.slots) m = MovingDecal{};
    t.freeCount = 0;
    t.highWater = 0;
}

// Returns the slot, or -1 for an unknown description, bad input or a full table. The strip starts
// fading in, and nothing is drawn until the first update that moves far enough.
int Scene::AddMovingDecal(const Vec3& position, const Vec3& normal, const Vec3& direction, float width,
                          const char* name)
{
    DecalsSystem* decals = GetDecalsSystem();
    const DecalDescription* d = decals ? decals->FindDescription(name) : nullptr;
    if (!d || !Finite(position) || !Finite(normal) || !Finite(direction) || !std::isfinite(width) || !(width > 0.0f))
        return -1;
    MovingTable& t = Table();
    int slot;
    if (t.freeCount > 0)
        slot = t.freeStack[--t.freeCount];
    else if (t.highWater < kMaxMovingDecals)
        slot = t.highWater++;
    else
        return -1;
    MovingDecal& m = t.slots[slot];
    m = MovingDecal{};
    m.inUse = 1;
    m.description = d;
    m.lastPosition = m.position = position;
    m.lastNormal = m.normal = normal;
    m.lastDirection = m.direction = direction;
    m.halfWidth = width / 2;
    m.active = 1;
    m.fadingIn = 1;
    SegmentAround(m, position);
    return slot;
}

void Scene::UpdateMovingDecal(int slot, const Vec3& position, const Vec3& normal, const Vec3& direction, bool force)
{
    MovingDecal* mp = Slot(slot);
    if (!mp || !Finite(position) || !Finite(normal) || !Finite(direction))
        return;
    MovingDecal& m = *mp;
    const Vec3 r = NearestWrappedPosition(position, m.lastPosition);
    // An inactive strip only follows the point, so that it resumes from the current place and not
    // from where it faded out.
    if (!m.active) {
        m.lastPosition = m.position = r;
        m.lastNormal = m.normal = normal;
        m.lastDirection = m.direction = direction;
        SegmentAround(m, r);
        return;
    }
    const Vec3 delta = r - m.lastPosition;
    Vec3 dir = direction;
    // A step of up to about 0.1 units is too short for a stable direction. The pose is remembered
    // but lastPosition stays, so slow movement adds up until it passes the limit, even when force
    // is set.
    if (delta.LengthSq() <= 0.010000001f) {
        m.position = position;
        m.normal = normal;
        m.direction = dir;
        return;
    }
    const float dist = delta.Length();
    if (delta.Dot(dir) < 0.0f)
        dir = -dir;
    // Reversing the direction swaps left and right, so the side points are exchanged with it;
    // otherwise the piece would cross over itself.
    if (m.lastDirection.Dot(dir) < 0.0f) {
        m.lastDirection = -m.lastDirection;
        std::swap(m.segmentStart, m.segmentEnd);
    }
    // The front edge is cut halfway between the travel direction and the given one. On commit h
    // becomes lastDirection, so the next piece's back plane matches this front plane and the joint
    // has no gap.
    const Vec3 h = ((delta / dist + dir) / 2.0f).GetNormalized();
    const Vec3 s = delta.Cross(m.lastNormal).GetNormalized();
    const float hw = m.halfWidth;

    DecalsSystem* decals = GetDecalsSystem();
    DecalPlacement local;
    DecalPlacement& p = decals ? *decals->NextPlacement() : local;
    p.description = m.description;
    p.centre = (m.lastPosition + r) / 2.0f;
    p.halfSize = {hw, dist / 2, hw};
    p.direction = normal;
    p.uAxis = s;
    // The planes face inwards. Along the last normal the piece reaches 5 half widths below r and 1
    // above: with halfWidth 0.5, from 2.5 below to 0.5 above.
    p.planes[kPlanePosDir] = {m.lastNormal, m.lastNormal.Dot(r) - 5 * hw};
    p.planes[kPlaneNegDir] = {-m.lastNormal, -m.lastNormal.Dot(r) - hw};
    p.planes[kPlanePosU] = {s, s.Dot(r) - hw};
    p.planes[kPlaneNegU] = {-s, -s.Dot(r) - hw};
    p.planes[kPlaneNegV] = {-h, -h.Dot(r)};
    p.planes[kPlanePosV] = {m.lastDirection, m.lastDirection.Dot(m.lastPosition)};

    Vec3 q1, e1, q2, e2;
    // These are the lines where the front plane meets each side. Each side plane is then turned
    // about its line to pass through the previous piece's side point, which keeps the edges joined
    // in a bend.
    const bool side1 = IntersectPlanes(p.planes[kPlaneNegV], p.planes[kPlanePosU], &q1, &e1);
    const bool side2 = IntersectPlanes(p.planes[kPlaneNegV], p.planes[kPlaneNegU], &q2, &e2);
    if (side1)
        p.planes[kPlanePosU] = PlaneThroughLine(q1, e1, m.segmentStart, p.planes[kPlanePosU]);
    if (side2)
        p.planes[kPlaneNegU] = PlaneThroughLine(q2, e2, m.segmentEnd, p.planes[kPlaneNegU]);

    p.vRepeat = dist / hw;
    const float x = p.vRepeat + m.textureOffset;
    // Only the fraction is kept, for the next piece to continue the texture: dist 1.2 and
    // halfWidth 0.5 repeat 2.4 times, and with an offset of 0.9 the shift is 3.3 - 3 = 0.3.
    p.vShift = x - std::floor(x);
    p.alpha1 = m.fade;
    // The fade changes by 0.3 per unit travelled: from 0.5, one unit of fading in gives 0.8 at the
    // new end, while alpha1 keeps the old end's 0.5.
    float e = m.fade;
    if (m.fadingIn)
        e += 0.3f * dist;
    if (m.fadingOut)
        e -= 0.3f * dist;
    bool commit = force;
    // A strip that has faded out completely commits its last piece and stops; later updates only
    // follow the point until a fade call reactivates it.
    if (m.fadingOut && e <= 0.0f) {
        m.active = 0;
        commit = true;
    }
    p.alpha0 = e;

    BoundingBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (const Vec3& c : {m.lastPosition + s * hw, m.lastPosition - s * hw, r + s * hw, r - s * hw})
        for (int k = 0; k < 3; ++k) {
            box.min[k] = std::min(box.min[k], c[k]);
            box.max[k] = std::max(box.max[k], c[k]);
        }

    // Bend and length count together: with unit directions, a 60 degree turn commits beyond about
    // 0.24 units and a 10 degree one beyond about 1.4. A straight path stays a single growing
    // preview.
    if (commit || (1.0f - m.lastDirection.Dot(dir)) * delta.LengthSq() > 0.03f) {
        // The stored fade moves only on commit, because each preview is measured again from
        // lastPosition and would count the same distance twice.
        if (m.fadingIn) {
            m.fade += 0.3f * dist;
            if (m.fade > 1.0f)
                m.fadingIn = 0;
        }
        if (m.fadingOut) {
            m.fade -= 0.3f * dist;
            if (m.fade <= 0.0f)
                m.fadingOut = 0;
        }
        if (side1)
            m.segmentStart = MeetPlane(q1, e1, m.lastNormal, r, r + s * hw);
        if (side2)
            m.segmentEnd = MeetPlane(q2, e2, m.lastNormal, r, r - s * hw);
        QueueForLeaves(box, p, true);
        m.lastPosition = position;
        m.lastNormal = normal;
        m.lastDirection = h;
        m.textureOffset = p.vShift;
    } else {
        if (!m.fadingIn && !m.fadingOut) {
            p.alpha1 = 2 * dist;
            p.alpha0 = 0;
        }
        QueueForLeaves(box, p, false);
    }
    m.position = position;
    m.normal = normal;
    m.direction = dir;
}

void Scene::FadeOutMovingDecal(int slot)
{
    MovingDecal* m = Slot(slot);
    if (!m)
        return;
    m->active = 1;
    // Commits the stretch laid so far before the flags change, so that it keeps its old fade. The
    // strip is made active first, since an inactive one would only be moved.
    if ((m->position - m->lastPosition).LengthSq() > 0.1f)
        UpdateMovingDecal(slot, m->position, m->normal, m->direction, true);
    m->fadingOut = 1;
    m->fadingIn = 0;
}

void Scene::FadeInMovingDecal(int slot)
{
    MovingDecal* m = Slot(slot);
    if (!m)
        return;
    m->active = 1;
    if (m->fadingOut) {
        if ((m->position - m->lastPosition).LengthSq() > 0.1f)
            UpdateMovingDecal(slot, m->position, m->normal, m->direction, true);
        m->fadingOut = 0;
    }
    m->fadingIn = 1;
}

void Scene::ReleaseMovingDecal(int slot)
{
    MovingDecal* m = Slot(slot);
    if (!m)
        return;
    // The remaining stretch must be committed while the slot is still in use, because the update
    // ignores released slots.
    if ((m->position - m->lastPosition).LengthSq() > 0.001f)
        UpdateMovingDecal(slot, m->position, m->normal, m->direction, true);
    // Pushed once: a released slot is no longer in use.
    MovingTable& t = Table();
    m->active = 0;
    m->inUse = 0;
    t.freeStack[t.freeCount++] = uint8_t(slot);
}

}  // namespace vk2::rend
