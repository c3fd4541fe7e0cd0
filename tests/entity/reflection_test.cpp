// Class descriptors: BaseEntity's table, keyed properties of every settable
// type, most-derived lookup and actions.
#include <cmath>
#include <cstddef>
#include <string>

#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// One keyed member of each settable type and a "color" of its own.
class Gadget : public BaseEntity {
public:
    // Lookups begin at the table returned here, so a Gadget handled as a BaseEntity still finds
    // its own keys first.
    const ClassDesc* GetClassDesc() const override { return &Desc(); }
    static const ClassDesc& Desc();

    int32_t count = 0;
    uint32_t tint = 0;
    float scale = 0;
    bool on = false;
    std::string note;
    FixedString<59> label;
    Vec3 offset;
    Quat turn;
    Vec3 heading;
    // Answers to the key "color", which the base class also uses, so that the two entries compete
    // in a lookup.
    int32_t ownColor = 0;
    int removes = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Entries reach members by byte offset, so the PROP_ type of each entry must match the type of its
// member. BaseEntity has virtual functions, which is why GCC would warn about offsetof; the
// warning is off for this function only.
const ClassDesc& Gadget::Desc() {
    constexpr uint32_t k = DescFlags::kKeyed;
    // Function-local statics are built once and live until the program ends, so the descriptor may
    // keep a plain pointer to them.
    static const ClassDescEntry entries[] = {
        DescProperty("ownColor", offsetof(Gadget, ownColor), PROP_INT, k, "color"),
        DescProperty("count", offsetof(Gadget, count), PROP_INT, k, "count"),
        DescProperty("tint", offsetof(Gadget, tint), PROP_COLOR, k, "tint"),
        DescProperty("scale", offsetof(Gadget, scale), PROP_FLOAT, k, "scale"),
        DescProperty("on", offsetof(Gadget, on), PROP_BOOL, k, "on"),
        DescProperty("note", offsetof(Gadget, note), PROP_STRING, k, "note"),
        DescProperty("label", offsetof(Gadget, label), PROP_NAME, k, "label"),
        DescProperty("offset", offsetof(Gadget, offset), PROP_VECTOR, k, "offset"),
        DescProperty("turn", offsetof(Gadget, turn), PROP_QUATERNION, k, "turn"),
        DescProperty("heading", offsetof(Gadget, heading), PROP_DIRECTION, k, "heading"),
        DescProperty("hidden", offsetof(Gadget, count), PROP_INT, DescFlags::kSaved, "hidden"),
    };
    // The 11 is the number of entries above and must change along with them. The parent pointer is
    // what carries a lookup on to BaseEntity when Gadget has no match.
    static const ClassDesc desc{entries, 11, "Gadget", &BaseEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

TEST(ReflectionTest, BaseEntityDescriptor) {
    struct Row {
        const char* member;
        const char* key;
        uint32_t type;
        uint32_t flags;
    };
    // Types and flags are written as plain numbers, so renumbering the enums fails here even if
    // the descriptor itself still uses the right names.
    const Row rows[] = {
        {"m_color", "color", 2, 2 | 4},
        {"m_pfnThink", nullptr, 13, 2},
        {"ActionRemove", "Remove", 0, 8},
        {"ActionEnableDrawing", "EnableDrawing", 0, 8},
        {"ActionDisableDrawing", "DisableDrawing", 0, 8},
        {"ActionSetKinematic", "SetKinematic", 0, 8},
        {"ActionSetDynamic", "SetDynamic", 0, 8},
        {"ActionEnableCollision", "EnableCollision", 0, 8},
        {"ActionDisableCollision", "DisableCollision", 0, 8},
        {"ActionPutToSleep", "PutToSleep", 0, 8},
        {"ActionWakeUp", "WakeUp", 0, 8},
        {"ActionSetRenderPin0", "SetRenderPin0", 0, 8},
        {"ActionClearTargetEvents", "ClearTargetEvents", 0, 8},
    };
    const ClassDesc& desc = BaseEntity::StaticClassDesc();
    EXPECT_EQ(std::string(desc.className), "BaseEntity");
    EXPECT_EQ(desc.parent, nullptr);
    // Fatal on purpose: the loop below indexes both the descriptor and the rows up to 13.
    ASSERT_EQ(desc.count, 13);
    for (int i = 0; i < 13; ++i) {
        const ClassDescEntry& e = desc.entries[i];
        EXPECT_EQ(std::string(e.memberName), rows[i].member);
        // A null key is replaced on both sides, because a std::string must not be built from a
        // null pointer.
        EXPECT_EQ(std::string(e.key ? e.key : "(none)"), rows[i].key ? rows[i].key : "(none)");
        EXPECT_EQ(e.type, rows[i].type) << rows[i].member;
        EXPECT_EQ(e.flags, rows[i].flags) << rows[i].member;
        // Handlers belong to the action rows alone; properties have none.
        EXPECT_EQ(e.handler != nullptr, rows[i].flags == 8) << rows[i].member;
        if (e.flags == 8) {
            EXPECT_EQ(e.memberOffset, 1u);
        }
    }
}

TEST(ReflectionTest, ColourProperty) {
    BaseEntity e;
    EXPECT_EQ(e.GetColor(), 0xFFFFFFFFu);
    EXPECT_TRUE(e.SetProperty("color", "255 0 0"));
    // Three numbers give an opaque colour, with 0xFF as the top byte. The hexadecimal form below
    // brings its own top byte, here 0x80.
    EXPECT_EQ(e.GetColor(), 0xFFFF0000u);
    EXPECT_TRUE(e.SetProperty("color", "0x80FF0000"));
    EXPECT_EQ(e.GetColor(), 0x80FF0000u);
    EXPECT_FALSE(e.SetProperty("color", "1 2"));
    // Text that cannot be read as a colour leaves the previous one in place.
    EXPECT_EQ(e.GetColor(), 0x80FF0000u);
    Variant v;
    EXPECT_TRUE(e.GetProperty("color", v));
    EXPECT_EQ(v.Type(), VALUE_UINT);
    EXPECT_EQ(v.AsUInt(), 0x80FF0000u);
    // Keys are compared with their capitals, so "Color" finds nothing.
    EXPECT_FALSE(e.SetProperty("Color", "1"));
    EXPECT_FALSE(e.GetProperty("nothing", v));
    EXPECT_FALSE(e.SetProperty("m_pfnThink", "1"));  // not keyed
}

TEST(ReflectionTest, KeyedTypesConvert) {
    Gadget g;
    struct Case {
        const char* key;
        const char* text;
        bool ok;
        uint32_t readType;
        // Null where nothing is to be read back, which is the row with the unkeyed entry.
        const char* readBack;
    };
    const std::string longText(70, 'x');
    // All rows run on the same Gadget, so their order matters. The short "1 2" texts for offset,
    // turn and heading are accepted but read back the value of the row before. The tint "0 255 0
    // 128" is 0x8000FF00, or 2147548928, and the heading 0 3 4 is divided by its length 5.
    const Case cases[] = {
        {"count", "12abc", true, VALUE_INT, "12"},
        {"tint", "0 255 0 128", true, VALUE_UINT, "2147548928"},
        {"scale", "2.5", true, VALUE_FLOAT, "2.500000"},
        {"on", "Yes", true, VALUE_BOOL, "1"},
        {"on", "2", true, VALUE_BOOL, "0"},
        {"note", longText.c_str(), true, VALUE_STRING, longText.c_str()},
        {"offset", "1 2 3", true, VALUE_VECTOR3, "1.000 2.000 3.000"},
        {"offset", "1 2", true, VALUE_VECTOR3, "1.000 2.000 3.000"},
        {"turn", "0 0 0 1", true, VALUE_QUATERNION, "0.000 0.000 0.000 1.000"},
        {"turn", "1 2", true, VALUE_QUATERNION, "0.000 0.000 0.000 1.000"},
        {"heading", "0 3 4", true, VALUE_VECTOR3, "0.000 0.600 0.800"},
        {"heading", "1 2", true, VALUE_VECTOR3, "0.000 0.600 0.800"},
        {"hidden", "5", false, VALUE_NONE, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.SetProperty(c.key, c.text), c.ok) << c.key << " " << c.text;
        Variant v;
        EXPECT_EQ(g.GetProperty(c.key, v), c.ok) << c.key;
        // A key that is not found leaves the Variant without a type, so it must be a new one in
        // each round.
        EXPECT_EQ(v.Type(), c.readType) << c.key;
        if (c.readBack) {
            EXPECT_EQ(std::string(v.ToString()), c.readBack) << c.key << " " << c.text;
        }
    }
    EXPECT_TRUE(g.SetProperty("label", longText.c_str()));
    // Kept out of the table because the text read back differs from the text set: 70 characters
    // are cut to the 59 that the member holds.
    EXPECT_EQ(g.label.Length(), 59u);
    Variant v;
    EXPECT_TRUE(g.GetProperty("label", v));
    EXPECT_EQ(std::string(v.ToString()), longText.substr(0, 59));
    EXPECT_NEAR(g.heading.y, 0.6f, 1e-5f);  // stored normalised
}

TEST(ReflectionTest, DerivedKeysHideTheBase) {
    Gadget g;
    EXPECT_TRUE(g.SetProperty("color", "7"));
    EXPECT_EQ(g.ownColor, 7);
    // The base colour is untouched: the search stops at the first match and does not write to both
    // entries.
    EXPECT_EQ(g.GetColor(), 0xFFFFFFFFu);
    EXPECT_EQ(FindKeyedEntry(g.GetClassDesc(), "color")->memberName, std::string("ownColor"));
    // Gadget has no entry of this name, so the search goes on to the parent.
    EXPECT_EQ(FindDescEntry(g.GetClassDesc(), "Remove")->memberName, std::string("ActionRemove"));
}

TEST(ReflectionTest, AcceptEvent) {
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    BaseEntity e;
    Variant none;
    // The name exists but belongs to a property, which is logged as an error. A name that matches
    // nothing, as the two below, only returns false.
    EXPECT_FALSE(e.AcceptEvent("color", nullptr, nullptr, none));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"AcceptEvent: bad action name"});
    // The earlier error has to go, or the check for an empty list would fail on it.
    log.Clear();
    EXPECT_FALSE(e.AcceptEvent("Color", nullptr, nullptr, none));
    EXPECT_FALSE(e.AcceptEvent("Nothing", nullptr, nullptr, none));
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(e.AcceptEvent("WakeUp", nullptr, nullptr, none));
}

class RemoveActionTest : public EntityTest {};

TEST_F(RemoveActionTest, TheRemoveActionRemoves) {
    ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
    Crate* c = Spawn("crate", "c");
    Variant p;
    p.SetString("a parameter long enough for a block");
    EXPECT_TRUE(c->AcceptEvent("Remove", nullptr, nullptr, p));
    // Removal only marks the entity at first, so the pointer may still be used for the second
    // event. The container drops it during the frames that follow, and c is not touched after
    // them.
    EXPECT_TRUE(c->IsRemoved());
    EXPECT_TRUE(c->AcceptEvent("Remove", nullptr, nullptr, p));  // already removed: nothing
    Frame();
    Frame();
    EXPECT_EQ(m_container->GetNumEntities(), 0);
}

TEST_F(RemoveActionTest, DescriptionsAndThinkCallbacks) {
    ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' } }"));
    BaseEntity::DescriptionText text;
    Crate* c = Spawn("crate", "box");
    EXPECT_EQ(std::string(c->GetDescription(text)), "Type: 'Crate', id: 0, def = 'crate', name = 'box'");
    EXPECT_EQ(std::string(c->GetEntityDefName()), "crate");
    BaseEntity loose;
    // An entity made without a def has no def name and answers null, so the result is compared as
    // a pointer and not turned into a string.
    EXPECT_EQ(loose.GetEntityDefName(), nullptr);
    EXPECT_EQ(loose.GetThinkStamp(), GameClock::frameCount - 1);
    EXPECT_EQ(loose.GetFlags(), 0x3400);
    // SetThink joins and leaves the updating list.
    BaseEntity* plain = m_container->GetEntity(m_container->AddEntity(new BaseEntity));
    plain->SetThink(&BaseEntity::Remove);
    EXPECT_TRUE(plain->HasFlag(EntityFlags::kUpdating));
    // The crate is in the container too but not on the list, so the count is 1 and not 2.
    EXPECT_EQ(m_container->Updating().Count(), 1);
    Frame();
    EXPECT_TRUE(plain->IsRemoved());  // the callback ran through Think
    EXPECT_EQ(m_container->Updating().Count(), 0);
    // The crate was never on the updating list, so this also covers taking off an entity that is
    // not there.
    c->SetThink(nullptr);
    EXPECT_FALSE(c->HasFlag(EntityFlags::kUpdating));
}

}  // namespace
}  // namespace vk2::ai::test
