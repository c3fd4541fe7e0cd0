// Reading and writing a level's entity node.
#include <pugixml.hpp>

#include "entity_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using vk2::test::LogCapture;

// Adds to the base fixture a class TestRagdoll, which builds ordinary Crate objects but has
// RagdollEntity as its parent, so a reader that checks the class chain can be tested without a
// real ragdoll.
class LevelEntitiesTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The parent is looked up here, once the base SetUp has run, because the static
        // initialiser of s_ragdoll leaves it null. The definitions come last, as they name the
        // class registered here.
        s_ragdoll.parent = FindClassInfo("RagdollEntity");
        RegisterClassInfo(s_ragdoll);
        ASSERT_TRUE(LoadDefs("Def = { crate = { class = 'Crate' }, limp = { class = 'TestRagdoll' } }"));
    }

    // The returned node is only a handle into m_doc. The next call reloads the document and
    // invalidates it, so each result is used before Parse is called again.
    xml::Node Parse(const char* text) {
        EXPECT_TRUE(m_doc.load_string(text));
        return m_doc.document_element();
    }

    // Lists names in container order, which lets the tests check the reading order as well as the
    // contents.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < m_container->GetNumEntities(); ++i)
            names.push_back(m_container->Entities().At(i)->GetName());
        return names;
    }

    // A crate class derived from a class that stays out of network games.
    static inline ClassInfo s_ragdoll{"TestRagdoll", sizeof(Crate), &CreateClassInstance<Crate>,
                                      &DestroyClassInstance, nullptr};
    pugi::xml_document m_doc;
};

// The reader goes by node names: another root or a null node is refused with nothing created,
// while a child that isn't an Entity is passed over without failing.
TEST_F(LevelEntitiesTest, OnlyAnEntityContainerNodeIsRead) {
    EXPECT_FALSE(m_container->ReadEntities(Parse("<Entities><Entity Name='a' Def='crate'/></Entities>")));
    EXPECT_FALSE(m_container->ReadEntities(xml::Node()));
    EXPECT_EQ(m_container->GetNumEntities(), 0);
    EXPECT_TRUE(m_container->ReadEntities(Parse("<EntityContainer><Entity Name='a' Def='crate' Extra='x'/>"
                                                "<Other Name='b' Def='crate'/></EntityContainer>")));
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    // The journal fixes the order for one entity: precache, spawn, then load.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"precache a", "spawn a", "load a"}));
    // Load was given the entity's own node, as it could read the Extra attribute from it.
    EXPECT_EQ(static_cast<Crate*>(m_container->GetEntityByName("a"))->loadedFrom, "x");
}

// An entity without a mask is read in any of these gameplays, and a mask of 0 in none. The huge
// value doesn't fit in 32 bits, yet its entity is read under both masks.
TEST_F(LevelEntitiesTest, GameplayMasks) {
    const char* level =
        "<EntityContainer>"
        "<Entity Name='never' Def='crate' GameplaysMask='0'/>"
        "<Entity Name='always' Def='crate'/>"
        "<Entity Name='second' Def='crate' GameplaysMask='0x2'/>"
        "<Entity Name='huge' Def='crate' GameplaysMask='99999999999'/>"
        "</EntityContainer>";
    EXPECT_TRUE(m_container->ReadEntities(Parse(level)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"always", "second", "huge"}));
    // The names must be free before the same level is read again, since a duplicate name stops the
    // reading.
    m_container->Clear();
    // 0x2 and 0x4 share no bit, so second drops out this time.
    SetGameplayMask(0x4);
    EXPECT_TRUE(m_container->ReadEntities(Parse(level)));
    EXPECT_EQ(Names(), (std::vector<std::string>{"always", "huge"}));
}

