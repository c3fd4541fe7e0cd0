// The small entity helpers: handle lookups and their counter, the local
// player's entity and pad, colours, the turn about Y, random deadlines and
// the cue wrappers.
#include <cmath>

#include <gtest/gtest.h>

#include "app/clock/game_clock.h"
#include "audio/sound_system.h"
#include "entity/entity_fixture.h"
#include "entity/entity_helpers.h"
#include "entity/game_logic.h"
#include "platform/random.h"

namespace vk2::ai::test {
namespace {

class EntityHelpersTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
        logic = CreateGameLogic();
    }
    void TearDown() override {
        DestroyGameLogic();
        EntityTest::TearDown();
    }
    GameLogic* logic = nullptr;
};

TEST_F(EntityHelpersTest, HandlesResolveOnlyWhileTheirSlotHoldsThem) {
    Crate* crate = Spawn("crate", "a");
    ASSERT_NE(crate, nullptr);
    const EntityHandle handle = crate->GetHandle();
    const uint32_t before = m_container->LookupCount();
    EXPECT_EQ(GetEntityByHandle(kNoEntity), nullptr);
    EXPECT_EQ(m_container->LookupCount(), before);
    EXPECT_EQ(GetEntityByHandle(handle), crate);
    EXPECT_EQ(m_container->LookupCount(), before + 1);

    // The crate leaves; another entity takes its slot under a new handle.
    crate->Remove();
    Frame();
    Crate* other = nullptr;
    for (int i = 0; i < EntityList::kSlots && !other; ++i) {
        Crate* c = Spawn("crate", nullptr);
        ASSERT_NE(c, nullptr);
        if ((static_cast<uint32_t>(c->GetHandle()) & EntityList::kSlotMask) ==
            (static_cast<uint32_t>(handle) & EntityList::kSlotMask))
            other = c;
        else
            c->Remove(), Frame();
    }
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other->GetHandle(), handle);
    const uint32_t count = m_container->LookupCount();
    EXPECT_EQ(GetEntityByHandle(handle), nullptr);
    EXPECT_EQ(m_container->LookupCount(), count + 1);
    EXPECT_EQ(GetEntityByHandle(other->GetHandle()), other);
}

TEST_F(EntityHelpersTest, LocalPlayerAndItsPad) {
    Crate* first = Spawn("crate", "first");
    Crate* second = Spawn("crate", "second");
    EXPECT_EQ(GetLocalPlayerEntity(), nullptr);
    logic->localSlot = 0;
    logic->playerSlots[0].entity = first->GetHandle();
    logic->playerSlots[1].entity = second->GetHandle();
    EXPECT_EQ(GetLocalPlayerEntity(), first);

    EXPECT_EQ(GetEntityControllerIndex(nullptr), -1);
    // Not bound to a record yet.
    EXPECT_EQ(GetEntityControllerIndex(first), -1);
    logic->controllers[0].padIndex = 3;
    logic->controllers[0].vehicle = first->GetHandle();
    logic->controllers[1].padIndex = 2;
    logic->controllers[1].vehicle = second->GetHandle();
    EXPECT_EQ(GetEntityControllerIndex(first), 3);
    // Split screen: the second player's entity gives the second pad.
    EXPECT_EQ(GetEntityControllerIndex(second), 2);
    // A network game looks at the local player's record only.
    logic->isNetworkGame = true;
    EXPECT_EQ(GetEntityControllerIndex(second), -1);
    EXPECT_EQ(GetEntityControllerIndex(first), 3);
    logic->isNetworkGame = false;
    // Bound, but not that player's entity.
    logic->playerSlots[1].entity = kNoEntity;
    EXPECT_EQ(GetEntityControllerIndex(second), -1);
}

