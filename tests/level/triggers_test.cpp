// Trigger boxes: size and body, switching, the filter, Location's events
// and reverb volumes, TriggerRemove and CheckPoint.
#include <cmath>

#include <pugixml.hpp>

#include "entity/entity_physics.h"
#include "entity/gameplay_rules.h"
#include "entity/save_game.h"
#include "level/filters.h"
#include "level/hurt_trigger.h"
#include "level/triggers.h"
#include "trigger_fixture.h"

namespace vk2::ai::test {
namespace {

using TriggersTest = LevelTest;

TEST_F(TriggersTest, BoxDimensionsSizeTheBoundsAndTheBody) {
    auto* t = Make<Touchable>("Touchable", "box");
    Vec3 min, max;
    // Each malformed string (too few numbers, too many, a non-number) is refused as a whole. The
    // checks after these calls still find the default 10 x 10 x 10, so no partly parsed value has
    // been stored.
    EXPECT_FALSE(t->SetProperty("box_dimensions", "1 2"));
    EXPECT_FALSE(t->SetProperty("box_dimensions", "1 2 3 4"));
    EXPECT_FALSE(t->SetProperty("box_dimensions", "1 x 3"));
    EXPECT_EQ(t->GetSize(), (Vec3{10, 10, 10}));
    t->GetLocalBounds(min, max);
    EXPECT_EQ(max, (Vec3{5, 5, 5}));

    // The bounds are centred on the trigger's own origin and reach half the size each way: 2 4 6
    // gives -1 -2 -3 to 1 2 3. They change with the property, before a body is made.
    EXPECT_TRUE(t->SetProperty("box_dimensions", "2 4 6"));
    t->GetLocalBounds(min, max);
    EXPECT_EQ(min, (Vec3{-1, -2, -3}));
    EXPECT_EQ(max, (Vec3{1, 2, 3}));
    Variant v;
    ASSERT_TRUE(t->GetProperty("box_dimensions", v));
    EXPECT_EQ(v.AsVec3(), (Vec3{2, 4, 6}));

    // The body has no contact response, so it reports what overlaps the box without pushing it,
    // and it is static or kinematic. A trigger that was not told to start disabled is active right
    // after this call.
    ASSERT_TRUE(t->CreatePhysics());
    PhysicsObject* body = t->GetPhysicsObject();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetCollisionGroup(), 3);
    EXPECT_TRUE(body->IsNoContactResponse());
    EXPECT_TRUE(body->IsStaticOrKinematic());
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TriggersTest, ASizeThatBypassedTheChecksBuildsNoBody) {
    // The list covers a zero, a negative, a NaN and an infinite extent. NaN compares false with
    // every number, so a test written only as size <= 0 would let it through.
    for (Vec3 size : {Vec3{0, 1, 1}, Vec3{1, -2, 1}, Vec3{1, 1, NAN}, Vec3{INFINITY, 1, 1}}) {
        auto* t = Make<Touchable>("Touchable", nullptr);
        // Writing the member skips the parsing in SetProperty, so CreatePhysics has to refuse such
        // a size by itself.
        t->m_size = size;  // as a level attribute sets it
        // A fresh capture on each pass makes the expected count one message per bad size instead
        // of a running total.
        LogCapture log;
        EXPECT_FALSE(t->CreatePhysics());
        EXPECT_EQ(t->GetPhysicsObject(), nullptr);
        EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 1) << log.All();
    }
}

