/*
 * Keeps, per slot, the recent world snapshots and sends or applies each new one as a difference
 * from a snapshot the other side has. On the sending side Build records and writes the state, and
 * OnAck moves the base forward and releases what is older; on the receiving side Apply does both
 * for an incoming stream. Each snapshot owns its entity records, while the slot's bases map and
 * gameStateBase only point into them. Records and snapshots come from two pools, and a record must
 * leave the bases before it goes back.
 */
#include "net/net_snapshots.h"

#include <algorithm>
#include <cfloat>
#include <climits>

#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/net/bit_stream_delta.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/gameplay_rules.h"
#include "world/scene.h"

namespace vk2::net {

namespace {

constexpr int kMsgSnapshotSpawn = 125;

// An entity without a definition, or with a negative index, is sent as 0xFFFF, which Apply reads
// as no definition.
uint16_t DefIndexOf(const ai::BaseEntity* e)
{
    const ai::EntityDef* def = e->GetDef();
    return def && def->index >= 0 ? uint16_t(def->index) : uint16_t(0xFFFF);
}

}  // namespace

NetSnapshots& GetSnapshots()
{
    static NetSnapshots snapshots;
    return snapshots;
}

NetSnapshots::~NetSnapshots()
{
    for (int s = 0; s < kSlots; ++s)
        ResetSlot(s);
}

SnapshotRecord* NetSnapshots::Find(int slot, int32_t number) const
{
    for (SnapshotRecord* r = slots[slot].list; r; r = r->next)
        if (r->number == number)
            return r;
    return nullptr;
}

int NetSnapshots::KeptCount(int slot) const
{
    int n = 0;
    for (SnapshotRecord* r = slots[slot].list; r; r = r->next)
        ++n;
    return n;
}

// The list is kept newest first, so its head is the latest snapshot. The game state record counts
// too.
int NetSnapshots::StatesInNewest(int slot) const
{
    int n = 0;
    if (SnapshotRecord* r = slots[slot].list)
        for (EntityStateRecord* e = r->states; e; e = e->next)
            ++n;
    return n;
}

// Unlinks the snapshot and returns it to its pool. Its entity records are not touched, so callers
// empty states first.
void NetSnapshots::ReleaseSnapshot(int slot, SnapshotRecord* snapshot)
{
    SnapshotRecord** link = &slots[slot].list;
    while (*link && *link != snapshot)
        link = &(*link)->next;
    if (*link)
        *link = snapshot->next;
    snapshotPool.Free(snapshot);
}

// Writes one snapshot for slot s. The body is collected apart and copied to out only if it is to
// be sent, so out stays as it was when nothing changed.
void NetSnapshots::Build(int s, BitStream& out, bool& send, bool& reliable, float time)
{
    SnapshotSlot& slot = slots[s];
    send = reliable = false;
    const int32_t number = ++slot.number;
    int32_t base = slot.acked;
    // Without an acknowledged snapshot, or when its record is gone, base becomes 0 and full state
    // is written. An acknowledged base older than the timeout asks for reliable delivery.
    if (SnapshotRecord* b = base ? Find(s, base) : nullptr)
        reliable = time - b->time > cvars::net_reliableSnapshotTimeout.GetFloat();
    else
        base = 0;
    BitStream body;
    body.WriteFloat(time);
    body.WriteInt32(uint32_t(number));
    body.WriteInt32(uint32_t(base));
    SnapshotRecord* snapshot = snapshotPool.Alloc();
    snapshot->time = time;
    snapshot->number = number;
    snapshot->base = base;
    snapshot->next = slot.list;
    slot.list = snapshot;

    BitStream block;
    if (ai::EntityContainer* container = ai::GetEntityContainer()) {
        const ai::EntityList& list = container->Networked();
        for (int i = 0; i < list.Count(); ++i) {
            ai::BaseEntity* e = list.At(i);
            if (!e || e->IsRemoved())
                continue;
            const int32_t id = e->GetNetId();
            EntityStateRecord* reference = nullptr;
            if (base) {
                auto it = slot.bases.find(id);
                reference = it != slot.bases.end() ? it->second : nullptr;
            } else {
                // With no base, old references must not linger: they would keep outdated records
                // from being freed.
                slot.bases.erase(id);
            }
            // The same reference can serve many snapshots, so its stream is read from the start
            // each time.
            if (reference)
                reference->stream.SetReadPosition(0);
            EntityStateRecord* record = statePool.Alloc();
            record->netId = id;
            // Each entity is written to a block of its own, because whether it changed is known
            // only after its whole state has been compared.
            block.Reset();
            block.WriteInt32(uint32_t(id));
            BitStreamDelta delta(reference ? &reference->stream : nullptr, &record->stream, &block, nullptr);
            delta.WriteUInt16(DefIndexOf(e));
            e->WriteNetState(delta);
            if (delta.Changed()) {
                send = true;
                body.WriteBits(block.Data(), block.BitsUsed());
                record->next = snapshot->states;
                snapshot->states = record;
            } else {
                // An unchanged entity is left out of the body, and its earlier record stays the
                // reference.
                statePool.Free(record);
            }
        }
    }
    // Id -1 ends the entity list for Apply; the game state follows it. The same -1 marks the game
    // state's record.
    body.WriteInt32(0xFFFFFFFFu);
    EntityStateRecord* reference = base ? slot.gameStateBase : nullptr;
    if (!base)
        slot.gameStateBase = nullptr;
    if (reference)
        reference->stream.SetReadPosition(0);
    EntityStateRecord* game = statePool.Alloc();
    game->netId = -1;
    game->next = snapshot->states;
    snapshot->states = game;
    BitStreamDelta delta(reference ? &reference->stream : nullptr, &game->stream, &body, nullptr);
    if (ai::GameplayRules* rules = ai::GetGameplayRules())
        rules->WriteNetState(delta);
    if (delta.Changed())
        send = true;

    // The first snapshot goes out reliably even if nothing changed, as every later one builds on
    // it.
    if (number == 1) {
        send = reliable = true;
    } else if (!send) {
        while (EntityStateRecord* r = snapshot->states) {
            snapshot->states = r->next;
            statePool.Free(r);
        }
        ReleaseSnapshot(s, snapshot);
        // Gives the number back, so the receiver does not count a skipped snapshot as a missed
        // one.
        --slot.number;
    }
    if (send)
        out.WriteBits(body.Data(), body.BitsUsed());
    slot.lastSize = (out.BitsUsed() + 7) / 8;
    // ResetCounters leaves reliableCount alone; the count restarts here with the first snapshot.
    if (number == 1)
        slot.reliableCount = 1;
    else if (reliable && send)
        ++slot.reliableCount;
    TrimKept(s);
}

void NetSnapshots::TrimKept(int s)
{
    // A client that never acknowledges must not grow the pools: the oldest
    // snapshots go (records still serving as bases stay).
    while (KeptCount(s) > kMaxKeptSnapshots) {
        // New snapshots are put at the head, so the oldest is at the tail.
        SnapshotRecord* oldest = slots[s].list;
        while (oldest && oldest->next)
            oldest = oldest->next;
        const int before = KeptCount(s);
        FreeSnapshots(s, oldest->number, FLT_MAX, false);
        if (KeptCount(s) == before) {
            // Every record of the oldest still serves; look at the next one.
            SnapshotRecord* candidate = slots[s].list;
            // The last candidate other than oldest is the second oldest. If that cannot be
            // released either, the loop stops, and the slot may stay above the limit rather than
            // spin forever.
            SnapshotRecord* victim = nullptr;
            for (; candidate; candidate = candidate->next)
                if (candidate != oldest)
                    victim = candidate;
            if (!victim)
                break;
            const int32_t keep = victim->number;
            FreeSnapshots(s, keep, FLT_MAX, false);
            if (KeptCount(s) == before)
                break;
        }
    }
}

// Takes n only if it is newer than the last acknowledged number and was really sent; anything else
// is logged and ignored.
void NetSnapshots::OnAck(int s, int32_t n)
{
    SnapshotSlot& slot = slots[s];
    if (n > slot.number) {
        VK2_ERROR("server: got SNAPSHOT_ACK for snapshot %d that newer was sented (max sented %d)", n, slot.number);
        return;
    }
    if (slot.acked >= n) {
        VK2_ERROR("server: got SNAPSHOT_ACK for old snapshot. alredy have %d and got %d", slot.acked, n);
        return;
    }
    // Going from 5 to 8 skips 6 and 7, so missed grows by 2.
    if (n - slot.acked >= 2)
        slot.missed += n - slot.acked - 1;
    // The new base has to be in place before the release: records it replaces are then free to go,
    // while those of entities unchanged in n stay as references.
    SetAckedBase(n, s);
    FreeSnapshots(s, n - 1, FLT_MAX, false);
    slot.acked = n;
}

// Points the references at the records of snapshot n. Entities absent from it keep their older
// record, and 0 drops every reference. An unknown n changes nothing.
void NetSnapshots::SetAckedBase(int32_t n, int s)
{
    SnapshotSlot& slot = slots[s];
    if (n == 0) {
        slot.bases.clear();
        slot.gameStateBase = nullptr;
        return;
    }
    SnapshotRecord* snapshot = Find(s, n);
    if (!snapshot)
        return;
    ai::EntityContainer* container = ai::GetEntityContainer();
    for (EntityStateRecord* r = snapshot->states; r; r = r->next) {
        // Records of entities that no longer exist are not taken as bases, so they can be released
        // with their snapshot.
        if (r->netId == -1)
            slot.gameStateBase = r;
        else if (container && container->GetEntityByNetId(r->netId))
            slot.bases[r->netId] = r;
    }
}

// Frees snapshots that meet both limits, number and time. Without force, entity records still used
// as bases survive, and their snapshot stays in the list as owner until the last of them goes.
void NetSnapshots::FreeSnapshots(int s, int32_t highest, float latest, bool force)
{
    SnapshotSlot& slot = slots[s];
    SnapshotRecord* r = slot.list;
    while (r) {
        // Read ahead, since r may be returned to the pool below.
        SnapshotRecord* next = r->next;
        if (r->number <= highest && r->time <= latest) {
            EntityStateRecord** link = &r->states;
            // link points at the pointer leading to e, so a record is cut out of the list the same
            // way at the head and in the middle.
            while (EntityStateRecord* e = *link) {
                auto it = e->netId == -1 ? slot.bases.end() : slot.bases.find(e->netId);
                const bool isBase = it != slot.bases.end() && it->second == e;
                if (isBase && !force) {
                    link = &e->next;
                    continue;
                }
                if (isBase)
                    slot.bases.erase(it);
                if (slot.gameStateBase == e)
                    slot.gameStateBase = nullptr;
                *link = e->next;
                statePool.Free(e);
            }
            if (!r->states)
                ReleaseSnapshot(s, r);
        }
        r = next;
    }
}

void NetSnapshots::ResetSlot(int s)
{
    // These limits match every snapshot, and force releases the bases as well.
    FreeSnapshots(s, INT32_MAX, FLT_MAX, true);
    slots[s].bases.clear();
    slots[s].gameStateBase = nullptr;
    ResetCounters(s);
}

void NetSnapshots::ResetCounters(int s)
{
    SnapshotSlot& slot = slots[s];
    slot.number = slot.acked = slot.missed = 0;
    // Zero means no sample yet, so the next Apply takes its first one whole. The offset is shared
    // by all slots.
    clockOffset = 0.0f;
}

// Reads a snapshot in the order Build writes it: time, number, base, entities up to id -1, then
// game state. A cut-off header returns before the slot is changed.
void NetSnapshots::Apply(BitStream& in, int l, float localTime, void (*ack)(int32_t number))
{
    SnapshotSlot& slot = slots[l];
    float time = 0.0f;
    uint32_t number = 0, base = 0;
    if (!in.ReadFloat(time) || !in.ReadInt32(number) || !in.ReadInt32(base))
        return;
    const int32_t n = int32_t(number), b = int32_t(base);
    // The numbers come from the peer: the sums are taken wide.
    const int64_t gap = int64_t(n) - int64_t(slot.number);
    // An old or repeated number is logged but still applied. A jump from 4 to 7 has gap 3 and adds
    // 2 to missed.
    if (gap <= 0)
        VK2_ERROR("client: got snapshot with number %d lesser that already owned snapshot %d", n, slot.number);
    else if (gap > 1)
        slot.missed = int32_t(std::min<int64_t>(int64_t(slot.missed) + gap - 1, INT32_MAX));
    slot.number = n;
    slot.acked = b;
    if (ack)
        ack(n);
    // The sender's base becomes the reference set here too; both sides must compare with the same
    // records, or the differences decode wrongly.
    SetAckedBase(b, l);
    // Older snapshots go only once they are also more than a second behind. The test for INT32_MIN
    // keeps b - 1 from overflowing.
    FreeSnapshots(l, b > INT32_MIN ? b - 1 : INT32_MIN, time - 1.0f, false);
    const float sample = time - localTime;
    // Each later sample moves the offset a tenth of the way: from 2.0, a sample of 3.0 gives 2.1.
    clockOffset = clockOffset == 0.0f ? sample : clockOffset + (sample - clockOffset) * 0.1f;
    SnapshotRecord* snapshot = snapshotPool.Alloc();
    snapshot->time = time;
    snapshot->number = n;
    snapshot->base = b;
    snapshot->next = slot.list;
    slot.list = snapshot;
    slot.lastSize = (in.BitsUsed() + 7) / 8;

    ai::EntityContainer* container = ai::GetEntityContainer();
    while (in.BitsLeft() > 0) {
        uint32_t idBits = 0;
        if (!in.ReadInt32(idBits) || int32_t(idBits) == -1)
            break;
        const int32_t id = int32_t(idBits);
        ai::BaseEntity* e = container ? container->GetEntityByNetId(id) : nullptr;
        EntityStateRecord* reference = nullptr;
        if (e && b) {
            auto it = slot.bases.find(id);
            reference = it != slot.bases.end() ? it->second : nullptr;
        }
        if (reference)
            reference->stream.SetReadPosition(0);
        EntityStateRecord* record = statePool.Alloc();
        record->netId = id;
        // Linked before anything is read, so the record is owned by the snapshot and gets freed
        // even if a return below cuts the work short.
        record->next = snapshot->states;
        snapshot->states = record;
        BitStreamDelta delta(reference ? &reference->stream : nullptr, &record->stream, nullptr, &in);
        uint16_t defIndex = 0xFFFF;
        // Read for known entities as well, though used only for spawning, because the index is in
        // the stream ahead of the state.
        if (!delta.ReadUInt16(defIndex))
            return;
        bool created = false;
        if (!e) {
            ai::EntityDefs* defs = ai::GetEntityDefs();
            const ai::EntityDef* def = defs && defIndex != 0xFFFF ? defs->At(defIndex) : nullptr;
            if (!def) {
                // The cast shows 0xFFFF as -1 in the message.
                VK2_FATAL("Can not found entityDef with id %d", int(int16_t(defIndex)));
                return;
            }
            if (MessageBus* bus = GetMessageBus())
                bus->Send(BusMessage{kMsgSnapshotSpawn, 0, 0});
            if (!container)
                return;
            const ai::EntityHandle h = container->SpawnEntity(def, def->name.CStr(), def->name.CStr(), ai::kNoEntity,
                                                              true);
            e = container->GetEntity(h);
            if (!e)
                return;
            // A new entity starts at the centre of the world bounds until its state is read below.
            const BoundingBox& box = rend::GetSceneState().worldBounds;
            e->SetPositionRotation(e->GetRot(), (box.min + box.max) * 0.5f);
            e->CreatePhysics();
            // Registers it under the sender's id, by which later snapshots find it; if that fails
            // the entity is removed again.
            if (container->AddNetworked(e, id) == ai::kNoEntity) {
                e->Remove();
                return;
            }
            created = true;
        }
        // A new entity has no earlier state to blend from, so it takes 1, as does every entity
        // when interpolation is off.
        const float blend = created || cvars::cl_interpolate.GetInt() == 0 ? 1.0f : 0.0f;
        e->ReadNetState(delta, blend);
        if (in.BitsLeft() <= 0)
            return;
    }
    EntityStateRecord* reference = slot.gameStateBase;
    if (reference)
        reference->stream.SetReadPosition(0);
    EntityStateRecord* game = statePool.Alloc();
    game->netId = -1;
    game->next = snapshot->states;
    snapshot->states = game;
    BitStreamDelta delta(reference ? &reference->stream : nullptr, &game->stream, nullptr, &in);
    if (ai::GameplayRules* rules = ai::GetGameplayRules())
        rules->ReadNetState(delta);
}

}  // namespace vk2::net
