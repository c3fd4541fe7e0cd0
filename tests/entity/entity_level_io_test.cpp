// The level-file form of entities: attributes, key properties, event lists,
// bindings, and the level's relationship table.
#include <sstream>

#include <pugixml.hpp>

#include "base_entity_fixture.h"
#include "entity/level_entity_io.h"

namespace vk2::ai::test {
namespace {

// Drives entities through XML both ways: Save fills a node whose attribute names, order and text
// are checked, while Load or ReadEntities takes a node and the entity's fields are checked. The
// fixture supplies two models through a lookup and three definitions, so that what Save leaves out
// can be judged against a known definition. Reading a level takes two steps, first creating the
// entities and then running PostSpawn, where bind strings turn into parents. Event lists are held
// in the reverse of their file order, and several tests depend on that.
std::vector<std::string> AttributeNames(xml::Node node) {
    std::vector<std::string> names;
    for (pugi::xml_attribute a : node.attributes()) names.push_back(a.name());
    return names;
}

class LevelIoTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        // Bone 1 gets its name before any entity uses the model, because the bind string
        // "door:hinge" finds its bone by this name and the fixture level expects index 1 back.
        std::strcpy(m_hinged.model.skeleton.bones[1].name, "hinge");
        // Refilled for each test, since the pointers lead into members of the current fixture
        // object.
        s_models = {&m_box.model, &m_hinged.model};
        // The lambda captures nothing, so the models it searches must be in static storage. A name
        // that matches no model gives null.
        SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
            for (rend::RenderModel* m : s_models)
                if (m->name == name) return m;
            return nullptr;
        });
        ASSERT_TRUE(LoadDefs(R"(Def = {
            door = { class = 'Door', model = 'models/box' },
            frame = { class = 'Door', model = 'models/hinged' },
            plain = { },
        })"));
    }
    xml::Node Fresh() {
        // The reset destroys the former tree, so a node from an earlier call must not be used
        // after the next one.
        m_out.reset();
        return m_out.append_child("Entity");
    }
    bool LoadFixture(pugi::xml_document& doc) {
        return static_cast<bool>(doc.load_file((std::string(VK2_FIXTURES_DIR) + "/entity/scene.xml").c_str()));
    }
    // Reads the "EntityContainer" node and runs every entity's PostSpawn.
    int ReadLevel(xml::Node scene) {
        EXPECT_TRUE(m_container->ReadEntities(scene.child("EntityContainer")));
        int failed = 0;
        // PostSpawn gets a loop of its own after the read, because a bind string names another
        // entity, which has to exist by then. The result counts the entities whose PostSpawn
        // returned false.
        for (int i = 0; i < m_container->GetNumEntities(); ++i) failed += !m_container->Entities().At(i)->PostSpawn();
        return failed;
    }

    static inline std::vector<rend::RenderModel*> s_models;
    TestModel m_box{"models/box", {}, {"default", "rusty"}};
    // Two bones, the second a child of the first, and the skins last. The box model has no bones,
    // so a bind to a named bone needs this one.
    TestModel m_hinged{"models/hinged", {-1, 0}, {"default", "oak"}};
    pugi::xml_document m_out;
};

// With an empty definition and nothing changed but the position, Save writes the name, the
// definition and the position, the last with three decimals. An entity without event lists gets no
// ActionList child either.
TEST_F(LevelIoTest, AnEntityOnItsDefsSettingsWritesLittle) {
    BaseEntity* d = m_container->SpawnEntityByDefName("plain", "plain");
    d->SetPosition({1, 2, 3});
    xml::Node node = Fresh();
    ASSERT_TRUE(d->Save(node));
    EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"Name", "Def", "Pos"}));
    EXPECT_STREQ(node.attribute("Pos").value(), "1.000 2.000 3.000");
    EXPECT_FALSE(node.child("ActionList"));
}