TEST_F(TriggersTest, StartDisabledSwitchingAndTheOutline) {
    auto* t = Make<Location>("Location", "loc");
    auto* crate = Make("victim", "crate");
    // The flag is set before the body is created. CreatePhysics then still builds a body, but
    // leaves the trigger inactive and the body's collisions off.
    t->m_startDisabled = true;
    ASSERT_TRUE(t->CreatePhysics());
    PhysicsObject* body = t->GetPhysicsObject();
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(body->GetFlags() & ObjectFlags::kCollisionsOff);
    // The outline colour shows three states: grey while switched off, white while active and
    // empty, green while active with something inside. The later checks go through the other two.
    EXPECT_EQ(t->OutlineColor(), 0xFF777777u);

    // Switching has to reach both the trigger's own state and the flag on its body. If they
    // drifted apart, IsActive would say one thing and the physics another.
    EXPECT_TRUE(t->AcceptEvent("ActivateTrigger", nullptr, nullptr, Variant()));
    EXPECT_TRUE(t->IsActive());
    EXPECT_FALSE(body->GetFlags() & ObjectFlags::kCollisionsOff);
    EXPECT_EQ(t->OutlineColor(), 0xFFFFFFFFu);
    SetTouching({{t, crate}});
    Step();
    EXPECT_EQ(t->OutlineColor(), 0xFF00FF00u);

    // Two toggles end where they began and a third ends switched off, which shows that the event
    // flips the state instead of setting a fixed one.
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(t->AcceptEvent("ToggleTrigger", nullptr, nullptr, Variant()));
    EXPECT_TRUE(t->IsActive());
    EXPECT_TRUE(t->AcceptEvent("ToggleTrigger", nullptr, nullptr, Variant()));
    EXPECT_FALSE(t->IsActive());
    EXPECT_TRUE(body->GetFlags() & ObjectFlags::kCollisionsOff);
    // Deactivating a trigger that is already off is still accepted and changes nothing, so a level
    // may send the event twice.
    EXPECT_TRUE(t->AcceptEvent("DeactivateTrigger", nullptr, nullptr, Variant()));
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TriggersTest, ScriptMethodsSwitchTheTrigger) {
    auto* t = Make<Touchable>("Touchable", "scripted");
    // The script finds the entity by name and keeps it in the global T, which the later chunks
    // use. Each Run is a separate chunk, so a Lua local would not survive between them.
    ASSERT_TRUE(Run("T = SystemGetGlobalObject('EntityContainer'):FindEntityByName('scripted')"));
    ASSERT_TRUE(Run("T:Deactivate()"));
    EXPECT_EQ(Show("tostring(T:IsActive())"), "false");
    ASSERT_TRUE(Run("T:Activate()"));
    EXPECT_EQ(Show("tostring(T:IsActive())"), "true");
    // The native check after the script calls shows that both sides work on the same switch.
    EXPECT_TRUE(t->IsActive());
}

TEST_F(TriggersTest, LocationEventsGoOnlyToFilterPassers) {
    auto* filter = Make<FilterName>("FilterName", "cratesOnly");
    // The trailing star matches by prefix: crate1 passes and box1 does not.
    filter->m_entityName = "cra*";
    auto* loc = Make<Location>("Location", "room");
    // Writing the member stores only the name. The filter is looked up in PostSpawn, so the filter
    // entity has to exist before that call.
    loc->m_filterName = "cratesOnly";
    Wire(loc->m_enterEvent, "counter", "Add");
    Wire(loc->m_leaveEvent, "counter", "Substract");
    {
        LogCapture log;
        ASSERT_TRUE(loc->PostSpawn());
        EXPECT_EQ(log.Count(LogLevel::ERROR, ""), 0) << log.All();
    }
    auto* crate = Make("victim", "crate1");
    auto* box = Make("victim", "box1");

    // Both entities start touching in the same step, but only crate1 passes the filter, so one
    // action is queued.
    SetTouching({{loc, crate}, {loc, box}});
    Step();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"crate1"}));
    // The filter applies to leaving as well. Both touches end here, yet only crate1 adds an entry,
    // and since the queue has not been emptied the enter action stays at index 0 and the leave
    // action comes at index 1.
    SetTouching({});
    Step();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"crate1", "crate1"}));
    EXPECT_EQ(GetActionEventQueue()->At(1)->actionName, "Substract");
    EXPECT_EQ(GetActionEventQueue()->At(0)->sender, loc->GetHandle());

    GetActionEventQueue()->Clear();
    // The change to the live filter takes effect without another PostSpawn, because the filter is
    // asked again for each touch. With the match turned round, crate1 is rejected and box1 passes.
    filter->m_negate = true;
    SetTouching({{loc, crate}, {loc, box}});
    Step();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"box1"}));

    // A filter that has gone lets everything through.
    SetTouching({});
    // The old touches have to end before the filter goes, or the pairs would not count as new when
    // they return. The leave action this queues is cleared, so the final count of 2 holds enter
    // actions only.
    Step();
    GetActionEventQueue()->Clear();
    filter->Remove();
    SetTouching({{loc, crate}, {loc, box}});
    Step();
    EXPECT_EQ(QueuedActivators().size(), 2u);
}

