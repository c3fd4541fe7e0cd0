// The handle table: handle numbers, generations, fixed ids, deferred removal,
// retired slots, a full table and creation by class name.
#include <string>

#include "ui/objects/ui_class_registry.h"
#include "ui/objects/ui_handle_table.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

// Counts what it builds and destroys; builds test receivers for "TestReceiver".
class CountingRegistry : public UiClassRegistry {
public:
    // The null check comes first because building a std::string from a null pointer is undefined.
    // A name without a factory gives null and is not counted, so created holds just the objects
    // that came to exist.
    UiObj* CreateObject(const char* name) override {
        UiObj* o = nullptr;
        if (name && std::string(name) == "TestReceiver") o = new TestReceiver();
        if (!o) o = base.CreateObject(name);
        if (o) ++*created;
        return o;
    }
    // Count before the base call: it takes the pointer by reference and clears it, so a check made
    // afterwards would find null.
    void DestroyObject(UiObj*& o) override {
        if (o) ++*destroyed;
        base.DestroyObject(o);
    }
    DefaultUiClassRegistry base;
    // Both counters belong to the fixture, which must set these pointers before the first object
    // is built; they have no initial value.
    int* created;
    int* destroyed;
};

class UiHandleTableTest : public UiScriptTest {
protected:
    void SetUp() override {
        UiScriptTest::SetUp();
        auto* registry = new CountingRegistry();
        registry->created = &created;
        registry->destroyed = &destroyed;
        // The 2 is the first slot that Add may hand out, so handles 0 and 1 stay fixed ids. The
        // fixture keeps no pointer to the registry and reaches it through the table afterwards.
        table = std::make_unique<UiHandleTable>(2, registry);
    }
    void TearDown() override {
        // The table goes before the base fixture, the reverse of the order in SetUp.
        table.reset();
        UiScriptTest::TearDown();
    }
    // Built through the registry so that it is counted; the table does not know the object until
    // it is added.
    UiObj* New() { return table->Registry()->CreateObject("UiObj"); }
    // Add and AddAt leave the handle field to the caller, as the manager does.
    UiHandle Add(UiObj* o) {
        const UiHandle h = table->Add(o);
        o->SetUiHandle(h);
        return h;
    }
    // The field is written before the table decides, so an object that is refused still carries h.
    bool AddAt(UiHandle h, UiObj* o) {
        o->SetUiHandle(h);
        return table->AddAt(h, o);
    }
    // This just queues the object; its slot comes free at the next Purge.
    void Remove(UiHandle h) { table->ScheduleRemoval(table->Get(h)); }

    int created = 0;
    int destroyed = 0;
    std::unique_ptr<UiHandleTable> table;
};

TEST_F(UiHandleTableTest, HandlesAndGenerations) {
    EXPECT_EQ(Add(New()), 2);
    EXPECT_EQ(Add(New()), 3);
    EXPECT_EQ(Add(New()), 4);
    Remove(3);
    table->Purge();
    EXPECT_EQ(table->Get(3), nullptr);
    // A handle is the slot plus 1024 times its generation. Slot 3 is used a second time, so the
    // handle is 1 * 1024 + 3 = 1027, and the old handle 3 cannot reach the new object.
    EXPECT_EQ(Add(New()), 1027);
    EXPECT_EQ(table->UsedCount(), 3);
    // The used list keeps the order of adding.
    std::vector<int> order;
    // The list links slot numbers, not handles, and a negative number ends it. The reused slot 3
    // therefore shows up as 3, behind 4, and not as 1027.
    for (int s = table->UsedHead(); s >= 0; s = table->Slot(s).next) order.push_back(s);
    EXPECT_EQ(order, (std::vector<int>{2, 4, 3}));
    EXPECT_EQ(table->Get(-5), nullptr);
    EXPECT_TRUE(table->IsDynamic(2));
    EXPECT_FALSE(table->IsDynamic(1));
    // After RemoveAll generations restart.
    table->RemoveAll();
    // All four objects are gone without a Purge.
    EXPECT_EQ(destroyed, created);
    // Had slot 2 kept its count, this would be 1026.
    EXPECT_EQ(Add(New()), 2);
}

TEST_F(UiHandleTableTest, PlacingAtChosenHandles) {
    EXPECT_TRUE(AddAt(5, New()));
    std::vector<UiHandle> got;
    for (int i = 0; i < 5; ++i) got.push_back(Add(New()));
    // Slot 5 is taken, so the run of free slots steps over it.
    EXPECT_EQ(got, (std::vector<UiHandle>{2, 3, 4, 6, 7}));
    // This object lives on the stack, so each call below has to be a refusal: a taken slot, a
    // negative handle, then a null object.
    UiObj loose;
    EXPECT_FALSE(table->AddAt(5, &loose));
    EXPECT_FALSE(table->AddAt(-3, &loose));
    EXPECT_FALSE(table->AddAt(9, nullptr));

    // A fixed id: never handed out by Add after its removal, placeable again.
    ASSERT_TRUE(AddAt(0, New()));
    Remove(0);
    table->Purge();
    // 1100 is more than the 1024 slots there are, so the loop reaches a full table and leaves
    // through the break.
    for (int i = 0; i < 1100; ++i) {
        UiObj* o = New();
        const UiHandle h = table->Add(o);
        if (h < 0) {
            // A refused Add leaves the object with the caller, who has to destroy it.
            table->Registry()->DestroyObject(o);
            break;
        }
        // The low ten bits of a handle are its slot. Slot 0 is free by now, yet neither it nor
        // slot 1 may be handed out.
        ASSERT_NE(h & 1023, 0);
        ASSERT_NE(h & 1023, 1);
    }
    UiObj* again = New();
    // The plain 0 works again although the slot was used before, so code that knows a fixed id can
    // keep using it.
    ASSERT_TRUE(AddAt(0, again));
    EXPECT_EQ(table->Get(0), again);
}

