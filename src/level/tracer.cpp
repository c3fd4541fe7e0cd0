/*
 * Flies bullet streaks along a shot and recycles them. SpawnTracer takes a tracer from the reuse
 * list, or spawns one of a given def, places it and sets its speed and end time; Think then
 * carries it on until that time. The reuse list holds entity handles and is separate from the page
 * pool that supplies the memory, so each has its own clean-up call.
 */
#include "level/tracer.h"

#include <cmath>
#include <new>

#include "app/clock/game_clock.h"
#include "core/files/page_pool.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"

namespace vk2::ai {

ClassInfo* Tracer::s_record = nullptr;

namespace {

PagePool& Pool() {
    static PagePool pool(sizeof(Tracer), 32 * 1024);
    return pool;
}

struct TracerList {
    EntityHandle handles[kMaxPooledTracers];
    int count = 0;
};

TracerList& List() {
    static TracerList list;
    return list;
}

BaseEntity* Resolve(EntityHandle h) {
    EntityContainer* c = GetEntityContainer();
    return c && h != kNoEntity ? c->GetEntity(h) : nullptr;
}

// A new entity of the def, or null (removed) when it is not a tracer.
Tracer* SpawnOfDef(const char* defName) {
    EntityContainer* c = GetEntityContainer();
    BaseEntity* e = c ? c->SpawnEntityByDefName(defName, nullptr) : nullptr;
    Tracer* t = Tracer::Cast(e);
    if (!t && e) e->Remove();
    return t;
}

}  // namespace

void FreeTracerPool() { Pool().FreePages(); }
size_t LiveTracers() { return Pool().LiveObjects(); }

void* Tracer::operator new(size_t size) {
    // The pool's blocks are sizeof(Tracer) bytes, so a larger derived class gets bad_alloc instead
    // of a block too small for it.
    void* block = size <= sizeof(Tracer) ? Pool().Take() : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
}

void Tracer::operator delete(void* block) {
    if (block) Pool().Give(block);
}

Tracer* Tracer::Cast(BaseEntity* entity) {
    return entity && s_record && entity->IsKindOf(*s_record) ? static_cast<Tracer*>(entity) : nullptr;
}

Tracer::Tracer() {
    if (!s_record) RegisterTracerClass();
    if (s_record) SetClassInfo(s_record);
    SetFlag(EntityFlags::kNoPhysics, true);
    SetUpdating(true);
    SetAlwaysVisible(true);
}

void Tracer::Think() {
    if (HasFlag(EntityFlags::kHidden)) return;
    SetPosition(GetPos() + GetDirection() * (m_speed * GameClock::delta));
    if (GameClock::gameTime >= m_endTime) {
        // The last step has been taken by now. A listed tracer is hidden for reuse; one that found
        // no room in the list, or came from another def, is removed.
        if (IsPooledTracer(this)) SetDrawingDisabled(true);
        else Remove();
    }
}

void Tracer::MarkThoughtThisFrame() { m_thinkStamp = GameClock::frameCount; }

bool IsPooledTracer(const BaseEntity* entity) {
    if (!entity) return false;
    const TracerList& l = List();
    for (int i = 0; i < l.count; ++i)
        if (l.handles[i] == entity->GetHandle()) return true;
    return false;
}

int PooledTracerCount() { return List().count; }
void ClearTracerList() { List().count = 0; }

// Walks the slots in order. A slot whose tracer is gone is refilled at once, even if a later slot
// is idle. With all 32 in flight the new tracer stays unlisted.
Tracer* AcquireTracer() {
    TracerList& l = List();
    for (int i = 0; i < l.count; ++i) {
        Tracer* t = Tracer::Cast(Resolve(l.handles[i]));
        if (!t || t->IsRemoved()) {
            Tracer* fresh = SpawnOfDef("Tracer");
            if (!fresh) return nullptr;
            l.handles[i] = fresh->GetHandle();
            return fresh;
        }
        if (t->HasFlag(EntityFlags::kHidden)) return t;
    }
    Tracer* fresh = SpawnOfDef("Tracer");
    if (fresh && l.count < kMaxPooledTracers) l.handles[l.count++] = fresh->GetHandle();
    return fresh;
}

void SpawnTracer(const char* defName, const Matrix44& shot, float speed, float flightTime) {
    // A speed of 0 or a time out of range would fly for ever and hold its slot.
    if (!std::isfinite(flightTime) || !(speed > 0.0f) || !std::isfinite(speed)) return;
    if (1.5f * GameClock::delta > flightTime) return;
    Tracer* t = defName ? SpawnOfDef(defName) : AcquireTracer();
    if (!t) return;
    t->SetDrawingDisabled(false);
    Vec3 lo, hi;
    t->GetLocalBounds(lo, hi);
    const float length = hi.z - lo.z;
    Matrix44 m = shot;
    const Vec3 facing = -shot.GetRow(2);
    m.SetTranslation(shot.GetTranslation() + facing * length);
    t->SetTransform(m);
    t->m_speed = speed;
    // Example: speed 100, length 2, flight 0.5 s and frame 0.02 s. Starting 2 units ahead saves
    // 0.02 s and the Think below takes one 0.02 s step at once, so the end lies 0.46 s from now.
    t->m_endTime = GameClock::gameTime + flightTime - length / speed - GameClock::delta;
    t->Think();
    // Without the mark the container could move the tracer a second time in this frame.
    t->MarkThoughtThisFrame();
}

void RegisterTracerClass() {
    Tracer::s_record = FillEntityClassRecord("Tracer", sizeof(Tracer), &CreateClassInstance<Tracer>, nullptr);
}

}  // namespace vk2::ai
