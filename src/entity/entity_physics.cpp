// Touch and contact pairs of entities, and the physics slots of BaseEntity.
#include "entity/entity_physics.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "entity/base_entity.h"
#include "entity/collision_sounds.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_materials.h"
#include "entity/physics_shared.h"
#include "entity/save_game.h"
#include "physics/contact_map.h"
#include "physics/model_physics.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "render/model/render_model.h"

namespace vk2::ai {

namespace {

// Has to stay a power of two, because PairBucket masks with kBuckets - 1 (2047) instead of
// dividing.
constexpr int kBuckets = 2048;

// Touches are kept twice, as a node in each entity's list naming the other. A second begin for a
// listed partner raises count instead of adding a node, so a pair touching by body and by hull has
// one link with count 2.
struct TouchLink {
    TouchLink* next;
    TouchLink* prev;
    int32_t count;
    BaseEntity* partner;
};

// Carries no count: every contact begin adds a node and every contact end takes one off.
struct PartnerLink {
    PartnerLink* next;
    PartnerLink* prev;
    BaseEntity* partner;
};

// The link heads live in BaseEntity; this reaches them.
struct Access : BaseEntity {
    // Naming the members through a derived struct passes their access check, yet the pointers have
    // BaseEntity type and so apply to any entity. No Access object is ever made.
    static constexpr void* BaseEntity::*kTouch = &Access::m_touchLinks;
    static constexpr void* BaseEntity::*kPartners = &Access::m_contactPartners;
    static constexpr PhysicsObject* BaseEntity::*kBody = &Access::m_physicsObject;
    static constexpr float BaseEntity::*kLastSound = &Access::m_lastCollisionSound;
};

// BaseEntity stores the head as a plain void*. The result is a reference to that member, so
// assigning to it relinks the entity's list.
TouchLink*& TouchHead(BaseEntity* e) { return reinterpret_cast<TouchLink*&>(e->*Access::kTouch); }
PartnerLink*& PartnerHead(BaseEntity* e) { return reinterpret_cast<PartnerLink*&>(e->*Access::kPartners); }

// Node pools: freed nodes are reused; live nodes are counted.
template <typename Node>
struct NodePool {
    std::vector<Node*> free;
    int live = 0;
    // The node comes back zeroed whether new or reused. PushTouch and AddPartner count on that, as
    // they never set prev on a new head.
    Node* Take() {
        ++live;
        if (free.empty()) return new Node{};
        Node* n = free.back();
        free.pop_back();
        *n = Node{};
        return n;
    }
    // The node must be out of its list first, since the next Take may hand it out again and wipe
    // its links.
    void Give(Node* n) {
        --live;
        free.push_back(n);
    }
    // Deletes just the nodes lying in free. Those still linked to entities stay valid and come
    // back through Give later.
    void Release() {
        for (Node* n : free) delete n;
        free.clear();
    }
};
NodePool<TouchLink> g_touchNodes;
NodePool<PartnerLink> g_partnerNodes;

// The handles are copied beside the pointers so that Find and MarkDead can match an entry without
// reading its entities. seen is the step id at which the pair was last reported.
struct TouchEntry {
    int32_t state;
    BaseEntity* a;
    BaseEntity* b;
    int32_t handleA;
    int32_t handleB;
    int32_t seen;
    int32_t previous;
};

// blockIndex points into g_blocks, which ProcessTouchEvents empties, so it is an index for one
// round of events and not a lasting reference.
struct ContactEntry {
    ContactEvent event;
    int32_t blockIndex;
    int32_t handleA;
    int32_t handleB;
    int32_t seen;
    int32_t previous;
    int32_t& state() { return event.state; }
};

// A hash table chained by index. m_chains runs parallel to m_entries, and a bucket holds its
// newest entry. If entries 0 and 1 share a bucket, the bucket holds 1, m_chains[1] is 0 and
// m_chains[0] is -1, which ends the walk.
template <typename Entry>
class PairSet {
public:
    // Meant for an empty set: the buckets are reset but entries are not, so entries already
    // present would no longer be found.
    void Reserve() {
        m_entries.reserve(256);
        m_chains.reserve(256);
        m_buckets.assign(kBuckets, -1);
    }
    void Clear() {
        m_entries.clear();
        m_chains.clear();
        m_buckets.assign(kBuckets, -1);
    }
    // Swapping with temporaries gives the memory back, which clear() would not. The set stays
    // usable, because Find and Insert both check for missing buckets.
    void Free() {
        std::vector<Entry>().swap(m_entries);
        std::vector<int32_t>().swap(m_chains);
        std::vector<int32_t>().swap(m_buckets);
    }
    // The handles must come in the order they were stored, lower first as Order leaves them; (7,
    // 3) does not find (3, 7). The full handles are compared because different pairs can share a
    // key.
    Entry* Find(int32_t ha, int32_t hb) {
        if (m_buckets.empty()) return nullptr;
        for (int32_t i = m_buckets[PairBucket(PairKey(ha, hb))]; i >= 0; i = m_chains[i])
            if (m_entries[i].handleA == ha && m_entries[i].handleB == hb) return &m_entries[i];
        return nullptr;
    }
    // Does not look for an existing pair, so callers try Find first. The returned reference holds
    // until the next Insert or Compact, which may move the entries.
    Entry& Insert(const Entry& e) {
        if (m_buckets.empty()) m_buckets.assign(kBuckets, -1);
        const int32_t index = static_cast<int32_t>(m_entries.size());
        m_entries.push_back(e);
        const int32_t bucket = PairBucket(PairKey(e.handleA, e.handleB));
        m_chains.push_back(m_buckets[bucket]);
        m_buckets[bucket] = index;
        return m_entries.back();
    }
    template <typename Drop>
    void Compact(Drop drop) {
        // Removal shifts the later entries down, so every stored index may be wrong afterwards;
        // that is why buckets and chains are rebuilt from nothing below.
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), drop), m_entries.end());
        m_buckets.assign(kBuckets, -1);
        m_chains.assign(m_entries.size(), -1);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const int32_t bucket = PairBucket(PairKey(m_entries[i].handleA, m_entries[i].handleB));
            m_chains[i] = m_buckets[bucket];
            m_buckets[bucket] = static_cast<int32_t>(i);
        }
    }
    std::vector<Entry>& Entries() { return m_entries; }

