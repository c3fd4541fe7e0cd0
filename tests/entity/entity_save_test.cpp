// Reflected properties and event lists in the save image, and the damage
// record's form.
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

#include "base_entity_fixture.h"
#include "entity/action_events.h"
#include "entity/damage_info.h"
#include "entity/save_game.h"
#include "physics/physics_object.h"
#include "render/model/render_entity.h"
#include "world/scene.h"

namespace vk2::ai::test {
namespace {

// Writes a 32-bit word plus one marker byte.
class Counter : public MemberSerializer {
public:
    void Save(void* member, SaveGame& save) const override {
        save.WriteInt(*static_cast<int32_t*>(member));
        save.WriteByte(0xAB);
    }
    // Reads back the same five bytes in the same order as Save wrote them. Reading fewer or more
    // would shift the properties that follow in the image. The marker is consumed but its value
    // isn't compared.
    void Load(void* member, SaveGame& save) const override {
        save.ReadInt(*static_cast<int32_t*>(member));
        uint8_t marker = 0;
        save.ReadByte(marker);
    }
};
// Lives at namespace scope because the static descriptor table below keeps its address.
const Counter kCounter;

// Has one field for each property kind under test, and is described by its own table. The tests
// create it on the stack, outside the container, and call SaveProperties and LoadProperties on it
// directly.
class Widget : public BaseEntity {
public:
    const ClassDesc* GetClassDesc() const override { return &Desc(); }
    static const ClassDesc& Desc();
    // BurnThink has a named entry in the table and OtherThink has none. A think callback is saved
    // through that name, so the pair covers both the found and the unfound case.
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
    // Listed in the table without flags, so saving must skip it.
    int32_t notSaved = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Builds the table on the first call and keeps it for the life of the program, since the
// descriptor points into it.
const ClassDesc& Widget::Desc() {
    constexpr uint32_t s = DescFlags::kSaved;
    // The order here is the order of the values in the image. The blank last element, index 15, is
    // filled in below as the think function; a property added before it shifts that index and the
    // count of 16 passed to the descriptor. The colour entry carries kKeyed instead of kSaved and
    // still takes part in the round trip.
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
    // The cast turns a Widget method into a pointer to a base class method. Calling through it is
    // valid only on an object that really is a Widget.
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
    // At 300 characters the text is longer than 255, so a length kept in one byte would lose its
    // tail.
    w.text = std::string(300, 't');
    w.name = "widget";
    w.ref = target;
    w.v = Vec3{1, 2, 3};
    w.q = Quat{0, 0, 0.6f, 0.8f};
    w.dir = Vec3{0, 1, 0};
    // This number isn't taken from an entity, so the handle must come back as a plain value
    // without being resolved.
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
    // Values go in between Begin and Finish, and CheckHeader comes before loading.
    save.Begin();
    w.SaveProperties(save);
    save.Finish();
    // The first value after the header is the first entry's integer.
    int32_t first = 0;
    // The header takes 24 bytes, so the first value starts there. It is Widget's own first entry,
    // which shows that the derived class's values come before those of its base. The bytes are
    // copied out because the buffer needn't be aligned for an integer.
    std::memcpy(&first, save.Bytes().data() + 24, 4);
    EXPECT_EQ(first, -7);

    Widget r;
    // The saved widget holds 0 in this field, so a 5 that survives the load proves the field was
    // neither written nor read.
    r.notSaved = 5;
    ASSERT_TRUE(save.CheckHeader());
    r.LoadProperties(save);
    // Nothing may be left over: each kind of property has to read as many bytes as it wrote,
    // including the marker byte of the custom serializer.
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_EQ(r.i, -7);
    EXPECT_EQ(r.colour, 0x80112233u);
    EXPECT_EQ(r.f, 1.5f);
    EXPECT_TRUE(r.b);
    EXPECT_EQ(r.text, w.text);
    EXPECT_STREQ(r.name.CStr(), "widget");
    // The target is still in the container, so the loaded reference leads back to the same object.
    EXPECT_EQ(r.ref, target);
    EXPECT_EQ(r.v.z, 3.0f);
    EXPECT_EQ(r.q.w, 0.8f);
    EXPECT_EQ(r.dir.y, 1.0f);
    EXPECT_EQ(r.handle, 4242);
    EXPECT_TRUE(r.think == static_cast<BaseEntity::ThinkFn>(&Widget::BurnThink));
    EXPECT_EQ(r.counted, 99);
    EXPECT_EQ(r.notSaved, 5);
    std::vector<std::string> order;
    // Walks the links to check the order. A loader that pushed each entry to the front would turn
    // the list round.
    for (FireAction* a = r.onUse.first; a; a = a->next) order.push_back(a->target.CStr());
    EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));