TEST_F(LevelIoTest, ChangedSettingsAddTheirAttributesInOrder) {
    SpawnDoor("door", "frame");
    Door* d = SpawnDoor("leaf");
    // The part before the colon names the parent entity, the part after it the bone.
    d->SetProperty("bindTo", "door:hinge");
    d->SetGameplaysMask(6);
    d->ApplyRelationshipGroup(5);
    // A new model puts the entity at its bind pose: turn it afterwards.
    d->SetModelByName("oak", "models/hinged");
    d->SetRotation(Quat::FromAxisAngle({0, 1, 0}, 1.0f));
    d->SetCastShadows(false);
    d->SetMaxViewDist(50);
    d->SetProperty("collision", "0");
    xml::Node node = Fresh();
    ASSERT_TRUE(d->Save(node));
    // The comparison covers order as well as presence, so moving a write inside Save fails here.
    // The key properties "offset" and "aim" come after the base settings.
    EXPECT_EQ(AttributeNames(node),
              (std::vector<std::string>{"Name", "Def", "GameplaysMask", "Relationship", "Pos", "Rot", "Model", "Skin",
                                        "shadowCaster", "maxViewDist", "collision", "bindTo", "offset", "aim"}));
    struct Row {
        const char* name;
        const char* value;
    } rows[] = {{"GameplaysMask", "6"}, {"Relationship", "5"}, {"Model", "models/hinged"}, {"Skin", "oak"},
                {"shadowCaster", "0"},  {"maxViewDist", "50.000"}, {"collision", "0"}, {"bindTo", "door:hinge"}};
    // Formats differ by kind: the mask and group are plain integers, switches are 0 or 1, and the
    // view distance has three decimals. Pos, Rot, offset and aim are checked by name alone in this
    // test.
    for (const Row& r : rows) EXPECT_STREQ(node.attribute(r.name).value(), r.value) << r.name;

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // The two doors above hold handles 0 and 1, so this one gets 2, the id expected in the
    // message. Save refuses an entity without a name.
    Door* unnamed = SpawnDoor(nullptr);
    EXPECT_FALSE(unnamed->Save(Fresh()));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "BaseEntity::Save: Failed to save entity (id: 2): empty name"));
}

TEST_F(LevelIoTest, KeyPropertiesAtTheirDefaultsWriteNothing) {
    Door* d = SpawnDoor("d");
    xml::Node node = Fresh();
    ASSERT_TRUE(d->Save(node));
    // Only vectors and directions are always written.
    EXPECT_EQ(AttributeNames(node), (std::vector<std::string>{"Name", "Def", "Pos", "offset", "aim"}));
    // Moves the fields off their defaults first. The node has no attributes for them, so
    // LoadActionList has to put the defaults back: a speed of 7 must return to 1, not stay at 7.
    d->m_speed = 7;
    d->m_count = 3;
    d->m_tint = 0;
    d->m_locked = true;
    d->m_label = "x";
    d->m_tag = "t";
    d->m_turn = {0, 0, 1, 0};
    ASSERT_TRUE(d->LoadActionList(node));
    EXPECT_EQ(d->m_speed, 1.0f);
    EXPECT_EQ(d->m_count, 0);
    EXPECT_EQ(d->m_tint, 0xFFFFFFFFu);
    EXPECT_FALSE(d->m_locked);
    EXPECT_TRUE(d->m_label.empty());
    EXPECT_TRUE(d->m_tag.IsEmpty());
    EXPECT_TRUE(d->m_turn == Quat::Identity());
    // The direction was not changed above. This checks that the "aim" text written by Save reads
    // back as the same vector.
    EXPECT_TRUE(Near(d->m_aim, {0, 0, 1}));
}

TEST_F(LevelIoTest, EventListsWriteWhatDiffersFromTheDefaults) {
    Door* d = SpawnDoor("d");
    // PushFront puts an entry before the ones already there, so the entry pushed first ends up
    // behind the next: the list runs a, then b.
    FireAction* last = d->m_onOpen.PushFront();
    last->target = "b";
    last->action = "Open";
    last->timesToFire = 3;
    FireAction* first = d->m_onOpen.PushFront();
    first->target = "a";
    first->action = "Close";
    first->delay = 0.25f;
    first->params = "p";
    FireAction* only = d->m_onClose.PushFront();
    only->target = "c";
    only->action = "Open";
    xml::Node node = Fresh();
    ASSERT_TRUE(d->Save(node));
    xml::Node open = node.find_child_by_attribute("ActionList", "Name", "m_onOpen");
    xml::Node close = node.find_child_by_attribute("ActionList", "Name", "m_onClose");
    ASSERT_TRUE(open && close);
    // Num is written for two entries and left out for one, so a reader has to take a missing Num
    // as 1.
    EXPECT_STREQ(open.attribute("Num").value(), "2");
    EXPECT_FALSE(close.attribute("Num"));
    // The list's last entry comes first in the file: reading puts each at the front.
    xml::Node f0 = open.child("FireAction");
    xml::Node f1 = f0.next_sibling("FireAction");
    // The entry for b sets only a fire count, so Params and Delay are missing; the entry for a
    // leaves its count at the default, so TimesToFire is missing. Delays are written with five
    // decimals, unlike the three of positions.
    EXPECT_EQ(AttributeNames(f0), (std::vector<std::string>{"Target", "Action", "TimesToFire"}));
    EXPECT_STREQ(f0.attribute("TimesToFire").value(), "3");
    EXPECT_EQ(AttributeNames(f1), (std::vector<std::string>{"Target", "Action", "Params", "Delay"}));
    EXPECT_STREQ(f1.attribute("Delay").value(), "0.25000");
    EXPECT_EQ(AttributeNames(close.child("FireAction")), (std::vector<std::string>{"Target", "Action"}));
}