private:
    std::vector<Entry> m_entries;
    std::vector<int32_t> m_chains;
    std::vector<int32_t> m_buckets;
};

PairSet<TouchEntry> g_touches;
PairSet<ContactEntry> g_contacts;

struct TouchEvent {
    int32_t state;
    BaseEntity* a;
    BaseEntity* b;
};
std::vector<TouchEvent> g_touchEvents;
std::vector<ContactEvent> g_contactEvents;
// Runs parallel to g_contactEvents. Indices are kept rather than pointers because g_blocks may
// reallocate while a step's records are still being added.
std::vector<int32_t> g_contactEventBlocks;
std::vector<ContactPointBlock> g_blocks;

BaseEntity* OwnerOf(const PhysicsObject* object) {
    return object ? static_cast<BaseEntity*>(object->m_owner) : nullptr;
}

// The test for null comes first, so callers may pass an owner or a lookup result unchecked. A
// non-null pointer must still point to a live object, as IsRemoved is called on it.
bool Usable(const BaseEntity* e) { return e && !e->IsRemoved(); }

// The pair ordered by handle (signed), with whether the record's order
// was swapped.
bool Order(BaseEntity*& a, BaseEntity*& b) {
    // Gives a pair one entry whichever body the record names first: handles 7 and 3 become a = 3,
    // b = 7 and the result is true. Neither pointer may be null.
    if (b->GetHandle() < a->GetHandle()) {
        std::swap(a, b);
        return true;
    }
    return false;
}

TouchLink* FindTouch(BaseEntity* e, const BaseEntity* partner) {
    for (TouchLink* n = TouchHead(e); n; n = n->next)
        if (n->partner == partner) return n;
    return nullptr;
}

// A node without prev is the head, so the head itself moves on. The node's own next and prev are
// left as they were.
void Unlink(TouchLink*& head, TouchLink* n) {
    if (n->prev) n->prev->next = n->next;
    else head = n->next;
    if (n->next) n->next->prev = n->prev;
}

void Unlink(PartnerLink*& head, PartnerLink* n) {
    if (n->prev) n->prev->next = n->next;
    else head = n->next;
    if (n->next) n->next->prev = n->prev;
}

// Adds one direction only, so BeginTouchPair calls it twice. It does not check for an existing
// link to the partner.
void PushTouch(BaseEntity* e, BaseEntity* partner) {
    TouchLink* n = g_touchNodes.Take();
    n->count = 1;
    n->partner = partner;
    n->next = TouchHead(e);
    if (n->next) n->next->prev = n;
    TouchHead(e) = n;
}

void AddPartner(BaseEntity* e, BaseEntity* partner) {
    PartnerLink* n = g_partnerNodes.Take();
    n->partner = partner;
    n->next = PartnerHead(e);
    if (n->next) n->next->prev = n;
    PartnerHead(e) = n;
}