// A character has no body for the physics step: its mover hands over the
// triggers its hull stands in, and they see it enter once and leave once.
TEST_F(TriggersTest, ACharactersHullEntersAndLeavesLikeABody) {
    auto* loc = Make<Location>("Location", "room");
    Wire(loc->m_enterEvent, "counter", "Add");
    Wire(loc->m_leaveEvent, "counter", "Substract");
    ASSERT_TRUE(loc->PostSpawn());
    auto* walker = Make("character", "walker");

    SetHullTouches(walker, {loc});
    EXPECT_TRUE(QueuedActivators().empty()) << "touches come after the step, not inside the mover";
    ProcessTouchEvents();
    // The walker is still inside and the trigger is listed twice in one handover. Neither may
    // cause a second enter, so the queue still holds a single entry after this pass.
    SetHullTouches(walker, {loc, loc});
    ProcessTouchEvents();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"walker"}));
    // The list of touching entities also holds the walker once in spite of the double entry.
    std::vector<EntityHandle> touching;
    CollectTouching(loc, touching);
    EXPECT_EQ(touching, (std::vector<EntityHandle>{walker->GetHandle()}));
    // An empty list is how the mover says that the hull has left every trigger. The leave action
    // lands behind the enter action, which is still queued.
    SetHullTouches(walker, {});
    ProcessTouchEvents();
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"walker", "walker"}));
    EXPECT_EQ(GetActionEventQueue()->At(1)->actionName, "Substract");

    // Removed while inside: the touch ends with the removal, once.
    SetHullTouches(walker, {loc});
    ProcessTouchEvents();
    GetActionEventQueue()->Clear();
    walker->Remove();
    Tick();
    SetHullTouches(walker, {});
    ProcessTouchEvents();
    CollectTouching(loc, touching);
    EXPECT_TRUE(touching.empty());
    // The queue was cleared after the second enter, so only a leave can be in it. The test accepts
    // one leave or none, but not two.
    EXPECT_LE(GetActionEventQueue()->Count(), 1);
}

TEST_F(TriggersTest, TheFilterNameMustNameALiveFilter) {
    Make("victim", "notAFilter");
    Make<BaseFilter>("BaseFilter", "anyone");
    auto* loc = Make<Location>("Location", "hall");
    Wire(loc->m_enterEvent, "x", "y");
    // Two different failures are refused alike: a name that finds an entity of another class, and
    // a name that finds nothing. Neither leaves a handle behind.
    EXPECT_FALSE(loc->SetProperty("filter", "notAFilter"));
    EXPECT_FALSE(loc->SetProperty("filter", "nobody"));
    EXPECT_EQ(loc->m_filter, kNoEntity);
    // A successful call sets the handle and the name together. Clearing the property further down
    // resets both, so the two members stay in step.
    EXPECT_TRUE(loc->SetProperty("filter", "anyone"));
    EXPECT_NE(loc->m_filter, kNoEntity);
    EXPECT_EQ(loc->m_filterName, "anyone");
    EXPECT_TRUE(loc->SetProperty("filter", ""));
    EXPECT_EQ(loc->m_filter, kNoEntity);
    EXPECT_TRUE(loc->m_filterName.IsEmpty());

    for (const char* bad : {"notAFilter", "nobody"}) {
        loc->m_filterName = bad;
        // The made-up handle is there to be overwritten. Without it, finding kNoEntity afterwards
        // would not show that PostSpawn drops an old handle when the name is bad.
        loc->m_filter = 77;
        LogCapture log;
        loc->PostSpawn();
        EXPECT_EQ(log.Count(LogLevel::ERROR, std::string("Bad filter name '") + bad + "' for location 'hall'"), 1)
            << log.All();
        EXPECT_EQ(loc->m_filter, kNoEntity);
        // With no usable filter the location lets everything through instead of blocking
        // everything, so a misspelt name in a level widens the trigger.
        EXPECT_TRUE(loc->PassesFilter(loc));
    }
}

