// The entity container: spawning, names, the think pass, deferred deletion,
// clearing and unique names.
#include "core/kernel/message_bus.h"
#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Two definitions serve all the tests here: crate names its class, while plain names none and so
// falls back to BaseEntity.
constexpr const char* kDefs = "Def = { crate = { class = 'Crate' }, plain = {} }";

class ContainerTest : public EntityTest {
protected:
    // A fatal failure during set-up makes googletest skip the test body, so the tests can rely on
    // both definitions being loaded.
    void SetUp() override {
        EntityTest::SetUp();
        ASSERT_TRUE(LoadDefs(kDefs));
    }
    const EntityDef* CrateDef() { return GetEntityDefs()->Find("crate"); }
};

// Fills the container up to kMaxSpawned and checks that the next spawn is refused with -1, logged
// once and not counted.
TEST_F(ContainerTest, SpawningStopsAtHalfTheList) {
    for (int i = 0; i < EntityContainer::kMaxSpawned; ++i)
        ASSERT_NE(m_container->SpawnEntity(CrateDef(), "crate", nullptr, -1, true), -1);
    // Created after the filling loop, so the capture holds only what the refused spawn logs.
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_EQ(m_container->SpawnEntity(CrateDef(), "crate", nullptr, -1, true), -1);
    // The entity was given no name, so the message shows 'n/a' in its place, followed by the
    // definition's name in brackets.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"Maximum allowed entities (2048) reached, for game mode "
                                                     "creation of 'n/a' (crate) is forbidden"});
    EXPECT_EQ(m_container->GetNumEntities(), 2048);
}

// Life hooks run in the order added, each pair once however often added.
std::vector<std::string> g_hookCalls;
void FirstCreated(EntityContainer*) { g_hookCalls.push_back("first+"); }
void FirstDestroyed(EntityContainer*) { g_hookCalls.push_back("first-"); }
// Writes "?" when no container is passed, so the expected "second-" also proves that the hook
// receives a container during destruction.
void SecondDestroyed(EntityContainer* c) { g_hookCalls.push_back(c ? "second-" : "?"); }

TEST_F(ContainerTest, LifeHooksRunInTheOrderAddedAndOnce) {
    EntityContainerLifeHooks first{&FirstCreated, &FirstDestroyed};
    // The creation hook may be null; it is then skipped, which is why the expected calls hold
    // nothing for this pair's creation.
    EntityContainerLifeHooks second{nullptr, &SecondDestroyed};
    // The second round adds the same pairs again. Each call still returns true, but no hook may
    // run twice afterwards.
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(AddEntityContainerLifeHooks(first));
        EXPECT_TRUE(AddEntityContainerLifeHooks(second));
    }
    EXPECT_TRUE(HasEntityContainerLifeHooks(second));
    g_hookCalls.clear();
    DestroyEntityContainer();
    // The fixture's pointer has to follow the new container, as the old one has just been
    // destroyed.
    m_container = CreateEntityContainer();
    EXPECT_EQ(g_hookCalls, (std::vector<std::string>{"first-", "second-", "first+"}));
}

// Covers two ways for a spawn to fail after the definition is known: the object is built but is
// not an Entity, or the class cannot build one at all. Both return -1, log their own message and
// leave the container empty.
TEST_F(ContainerTest, RefusedObjectsAreDestroyed) {
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EntityDef odd;
    odd.classInfo = &Pebble::s_classInfo;
    EXPECT_EQ(m_container->SpawnEntity(&odd, "odd", "x", -1, true), -1);
    // The count of living Pebbles must be back at zero: the refused object is destroyed and not
    // left behind.
    EXPECT_EQ(Pebble::s_alive, 0);
    EntityDef unbuilt;
    unbuilt.classInfo = FindClassInfo("TagPoint");  // a record without a factory
    EXPECT_EQ(m_container->SpawnEntity(&unbuilt, "tag", "x", -1, true), -1);
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{"SpawnEntity: object of class 'Pebble' for entityDef 'odd' is not Entity",
                                        "SpawnEntity: could create entity of class 'TagPoint' for entityDef 'tag'"}));
    EXPECT_EQ(m_container->GetNumEntities(), 0);
}