// Takes off the first match and returns at once, since n has gone back to the pool and must not be
// followed further.
void RemovePartner(BaseEntity* e, const BaseEntity* partner) {
    for (PartnerLink* n = PartnerHead(e); n; n = n->next)
        if (n->partner == partner) {
            Unlink(PartnerHead(e), n);
            g_partnerNodes.Give(n);
            return;
        }
}

// StartTouch goes out on every begin, including one that just raises the count of an existing
// link.
void BeginTouchPair(BaseEntity* a, BaseEntity* b) {
    if (!Usable(a) || !Usable(b)) return;
    if (TouchLink* n = FindTouch(a, b)) {
        ++n->count;
        if (TouchLink* m = FindTouch(b, a)) ++m->count;
    } else {
        PushTouch(a, b);
        PushTouch(b, a);
    }
    a->StartTouch(b);
    b->StartTouch(a);
}

void EndTouchPair(BaseEntity* a, BaseEntity* b) {
    if (!Usable(a) || !Usable(b)) return;
    TouchLink* n = FindTouch(a, b);
    // ClearTouches may have dropped the links already; an end that arrives after it finds nothing
    // and is ignored.
    if (!n) return;
    if (--n->count > 0) return;
    TouchLink* m = FindTouch(b, a);
    // Both links go before the callbacks, so code in EndTouch that asks for the touching entities
    // no longer sees this pair.
    Unlink(TouchHead(a), n);
    g_touchNodes.Give(n);
    if (m) {
        Unlink(TouchHead(b), m);
        g_touchNodes.Give(m);
    }
    a->EndTouch(b);
    b->EndTouch(a);
}

bool IsVehicle(const BaseEntity* e) {
    static const ClassInfo* vehicle = nullptr;
    // The class joins with the vehicles; looked up each time since the
    // registry may be reset.
    vehicle = FindClassInfo("Vehicle");
    // False when the lookup yields no class; ProcessTouchEvents then calls side 0 first.
    return vehicle && e->IsKindOf(*vehicle);
}

// Marks every entry naming the entity dead.
template <typename Entry>
void MarkDead(PairSet<Entry>& set, const BaseEntity* e, int32_t Entry::*handleA, int32_t Entry::*handleB,
              int32_t& (*state)(Entry&)) {
    // Entries are marked and not erased, so indices and chains stay valid. The Compact at the end
    // of the next record pass drops them.
    for (Entry& entry : set.Entries())
        if (entry.*handleA == e->GetHandle() || entry.*handleB == e->GetHandle()) state(entry) = PairState::kDead;
}
// The two accessors let MarkDead reach the state of both entry types, since a contact keeps it
// inside its event.
int32_t& TouchStateOf(TouchEntry& e) { return e.state; }
int32_t& ContactStateOf(ContactEntry& e) { return e.event.state; }

}  // namespace

// Packs the low 16 bits of each handle: (3, 7) gives 0x00030007. Higher bits are lost, so handle
// 0x10003 yields the same key as 3. The unsigned casts keep negative handles from spilling their
// sign bits into the other half.
int32_t PairKey(int32_t handleA, int32_t handleB) {
    return static_cast<int32_t>((static_cast<uint32_t>(handleA) << 16) | (static_cast<uint32_t>(handleB) & 0xFFFFu));
}

// The mask brings any hash, negative ones included, into 0..2047.
int32_t PairBucket(int32_t key) { return ContactMap::Hash(key) & (kBuckets - 1); }

// Installed as the world's touch hook. It stamps the reported pairs with the coming step's id,
// then queues an event for every live pair. This rests on the ids chaining: the current id of one
// call must be the previous id of the next, or ends go unnoticed.
void RecordTouches(int count, const ContactRecord* records) {
    const int32_t current = PhysicsWorld::NextStepId();
    const int32_t previous = PhysicsWorld::CurrentStepId();
    for (int i = 0; i < count; ++i) {
        BaseEntity* a = OwnerOf(records[i].objects[0]);
        BaseEntity* b = OwnerOf(records[i].objects[1]);
        if (!Usable(a) || !Usable(b) || a == b) continue;
        Order(a, b);
        if (TouchEntry* e = g_touches.Find(a->GetHandle(), b->GetHandle())) {
            // A dead pair is not revived here. Compact removes it at the end of this call, and a
            // later report then starts it again as a new begin.
            if (e->state == PairState::kDead) continue;
            e->seen = current;
            e->previous = previous;
        } else {
            g_touches.Insert(TouchEntry{PairState::kTouchBegin, a, b, a->GetHandle(), b->GetHandle(), current, previous});
        }
    }
    for (TouchEntry& e : g_touches.Entries()) {
        // The dead test must come first, because the pointers of a dead entry may no longer be
        // readable.
        if (e.state == PairState::kDead || !Usable(e.a) || !Usable(e.b)) continue;
        // With previous = 10 and current = 11, a pair reported now carries 11, while one that was
        // not still carries 10 and so has ended.
        if (e.seen == previous) e.state = PairState::kTouchEnd;
        g_touchEvents.push_back(TouchEvent{e.state, e.a, e.b});
        // The queued copy keeps the begin state. From the next step the pair is queued as
        // kTouchOn, which ProcessTouchEvents passes over.
        if (e.state == PairState::kTouchBegin) e.state = PairState::kTouchOn;
    }
    g_touches.Compact([](const TouchEntry& e) { return e.state == PairState::kTouchEnd || e.state == PairState::kDead; });
}