TEST_F(TriggersTest, ALocationWithoutActionsLogsAndStillSetsTheReverb) {
    auto* loc = Make<Location>("Location", "cave");
    // No event is wired in this test. PostSpawn reports that both lists are empty, but goes on to
    // register the reverb volume instead of stopping at the error.
    loc->m_reverbVolume = true;
    ASSERT_TRUE(loc->SetProperty("box_dimensions", "2 4 6"));
    LogCapture log;
    loc->PostSpawn();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "Empty both OnEnter and OnLeave actions for Location 'cave'"), 1);
    EXPECT_EQ(ReverbVolumeList::Count(), 1);
    EXPECT_EQ(ReverbVolumeList::LevelAt(Vec3{0, 0, 0}), 1.0f);
}

TEST_F(TriggersTest, ReverbFollowsTheListenerInTheVolumesFrame) {
    auto* loc = Make<Location>("Location", "hall");
    loc->m_reverbVolume = true;
    Wire(loc->m_enterEvent, "x", "y");
    ASSERT_TRUE(loc->SetProperty("box_dimensions", "2 4 6"));
    // Turned a quarter about y and moved: the box's long local z runs along world x.
    loc->SetPositionRotation(Quat::FromAxisAngle(Vec3{0, 1, 0}, 1.5707964f), Vec3{10, 0, 0});
    loc->PostSpawn();
    struct Case {
        Vec3 point;
        float level;
    };
    // The half extents are 1, 2 and 3, and the turn puts local z on world x, so the box covers x 7
    // to 13, y -2 to 2 and z -1 to 1. The point at x 12.999 would be outside an unturned box and
    // the one at z 1.2 would be inside it, so both fail if the rotation is ignored.
    for (const Case& c : {Case{{10, 0, 0}, 1.0f}, Case{{10, 2, 0}, 1.0f}, Case{{10, 0, 0.999f}, 1.0f},
                          Case{{12.999f, 0, 0}, 1.0f}, Case{{10, 2.01f, 0}, 0.0f}, Case{{10, 0, 1.2f}, 0.0f},
                          Case{{13.1f, 0, 0}, 0.0f}, Case{{0, 0, 0}, 0.0f}})
        EXPECT_EQ(ReverbVolumeList::LevelAt(c.point), c.level)
            << c.point.x << " " << c.point.y << " " << c.point.z;

    // Removing the location takes its entry out at once: the count is read before LevelAt walks
    // the list.
    loc->Remove();
    EXPECT_EQ(ReverbVolumeList::Count(), 0);
    EXPECT_EQ(ReverbVolumeList::LevelAt(Vec3{10, 0, 0}), 0.0f);
}

TEST_F(TriggersTest, AListenerOnAFaceIsInside) {
    auto* loc = Make<Location>("Location", "box");
    loc->m_reverbVolume = true;
    Wire(loc->m_enterEvent, "x", "y");
    ASSERT_TRUE(loc->SetProperty("box_dimensions", "2 4 6"));
    loc->SetPosition(Vec3{1, 1, 1});
    loc->PostSpawn();
    // Centred on 1 1 1, the box covers x 0 to 2, y -1 to 3 and z -2 to 4. Five points lie on a
    // face each and the last one on a corner. Nothing is rotated and the numbers are small, so the
    // comparison with the faces is exact.
    for (Vec3 p : {Vec3{2, 1, 1}, Vec3{0, 1, 1}, Vec3{1, 3, 1}, Vec3{1, -1, 1}, Vec3{1, 1, 4}, Vec3{2, 3, -2}})
        EXPECT_EQ(ReverbVolumeList::LevelAt(p), 1.0f) << p.x << " " << p.y << " " << p.z;
    EXPECT_EQ(ReverbVolumeList::LevelAt(Vec3{2.001f, 1, 1}), 0.0f);
}

