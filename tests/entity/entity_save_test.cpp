// Reflected properties and event lists in the save image, and the damage
// record's form.
#include <cstddef>
#include <string>

#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/save_game.h"
#include "entity_fixture.h"

namespace vk2::ai::test {
namespace {

// Writes a 32-bit word plus one marker byte.
class Counter : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override {
        save.WriteInt(*static_cast<int32_t*>(member));
        save.WriteByte(0xAB);
    }
    void Load(void* member, SaveGame& save) const override {
        save.ReadInt(*static_cast<int32_t*>(member));
        uint8_t marker = 0;
        save.ReadByte(marker);
    }
};
const Counter kCounter;

class Widget : public BaseEntity {
public:
    const ClassDesc* GetClassDesc() const override { return &Desc(); }
    static const ClassDesc& Desc();
    void BurnThink() {}
    void OtherThink() {}

    int32_t i = 0;
    uint32_t colour = 0;
    float f = 0;
    bool b = false;
    std::string text;
    FixedString<59> name;
    BaseEntity* ref = nullptr;
    Vec3 v;
    Quat q;
    Vec3 dir;
    EntityHandle handle = kNoEntity;
    ThinkFn think = nullptr;
    int32_t counted = 0;
    ActionList onUse;
    int32_t notSaved = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& Widget::Desc() {
    constexpr uint32_t s = DescFlags::kSaved;
    static ClassDescEntry entries[] = {
        DescProperty("i", offsetof(Widget, i), PROP_INT, s, "i"),
        DescProperty("colour", offsetof(Widget, colour), PROP_COLOR, DescFlags::kKeyed, "colour"),
        DescProperty("f", offsetof(Widget, f), PROP_FLOAT, s, "f"),
        DescProperty("b", offsetof(Widget, b), PROP_BOOL, s, "b"),
        DescProperty("text", offsetof(Widget, text), PROP_STRING, s, "text"),
        DescProperty("name", offsetof(Widget, name), PROP_NAME, s, "name"),
        DescProperty("ref", offsetof(Widget, ref), PROP_OBJECT, s, "ref"),
        DescProperty("v", offsetof(Widget, v), PROP_VECTOR, s, "v"),
        DescProperty("q", offsetof(Widget, q), PROP_QUATERNION, s, "q"),
        DescProperty("dir", offsetof(Widget, dir), PROP_DIRECTION, s, "dir"),
        DescProperty("handle", offsetof(Widget, handle), PROP_HANDLE, s, "handle"),
        DescProperty("think", offsetof(Widget, think), PROP_THINK, s, "think"),
        DescProperty("counted", offsetof(Widget, counted), PROP_SERIALIZED, s, "counted", &kCounter),
        DescProperty("onUse", offsetof(Widget, onUse), PROP_EVENT_LIST, s | DescFlags::kEvent, "OnUse"),
        DescProperty("notSaved", offsetof(Widget, notSaved), PROP_INT, 0, "notSaved"),
        ClassDescEntry{},
    };
    // The named think function.
    entries[15].memberName = "BurnThink";
    entries[15].flags = DescFlags::kThinkFunction;
    entries[15].op2 = static_cast<EntityMethod>(&Widget::BurnThink);
    static const ClassDesc desc{entries, 16, "Widget", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

class EntitySaveTest : public EntityTest {};

TEST_F(EntitySaveTest, PropertiesRoundTripInDescriptorOrder) {
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* target = Spawn("Box", "target");
    Widget w;
    w.i = -7;
    w.colour = 0x80112233u;
    w.f = 1.5f;
    w.b = true;
    w.text = std::string(300, 't');
    w.name = "widget";
    w.ref = target;
    w.v = Vec3{1, 2, 3};
    w.q = Quat{0, 0, 0.6f, 0.8f};
    w.dir = Vec3{0, 1, 0};
    w.handle = 4242;
    w.think = static_cast<BaseEntity::ThinkFn>(&Widget::BurnThink);
    w.counted = 99;
    for (const char* t : {"first", "second", "third"}) {
        FireAction* a = w.onUse.PushFront();
        a->target = t;
        a->action = "Open";
    }
    // PushFront made third, second, first.
    SaveGame save;
    save.Begin();
    w.SaveProperties(save);
    save.Finish();
    // The first value after the header is the first entry's integer.
    int32_t first = 0;
    std::memcpy(&first, save.Bytes().data() + 24, 4);
    EXPECT_EQ(first, -7);

    Widget r;
    r.notSaved = 5;
    ASSERT_TRUE(save.CheckHeader());
    r.LoadProperties(save);
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_EQ(r.i, -7);
    EXPECT_EQ(r.colour, 0x80112233u);
    EXPECT_EQ(r.f, 1.5f);
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.text, w.text);
    EXPECT_STREQ(r.name.CStr(), "widget");
    EXPECT_EQ(r.ref, target);
    EXPECT_EQ(r.v.z, 3.0f);
    EXPECT_EQ(r.q.w, 0.8f);
    EXPECT_EQ(r.dir.y, 1.0f);
    EXPECT_EQ(r.handle, 4242);
    EXPECT_TRUE(r.think == static_cast<BaseEntity::ThinkFn>(&Widget::BurnThink));
    EXPECT_EQ(r.counted, 99);
    EXPECT_EQ(r.notSaved, 5);
    std::vector<std::string> order;
    for (FireAction* a = r.onUse.first; a; a = a->next) order.push_back(a->target.CStr());
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));

    // A think callback without a named entry saves 0 and loads as null.
    w.think = static_cast<BaseEntity::ThinkFn>(&Widget::OtherThink);
    SaveGame again;
    again.Begin();
    w.SaveProperties(again);
    again.Finish();
    ASSERT_TRUE(again.CheckHeader());
    r.LoadProperties(again);
    EXPECT_EQ(r.think, nullptr);
}

TEST_F(EntitySaveTest, DamageRecordsTake44Bytes) {
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* a = Spawn("Box", "a");
    DamageInfo d;
    d.InitAtPoint(Vec3{1, 2, 3}, 5.0f, a, nullptr, 0x10);
    d.extra = 77;
    SaveGame save;
    save.Begin();
    d.Save(save);
    EXPECT_EQ(save.Size(), 24u + 44u);
    save.Finish();
    ASSERT_TRUE(save.CheckHeader());
    DamageInfo r;
    r.extra = 3;
    r.Load(save);
    EXPECT_EQ(r.inflictor, a);
    EXPECT_EQ(r.attacker, nullptr);
    EXPECT_EQ(r.point.y, 2.0f);
    EXPECT_EQ(r.amount, 5.0f);
    EXPECT_EQ(r.type, 0x10u);
    EXPECT_EQ(r.extra, 3);
}

}  // namespace
}  // namespace vk2::ai::test