// The contact counterpart of RecordTouches, with the parameters the other way round. It follows
// the same step ids and also keeps the points, velocities and bodies for OnContact.
void RecordContacts(const ContactRecord* records, int count) {
    const int32_t current = PhysicsWorld::NextStepId();
    const int32_t previous = PhysicsWorld::CurrentStepId();
    g_blocks.reserve(g_blocks.size() + static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        const ContactRecord& r = records[i];
        BaseEntity* a = OwnerOf(r.objects[0]);
        BaseEntity* b = OwnerOf(r.objects[1]);
        if (!Usable(a) || !Usable(b) || a == b) continue;
        const bool swapped = Order(a, b);
        // Maps the ordered pair back to the record's sides. If Order swapped them, a is
        // objects[1], so all of a's data is read at index 1.
        const int ia = swapped ? 1 : 0, ib = swapped ? 0 : 1;
        ContactPointBlock block;
        block.count = std::min<int32_t>(std::max<int32_t>(r.pointCount, 0), 4);
        for (int p = 0; p < block.count; ++p) block.points[p] = r.points[p];
        const int32_t blockIndex = static_cast<int32_t>(g_blocks.size());
        g_blocks.push_back(block);
        // Picks the point with the smallest distance: 0.02, -0.01 and 0.3 give index 1. When none
        // lies below 1.0, index 0 stands.
        int best = 0;
        float bestDistance = 1.0f;
        for (int p = 0; p < block.count; ++p)
            if (block.points[p].distance < bestDistance) {
                bestDistance = block.points[p].distance;
                best = p;
            }
        ContactEntry* e = g_contacts.Find(a->GetHandle(), b->GetHandle());
        const bool fresh = e == nullptr;
        if (fresh) {
            ContactEntry n{};
            n.event.state = PairState::kContactBegin;
            // The transforms are taken when the pair begins and not refreshed by later records,
            // unlike the fields assigned below.
            n.event.matrixA = r.transforms[ia];
            n.event.matrixB = r.transforms[ib];
            n.handleA = a->GetHandle();
            n.handleB = b->GetHandle();
            e = &g_contacts.Insert(n);
        } else if (e->event.state == PairState::kDead) {
            continue;
        }
        // Several records for one pair in a step overwrite each other, so the event shows the last
        // one.
        e->event.a = a;
        e->event.b = b;
        e->event.bodyA = r.objects[ia];
        e->event.bodyB = r.objects[ib];
        // Even slots belong to a and odd ones to b: velocity before in 0 and 1, after in 2 and 3,
        // then the angular ones likewise. OnContact relies on slot i + 2 being the after value of
        // slot i.
        e->event.motion[0] = r.velocitiesBefore[ia];
        e->event.motion[1] = r.velocitiesBefore[ib];
        e->event.motion[2] = r.velocitiesAfter[ia];
        e->event.motion[3] = r.velocitiesAfter[ib];
        e->event.motion[4] = r.angularVelocitiesBefore[ia];
        e->event.motion[5] = r.angularVelocitiesBefore[ib];
        e->event.motion[6] = r.angularVelocitiesAfter[ia];
        e->event.motion[7] = r.angularVelocitiesAfter[ib];
        e->event.pointPosition = block.points[best].position;
        e->event.pointNormal = block.points[best].normal;
        e->blockIndex = blockIndex;
        e->seen = current;
        e->previous = previous;
    }
    for (ContactEntry& e : g_contacts.Entries()) {
        // A dead pair's entities may be deleted already: never read them.
        if (e.event.state == PairState::kDead) continue;
        // Here a removed entity kills the pair without an end event. Its partner links are left
        // for ClearContacts to take off.
        if (!Usable(e.event.a) || !Usable(e.event.b)) {
            e.event.state = PairState::kDead;
            continue;
        }
        if (e.seen == previous) e.event.state = PairState::kContactEnd;
        g_contactEvents.push_back(e.event);
        g_contactEventBlocks.push_back(e.blockIndex);
        if (e.event.state == PairState::kContactBegin) e.event.state = PairState::kContactOn;
    }
    g_contacts.Compact([](const ContactEntry& e) {
        return e.event.state == PairState::kContactEnd || e.event.state == PairState::kDead;
    });
}