TEST_F(TriggersTest, TheReverbListKeepsOneEntryAVolumeAndAtMost64) {
    std::vector<Location*> volumes;
    // These locations never run PostSpawn, so the list fills only through the calls below. The
    // count of 1 after the first volume confirms it.
    for (int i = 0; i < 65; ++i) volumes.push_back(Make<Location>("Location", ("v" + std::to_string(i)).c_str()));
    ReverbVolumeList::RegisterVolume(volumes[0]);
    // Registering a volume again adds no second entry. A duplicate would use up one of the 64
    // places and outlive a single unregister.
    ReverbVolumeList::RegisterVolume(volumes[0]);
    EXPECT_EQ(ReverbVolumeList::Count(), 1);
    for (int i = 1; i < 64; ++i) ReverbVolumeList::RegisterVolume(volumes[i]);
    EXPECT_EQ(ReverbVolumeList::Count(), 64);
    {
        LogCapture log;
        // This is the 65th volume. It is reported by name and left out, and the 64 entries already
        // there stay.
        ReverbVolumeList::RegisterVolume(volumes[64]);
        EXPECT_EQ(log.Count(LogLevel::ERROR,
                            "ReverbVolumeList::RegisterVolume: too many volumes (max 64), ignoring volume 'v64'"),
                  1);
        EXPECT_EQ(ReverbVolumeList::Count(), 64);
    }
    {
        LogCapture log;
        // The refused volume is not in the list, so taking it out is an error that must not remove
        // another entry.
        ReverbVolumeList::UnregisterVolume(volumes[64]);
        EXPECT_EQ(log.Count(LogLevel::ERROR, "ReverbVolumeList::UnregisterVolume: could not find volume 'v64'"), 1);
    }
    // The entries behind the removed one move up by one place, so index 1 now holds the third
    // volume. Filling the gap with the last entry would put volume 63 there instead.
    ReverbVolumeList::UnregisterVolume(volumes[1]);
    EXPECT_EQ(ReverbVolumeList::Count(), 63);
    EXPECT_EQ(ReverbVolumeList::At(1), volumes[2]->GetHandle());
    // Entries of entities that are gone leave on the next walk.
    m_container->Clear();
    // The order of these two checks matters: LevelAt is the walk that drops the dead entries, so
    // the count is read after it.
    EXPECT_EQ(ReverbVolumeList::LevelAt(Vec3{0, 0, 0}), 0.0f);
    EXPECT_EQ(ReverbVolumeList::Count(), 0);
}

TEST_F(TriggersTest, ALoadedLocationRegistersItsVolumeAgain) {
    auto* loc = Make<Location>("Location", "saved");
    loc->m_reverbVolume = true;
    Wire(loc->m_enterEvent, "x", "y");
    loc->PostSpawn();
    SaveGame save;
    // A save is framed by Begin and Finish, and CheckHeader comes before the first read.
    // LoadRuntime then reads back what SaveRuntime wrote.
    save.Begin();
    loc->SaveRuntime(save);
    save.Finish();
    // With the list emptied by hand, the single entry found after loading can only come from
    // LoadRuntime.
    ReverbVolumeList::Clear();
    ASSERT_TRUE(save.CheckHeader());
    loc->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    EXPECT_EQ(ReverbVolumeList::Count(), 1);
    // The location already held one action when it was loaded. A count of 1 and not 2 shows that
    // loading replaces the event list instead of adding to it.
    EXPECT_EQ(loc->m_enterEvent.count, 1);
}

TEST_F(TriggersTest, ASaveKeepsTheSwitchTheSizeTheFilterAndTheEvents) {
    Make<BaseFilter>("BaseFilter", "gate");
    auto* loc = Make<Location>("Location", "kept");
    ASSERT_TRUE(loc->SetProperty("box_dimensions", "2 4 6"));
    ASSERT_TRUE(loc->SetProperty("filter", "gate"));
    Wire(loc->m_enterEvent, "a", "b");
    Wire(loc->m_leaveEvent, "c", "d");
    // Every value prepared here differs from a fresh Location, which is active, 10 x 10 x 10 and
    // without filter or actions. A field that was skipped on loading would therefore show up in
    // the copy.
    loc->Deactivate();
    SaveGame save;
    save.Begin();
    loc->SaveRuntime(save);
    save.Finish();

    auto* copy = Make<Location>("Location", "copy");
    ASSERT_TRUE(save.CheckHeader());
    copy->LoadRuntime(save);
    EXPECT_FALSE(save.Refused());
    // Nothing may be left over: LoadRuntime has to read exactly the fields SaveRuntime wrote, in
    // the same order. A field added to only one of them would break this check or the values after
    // it.
    EXPECT_EQ(save.Remaining(), 0u);
    EXPECT_FALSE(copy->IsActive());
    EXPECT_EQ(copy->GetSize(), (Vec3{2, 4, 6}));
    Vec3 min, max;
    // The bounds are checked apart from the size because they have to be worked out again from the
    // loaded one.
    copy->GetLocalBounds(min, max);
    EXPECT_EQ(max, (Vec3{1, 2, 3}));
    EXPECT_EQ(copy->m_filter, m_container->GetIdByName("gate"));
    EXPECT_EQ(copy->m_filterName, "gate");
    ASSERT_EQ(copy->m_enterEvent.count, 1);
    EXPECT_EQ(copy->m_enterEvent.first->target, "a");
    ASSERT_EQ(copy->m_leaveEvent.count, 1);
    EXPECT_EQ(copy->m_leaveEvent.first->action, "d");
}

