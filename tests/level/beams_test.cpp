/*
 * Checks beams, lasers and tracers in a small world of entities, looking both at the entities and
 * at the records they keep in the beam system. A test spawns an entity from a def, sets its
 * properties, calls PostSpawn and then compares the record in its slot with what the def and the
 * transform demand. Lasers are driven by ActiveThink and their touch events reach the witness once
 * the queue is delivered. Tracers come from SpawnTracer and are followed over frames of game time,
 * through the list that keeps idle ones for reuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "entity/save_game.h"
#include "entity/variant.h"
#include "level/beams.h"
#include "level/filters.h"
#include "level/flares_fixture.h"
#include "level/tracer.h"
#include "particles/beam_system.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using ::vk2::test::LogCapture;

class BeamsTest : public FlaresTest {
protected:
    void SetUp() override {
        FlaresTest::SetUp();
        // Has to be read before Create, since a system exists afterwards either way. It decides
        // whether TearDown destroys it.
        m_ownBeams = rend::GetBeamSystem() == nullptr;
        m_beams = rend::BeamSystem::Create();
        ASSERT_TRUE(Defs(R"(
            beam = { class = 'BeamEntity' },
            beam_halo = { class = 'BeamEntity', size = 5, width = 0.5, color = '0xFF204060', halo1 = true,
                          halo1_occl_size = 2, halo2_base_size = 3 },
            laser = { class = 'EnvBeam' },
            tag = { class = 'TagPoint' },
            name_filter = { class = 'FilterName' },
            Tracer = { class = 'Tracer' },
            not_tracer = { class = 'BaseEntity' },
        )"));
    }
    void TearDown() override {
        // The list refers to tracers that live in the container, so it is emptied before the base
        // takes the entities down. The beam system goes last because beams hold slots in it.
        ClearTracerList();
        FlaresTest::TearDown();
        if (m_ownBeams) rend::BeamSystem::Destroy();
    }
    // Spawns, moves and casts, giving null for an unknown def or another class. PostSpawn is left
    // to the caller, so properties that it reads can be set in between.
    template <typename T>
    T* Make(const char* def, const char* name, const Vec3& at = {}) {
        BaseEntity* e = m_container->SpawnEntityByDefName(def, name);
        if (e) e->SetPosition(at);
        return T::Cast(e);
    }
    // Look the record up again after a change to the beam instead of keeping the pointer: a
    // property such as "soft" can move the beam to another slot.
    const rend::BeamRecord* Slot(int slot) { return m_beams->Beam(slot); }
    // Counts hidden entities too, so idle tracers are included, while those marked as removed are
    // left out even before they are deleted. Each passing entity adds a bool, that is 1.
    int CountClass(const ClassInfo* info) {
        int n = 0;
        for (int i = 0; i < m_container->Entities().Count(); ++i) {
            BaseEntity* e = m_container->Entities().At(i);
            n += e && !e->IsRemoved() && e->IsKindOf(*info);
        }
        return n;
    }
    // Game time is moved before each frame, so the entities think with the new time. At 0.05 s a
    // frame, 18 frames make 0.9 s.
    void Advance(int frames) {
        for (int i = 0; i < frames; ++i) {
            GameClock::gameTime += GameClock::delta;
            Frame(GameClock::delta);
        }
    }

    rend::BeamSystem* m_beams = nullptr;
    bool m_ownBeams = false;
};

// --- BeamEntity.

TEST_F(BeamsTest, ABeamRunsAlongItsLocalYAxisAndFollowsItsTransform) {
    BeamEntity* b = Make<BeamEntity>("beam_halo", "b");
    ASSERT_NE(b, nullptr);
    b->PostSpawn();
    const rend::BeamRecord* r = Slot(b->BeamSlot());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->color, 0xFF204060u);
    Matrix44 m = Matrix44::FromTranslation({1, 2, 3});
    b->SetTransform(m);
    // The def's size of 5 is the length along local y, so a beam moved to y = 2 ends at 7.
    r = Slot(b->BeamSlot());
    EXPECT_FLOAT_EQ(r->start.y, 2.0f);
    EXPECT_FLOAT_EQ(r->end.y, 7.0f);
    EXPECT_FLOAT_EQ(r->width, 0.5f);
    Vec3 lo, hi;
    b->GetLocalBounds(lo, hi);
    EXPECT_FLOAT_EQ(hi.x, 2.2f);  // the larger halo occluder
    // Property names count halos from one and Halo() from zero, so halo2_base_size is found at
    // index 1.
    EXPECT_FLOAT_EQ(b->Halo(1)->baseSize, 3.0f);
    // "soft" takes a slot of the other kind.
    ASSERT_TRUE(b->SetProperty("soft", "1"));
    // The slot is asked for anew, as the old one belonged to the other kind. Length and position
    // must survive the change, so the end is still at 7.
    ASSERT_NE(Slot(b->BeamSlot()), nullptr);
    EXPECT_EQ(Slot(b->BeamSlot())->kind, uint32_t(rend::kFlatBeamVariant));
    EXPECT_FLOAT_EQ(Slot(b->BeamSlot())->end.y, 7.0f);
}

TEST_F(BeamsTest, AHalolessBeamDoesNotUpdateAndHasHaloOneMakesItSo) {
    BeamEntity* b = Make<BeamEntity>("beam", "b");
    b->PostSpawn();
    // With no halo there is nothing to work out each frame, so the beam stays off the update list.
    // Switching halo one must set or clear the flag at once, also after PostSpawn.
    EXPECT_FALSE(b->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(b->Halo(0)->enabled, 0);
    ASSERT_TRUE(b->SetProperty("has_halo_1", "1"));
    EXPECT_TRUE(b->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(b->Halo(0)->enabled, 1);
    BeamEntity* h = Make<BeamEntity>("beam_halo", "h");
    h->PostSpawn();
    EXPECT_TRUE(h->HasFlag(EntityFlags::kUpdating));
    // The def turns on halo one alone, so with it off the beam has no reason left to update.
    ASSERT_TRUE(h->SetProperty("has_halo_1", "0"));
    EXPECT_FALSE(h->HasFlag(EntityFlags::kUpdating));
}

TEST_F(BeamsTest, HaloPropertiesGoToTheirHaloAndLevelNodesReadThem) {
    BeamEntity* b = Make<BeamEntity>("beam", "b");
    EXPECT_TRUE(b->SetProperty("halo2_base_size", "4"));
    EXPECT_FLOAT_EQ(b->Halo(1)->baseSize, 4.0f);
    Variant v;
    ASSERT_TRUE(b->GetProperty("halo2_base_size", v));
    EXPECT_FLOAT_EQ(v.AsFloat(), 4.0f);
    // There are two halos, so a third one's name is refused and not mapped onto an existing one.
    EXPECT_FALSE(b->GetProperty("halo3_base_size", v));
    xml::Document doc;
    xml::Node n = doc.Pugi().append_child("Entity");
    n.append_attribute("Pos") = "0 0 0";
    n.append_attribute("halo1_vis_angle") = "90";
    n.append_attribute("halo1_texture") = "fx/halo.dds";
    ASSERT_TRUE(b->Load(n));
    // An angle of 90 degrees is stored as 0, which is its cosine. The tolerance covers the
    // rounding of the conversion.
    EXPECT_NEAR(b->Halo(0)->visCone, 0.0f, 1e-5f);
    // Loading drops the extension and turns the slash round, so "fx/halo.dds" and "fx\halo" name
    // one texture.
    EXPECT_STREQ(FlareTextureNameAt(b->Halo(0)->textureIndex), "fx\\halo");
}

TEST_F(BeamsTest, TheSaveImageCarriesTheHalosThatAreOn) {
    BeamEntity* plain = Make<BeamEntity>("beam", "p");
    BeamEntity* halo = Make<BeamEntity>("beam_halo", "h");
    SaveGame a, b;
    plain->SaveRuntime(a);
    halo->SaveRuntime(b);
    // The two images differ by exactly one halo record: a halo that is off adds no bytes, and the
    // one that is on adds its full image.
    EXPECT_EQ(b.Size() - a.Size(), kFlareRecordImageBytes);
    const size_t before = LensFlare::LiveRecords();
    halo->Remove();
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // Two records go although one halo was on, because a beam owns both whether they are enabled
    // or not.
    EXPECT_EQ(LensFlare::LiveRecords(), before - 2);
}

// --- EnvBeam.

TEST_F(BeamsTest, WithoutAnEndTheLaserRunsTenUnitsAlongTheFacing) {
    EnvBeam* e = Make<EnvBeam>("laser", "l", {1, 2, 3});
    ASSERT_NE(e, nullptr);
    e->PostSpawn();
    EXPECT_FLOAT_EQ(e->m_beamStartVec.z, 3.0f);
    // Facing -z from z = 3, ten units on: 3 - 10 = -7. The x of the start is kept.
    EXPECT_FLOAT_EQ(e->m_beamEndVec.z, -7.0f);
    EXPECT_FLOAT_EQ(e->m_beamEndVec.x, 1.0f);
    const rend::BeamRecord* r = Slot(e->BeamSlot());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->kind, uint32_t(rend::kLaserBeam));
    EXPECT_EQ(r->color, EnvBeam::kLaserColour);
    EXPECT_FLOAT_EQ(r->end.z, -7.0f);
}

TEST_F(BeamsTest, EndsMoreThanAHundredApartLogAtEachUpdateAndKeepThePoints) {
    BaseEntity* end = m_container->SpawnEntityByDefName("tag", "end");
    end->SetPosition({0, 0, 50});
    EnvBeam* e = Make<EnvBeam>("laser", "l");
    // The name must be set before PostSpawn, which finds the entity and takes its position as the
    // end.
    ASSERT_TRUE(e->SetProperty("beam_end", "end"));
    e->PostSpawn();
    EXPECT_FLOAT_EQ(e->m_beamEndVec.z, 50.0f);
    // One unit past the limit of 100. The log is captured from here on, so it holds just the
    // errors of the updates below.
    end->SetPosition({0, 0, 101});
    LogCapture log;
    e->ActiveThink();
    e->ActiveThink();
    // One error for each of the two updates: the message is not held back after the first.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "incorrect start or end point for EnvBeam 'l'"), 2);
    EXPECT_TRUE(log.Contains("end = (0.000 0.000 101.000)"));
    // The refused end leaves the last good one in place, so the laser still reaches to 50.
    EXPECT_FLOAT_EQ(e->m_beamEndVec.z, 50.0f);
    // NaN needs a check of its own, because a comparison such as length > 100 is false for it and
    // would let it through.
    end->SetPosition({0, 0, std::numeric_limits<float>::quiet_NaN()});
    e->ActiveThink();
    EXPECT_FLOAT_EQ(e->m_beamEndVec.z, 50.0f);
}

TEST_F(BeamsTest, AnEntityCrossingTheBeamFiresOnTouchedThroughTheFilter) {
    BaseEntity* counter = m_container->SpawnEntityByDefName("counter", "witness");
    // Five units ahead on the facing, within the ten that a laser without an end covers.
    BaseEntity* box = Place("box", {0, 0, -5}, {0.5f, 0.5f, 0.5f}, "box1");
    ASSERT_NE(box, nullptr);
    // One row per kind of filter: none, one that matches, the same negated, one that names another
    // entity, and the name of an entity that is no filter. The last logs an error and then acts as
    // if no filter were set.
    struct Case {
        const char* filter;  // null: none; "missing": a name of no filter
        bool negate;
        bool fires;
    } cases[] = {{nullptr, false, true}, {"only_box1", false, true}, {"only_box1", true, false},
                 {"only_other", false, false}, {"witness", false, true}};
    // The filters exist before the lasers, since PostSpawn looks them up by name.
    auto* only1 = static_cast<FilterName*>(m_container->SpawnEntityByDefName("name_filter", "only_box1"));
    only1->m_entityName = "box1";
    auto* other = static_cast<FilterName*>(m_container->SpawnEntityByDefName("name_filter", "only_other"));
    other->m_entityName = "box2";
    int n = 0;
    for (const Case& c : cases) {
        // All rounds share this filter, so the flag is written anew each time. It matters to the
        // rows that name only_box1.
        only1->m_negate = c.negate;
        EnvBeam* e = Make<EnvBeam>("laser", ("l" + std::to_string(n++)).c_str());
        if (c.filter) e->SetProperty("filter", c.filter);
        LogCapture log;
        e->PostSpawn();
        if (c.filter && std::string(c.filter) == "witness")
            EXPECT_EQ(log.Count(LogLevel::ERROR, "Bad filter name 'witness' for EnvBeam"), 1);
        Wire(e->m_touchedEvent, "witness", "Touched");
        auto* w = static_cast<EventCounter*>(counter);
        // The witness serves all rounds, so what it saw in the one before is cleared.
        w->actions.clear();
        w->lastActivator = nullptr;
        e->ActiveThink();
        // The touch puts its action in the queue, and the witness sees nothing until the queue is
        // updated.
        Deliver();
        EXPECT_EQ(e->m_hitSomeone, c.fires) << (c.filter ? c.filter : "none") << c.negate;
        EXPECT_EQ(w->actions.size(), c.fires ? 1u : 0u);
        if (c.fires) EXPECT_EQ(w->lastActivator, box);
        // Takes this laser out, so that it plays no part in the rounds that follow.
        e->Remove();
    }
}

TEST_F(BeamsTest, TurnOffSkipsDrawingAndThinkingAndToggleTurnsBackOn) {
    EnvBeam* e = Make<EnvBeam>("laser", "l");
    e->PostSpawn();
    EXPECT_TRUE(e->HasFlag(EntityFlags::kUpdating));
    ASSERT_TRUE(e->AcceptEvent("TurnOff", nullptr, nullptr, Variant()));
    EXPECT_FALSE(e->m_active);
    EXPECT_TRUE(e->HasFlag(EntityFlags::kHidden));
    EXPECT_FALSE(e->HasFlag(EntityFlags::kUpdating));
    // Drawing marks the record with the current draw counter. An unchanged stamp therefore proves
    // that the hidden laser was skipped, and a stamp equal to the counter that it was drawn.
    const uint32_t stamp = Slot(e->BeamSlot())->drawStamp;
    e->PrepareRender();
    EXPECT_EQ(Slot(e->BeamSlot())->drawStamp, stamp);
    ASSERT_TRUE(e->AcceptEvent("Toggle", nullptr, nullptr, Variant()));
    EXPECT_TRUE(e->m_active);
    EXPECT_FALSE(e->HasFlag(EntityFlags::kHidden));
    EXPECT_TRUE(e->HasFlag(EntityFlags::kUpdating));
    e->PrepareRender();
    EXPECT_EQ(Slot(e->BeamSlot())->drawStamp, m_beams->DrawCounter());
    EnvBeam* off = Make<EnvBeam>("laser", "off");
    // Must come before PostSpawn, which decides whether the laser starts active.
    off->SetProperty("start_disabled", "1");
    off->PostSpawn();
    EXPECT_FALSE(off->m_active);
    ASSERT_TRUE(off->SetProperty("beam_intensity", "0.25"));
    // A laser that is off still keeps its record up to date, so it has the right intensity when
    // turned on.
    EXPECT_FLOAT_EQ(Slot(off->BeamSlot())->intensity, 0.25f);
}

// --- Tracers.

TEST_F(BeamsTest, ATracerStartsItsLengthAheadAndFliesUntilItsEndTime) {
    GameClock::gameTime = 10.0f;
    SpawnTracer(nullptr, Matrix44{}, 100.0f, 1.0f);
    ASSERT_EQ(PooledTracerCount(), 1);
    Tracer* t = nullptr;
    // The spawn call is not asked for the tracer, so the search takes the first one in the
    // container. It is the single one here.
    for (int i = 0; !t && i < m_container->Entities().Count(); ++i) t = Tracer::Cast(m_container->Entities().At(i));
    ASSERT_NE(t, nullptr);
    // L = 2 (the default bounds): 2 ahead, then one step of 100 × 0.05 at once.
    EXPECT_FLOAT_EQ(t->GetPos().z, -7.0f);
    // The flight of 1 s is shortened by the time for the length skipped, 2 / 100 = 0.02, and by
    // the step of 0.05 already made, which gives 10.93.
    EXPECT_FLOAT_EQ(t->m_endTime, 10.0f + 1.0f - 0.02f - 0.05f);
    m_container->Think(GameClock::delta);  // thought this frame already
    EXPECT_FLOAT_EQ(t->GetPos().z, -7.0f);
    // After 18 frames the time is 10.90, still before 10.93. The 19th brings 10.95 and ends the
    // flight.
    Advance(18);
    EXPECT_FALSE(t->HasFlag(EntityFlags::kHidden));
    Advance(1);
    EXPECT_TRUE(t->HasFlag(EntityFlags::kHidden));  // idle, kept for reuse
    EXPECT_TRUE(IsPooledTracer(t));
    SpawnTracer(nullptr, Matrix44{}, 100.0f, 1.0f);
    // The count stays at one, so the second shot woke the idle tracer and spawned none.
    EXPECT_EQ(CountClass(Tracer::s_record), 1);
    EXPECT_FALSE(t->HasFlag(EntityFlags::kHidden));
}

TEST_F(BeamsTest, ShortFlightsAndBadShotsMakeNoTracer) {
    struct Case {
        float speed, time;
    } cases[] = {{100.0f, 0.07f},  // under 1.5 frames of 0.05
                 {0.0f, 1.0f},
                 {-5.0f, 1.0f},
                 {100.0f, std::numeric_limits<float>::quiet_NaN()},
                 {100.0f, std::numeric_limits<float>::infinity()},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    // The limit is 1.5 × 0.05 = 0.075 s, so 0.07 makes nothing while 0.08 below does. NaN and
    // infinity must be refused too, since no usable end time follows from them.
    for (const Case& c : cases) SpawnTracer(nullptr, Matrix44{}, c.speed, c.time);
    EXPECT_EQ(CountClass(Tracer::s_record), 0);
    SpawnTracer(nullptr, Matrix44{}, 100.0f, 0.08f);
    EXPECT_EQ(CountClass(Tracer::s_record), 1);
}

TEST_F(BeamsTest, AThirtyThirdBusyTracerIsOutsideTheListAndRemovedAtItsEnd) {
    // Flights of 2 s keep the whole list busy while the extra shot comes and goes.
    for (int i = 0; i < kMaxPooledTracers; ++i) SpawnTracer(nullptr, Matrix44{}, 100.0f, 2.0f);
    EXPECT_EQ(PooledTracerCount(), kMaxPooledTracers);
    SpawnTracer(nullptr, Matrix44{}, 100.0f, 0.5f);
    EXPECT_EQ(PooledTracerCount(), kMaxPooledTracers);
    EXPECT_EQ(CountClass(Tracer::s_record), kMaxPooledTracers + 1);
    // 12 frames are 0.6 s, past the 0.5 s of the extra tracer. Being outside the list it is
    // removed, not hidden, so the count drops by one.
    Advance(12);
    EXPECT_EQ(CountClass(Tracer::s_record), kMaxPooledTracers);
    // Makes 42 frames or 2.1 s in all, past the 2 s of the listed ones.
    Advance(30);
    // All idle: the next shots reuse them.
    for (int i = 0; i < 5; ++i) SpawnTracer(nullptr, Matrix44{}, 100.0f, 2.0f);
    EXPECT_EQ(CountClass(Tracer::s_record), kMaxPooledTracers);
}

TEST_F(BeamsTest, ANamedDefIsSpawnedOutsideTheListAndAForeignClassIsRemoved) {
    // Naming a def bypasses the list, even when the name is that of the default tracer.
    SpawnTracer("Tracer", Matrix44{}, 100.0f, 0.5f);
    EXPECT_EQ(PooledTracerCount(), 0);
    EXPECT_EQ(CountClass(Tracer::s_record), 1);
    const int before = m_container->GetNumEntities();
    SpawnTracer("not_tracer", Matrix44{}, 100.0f, 0.5f);
    m_container->DeleteRemovedEntities();
    m_container->DeleteRemovedEntities();
    // The entity of the wrong class is spawned before its class is found out, so it must be
    // removed again. The count proves that nothing is left.
    EXPECT_EQ(m_container->GetNumEntities(), before);
    // One second, twice the flight time: an unlisted tracer ends by being removed.
    Advance(20);
    EXPECT_EQ(CountClass(Tracer::s_record), 0);
}

}  // namespace
}  // namespace vk2::ai::test