namespace {

// What each character's hull overlapped at its last move, by handle.
struct HullEvent {
    // Holds handles, not pointers, so the entities are looked up again when the event is handled.
    int32_t state;
    EntityHandle entity;
    EntityHandle other;
};
// Never destroyed: entities may end their touches while the program exits.
std::unordered_map<int32_t, std::vector<EntityHandle>>& g_hullTouches =
    *new std::unordered_map<int32_t, std::vector<EntityHandle>>();
std::vector<HullEvent>& g_hullEvents = *new std::vector<HullEvent>();

// Clears both directions: the entity's own list and its handle in the lists of others. Otherwise a
// later SetHullTouches would queue an end for a touch that ClearTouches has already closed.
void ForgetHullTouches(const BaseEntity* e) {
    g_hullTouches.erase(e->GetHandle());
    for (auto& [owner, handles] : g_hullTouches)
        handles.erase(std::remove(handles.begin(), handles.end(), e->GetHandle()), handles.end());
}

}  // namespace

// Turns the queued events into callbacks: body touches first, then contacts, then hull touches.
// Call it after the step and outside the entities' update. The body queues hold raw pointers, so
// entities must not be deleted between the step and this call.
void ProcessTouchEvents() {
    // Callbacks may queue nothing new (no step runs in them); the queues are
    // read by index all the same.
    for (size_t i = 0; i < g_touchEvents.size(); ++i) {
        const TouchEvent ev = g_touchEvents[i];
        if (ev.state == PairState::kTouchBegin) BeginTouchPair(ev.a, ev.b);
        else if (ev.state == PairState::kTouchEnd) EndTouchPair(ev.a, ev.b);
    }
    for (size_t i = 0; i < g_contactEvents.size(); ++i) {
        ContactEvent ev = g_contactEvents[i];
        if (!Usable(ev.a) || !Usable(ev.b)) continue;
        const int32_t index = g_contactEventBlocks[i];
        // The pointer is formed only now, when g_blocks has stopped growing. It is good for the
        // callbacks alone, as the blocks are cleared at the end.
        ev.block = index >= 0 && static_cast<size_t>(index) < g_blocks.size() ? &g_blocks[index] : nullptr;
        // Partner lists change before OnContact runs, so HasContactPartner already gives the new
        // answer inside the callback.
        if (ev.state == PairState::kContactBegin) {
            AddPartner(ev.a, ev.b);
            AddPartner(ev.b, ev.a);
        } else if (ev.state == PairState::kContactEnd) {
            RemovePartner(ev.a, ev.b);
            RemovePartner(ev.b, ev.a);
        }
        // A vehicle hears of the contact first. If a is the vehicle, the other branch already
        // calls it first. The second side is tested again because the first callback may have
        // removed it.
        if (IsVehicle(ev.b)) {
            ev.b->OnContact(&ev, 1);
            if (Usable(ev.a)) ev.a->OnContact(&ev, 0);
        } else {
            ev.a->OnContact(&ev, 0);
            if (Usable(ev.b)) ev.b->OnContact(&ev, 1);
        }
    }
    g_touchEvents.clear();
    // Without a container no handle can be resolved, so the hull events are dropped by the clear
    // below.
    if (EntityContainer* container = GetEntityContainer())
        for (size_t i = 0; i < g_hullEvents.size(); ++i) {
            const HullEvent ev = g_hullEvents[i];
            BaseEntity* a = container->GetEntity(ev.entity);
            BaseEntity* b = container->GetEntity(ev.other);
            if (ev.state == PairState::kTouchBegin) BeginTouchPair(a, b);
            else EndTouchPair(a, b);
        }
    g_hullEvents.clear();
    g_contactEvents.clear();
    g_contactEventBlocks.clear();
    g_blocks.clear();
}

void ReservePhysicsEvents() {
    g_touches.Reserve();
    g_contacts.Reserve();
    g_touchEvents.reserve(256);
    g_contactEvents.reserve(256);
    g_contactEventBlocks.reserve(256);
    g_blocks.reserve(256);
    // Reads the present hooks and changes two, so hooks set elsewhere survive. Nothing is
    // collected until this has run.
    PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
    hooks.collectContacts = RecordContacts;
    hooks.collectTouches = RecordTouches;
    PhysicsWorld::SetHooks(hooks);
}