TEST_F(TriggersTest, ALoadedBodyTakesTheSavedSwitchNotTheStartOne) {
    struct Case {
        bool startDisabled, active;
    };
    // The four pairs cover agreement and conflict between the start flag and the switch. In the
    // first, a trigger that starts disabled was switched on before saving, so it has to come back
    // active with its collisions on.
    for (const Case& c : {Case{true, true}, Case{false, false}, Case{true, false}, Case{false, true}}) {
        auto* t = Make<Location>("Location", nullptr);
        t->m_startDisabled = c.startDisabled;
        ASSERT_TRUE(t->CreatePhysics());
        if (c.active) t->Activate();
        else t->Deactivate();
        SaveGame save;
        save.Begin();
        t->SaveRuntime(save);
        save.Finish();
        auto* copy = Make<Location>("Location", nullptr);
        ASSERT_TRUE(save.CheckHeader());
        copy->LoadRuntime(save);
        EXPECT_FALSE(save.Refused());
        // The test never calls CreatePhysics on the copy, so the body was built by LoadRuntime
        // because the saved trigger had one.
        ASSERT_NE(copy->GetPhysicsObject(), nullptr);
        EXPECT_EQ(copy->IsActive(), c.active) << c.startDisabled;
        // The flag test gives a bit mask, so it is turned into a bool before it is compared with
        // the switch.
        EXPECT_EQ((copy->GetPhysicsObject()->GetFlags() & ObjectFlags::kCollisionsOff) != 0, !c.active);
    }
}

TEST_F(TriggersTest, NegatedRemoveEntitiesRemovesExactlyTheRejected) {
    auto* filter = Make<FilterName>("FilterName", "keep");
    filter->m_entityName = "keep*";
    // Negated, the filter passes the names that do not start with keep. The trigger removes what
    // passes, so the two keep entities stay.
    filter->m_negate = true;
    auto* t = Make<TriggerRemove>("TriggerRemove", "sweeper");
    t->m_filterName = "keep";
    t->PostSpawn();
    std::vector<BaseEntity*> inside;
    for (const char* name : {"keep1", "junk1", "keep2", "junk2", "junk3"}) inside.push_back(Make("victim", name));
    // This one would pass the filter too, but it is not among the touching pairs, so it has to
    // survive.
    auto* outside = Make("victim", "junk4");
    std::vector<std::pair<BaseEntity*, BaseEntity*>> pairs;
    for (BaseEntity* e : inside) pairs.push_back({t, e});
    SetTouching(pairs);
    Step();
    // The event carries no entity. It works on what the trigger was touching after the last step,
    // which is why Step runs first.
    EXPECT_TRUE(t->AcceptEvent("RemovEntities", nullptr, nullptr, Variant()));
    std::vector<std::string> removed;
    for (BaseEntity* e : inside)
        if (e->IsRemoved()) removed.push_back(e->GetName());
    EXPECT_EQ(removed, (std::vector<std::string>{"junk1", "junk2", "junk3"}));
    EXPECT_FALSE(outside->IsRemoved());
    EXPECT_FALSE(t->IsRemoved());
}

TEST_F(TriggersTest, LevelFileEntitiesReadBindAndWriteBack) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<EntityContainer>
  <Entity Name="onlyCrates" Def="FilterName" Pos="0 0 0" filter_name="cra*"/>
  <Entity Name="room" Def="Location" Pos="0 5 0" box_dimensions="2 4 6" reverb_volume="true" filter="onlyCrates">
    <ActionList Name="m_enterEvent"><FireAction Target="counter" Action="Add"/></ActionList>
  </Entity>
  <Entity Name="pit" Def="TriggerHurt" Pos="0 0 0" box_dimensions="1 2"/>