TEST_F(ContainerTest, SpawnRegistersAndSpawnsAfterPrecache) {
    Crate* a = Spawn("crate", "first");
    ASSERT_NE(a, nullptr);
    // Precaching comes before the spawn call, and each happens once.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"precache first", "spawn first"}));
    EXPECT_EQ(a->GetDef(), CrateDef());
    // Zero is a valid handle, the first one given out. Failure is -1, so a handle must not be
    // tested for being non-zero.
    EXPECT_EQ(a->GetHandle(), 0);
    EXPECT_EQ(m_container->GetEntityByName("first"), a);
    EXPECT_EQ(m_container->GetIdByName("first"), 0);
    EXPECT_TRUE(a->HasFlag(EntityFlags::kNetworked));
    EXPECT_EQ(Spawn("nothing", "x"), nullptr);
    // A plain def makes a BaseEntity.
    BaseEntity* plain = m_container->SpawnEntityByDefName("plain", "Crate");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetClassInfo(), &BaseEntity::s_classInfo);
    EXPECT_EQ(m_container->GetEntityByName("crate"), nullptr);
    EXPECT_EQ(m_container->GetEntityByName("Crate"), plain);
    EXPECT_EQ(m_container->GetEntityByName(""), nullptr);
    EXPECT_EQ(m_container->GetEntityByName(nullptr), nullptr);

    SetNetworkRole(NetworkRole::Server);
    Crate* served = Spawn("crate", "served");
    // With the server role set, the same kind of spawn no longer gets the networked flag, unlike
    // "first" above, and its net id is -1.
    EXPECT_FALSE(served->HasFlag(EntityFlags::kNetworked));
    EXPECT_EQ(served->GetNetId(), -1);
}

// Loading places an entity under the handle it was saved with. The journal shows a precache but no
// spawn call, unlike an ordinary spawn.
TEST_F(ContainerTest, SpawnForLoadKeepsTheSavedHandle) {
    BaseEntity* e = m_container->SpawnEntityForLoad("crate", "saved", 4100);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetHandle(), 4100);
    EXPECT_EQ(m_container->GetEntity(4100), e);
    // Handles 4100 and 4 differ by 4096, twice the spawn limit. They are different handles, so 4
    // finds nothing here, yet they compete for one place: loading with id 4 is refused below while
    // 4100 is held.
    EXPECT_EQ(m_container->GetEntity(4), nullptr);
    EXPECT_EQ(Journal(), std::vector<std::string>{"precache saved"});

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    EXPECT_EQ(m_container->SpawnEntityForLoad("crate", "again", 4), nullptr);
    const std::vector<std::string> errors = log.Errors();
    // Fatal because errors[1] is read next. The refusal logs two lines, and only the second is
    // compared in full.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1],
              "EntityContainer::CreateEntityForLoad: Could not add object with own id: 'Type: 'Crate', id: 4, "
              "def = 'crate', name = 'again''");
    // A refused load must leave no trace, neither a name entry nor a higher count.
    EXPECT_EQ(m_container->GetEntityByName("again"), nullptr);
    EXPECT_EQ(m_container->GetNumEntities(), 1);
}