// Compares this move's overlaps with the last ones and queues the difference. With 5 and 8 before
// and 8 and 9 now, 5 ends and 9 begins. An empty list ends them all.
void SetHullTouches(BaseEntity* entity, const std::vector<BaseEntity*>& overlapped) {
    if (!Usable(entity)) return;
    std::vector<EntityHandle>& before = g_hullTouches[entity->GetHandle()];
    std::vector<EntityHandle> now;
    for (BaseEntity* other : overlapped)
        if (Usable(other) && other != entity && std::find(now.begin(), now.end(), other->GetHandle()) == now.end())
            now.push_back(other->GetHandle());
    const std::vector<EntityHandle> ended = [&] {
        std::vector<EntityHandle> out;
        for (EntityHandle h : before)
            if (std::find(now.begin(), now.end(), h) == now.end()) out.push_back(h);
        return out;
    }();
    const std::vector<EntityHandle> begun = [&] {
        std::vector<EntityHandle> out;
        for (EntityHandle h : now)
            if (std::find(before.begin(), before.end(), h) == before.end()) out.push_back(h);
        return out;
    }();
    before = now;
    // Handed out with the bodies' touches, after the step: the mover runs
    // inside the entities' update, where touch calls must not come.
    const EntityHandle self = entity->GetHandle();
    for (EntityHandle h : ended) g_hullEvents.push_back(HullEvent{PairState::kTouchEnd, self, h});
    for (EntityHandle h : begun) g_hullEvents.push_back(HullEvent{PairState::kTouchBegin, self, h});
}

// Forgets pairs and queues without sending EndTouch, and leaves the entities' own link lists
// alone. Hooks stay installed and the buffers keep most of their memory.
void ResetPhysicsEvents() {
    g_hullTouches.clear();
    g_hullEvents.clear();
    g_touches.Clear();
    g_contacts.Clear();
    g_touchEvents.clear();
    g_contactEvents.clear();
    g_contactEventBlocks.clear();
    g_blocks.clear();
}

// Gives the memory back and takes both hooks out. Entities may still call ClearTouches and
// ClearContacts afterwards, as the emptied containers remain valid objects.
void FreePhysicsEvents() {
    std::unordered_map<int32_t, std::vector<EntityHandle>>().swap(g_hullTouches);
    std::vector<HullEvent>().swap(g_hullEvents);
    g_touches.Free();
    g_contacts.Free();
    std::vector<TouchEvent>().swap(g_touchEvents);
    std::vector<ContactEvent>().swap(g_contactEvents);
    std::vector<int32_t>().swap(g_contactEventBlocks);
    std::vector<ContactPointBlock>().swap(g_blocks);
    g_touchNodes.Release();
    g_partnerNodes.Release();
    PhysicsWorldHooks hooks = PhysicsWorld::Hooks();
    hooks.collectContacts = nullptr;
    hooks.collectTouches = nullptr;
    PhysicsWorld::SetHooks(hooks);
}

void ClearTouches(BaseEntity* e) {
    if (!e) return;
    ForgetHullTouches(e);
    // Without this the next RecordTouches would still treat the pairs as live and go on reading
    // their entities.
    MarkDead(g_touches, e, &TouchEntry::handleA, &TouchEntry::handleB, TouchStateOf);
    TouchLink* n = TouchHead(e);
    // The list is detached before any callback, so EndTouch finds this entity without touches.
    TouchHead(e) = nullptr;
    while (n) {
        TouchLink* next = n->next;
        BaseEntity* partner = n->partner;
        if (partner && partner != e) {
            // The partner's mirror link goes before the callbacks too, even when the partner is
            // removed; left behind, it would point to an entity about to vanish.
            if (TouchLink* m = FindTouch(partner, e)) {
                Unlink(TouchHead(partner), m);
                g_touchNodes.Give(m);
            }
            if (!partner->IsRemoved()) {
                partner->EndTouch(e);
                e->EndTouch(partner);
            }
        }
        g_touchNodes.Give(n);
        n = next;
    }
}

// Unlike ClearTouches this calls nothing on either entity; it just marks the pairs dead and takes
// the links off both sides.
void ClearContacts(BaseEntity* e) {
    if (!e) return;
    MarkDead(g_contacts, e, &ContactEntry::handleA, &ContactEntry::handleB, ContactStateOf);
    PartnerLink* n = PartnerHead(e);
    PartnerHead(e) = nullptr;
    while (n) {
        PartnerLink* next = n->next;
        if (n->partner && n->partner != e) RemovePartner(n->partner, e);
        g_partnerNodes.Give(n);
        n = next;
    }
}

// Replaces the contents of handles. Since it returns handles and not links, the caller may end
// touches while going through the result.
void CollectTouching(const BaseEntity* entity, std::vector<EntityHandle>& handles) {
    handles.clear();
    if (!entity) return;
    for (TouchLink* n = TouchHead(const_cast<BaseEntity*>(entity)); n; n = n->next)
        if (n->partner && n->partner != entity) handles.push_back(n->partner->GetHandle());
}