</EntityContainer>)"));
    LogCapture log;
    ASSERT_TRUE(m_container->ReadEntities(doc.child("EntityContainer")));
    // PostSpawn runs in a second pass, when every entity of the file exists. A filter name can
    // then be found wherever its entity stands in the file.
    for (int i = 0; i < m_container->GetNumEntities(); ++i) EXPECT_TRUE(m_container->Entities().At(i)->PostSpawn());
    auto* room = static_cast<Location*>(m_container->GetEntityByName("room"));
    auto* pit = static_cast<TriggerHurt*>(m_container->GetEntityByName("pit"));
    ASSERT_NE(room, nullptr);
    ASSERT_NE(pit, nullptr);
    // The cast above trusts the Def in the file. Comparing the class record confirms that room
    // really is a Location.
    EXPECT_EQ(room->GetClassInfo(), Location::s_record);
    EXPECT_EQ(room->m_enterEvent.count, 1);
    EXPECT_EQ(room->m_filter, m_container->GetIdByName("onlyCrates"));
    EXPECT_EQ(ReverbVolumeList::Count(), 1);
    // The room stands at height 5 with half a height of 2, so it covers y 3 to 7 and this point
    // lies on its top face.
    EXPECT_EQ(ReverbVolumeList::LevelAt(Vec3{0, 7, 0}), 1.0f);
    EXPECT_EQ(pit->m_maxDamage, 1.0f);  // absent from the level file
    EXPECT_TRUE(room->CreatePhysics());
    // Two numbers reach the member unchecked: the box is refused.
    EXPECT_FALSE(pit->CreatePhysics());
    // The capture has been open since before the file was read, so this allows one message about
    // pit over reading, spawning and body creation together.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "pit"), 1) << log.All();

    pugi::xml_document out;
    ASSERT_TRUE(m_container->WriteEntities(out.append_child("EntityContainer")));
    const pugi::xml_node written = out.child("EntityContainer").find_child_by_attribute("Entity", "Name", "room");
    // The filter is written as a name, not as a handle, because a handle has no meaning once the
    // level is loaded again.
    EXPECT_STREQ(written.attribute("filter").value(), "onlyCrates");
    EXPECT_STREQ(written.child("ActionList").attribute("Name").value(), "m_enterEvent");
    EXPECT_STREQ(written.child("ActionList").child("FireAction").attribute("Target").value(), "counter");
}

// Rules that journal the checkpoint calls.
class CheckpointRules : public GameplayRules {
public:
    void OnEnterCheckPoint(BaseEntity* gate, BaseEntity* vehicle) override {
        Journal().push_back(std::string("enter ") + gate->GetName() + " " + vehicle->GetName());
    }
    void OnLeaveCheckPoint(BaseEntity* gate, BaseEntity* vehicle) override {
        Journal().push_back(std::string("leave ") + gate->GetName() + " " + vehicle->GetName());
    }
};

TEST_F(TriggersTest, CheckPointReactsToVehiclesOnly) {
    // The factory has to be in place before CreateGameplayRules runs, since that call makes the
    // rules object through it.
    SetMissionRulesFactory([]() -> GameplayRules* { return new CheckpointRules; });
    ASSERT_TRUE(CreateGameplayRules("track"));
    auto* gate = Make<CheckPoint>("CheckPoint", "gate");
    Wire(gate->m_enterEvent, "hud", "Show");
    Wire(gate->m_leaveEvent, "hud", "Hide");
    EXPECT_EQ(gate->GetMinimapColor(0), 0xFFFFFF00u);
    auto* walker = Make("character", "walker");
    auto* car = Make("vehicle", "car");
    // The journal is shared by the tests, so it is emptied once everything is set up and then
    // holds only what the touches cause.
    Journal().clear();
    // A character goes in and out first. It must reach neither the rules nor the wired actions,
    // although both are ready to answer.
    SetTouching({{gate, walker}});
    Step();
    SetTouching({});
    Step();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(GetActionEventQueue()->Count(), 0);

    SetTouching({{gate, car}});
    Step();
    SetTouching({});
    Step();
    // A vehicle goes both ways: the rules are called directly, and the wired actions are queued
    // with the car as their activator.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enter gate car", "leave gate car"}));
    EXPECT_EQ(QueuedActivators(), (std::vector<std::string>{"car", "car"}));
    // The rules object goes before the factory is reset. Both are global, so leaving them would
    // hand CheckpointRules to later tests.
    DestroyGameplayRules();
    SetMissionRulesFactory(nullptr);
}

}  // namespace
}  // namespace vk2::ai::test