TEST_F(LevelIoTest, ReadingTheFixtureLevel) {
    pugi::xml_document doc;
    ASSERT_TRUE(LoadFixture(doc));
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // The one failure is 'lost', whose bind string names an entity that is not in the level. The
    // read itself still succeeds, and the other entities finish their PostSpawn.
    EXPECT_EQ(ReadLevel(doc.child("Scene")), 1);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to bind 'lost' using 'nowhere' bind string"));
    Door* leaf = static_cast<Door*>(m_container->GetEntityByName("leaf"));
    Door* door = static_cast<Door*>(m_container->GetEntityByName("door"));
    ASSERT_TRUE(leaf && door);
    EXPECT_EQ(leaf->GetParent(), door);
    EXPECT_EQ(leaf->GetBoneIndex(), 1);
    EXPECT_EQ(leaf->m_speed, 2.5f);
    EXPECT_EQ(leaf->m_tint, 0x80FF0000u);
    EXPECT_TRUE(Near(leaf->m_aim, {0, 0, 1}));
    // Held in reverse file order.
    std::vector<std::string> targets;
    for (const FireAction* f = leaf->m_onOpen.first; f; f = f->next) targets.push_back(f->target.CStr());
    EXPECT_EQ(targets, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(leaf->m_onOpen.first->timesToFire, -1);
    EXPECT_EQ(leaf->m_onOpen.first->next->params, "go");
    EXPECT_EQ(leaf->m_onOpen.first->next->delay, 0.5f);
    EXPECT_EQ(leaf->m_onClose.first->timesToFire, -1);
    // A failed bind leaves the entity in the container, merely without a parent.
    EXPECT_EQ(m_container->GetEntityByName("lost")->GetParent(), nullptr);

    ASSERT_TRUE(m_table->Load(doc.child("Scene").child("RelationshipTable")));
    // Goes through all 32 * 32 = 1024 pairs, so a value stored under a wrong index shows up as
    // well as a missing one. ASSERT stops at the first mismatch instead of reporting hundreds.
    for (uint32_t a = 0; a < 32; ++a)
        for (uint32_t b = 0; b < 32; ++b) ASSERT_EQ(m_table->Get(a, b), a == 1 && b == 1 ? 2 : 0) << a << " " << b;
}

TEST_F(LevelIoTest, BadFireActionsAndAMissingPosition) {
    pugi::xml_document doc;
    // The raw string is broken inside the Params value to splice in 300 characters, more than an
    // entry keeps.
    const std::string text = R"(<Entity Name="d" Def="door" Pos="0 0 0">
        <ActionList Name="m_onOpen">
          <FireAction Target="kept" Action="Open" Params=")" + std::string(300, 'x') + R"(" />
          <FireAction Action="Open" />
          <FireAction Target="never" Action="Open" />
        </ActionList>
        <ActionList Name="m_onClose"><FireAction Target="t" /></ActionList>
      </Entity>)";
    ASSERT_TRUE(doc.load_string(text.c_str()));
    Door* d = SpawnDoor("d");
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Load returns true although both lists fail: a bad event list is logged and does not refuse
    // the entity.
    EXPECT_TRUE(d->Load(doc.child("Entity")));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Empty 'Target' attribute for action"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Empty 'Action' attribute for action"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to load action spawner 'm_onOpen' for entity 'd'"));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Failed to load action spawner 'm_onClose' for entity 'd'"));
    // The entry without a Target ends the reading of its list. The entry before it stays and the
    // valid one after it is not added, hence a count of 1.
    ASSERT_EQ(d->m_onOpen.count, 1);
    // Overlong parameters are cut, not refused: of 300 characters 251 remain.
    EXPECT_EQ(d->m_onOpen.first->params.size(), 251u);

    // 1e39 is above the largest float, about 3.4e38, so the number is well formed but does not
    // fit. Unlike a bad event list, a bad position makes Load fail.
    doc.child("Entity").attribute("Pos").set_value("0 1e39 0");
    EXPECT_FALSE(d->Load(doc.child("Entity")));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "BaseEntity::Load: Bad 'Pos' or 'Rot' attribute for entity 'd'"));
    // A missing position fails too, with a message of its own.
    doc.child("Entity").remove_attribute("Pos");
    EXPECT_FALSE(d->Load(doc.child("Entity")));
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "BaseEntity::Load: Empty 'Pos' attribute for entity 'd'"));
}