// Pairs marked dead are still counted until the next record pass compacts the set.
int TouchPairCount() { return static_cast<int>(g_touches.Entries().size()); }
int ContactPairCount() { return static_cast<int>(g_contacts.Entries().size()); }

// entity must not be null, as its list head is read without a check.
int TouchLinkCount(const BaseEntity* entity, const BaseEntity* partner) {
    TouchLink* n = FindTouch(const_cast<BaseEntity*>(entity), partner);
    return n ? n->count : 0;
}

bool HasContactPartner(const BaseEntity* entity, const BaseEntity* partner) {
    for (PartnerLink* n = PartnerHead(const_cast<BaseEntity*>(entity)); n; n = n->next)
        if (n->partner == partner) return true;
    return false;
}

// --- The physics slots of BaseEntity.
bool BaseEntity::CreatePhysics() {
    // An entity that wants no body counts as success. The function does not look for an existing
    // body, so callers make sure there is none.
    if (m_physicsDesc == 0) return true;
    const PhysicsShared* params = m_def ? &m_def->physics : nullptr;
    const char* defName = m_def ? m_def->name.CStr() : "";
    const bool isStatic = (m_physicsFlags & DefPhysicsFlags::kStatic) != 0;
    // Half extents and centre of the local bounds: x from -1 to 3 gives h.x = 2 and centre.x = 1.
    const Vec3 h{(m_localMax.x - m_localMin.x) * 0.5f, (m_localMax.y - m_localMin.y) * 0.5f,
                 (m_localMax.z - m_localMin.z) * 0.5f};
    const Vec3 centre{(m_localMax.x + m_localMin.x) * 0.5f, (m_localMax.y + m_localMin.y) * 0.5f,
                      (m_localMax.z + m_localMin.z) * 0.5f};
    // The entity's origin need not lie in the middle of its bounds, so the offset carries the
    // shape to the centre. Static primitives are created without it.
    const Matrix44 offset = Matrix44::FromTranslation(centre);
    const Matrix44& world = GetWorldTransform();
    PhysicsObject* body = nullptr;
    switch (m_physicsDesc) {
        case 1: {
            rend::RenderModel* model = GetModel();
            const rend::ModelPhysics* physics = model ? model->physics : nullptr;
            if (!physics || !physics->collision.IsLoaded()) {
                VK2_ERROR("%s: No collision model for entity def '%s'", GetName(), defName);
                // Leaves body null, so the general failure below is logged as well and the result
                // is false.
                break;
            }
            body = CreateModelBody(params, physics->collision, world, isStatic);
            break;
        }
        case 2:
            body = CreateBoxBody(isStatic ? nullptr : &offset, params, h, world, isStatic, 0);
            break;
        case 3: {
            // A static sphere takes the largest half extent, others roughly the mean: (1, 2, 3)
            // gives 3 for static and about 2 otherwise.
            const float radius = isStatic ? std::max(h.x, std::max(h.y, h.z)) : (h.x + h.y + h.z) * 0.333f;
            Matrix44 at = world;
            body = CreateSphereBody(isStatic ? nullptr : &offset, params, radius, at, isStatic, 0);
            break;
        }
        // Cases 4, 5 and 6 are cylinders along x, y and z, the axis being the last argument. Each
        // passes the larger of the two cross extents, then the extent along the axis: (1, 2, 3) in
        // case 4 passes 3 and 1.
        case 4:
            body = CreateCylinderBody(isStatic ? nullptr : &offset, params, std::max(h.y, h.z), h.x, world, isStatic,
                                      0, 0);
            break;
        case 5:
            body = CreateCylinderBody(isStatic ? nullptr : &offset, params, std::max(h.x, h.z), h.y, world, isStatic,
                                      0, 1);
            break;
        case 6:
            body = CreateCylinderBody(isStatic ? nullptr : &offset, params, std::max(h.x, h.y), h.z, world, isStatic,
                                      0, 2);
            break;
        default:
            break;
    }
    if (!body) {
        VK2_ERROR("%s: Failed to initialize physics for entity def '%s'", GetName(), defName);
        return false;
    }
    if (m_physicsFlags & 0x2) body->SetNoContactResponse();
    if (m_physicsFlags & kCollisionsOffFlag) body->EnableCollision(false);
    if (!isStatic && (m_physicsFlags & DefPhysicsFlags::kKinematic)) body->SetKinematic(true);
    m_physicsObject = body;
    // OwnerOf casts this pointer back to BaseEntity, so it must be stored as one; a body without
    // it is skipped by both record passes.
    body->m_owner = this;
    return true;
}