TEST_F(UiHandleTableTest, RemovalIsDeferredAndHappensOnce) {
    const UiHandle h = table->Create(-1, "TestReceiver");
    ASSERT_EQ(h, 2);
    UiObj* obj = table->Get(h);
    // Create fills in the handle field itself, unlike Add.
    EXPECT_EQ(obj->GetUiHandle(), 2);
    table->ScheduleRemoval(obj);
    table->ScheduleRemoval(obj);
    // Between ScheduleRemoval and Purge the object is hidden from GetLive but still found by Get.
    // Shutdown has run by then, once for two calls, while the memory stays valid.
    EXPECT_EQ(table->GetLive(h), nullptr);
    EXPECT_EQ(table->Get(h), obj);
    EXPECT_EQ(TestReceiver::s_shutdowns, 1);
    EXPECT_EQ(destroyed, 0);
    table->Purge();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(table->Get(h), nullptr);

    // A table defining F_Shutdown replaces the object's own Shutdown.
    const UiHandle w = table->Create(-1, "TestReceiver");
    auto* scripted = static_cast<TestReceiver*>(table->Get(w));
    ASSERT_TRUE(Run("win = { F_Shutdown = function(self) shut = (shut or 0) + 1 end }"));
    // The script table has to be attached before the removal is scheduled, since shutdown runs at
    // that moment and not in Purge.
    scripted->table = Global("win");
    table->ScheduleRemoval(scripted);
    table->ScheduleRemoval(scripted);
    table->Purge();
    int shut = 0;
    g_scriptServer.Globals().GetInt("shut", shut);
    EXPECT_EQ(shut, 1);
    // Still 1 from the first object: the script function ran in place of the C++ one.
    EXPECT_EQ(TestReceiver::s_shutdowns, 1);
    EXPECT_EQ(destroyed, 2);

    // An object the table does not hold is shut down but never queued.
    UiObj stranger;
    // The stranger borrows the handle of a real object. Removal must compare the object itself, or
    // the real holder of that handle would be queued in its place.
    stranger.SetUiHandle(table->Create(-1, "UiObj"));
    table->ScheduleRemoval(&stranger);
    EXPECT_EQ(table->PendingCount(), 0);
    EXPECT_NE(table->GetLive(stranger.GetUiHandle()), nullptr);
}

TEST_F(UiHandleTableTest, RetiredSlotsNeverReturn) {
    // Slot 9 starts at the last generation, so after this removal no unused handle is left for it
    // and the slot must stay out of use.
    const UiHandle last = MakeUiHandle(9, kUiHandleMaxGeneration);
    ASSERT_TRUE(AddAt(last, New()));
    EXPECT_NE(table->Get(last), nullptr);
    Remove(last);
    table->Purge();
    for (;;) {
        UiObj* o = New();
        const UiHandle h = Add(o);
        if (h < 0) {
            table->Registry()->DestroyObject(o);
            break;
        }
        ASSERT_NE(h & 1023, 9);
        ASSERT_GE(h, 0);
    }
    // 1024 slots less the two fixed ones and the retired slot 9 leave 1021.
    EXPECT_EQ(table->UsedCount(), 1021);
}

TEST_F(UiHandleTableTest, CreateFailures) {
    // Slots 2 to 1023 make 1022 objects, which fills the table.
    for (int i = 0; i < 1022; ++i) ASSERT_GE(table->Create(-1, "UiObj"), 2);
    const int before = created;
    EXPECT_EQ(table->Create(-1, "UiObj"), -1);
    // Create builds the object before it looks for a slot. When none is free it has to destroy the
    // object again, so both counters go up by one.
    EXPECT_EQ(created, before + 1);
    EXPECT_EQ(destroyed, 1);
    table->RemoveAll();

    // Class names are matched exactly, including their case.
    for (const char* name : {"", "Button", "uiobj", "wnd"}) EXPECT_EQ(table->Create(-1, name), -1);
    EXPECT_EQ(table->Create(-1, nullptr), -1);
    ASSERT_EQ(table->Create(0, "UiObj"), 0);
    const int destroyedBefore = destroyed;
    // Id 0 is taken, so the new object is destroyed and the one already there stays.
    EXPECT_EQ(table->Create(0, "UiObj"), -1);
    EXPECT_EQ(destroyed, destroyedBefore + 1);
    table->RemoveAll();
    EXPECT_EQ(destroyed, created);
}

TEST(UiClassRegistryTest, FactoriesByName) {
    DefaultUiClassRegistry registry;
    EXPECT_EQ(registry.CreateObject("ButtonWnd"), nullptr);
    // A factory can be set just for a class name the registry knows; others are refused.
    EXPECT_FALSE(DefaultUiClassRegistry::SetFactory("Unknown", [] { return new UiObj(); }));
    ASSERT_TRUE(DefaultUiClassRegistry::SetFactory("ButtonWnd", [] { return new UiObj(); }));
    UiObj* button = registry.CreateObject("ButtonWnd");
    EXPECT_NE(button, nullptr);
    registry.DestroyObject(button);
    EXPECT_EQ(button, nullptr);
    // Factories are set through a static function and shared by all registries, so the test takes
    // its own out again.
    DefaultUiClassRegistry::SetFactory("ButtonWnd", nullptr);
    EXPECT_EQ(registry.CreateObject("ButtonWnd"), nullptr);
}

}  // namespace
}  // namespace vk2::test