// Several entities may share a name, but lookup gives only one: the entity that took the name
// last, by spawning or by renaming.
TEST_F(ContainerTest, NamesFollowTheirNewestHolder) {
    Crate* older = Spawn("crate", "twin");
    Crate* newer = Spawn("crate", "twin");
    EXPECT_EQ(m_container->GetEntityByName("twin"), newer);
    // Renaming the older one leaves the newer one findable.
    EXPECT_TRUE(m_container->RenameEntity(older->GetHandle(), "solo"));
    EXPECT_EQ(m_container->GetEntityByName("twin"), newer);
    EXPECT_EQ(m_container->GetEntityByName("solo"), older);
    // Renaming to the name already held returns false, as does an invalid handle.
    EXPECT_FALSE(m_container->RenameEntity(older->GetHandle(), "solo"));
    EXPECT_FALSE(m_container->RenameEntity(-1, "x"));
    // Taking the name back makes the older entity its latest holder, so lookup moves from newer to
    // older although newer still carries the same name.
    EXPECT_TRUE(m_container->RenameEntity(older->GetHandle(), "twin"));
    EXPECT_EQ(m_container->GetEntityByName("twin"), older);
    // Deleting the newer holder drops the entry; deleting the other does not touch it.
    Crate* third = Spawn("crate", "trio");
    Spawn("crate", "trio");
    third->Remove();
    // Two frames are needed, since a removed entity lives through the end of the frame in which it
    // was removed.
    Frame();
    Frame();
    EXPECT_NE(m_container->GetEntityByName("trio"), nullptr);
    const std::string longName(80, 'n');
    EXPECT_TRUE(m_container->RenameEntity(newer->GetHandle(), longName.c_str()));
    // Names are cut to 59 characters, and the entry is kept under the cut name: of 80 letters, the
    // first 59 are both stored and findable.
    EXPECT_EQ(std::string(newer->GetName()), longName.substr(0, 59));
    EXPECT_EQ(m_container->GetEntityByName(longName.substr(0, 59).c_str()), newer);
}

TEST_F(ContainerTest, ThinkTimersAndParentsFirst) {
    Crate* slow = Spawn("crate", "slow");
    // With frames of 0.125 s a delay of 0.25 s spans two frames: the first think falls in frame 1
    // and the next ones in 3 and 5. These fractions are exact in binary, so no rounding can shift
    // a think by a frame.
    slow->nextDelay = 0.25f;
    slow->SetUpdating(true);
    std::vector<int> frames;
    for (int frame = 1; frame <= 6; ++frame) {
        const int before = slow->thinks;
        Frame(0.125f);
        if (slow->thinks != before) frames.push_back(frame);
    }
    EXPECT_EQ(frames, (std::vector<int>{1, 3, 5}));
    // Stopped here so that its thinks cannot get into the journal compared below.
    slow->SetUpdating(false);

    Crate* child = Spawn("crate", "child");
    Crate* parent = Spawn("crate", "parent");
    child->SetParentHandle(parent->GetHandle());
    child->SetUpdating(true);  // ahead of its parent in the updating list
    parent->SetUpdating(true);
    Journal().clear();
    Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"think parent", "think child"}));
}

// The two crates think by different routes, a through the updating list and b through the
// always-think list. Turning ai_update off must hold back both.
TEST_F(ContainerTest, AiUpdateOffFreezesEverything) {
    Crate* a = Spawn("crate", "a");
    a->SetUpdating(true);
    Crate* b = Spawn("crate", "b");
    GetAlwaysThinkList().Add(b);
    CVar* update = FindCVar("ai_update");
    ASSERT_NE(update, nullptr);
    update->SetInt(0);
    Frame();
    update->SetInt(1);
    EXPECT_EQ(a->thinks, 0);
    EXPECT_EQ(b->thinks, 0);
    // One think each after the switch is back on: the frame that was missed is not made up for.
    Frame();
    EXPECT_EQ(a->thinks, 1);
    EXPECT_EQ(b->thinks, 1);
}

// Adds a second entity to the always-think list from its think.
class Recruiter : public Crate {
public:
    void Think() override {
        Crate::Think();
        if (recruit) GetAlwaysThinkList().Add(recruit);
    }
    // While this is set, every think adds the entity again, so it must be nulled before that
    // entity is deleted.
    Crate* recruit = nullptr;
};