// The table has 32 * 32 entries, so 1023 is the last index taken and 1024 the first refused.
// Negative indices, the value 3, a missing value and a wrong root element are refused as well.
TEST_F(LevelIoTest, RelationshipTableRefusals) {
    struct Row {
        const char* xml;
        bool ok;
    } rows[] = {
        {R"(<RelationshipTable><Relationship entryIdx="1023" entryVal="1"/></RelationshipTable>)", true},
        {R"(<RelationshipTable><Relationship entryIdx="1024" entryVal="1"/></RelationshipTable>)", false},
        {R"(<RelationshipTable><Relationship entryIdx="-1" entryVal="1"/></RelationshipTable>)", false},
        {R"(<RelationshipTable><Relationship entryIdx="3" entryVal="3"/></RelationshipTable>)", false},
        {R"(<RelationshipTable><Relationship entryIdx="3"/></RelationshipTable>)", false},
        {R"(<Relationships/>)", false},
    };
    for (const Row& r : rows) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(r.xml));
        // Clears what the previous row stored, so that the rows do not depend on their order.
        m_table->Reset();
        EXPECT_EQ(m_table->Load(doc.first_child()), r.ok) << r.xml;
        // Holds for the accepted row too: index 1023 is the pair (31, 31), since 31 * 32 + 31 =
        // 1023, and leaves (1, 2) alone.
        EXPECT_EQ(m_table->Get(1, 2), 0) << r.xml;
    }
}

TEST_F(LevelIoTest, AWrittenLevelReadsBackTheSame) {
    pugi::xml_document doc;
    ASSERT_TRUE(LoadFixture(doc));
    // The count of failed PostSpawn calls is ignored, as 'lost' cannot bind in this level.
    ReadLevel(doc.child("Scene"));
    auto write = [&](pugi::xml_document& out) {
        xml::Node container = out.append_child("Scene").append_child("EntityContainer");
        EXPECT_TRUE(m_container->WriteEntities(container));
        std::ostringstream text;
        out.save(text);
        return text.str();
    };
    pugi::xml_document first;
    const std::string once = write(first);
    // Empties the container so that the second read starts from nothing and takes its entities
    // from the written document, not from the fixture file.
    m_container->Clear();
    ReadLevel(first.child("Scene"));
    pugi::xml_document second;
    const std::string twice = write(second);
    // Two written texts are compared, not the text with the fixture file, so the file's own layout
    // does not matter.
    EXPECT_EQ(once, twice);
    Door* leaf = static_cast<Door*>(m_container->GetEntityByName("leaf"));
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->GetBindString(), "door:hinge");
    std::vector<std::string> targets;
    for (const FireAction* f = leaf->m_onOpen.first; f; f = f->next) targets.push_back(f->target.CStr());
    EXPECT_EQ(targets, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_NE(once.find("Target=\"a\""), std::string::npos);
    // The list holds c, b, a, yet a is written first. If Save followed the list order, the next
    // read would turn it into a, b, c, and the order would flip with each round trip.
    EXPECT_LT(once.find("Target=\"a\""), once.find("Target=\"c\""));
}

// The answer has three states: 1 for true, 0 for false and -1 for text that is neither, is empty
// or is null, so a caller can tell "not given" from "false". Upper and lower case count the same,
// and "none" reads as false.
TEST(ParseBoolTexts, TrueFalseOrAbsent) {
    struct Row {
        const char* text;
        int expected;
    } rows[] = {{"TRUE", 1}, {"1", 1}, {"yeah", 1}, {"Yep", 1}, {"no", 0}, {"NOPE", 0},
                {"none", 0}, {"0", 0},  {"2", -1},   {"", -1},   {nullptr, -1}};
    for (const Row& r : rows) EXPECT_EQ(ParseBool(r.text), r.expected) << (r.text ? r.text : "null");
}

}  // namespace
}  // namespace vk2::ai::test
