#pragma once
// Tracers: the short-lived bullet streaks that weapons and turrets fire.
// Pooled tracers (at most 32 in the reuse list) go idle at the end of their
// flight and are taken again; any other one removes itself.
#include <cstddef>

#include "entity/base_entity.h"

namespace vk2::ai {

constexpr int kMaxPooledTracers = 32;

class Tracer : public BaseEntity {
public:
    static ClassInfo* s_record;

    // Instances come from the class pool of 32 KB pages.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    Tracer();
    void Think() override;
    // The container does not run Think again in this frame.
    void MarkThoughtThisFrame();

    static Tracer* Cast(BaseEntity* entity);

    float m_speed = 0.0f;    // units per second
    float m_endTime = 0.0f;  // game time
};

// A tracer of the def (null: one of the reuse list) flying along the shot
// matrix's facing direction at the speed for the flight time. Nothing for a
// flight under 1.5 game frames, a speed not above 0 or a time not finite.
void SpawnTracer(const char* defName, const Matrix44& shot, float speed, float flightTime);
// An idle or new tracer of the def "Tracer" (listed while the list has
// room); null when none can be made.
Tracer* AcquireTracer();
bool IsPooledTracer(const BaseEntity* entity);
int PooledTracerCount();
// Empties the reuse list (the container that held its tracers went).
void ClearTracerList();

void FreeTracerPool();
size_t LiveTracers();
void RegisterTracerClass();

}  // namespace vk2::ai