TEST_F(ContainerTest, AlwaysThinkListThinksDirectly) {
    Crate* both = Spawn("crate", "both");
    both->SetUpdating(true);
    both->nextDelay = 10.0f;  // the timer does not hold back the always-think list
    Crate* late = Spawn("crate", "late");
    // Built by hand and passed to AddEntity, because no definition names this class.
    auto* recruiter = new Recruiter;
    recruiter->recruit = late;
    m_container->AddEntity(recruiter);
    AlwaysThinkList& list = GetAlwaysThinkList();
    list.Add(both);
    list.Add(both);
    list.Add(recruiter);
    // Three calls but two entries: adding an entity that is already listed changes nothing.
    EXPECT_EQ(list.Count(), 2);
    Frame();
    EXPECT_EQ(both->thinks, 2);  // updating and listed: twice
    EXPECT_EQ(late->thinks, 0);  // added during the run: next frame
    Frame();
    EXPECT_EQ(late->thinks, 1);
    // Only the list adds to the count this time, 2 + 1 = 3, as the 10 s timer now holds back the
    // updating pass.
    EXPECT_EQ(both->thinks, 3);
    // Must come before the removal, or the recruiter would go on adding late and end up using a
    // pointer to a deleted entity.
    recruiter->recruit = nullptr;
    late->Remove();
    Frame();
    Frame();
    Frame();  // its handle no longer resolves and is skipped
    EXPECT_EQ(both->thinks, 6);  // the always-think list every frame

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    list.Clear();
    for (int i = 0; i < AlwaysThinkList::kCapacity; ++i) list.Add(Spawn("crate", nullptr));
    EXPECT_TRUE(log.Errors().empty());
    // A full list refuses the entry and logs one error; the entries already there stay.
    list.Add(Spawn("crate", "one too many"));
    EXPECT_EQ(list.Count(), AlwaysThinkList::kCapacity);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(ContainerTest, AlwaysThinkListRemoveMovesTheLastIntoTheGap) {
    AlwaysThinkList& list = GetAlwaysThinkList();
    list.Clear();
    Crate* a = Spawn("crate", "a");
    Crate* b = Spawn("crate", "b");
    Crate* c = Spawn("crate", "c");
    for (Crate* e : {a, b, c}) list.Add(e);
    // The last entry fills the hole: a, b, c becomes c, b. The order of the list therefore does
    // not survive a removal.
    list.Remove(a);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.At(0), c->GetHandle());
    EXPECT_EQ(list.At(1), b->GetHandle());
    list.Remove(a);  // not listed: nothing
    list.Remove(nullptr);
    EXPECT_EQ(list.Count(), 2);
    list.Remove(b);
    list.Remove(c);
    EXPECT_EQ(list.Count(), 0);
    Frame();
    EXPECT_EQ(a->thinks + b->thinks + c->thinks, 0);
}

// Removal works in two stages. Flags and the updating list change at once, while the object, its
// handle and its name last until the end of the next frame, so pointers held during the current
// frame stay usable.
TEST_F(ContainerTest, RemovedEntitiesLiveOneMoreFrame) {
    Crate* e = Spawn("crate", "doomed");
    e->SetUpdating(true);
    const EntityHandle h = e->GetHandle();
    e->Remove();  // frame N
    EXPECT_TRUE(e->IsRemoved());
    EXPECT_TRUE(e->HasFlag(EntityFlags::kDead));
    EXPECT_FALSE(e->HasFlag(EntityFlags::kUpdating));
    EXPECT_EQ(e->GetUpdateSlot(), -1);
    EXPECT_EQ(m_container->Updating().Count(), 0);
    Frame();  // end of frame N
    EXPECT_EQ(m_container->GetEntity(h), e);
    EXPECT_EQ(m_container->GetEntityByName("doomed"), e);
    // The object is gone after this call, so from here on only the handle and the name are used,
    // not the pointer e.
    Frame();  // end of frame N + 1
    EXPECT_EQ(m_container->GetEntity(h), nullptr);
    EXPECT_EQ(m_container->GetEntityByName("doomed"), nullptr);
    EXPECT_EQ(m_container->GetNumEntities(), 0);
}

