// libFuzzer target: "Scene.xml" bytes of any content through the entity
// reader, each entity's binding, the relationship table and the writer; a
// level must load, bind and write back or be refused cleanly.
#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "core/registry/class_registry.h"
#include "core/registry/global_objects.h"
#include "entity/action_events.h"
#include "entity/base_entity.h"
#include "entity/entity_classes.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/relationship_table.h"
#include "script/script_server.h"

namespace {

// Defs of several classes, one whose children name itself.
const char kDefs[] =
    "Def = { door = { class = 'BaseEntity', damageable = true },"
    " crate = { class = 'BaseEntity', model = 'models/none' },"
    " loop = { children = { { def = 'loop' }, { def = 'door', joint = 'hinge' } } },"
    " light = { class = 'EnvFog' } }";

vk2::ai::RelationshipTable* Setup() {
    using namespace vk2;
    CreateLogger();
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    ResetClassRegistry();
    ai::RegisterEntityClasses();
    g_scriptServer.Init();
    g_scriptServer.ExecString(kDefs, "fuzz");
    ai::CreateEntityDefs()->Load();
    ai::CreateEntityContainer();
    ai::ActionEventQueue::Create();
    auto* table = static_cast<ai::RelationshipTable*>(ai::RelationshipTable::s_classInfo.create());
    RegisterGlobalObject("RelationshipTable", table);
    return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vk2::ai;
    static RelationshipTable* table = Setup();
    if (size > 1 << 20) return 0;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    EntityContainer* container = GetEntityContainer();
    const pugi::xml_node scene = doc.child("Scene");
    container->ReadEntities(scene.child("EntityContainer"));
    for (int i = 0; i < container->GetNumEntities(); ++i) container->Entities().At(i)->PostSpawn();
    table->Load(scene.child("RelationshipTable"));
    pugi::xml_document out;
    container->WriteEntities(out.append_child("Scene").append_child("EntityContainer"));
    GetActionEventQueue()->Clear();
    container->Clear();
    table->Reset();
    return 0;
}