    // A think callback without a named entry saves 0 and loads as null.
    w.think = static_cast<BaseEntity::ThinkFn>(&Widget::OtherThink);
    SaveGame again;
    again.Begin();
    w.SaveProperties(again);
    again.Finish();
    ASSERT_TRUE(again.CheckHeader());
    // The widget still holds BurnThink from the first load, so a null here was put there by this
    // load.
    r.LoadProperties(again);
    EXPECT_EQ(r.think, nullptr);
}

TEST_F(EntitySaveTest, DamageRecordsTake44Bytes) {
    ASSERT_TRUE(LoadDefs("Def = { Box = { class = 'Crate' } }"));
    Crate* a = Spawn("Box", "a");
    DamageInfo d;
    d.InitAtPoint(Vec3{1, 2, 3}, 5.0f, a, nullptr, 0x10);
    // This field isn't part of the record. The reader starts with 3 and must keep it, not take
    // over 77.
    d.extra = 77;
    SaveGame save;
    save.Begin();
    d.Save(save);
    // Measured before Finish: 24 bytes of header and 44 of record make 68.
    EXPECT_EQ(save.Size(), 24u + 44u);
    save.Finish();
    ASSERT_TRUE(save.CheckHeader());
    DamageInfo r;
    r.extra = 3;
    r.Load(save);
    EXPECT_EQ(r.inflictor, a);
    // A null entity reference is valid in the record and comes back as null.
    EXPECT_EQ(r.attacker, nullptr);
    EXPECT_EQ(r.point.y, 2.0f);
    EXPECT_EQ(r.amount, 5.0f);
    EXPECT_EQ(r.type, 0x10u);
    EXPECT_EQ(r.extra, 3);
}


// --- The whole run-time blob of an entity, field by field.

// A door whose protected saved fields the test sets and reads, with a named
// think function and a body it only counts.
class Keeper : public Door {
public:
    static ClassInfo s_classInfo;
    static const ClassDesc& StaticClassDesc();
    const ClassDesc* GetClassDesc() const override { return &StaticClassDesc(); }
    // The body runs after Door's constructor, so the class info set here is the one that remains.
    Keeper() { SetClassInfo(&s_classInfo); }
    void GlowThink() {}
    // Creates no body and only counts the call, so the test can tell that loading asked for one.
    bool CreatePhysics() override {
        ++physicsCreated;
        return true;
    }
    // Sets the protected fields to values that a freshly spawned Keeper must not have; RoundTrip
    // checks that they differ.
    void SetSavedFields() {
        m_thinkStamp = 77;
        m_color = 0x11223344u;
        m_health = 40.0f;
        m_maxHealth = 90.0f;
        m_physicsDesc = 3;
        m_physicsFlags = 0x15u;
        m_lastCollisionSound = 9.5f;
    }
    float LastCollisionSound() const { return m_lastCollisionSound; }
    int physicsCreated = 0;
};

// Gives the class system the size and the functions to create and destroy a Keeper, with Door as
// its parent. It has to be registered before a def can name the class.
inline ClassInfo Keeper::s_classInfo("Keeper", sizeof(Keeper), &CreateClassInstance<Keeper>, &DestroyClassInstance,
                                     &Door::s_classInfo);

// The single entry gives GlowThink a name. Without it the callback would save as 0 and load as
// null, and the think field would fail the round trip.
const ClassDesc& Keeper::StaticClassDesc() {
    static ClassDescEntry entries[1];
    entries[0].memberName = "GlowThink";
    entries[0].flags = DescFlags::kThinkFunction;
    entries[0].op2 = static_cast<EntityMethod>(&Keeper::GlowThink);
    static const ClassDesc desc{entries, 1, "Keeper", &Door::StaticClassDesc()};
    return desc;
}

// Declared apart from its definition because GCC doesn't accept the attribute on a definition. It
// lets the compiler check the arguments against the format.
std::string Text(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* fmt, ...) {
    char buffer[512];
    va_list args;
    va_start(args, fmt);
    // Output beyond 511 characters is cut off, not written past the buffer.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// Prints the first three columns of the four rows; the fourth column is left out. Rounding to four
// decimals keeps tiny float differences from failing the comparison.
std::string MatrixText(const Matrix44& m) {
    std::string out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) out += Text("%.4f ", double(m.m[r][c]));
    return out;
}

// Every field the blob carries, as text, by name.
std::map<std::string, std::string> SavedFields(Keeper* e, bool renderer) {
    // RoundTrip looks up every name from one snapshot in the others, and at() throws on a missing
    // name. So a value that can't be read is stored as "-" instead of being left out.
    std::map<std::string, std::string> f;
    const EntityRenderInstance* instance = e->GetRenderInstance();
    f["model"] = e->GetModel() ? e->GetModel()->name.CStr() : "-";
    f["skin"] = Text("%d", e->GetSkinIndex());
    f["transparency"] = instance ? Text("%g", double(instance->transparency)) : "-";
    f["pins"] = instance ? Text("%08x %08x", instance->pinWord, instance->pinMask) : "-";
    if (renderer) {
        // These three fields read the render entity itself, so they show whether loading also
        // passed the values on and didn't just restore the instance.
        const auto* r = instance ? static_cast<const rend::RenderEntity*>(instance->renderEntity) : nullptr;
        f["render transparency"] = r ? Text("%g", double(r->Transparency()[3])) : "-";
        f["render pins"] = r ? Text("%08x %08x", r->PinWord(), r->PinMask()) : "-";
        f["render skin"] = r ? Text("%d", r->WantedSkin()) : "-";
    }
    f["think delay"] = Text("%g", double(e->GetThinkDelay()));
    f["think stamp"] = Text("%d", e->GetThinkStamp());
    f["flags"] = Text("%04x", e->GetFlags());
    f["world"] = MatrixText(e->GetWorldTransform());
    f["bone 1"] = MatrixText(e->GetBoneLocalTransform(1));
    Vec3 lo, hi;
    e->GetLocalBounds(lo, hi);
    f["bounds"] = Text("%g %g %g %g %g %g", double(lo.x), double(lo.y), double(lo.z), double(hi.x), double(hi.y),
                       double(hi.z));
    f["parent"] = Text("%d", e->GetParentHandle());
    f["bone index"] = Text("%d", e->GetBoneIndex());
    f["colour"] = Text("%08x", e->GetColor());
    f["view distance"] = Text("%g", double(e->GetMaxViewDist()));
    f["health"] = Text("%g", double(e->GetHealth()));
    f["max health"] = Text("%g", double(e->GetMaxHealth()));
    f["group"] = Text("%u", e->GetRelationshipGroup());
    f["shape"] = Text("%d", e->GetPhysicsDesc());
    f["physics flags"] = Text("%08x", e->GetPhysicsFlags());
    f["collision sound"] = Text("%g", double(e->LastCollisionSound()));
    // A wrong callback and a lost one give different words, so a failure tells which of the two
    // happened.
    f["think"] = e->GetThink() == static_cast<BaseEntity::ThinkFn>(&Keeper::GlowThink) ? "GlowThink"
                 : e->GetThink()                                                    ? "other"
                                                                                    : "none";
    // The saved entity has a body attached by the test, while the loaded one only has a counted
    // call to CreatePhysics. Either one reads as "yes".
    f["body"] = e->GetPhysicsObject() || e->physicsCreated ? "yes" : "no";
    f["speed"] = Text("%g", double(e->m_speed));
    f["count"] = Text("%d", e->m_count);
    f["tint"] = Text("%08x", e->m_tint);
    f["locked"] = e->m_locked ? "yes" : "no";
    f["label"] = e->m_label;
    f["tag"] = e->m_tag.CStr();
    f["offset"] = Text("%g %g %g", double(e->m_offset.x), double(e->m_offset.y), double(e->m_offset.z));
    f["turn"] = Text("%g %g %g %g", double(e->m_turn.x), double(e->m_turn.y), double(e->m_turn.z), double(e->m_turn.w));
    f["aim"] = Text("%g %g %g", double(e->m_aim.x), double(e->m_aim.y), double(e->m_aim.z));
    return f;
}

class EntityBlobTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        // The class is registered before the defs are loaded, since the def names it. The def's
        // box model and default skin differ from what RoundTrip gives the saved entity.
        RegisterClassInfo(Keeper::s_classInfo);
        ASSERT_TRUE(LoadDefs("Def = { keeper = { class = 'Keeper', model = 'models/box', skin = 'default' } }"));
        s_models = {&m_box.model, &m_skinned.model};
        SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
            for (rend::RenderModel* m : s_models)
                if (m->name == name) return m;
            return nullptr;
        });
    }
    // The items are reset even after the run without a renderer, so the next test starts from the
    // same state either way.
    void TearDown() override {
        BaseEntityTest::TearDown();
        rend::Scene::ResetItems();
    }
    Keeper* SpawnKeeper(const char* name) {
        // The cast holds because the def "keeper" has class Keeper.
        return static_cast<Keeper*>(m_container->SpawnEntityByDefName("keeper", name));
    }

    // An entity with every saved field away from what a fresh one of its def
    // has, saved and loaded into a fresh one: each field must come back (and
    // so differ from the fresh entity's value before the load).
    void RoundTrip(bool renderer) {
        // Binding comes before the first spawn, so that the entities are created against the real
        // scene items.
        if (renderer) {
            rend::Scene::ResetItems();
            BindEntitiesToScene();
        }
        Keeper* parent = SpawnKeeper("parent");
        // The parent gets the skinned model before "a" is bound to its bone 1.
        parent->SetModelByName("", "models/skinned");
        Keeper* a = SpawnKeeper("a");
        a->SetModelByName("green", "models/skinned");
        BaseEntity::BindToBone(1, a, parent);
        // Transparency and pins are kept in the render instance, so the model has to be set before
        // them.
        a->ApplyTransparency(0.25f);
        Variant five;
        five.SetInt(5);
        a->AcceptEvent("SetRenderPin0", nullptr, nullptr, five);
        a->SetThink(&Keeper::GlowThink);
        a->SetThinkDelay(2.5f);
        // One flag is switched on and the other off, so a load that could only add flags or only
        // clear them would fail.
        a->SetFlag(EntityFlags::kDamageable, true);
        a->SetFlag(EntityFlags::kBlocksSight, false);
        a->SetPositionRotation(Quat{0, 0.6f, 0, 0.8f}, Vec3{4, 5, 6});
        a->SetBoneLocalTransform(1, Matrix44::FromTranslation({7, 8, 9}));
        a->SetLocalBounds(Vec3{-3, -2, -1}, Vec3{1, 2, 3});
        a->SetMaxViewDist(123.0f);
        a->ApplyRelationshipGroup(7);
        a->SetSavedFields();
        // The body lives on the stack. It is attached while the snapshot and the save are made and
        // detached right after, so the entity never keeps a pointer to it past this function.
        PhysicsObject body;
        a->SetPhysicsObjectForTest(&body);
        a->m_speed = 2.5f;
        a->m_count = -3;
        a->m_tint = 0x80FF0000u;
        a->m_locked = true;
        a->m_label = std::string(80, 'l');
        a->m_tag = "tag";
        a->m_offset = Vec3{1, 2, 3};
        a->m_turn = Quat{0, 0, 0.6f, 0.8f};
        a->m_aim = Vec3{0, 1, 0};
        // Taken while the body is still attached, so it describes the same state that SaveRuntime
        // writes.
        const std::map<std::string, std::string> saved = SavedFields(a, renderer);

        SaveGame save;
        save.Begin();
        a->SaveRuntime(save);
        save.Finish();
        a->SetPhysicsObjectForTest(nullptr);

        Keeper* b = SpawnKeeper("b");
        // Taken before the load, as the proof that the new entity doesn't have the saved values
        // already.
        const std::map<std::string, std::string> fresh = SavedFields(b, renderer);
        ASSERT_TRUE(save.CheckHeader());
        LogCapture log;
        b->LoadRuntime(save);
        // Loading must consume the whole blob, or a field was written that isn't read.
        EXPECT_EQ(save.Remaining(), 0u);
        EXPECT_FALSE(save.Refused()) << log.All();
        const std::map<std::string, std::string> loaded = SavedFields(b, renderer);
        for (const auto& [name, value] : saved) {
            // If a fresh entity already had the value, a load that skipped the field would pass
            // unnoticed. This also fails when a new field is added to SavedFields but isn't given
            // an unusual value above.
            EXPECT_NE(fresh.at(name), value) << name << " is the fresh entity's already";
            EXPECT_EQ(loaded.at(name), value) << name;
        }
    }

    static inline std::vector<rend::RenderModel*> s_models;
    TestModel m_box{"models/box", {}, {"default"}};
    TestModel m_skinned{"models/skinned", {-1, 0}, {"red", "green", "blue"}};
};

TEST_F(EntityBlobTest, EveryFieldComesBackWithoutARenderer) { RoundTrip(false); }

// Runs the same trip bound to the scene, which adds the render entity's transparency, pins and
// wanted skin to the comparison.
TEST_F(EntityBlobTest, EveryFieldComesBackThroughTheRenderEntity) { RoundTrip(true); }

}  // namespace
}  // namespace vk2::ai::test