class Listener : public BusListener {
public:
    void OnMessage(const BusMessage& m) override { got.push_back(m); }
    std::vector<BusMessage> got;
};

TEST_F(ContainerTest, ClearDeletesEverythingAndRestartsHandles) {
    MessageBus* bus = CreateMessageBus();
    Listener listener;
    // The slot stands for this listener in both Subscribe and RemoveListener.
    const int slot = bus->AddListener(&listener);
    ASSERT_TRUE(bus->Subscribe(slot, 50003));

    Crate* a = Spawn("crate", "a");
    Spawn("crate", "b");
    Spawn("crate", "c")->SetUpdating(true);
    a->Remove();
    Frame();  // a waits in the other buffer
    // Clear now meets entities in each state: b is idle, c is updating, a was removed a frame ago
    // and d has just been removed. All four must be deleted.
    Spawn("crate", "d")->Remove();
    GetAlwaysThinkList().Add(a);
    // Zero is the handle of a. Clear has to empty the side lists too, or they would keep handles
    // of deleted entities.
    m_container->TagPoints().Add(0);
    m_container->Clear();
    EXPECT_EQ(Crate::s_alive, 0);
    EXPECT_EQ(m_container->GetNumEntities(), 0);
    EXPECT_EQ(m_container->Updating().Count(), 0);
    EXPECT_EQ(m_container->NameCount(), 0);
    EXPECT_EQ(m_container->TagPoints().Count(), 0);
    EXPECT_EQ(GetAlwaysThinkList().Count(), 0);
    ASSERT_EQ(listener.got.size(), 1u);
    EXPECT_EQ(listener.got[0].id, 50003);
    EXPECT_EQ(listener.got[0].a, 0);
    EXPECT_EQ(listener.got[0].b, 0);
    // Handles start again from 0, so a handle kept from before a Clear may match a different
    // entity afterwards.
    EXPECT_EQ(Spawn("crate", "again")->GetHandle(), 0);
    // The listener lives on the stack and has to leave the bus before it goes out of scope.
    bus->RemoveListener(slot);
}

// Of three crates only one gets physics: the flagged one and the removed one are passed over, and
// the call still returns true.
TEST_F(ContainerTest, CreateAllPhysicsSkipsRemovedAndNoPhysics) {
    Spawn("crate", "solid");
    Spawn("crate", "ghost")->SetFlag(EntityFlags::kNoPhysics, true);
    Spawn("crate", "gone")->Remove();
    Journal().clear();
    EXPECT_TRUE(m_container->CreateAllPhysics());
    EXPECT_EQ(Journal(), std::vector<std::string>{"physics solid"});
}

TEST_F(ContainerTest, UniqueNames) {
    struct Case {
        std::vector<const char*> names;
        const char* prefix;
        const char* expected;
    };
    // The result is the prefix as given plus one more than the highest number found after it,
    // ignoring case: box3 and BOX12x give 12, hence Box13. Trailing letters and a minus sign do
    // not count, and without a match numbering starts at 1. A number too large stops at
    // 2147483647, so the result ends in 2147483648.
    const Case cases[] = {
        {{"crate1", "crate7"}, "crate", "crate8"},
        {{"box3", "BOX12x"}, "Box", "Box13"},
        {{"door"}, "Box", "Box1"},
        {{"12abc", "door"}, "", "13"},
        {{"crate-4"}, "crate", "crate5"},
        {{"crate99999999999"}, "crate", "crate2147483648"},
    };
    for (const Case& c : cases) {
        // Names left by the previous case would otherwise raise the number found in this one.
        m_container->Clear();
        for (const char* name : c.names) Spawn("crate", name);
        EXPECT_EQ(std::string(m_container->MakeUniqueName(c.prefix)), c.expected) << c.prefix;
    }
}

}  // namespace
}  // namespace vk2::ai::test