void BaseEntity::DestroyPhysics() {
    // Pairs end even without a body of its own: no pair may outlive it.
    ClearTouches(this);
    ClearContacts(this);
    if (!m_physicsObject) return;
    // Cleared before the body is handed over for removal, so OwnerOf cannot lead back to this
    // entity through it. A repeated call finds empty lists and no body and does nothing.
    m_physicsObject->m_owner = nullptr;
    PhysicsWorld::RemoveObject(m_physicsObject);
    m_physicsObject = nullptr;
}

// Returns how many pointers were written, 0 or 1.
int BaseEntity::GetPhysicsObjects(PhysicsObject** objects, int capacity) {
    if (!m_physicsObject || capacity < 1 || !objects) return 0;
    objects[0] = m_physicsObject;
    return 1;
}

// Here the body drives the entity, through bone 0. TeleportPhysics and MovePhysicsKinematic go the
// other way, from the entity's world transform to the body.
void BaseEntity::UpdateFromPhysics() {
    if (!m_physicsObject) return;
    SetBoneTransformAndChildren(m_physicsObject->GetStoredTransform(), 0);
}

void BaseEntity::TeleportPhysics() {
    if (m_physicsObject) m_physicsObject->Teleport(GetWorldTransform());
}

void BaseEntity::MovePhysicsKinematic() {
    if (m_physicsObject) m_physicsObject->MoveKinematic(GetWorldTransform());
}

void BaseEntity::UpdateKinematicPhysics(const BoneMask& bones) {
    // The single body follows bone 0, so a mask with just other bones moves nothing.
    if (bones.Has(0) && m_physicsObject) m_physicsObject->MoveKinematic(GetWorldTransform());
}

// Writes one byte telling whether a body exists, and nothing of its motion. LoadPhysicsState must
// read it at the same place in the stream.
void BaseEntity::SavePhysicsState(SaveGame& save) { save.WriteByte(m_physicsObject ? 1 : 0); }

void BaseEntity::LoadPhysicsState(SaveGame& save) {
    uint8_t had = 0;
    // A failed read is treated like no body. A body that already exists is kept in either case.
    if (!save.ReadByte(had) || had == 0) return;
    // The body is built again from the def at the loaded placement.
    if (!m_physicsObject && !HasFlag(EntityFlags::kNoPhysics)) CreatePhysics();
}

void BaseEntity::OnContact(const void* record, int side) {
    const ContactEvent* ev = static_cast<const ContactEvent*>(record);
    if (!ev || ev->state != PairState::kContactBegin) return;
    // Leaves at least 0.1 of game time between two sounds of this entity. The time is stored
    // further down, so a contact that plays nothing does not use up the interval.
    if (GameClock::gameTime - m_lastCollisionSound < 0.1f) return;
    const int i = side ? 1 : 0;
    // The change of this side's velocity over the contact. A change of (3, 0, 4) has length 5 and
    // gives 0.15; below a length of about 0.33 the contact stays silent. The value is a threshold
    // and is not passed to PlaySound.
    const Vec3 d = ev->motion[i] - ev->motion[i + 2];
    const float volume = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) * 0.03f;
    if (volume <= 0.01f) return;
    PhysicsObject* body = side ? ev->bodyB : ev->bodyA;
    GameMaterial* material = body ? GameMaterialManager::FromPhysics(body->GetMaterial()) : nullptr;
    // A body without a game material falls back to the manager's default; with no manager either,
    // no sound is played.
    if (!material) {
        GameMaterialManager* manager = GameMaterialManager::Get();
        material = manager ? manager->GetDefault() : nullptr;
    }
    const char* sound = nullptr;
    if (!material || !material->GetTable().GetString("collision_sound", sound) || !sound) return;
    m_lastCollisionSound = GameClock::gameTime;
    CollisionSoundsList::PlaySound(ev->pointPosition, sound);
}

// Averages the points weighted by impulse: x = 0 with impulse 1 and x = 4 with impulse 3 give 3.
// If the impulses sum to zero the plain mean, 2, is used, which avoids dividing by zero. With no
// points it returns false and leaves out unchanged.
bool GetWeightedContactCenter(Vec3& out, const ContactPointBlock& block) {
    const int n = std::min<int32_t>(std::max<int32_t>(block.count, 0), 4);
    if (n == 0) return false;
    Vec3 weighted, plain;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const ContactPoint& p = block.points[i];
        weighted = weighted + p.position * p.impulse;
        plain = plain + p.position;
        sum += p.impulse;
    }
    out = sum != 0.0f ? weighted * (1.0f / sum) : plain * (1.0f / static_cast<float>(n));
    return true;
}

}  // namespace vk2::ai