TEST_F(LevelEntitiesTest, NetworkGamesLeaveOutSomeEntities) {
    const char* level =
        "<EntityContainer>"
        "<Entity Name='kept' Def='crate'/>"
        "<Entity Name='nodef' Def=''/>"
        "<Entity Name='unknown' Def='ghost'/>"
        "<Entity Name='limp' Def='limp'/>"
        "</EntityContainer>";
    // On a server the entities with an empty or unknown definition, and the one whose class
    // derives from RagdollEntity, are left out quietly and the reading still succeeds.
    SetNetworkRole(NetworkRole::Server);
    EXPECT_TRUE(m_container->ReadEntities(Parse(level)));
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
    m_container->Clear();
    SetNetworkRole(NetworkRole::SinglePlayer);
    // The precached reading leaves out the same three even in single player.
    EXPECT_TRUE(m_container->ReadEntitiesPrecached(Parse(level)));
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
    m_container->Clear();
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // Here nodef is an error and ends the reading, so unknown and limp are not reached and a
    // single message is logged.
    EXPECT_FALSE(m_container->ReadEntities(Parse(level)));  // single player reads them all
    EXPECT_EQ(Names(), std::vector<std::string>{"kept"});
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"EntityContainer::ReadEntity: No prototype name for entity 'nodef'"});
}

// Each case puts a bad entity between a and z: a must stay, and z must be absent because the
// reading stopped.
TEST_F(LevelEntitiesTest, AFailedEntityStopsTheReading) {
    struct Case {
        const char* bad;
        const char* message;
    };
    const Case cases[] = {
        {"<Entity Def='crate'/>", "EntityContainer::ReadEntity: No name for the entity"},
        {"<Entity Name='b' Def=''/>", "EntityContainer::ReadEntity: No prototype name for entity 'b'"},
        {"<Entity Name='b' Def='ghost'/>", "EntityContainer::ReadEntity: Unknown prototype for entity 'b': 'ghost'"},
        {"<Entity Name='a' Def='crate'/>",
         "EntityContainer::ReadEntity: Attempting to load object 'a' of prototype 'crate' but an object with this "
         "name already exists"},
    };
    for (const Case& c : cases) {
        m_container->Clear();
        LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
        const std::string level = std::string("<EntityContainer><Entity Name='a' Def='crate'/>") + c.bad +
                                  "<Entity Name='z' Def='crate'/></EntityContainer>";
        EXPECT_FALSE(m_container->ReadEntities(Parse(level.c_str()))) << c.bad;
        EXPECT_EQ(Names(), std::vector<std::string>{"a"}) << c.bad;
        EXPECT_EQ(log.Errors(), std::vector<std::string>{c.message});
    }
    // A failed Load keeps the entity and stops.
    m_container->Clear();
    // The flag is static, so it decides the result of Load for each crate read below.
    Crate::s_loadResult = false;
    EXPECT_FALSE(m_container->ReadEntities(
        Parse("<EntityContainer><Entity Name='a' Def='crate'/><Entity Name='z' Def='crate'/></EntityContainer>")));
    // The crate a is already in the container when its Load fails, and it isn't taken out again; z
    // is not reached.
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
}

TEST_F(LevelEntitiesTest, WriteSkipsChildrenAndFailedSaves) {
    Spawn("crate", "kept");
    // The mark is what keeps this entity out of the written level.
    Spawn("crate", "child")->MarkSpawnedByParent();
    Spawn("crate", "second");
    pugi::xml_document out;
    xml::Node root = out.append_child("EntityContainer");
    EXPECT_TRUE(m_container->WriteEntities(root));
    std::vector<std::string> written;
    for (xml::Node n = root.first_child(); n; n = n.next_sibling())
        written.push_back(std::string(n.name()) + ":" + n.attribute("Name").value());
    // The two remaining entities come out in the order they were spawned.
    EXPECT_EQ(written, (std::vector<std::string>{"Entity:kept", "Entity:second"}));

    // With Save failing for each crate, the call still returns true and leaves no half-written
    // Entity nodes behind.
    Crate::s_saveResult = false;
    pugi::xml_document none;
    xml::Node empty = none.append_child("EntityContainer");
    EXPECT_TRUE(m_container->WriteEntities(empty));
    EXPECT_FALSE(empty.first_child());
}

}  // namespace
}  // namespace vk2::ai::test