TEST(EntityHelpers, ColoursTurnsAndDeadlines) {
    struct LerpCase {
        uint32_t a, b;
        float t;
        uint32_t expected;
    } lerps[] = {
        {0xFF0000FFu, 0x00000000u, 0.5f, 0x7F00007Fu},  // truncation, not rounding
        {0xFF0000FFu, 0x00000000u, 1.0f, 0xFF0000FFu},
        {0xFF0000FFu, 0x12345678u, 0.0f, 0x12345678u},
        {0x80808080u, 0x40404040u, 0.5f, 0x60606060u},
    };
    for (const LerpCase& c : lerps) EXPECT_EQ(LerpColor(c.a, c.b, c.t), c.expected) << c.t;

    EXPECT_EQ(PackColor({1.0f, 0.5f, 0.0f, 1.0f}), 0xFFFF7F00u);
    EXPECT_EQ(PackColor({0.0f, 0.0f, 1.0f, 0.5f}), 0x7F0000FFu);
    // Channels beyond 1 are masked; a NaN gives 0 instead of an undefined cast.
    EXPECT_EQ(PackColor({2.0f, NAN, 0.0f, 0.0f}), 0x00FE0000u);

    Vec3 out;
    RotateAroundY(out, Vec3{0, 0, 1}, 90.0f);
    EXPECT_NEAR(out.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out.y, 0.0f, 1e-6f);
    EXPECT_NEAR(out.z, 0.0f, 1e-6f);
    // The output may be the input itself.
    Vec3 v{1, 2, 0};
    EXPECT_EQ(&RotateAroundY(v, v, 180.0f), &v);
    EXPECT_NEAR(v.x, -1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
    v = Vec3{0, 0, 1};
    RotateAroundY(v, v, 90.0f);
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);

    GameClock::gameTime = 12.5f;
    float deadline = 0.0f;
    EXPECT_EQ(RandomTimeFromNow(deadline, 2.0f, 2.0f), 14.5f);
    for (int i = 0; i < 50; ++i) {
        RandomTimeFromNow(deadline, 1.0f, 3.0f);
        EXPECT_GE(deadline, 13.5f);
        EXPECT_LE(deadline, 15.5f);
    }
    GameClock::gameTime = 0.0f;

    int32_t handles[3] = {5, 6, 7};
    for (int32_t& h : handles) EXPECT_EQ(InitHandleNone(h), -1);
}

TEST(EntityHelpers, CueWrappersActOnlyOnTheirOwnCue) {
    const Vec3 nowhere{0, 0, 0};
    const int32_t none = -1;
    SetCuePosition(none, Vec3{1, 1, 1});
    PauseCue(none, true);
    EXPECT_FALSE(IsCuePaused(none));
    EXPECT_FALSE(IsCuePlaying(none));

    const int32_t stale = SoundCue::Alloc();
    ASSERT_GE(stale, 0);
    SetCuePosition(stale, Vec3{1, 2, 3});
    EXPECT_EQ(SoundCue::Get(stale)->position.y, 2.0f);
    SoundCue::Free(*SoundCue::Get(stale));
    // Another cue in the same slot under a new handle.
    int32_t current = -1;
    for (int i = 0; i <= kMaxSoundCues && current < 0; ++i) {
        const int32_t h = SoundCue::Alloc();
        ASSERT_GE(h, 0);
        if ((h & kSoundCueMask) == (stale & kSoundCueMask) && h != stale) current = h;
        else SoundCue::Free(*SoundCue::Get(h));
    }
    ASSERT_GE(current, 0);
    SoundCue* cue = SoundCue::Get(current);
    cue->position = nowhere;
    SetCuePosition(stale, Vec3{4, 5, 6});
    EXPECT_EQ(cue->position.x, 0.0f);
    EXPECT_FALSE(IsCuePlaying(stale));
    SetCuePosition(current, Vec3{4, 5, 6});
    EXPECT_EQ(cue->position.x, 4.0f);
    // No event behind the cue: neither playing nor paused.
    EXPECT_FALSE(IsCuePlaying(current));
    EXPECT_FALSE(IsCuePaused(current));
    SoundCue::Free(*cue);
}

}  // namespace
}  // namespace vk2::ai::test
