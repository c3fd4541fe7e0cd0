// The render slot: scene items, models and skins, visibility, drawing, and
// the list of entities that fade away.
#include "base_entity_fixture.h"
#include "audio/sound_emitter.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "platform/random.h"
#include "render/model/render_entity.h"
#include "world/scene.h"
#include "world/scene_item.h"

namespace vk2::ai::test {
namespace {

// Holds the two test models and the name lookup for the render slot tests. The list of models is
// static because the lookup is a lambda without captures, which can't reach the fixture's members.
// It holds pointers into this fixture object, so SetUp fills it again for each test, when the
// models have new addresses.
class RenderSlotTest : public BaseEntityTest {
protected:
    void SetUp() override {
        BaseEntityTest::SetUp();
        ASSERT_TRUE(LoadDefs("Def = { door = { class = 'Door' }, EffectEntity = { class = 'Door' } }"));
        s_models = {&m_boxModel.model, &m_skinned.model};
        SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
            for (rend::RenderModel* m : s_models)
                if (m->name == name) return m;
            return nullptr;
        });
    }
    // Reads the entity's item number at the time of the call. Hiding and showing an entity moves
    // it between its own item and shared ones, so fetch the item again after such a change instead
    // of keeping the reference.
    FakeScene::Item& ItemOf(const BaseEntity* e) { return FakeScene::Get().items[e->GetSceneItem()]; }

    static inline std::vector<rend::RenderModel*> s_models;
    TestModel m_boxModel{"models/box", {}, {"default"}};
    TestModel m_skinned{"models/skinned", {-1, 0}, {"red", "green", "blue"}};
};

// Counts model change messages and ignores messages with other ids, so the count stays exact
// whatever else reaches it.
struct Listener : BusListener {
    ~Listener() override = default;
    void OnMessage(const BusMessage& m) override {
        if (m.id == kMsgModelChanged) ++count;
    }
    int count = 0;
};

TEST_F(RenderSlotTest, ItemsByVisibility) {
    Door* d = SpawnDoor("d");
    ASSERT_GE(d->GetSceneItem(), SceneItems::kFirstOwn);
    d->SetModel(&m_boxModel.model, 0);
    // Hiding trades the entity's own item for the shared hidden one. That item must keep a null
    // instance, because it belongs to no single entity.
    d->SetHiddenFlag(true);
    EXPECT_EQ(d->GetSceneItem(), SceneItems::kHidden);
    EXPECT_EQ(FakeScene::Get().items[SceneItems::kHidden].instance, nullptr);
    d->SetAlwaysVisible(true);
    EXPECT_EQ(d->GetSceneItem(), SceneItems::kHidden);  // hidden wins
    d->SetHiddenFlag(false);
    EXPECT_EQ(d->GetSceneItem(), SceneItems::kAlwaysVisible);
    // With both flags off the entity holds an item of its own again. The number needn't be the
    // earlier one, so the item is looked up after this point.
    d->SetAlwaysVisible(false);
    ASSERT_GE(d->GetSceneItem(), SceneItems::kFirstOwn);
    const FakeScene::Item& item = ItemOf(d);
    EXPECT_EQ(item.instance, d->GetRenderInstance());
    EXPECT_TRUE(item.shadow);
    // View distance is kept squared: 400 * 400 = 160000.
    EXPECT_EQ(item.viewDistSq, 160000.0f);
    EXPECT_TRUE(Near(item.max, {1, 1, 2}));

    // An entity's own distance replaces the general one: 30 * 30 = 900.
    d->SetMaxViewDist(30);
    EXPECT_EQ(ItemOf(d).viewDistSq, 900.0f);
    cvars::ai_maxViewDist.SetFloat(400);
    // Zero means no distance of its own, so the console variable's 400 applies and the item goes
    // back to 160000.
    d->SetMaxViewDist(0);
    EXPECT_EQ(ItemOf(d).viewDistSq, 160000.0f);
    d->SetCastShadows(false);
    EXPECT_FALSE(ItemOf(d).shadow);
}

TEST_F(RenderSlotTest, ModelsAndSkins) {
    Listener listener;
    const int slot = GetMessageBus()->AddListener(&listener);
    ASSERT_TRUE(GetMessageBus()->Subscribe(slot, kMsgModelChanged));
    Door* d = SpawnDoor("d");
    d->SetModel(&m_boxModel.model, 0);
    EntityRenderInstance* instance = d->GetRenderInstance();
    // Going from no model to the first one sends no message; replacing a model, as in the next
    // step, sends one.
    EXPECT_EQ(listener.count, 0);
    d->SetModel(&m_skinned.model, 1);
    EXPECT_EQ(listener.count, 1);
    // The instance survives a change of model, so pointers to it stay valid until the model is set
    // to null.
    EXPECT_EQ(d->GetRenderInstance(), instance);
    EXPECT_STREQ(d->GetSkinName(), "green");

    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // An unknown name logs an error and leaves the current skin, 1, as it was.
    d->SetSkinByName("purple");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Invalid skin purple for render model models/skinned!"));
    EXPECT_EQ(d->GetSkinIndex(), 1);
    // The model has three skins, 0 to 2, so 3 is the first index out of range.
    d->SetSkinIndex(3);
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Render model 'models/skinned': Invalid skin index 3"));
    // Unlike SetSkinByName, setting a model with an unknown skin name falls back to skin 0. The
    // index was 1 before, so the change shows.
    d->SetModelByName("purple", "models/skinned");
    EXPECT_TRUE(log.Has(LogLevel::ERROR, "Wrong skin name 'purple' of model 'models/skinned'"));
    EXPECT_EQ(d->GetSkinIndex(), 0);
    EXPECT_TRUE(d->SetProperty("skin", "blue"));
    EXPECT_EQ(d->GetSkinIndex(), 2);
    // A new model by property keeps the skin by name when the model has it.
    EXPECT_TRUE(d->SetProperty("model", "models/skinned"));
    EXPECT_EQ(d->GetSkinIndex(), 2);

    // The seed is fixed so that the random pick is the same on each run.
    plat::SeedRandom(1);
    d->SetRandomSkin();
    EXPECT_EQ(d->GetSkinIndex(), 2);

    // A null model frees the instance, so the live count falls by one. The item must drop its
    // pointer too, or the scene would be left with a freed instance.
    const size_t live = LiveRenderInstances();
    d->SetModel(nullptr, 0);
    EXPECT_EQ(LiveRenderInstances(), live - 1);
    EXPECT_EQ(ItemOf(d).instance, nullptr);
    d->SetRandomSkin();  // no model, no skins: nothing
    // The listener is a local variable, so it leaves the bus before the test returns and its
    // address goes stale.
    GetMessageBus()->RemoveListener(slot);
}

TEST_F(RenderSlotTest, DrawingAndTransparency) {
    Door* seen = SpawnDoor("seen");
    Door* unseen = SpawnDoor("unseen");
    Door* child = SpawnDoor("child");
    Door* bare = SpawnDoor("bare");
    seen->SetModel(&m_skinned.model, 0);
    unseen->SetModel(&m_boxModel.model, 0);
    child->SetModel(&m_boxModel.model, 0);
    seen->AddChild(child);
    // PrepareRender needs both a model and an item marked as drawn. Here "seen" has both, "unseen"
    // lacks the mark and "bare" lacks the model, so the draw list ends up with one index.
    ItemOf(seen).drawn = true;
    for (BaseEntity* e : {static_cast<BaseEntity*>(seen), static_cast<BaseEntity*>(unseen),
                          static_cast<BaseEntity*>(bare)})
        e->PrepareRender();
    EXPECT_EQ(FakeScene::Get().draws, std::vector<uint16_t>{seen->GetSceneItem()});
    EXPECT_TRUE(seen->IsRenderedThisFrame(1));
    EXPECT_FALSE(unseen->IsRenderedThisFrame(1));

    // Transparency is handed down the hierarchy: the child gets 0.25 though the call was made on
    // its parent.
    seen->ApplyTransparency(0.25f);
    EXPECT_EQ(child->GetRenderInstance()->transparency, 0.25f);
    // An entity without an instance passes nothing down.
    bare->AddChild(unseen);
    bare->ApplyTransparency(0.5f);
    EXPECT_EQ(unseen->GetRenderInstance()->transparency, 1.0f);
    // Removal takes effect for this query at once, without waiting for a frame; the same call
    // answered true above.
    seen->Remove();
    EXPECT_FALSE(seen->IsRenderedThisFrame(1));
}

// The container binds entities to the scene's items and the render system's
// entities.
class SceneBindingTest : public RenderSlotTest {
protected:
    void SetUp() override {
        RenderSlotTest::SetUp();
        // The items are reset before binding, so that the counts of live items below start from
        // zero.
        rend::Scene::ResetItems();
        BindEntitiesToScene();
    }
    // The base tear-down runs while the items still exist; the reset after it leaves none behind
    // for the next test.
    void TearDown() override {
        RenderSlotTest::TearDown();
        rend::Scene::ResetItems();
    }
};

TEST_F(SceneBindingTest, EntitiesHoldSceneItemsAndRenderEntities) {
    Door* d = SpawnDoor("d");
    const uint16_t index = d->GetSceneItem();
    ASSERT_GE(index, rend::kReservedItems);
    EXPECT_EQ(rend::Scene::CountLiveItems(), 1u);
    d->SetModel(&m_skinned.model, 2);
    rend::SceneItem* item = rend::Scene::GetItem(index);
    ASSERT_NE(item, nullptr);
    auto* renderEntity = static_cast<rend::RenderEntity*>(item->renderEntity);
    ASSERT_NE(renderEntity, nullptr);
    // The scene item and the entity's instance must point to the same render entity, or changes
    // made through one would not show in the other.
    EXPECT_EQ(renderEntity, d->GetRenderInstance()->renderEntity);
    EXPECT_EQ(renderEntity->Model(), &m_skinned.model);
    EXPECT_EQ(renderEntity->WantedSkin(), 2);
    EXPECT_EQ(item->maxViewDistSq, 160000.0f);
    EXPECT_EQ(item->shadowCaster, 1);
    d->SetPosition({3, 0, 0});
    // The item's bounds follow the entity without a frame in between: the local corner (1, 1, 2)
    // moved by (3, 0, 0) gives (4, 1, 2).
    EXPECT_TRUE(Near(item->bounds.max, {4, 1, 2}));

    d->ApplyTransparency(0.5f);
    EXPECT_EQ(renderEntity->Transparency()[3], 0.5f);
    Variant five;
    five.SetInt(5);
    d->AcceptEvent("SetRenderPin0", nullptr, nullptr, five);
    // Pin 0 lies in bits 16 to 19 of the word, so the value 5 appears as 0x50000. The mask leaves
    // the other bits out of the check.
    EXPECT_EQ(renderEntity->PinWord() & 0xF0000u, 5u << 16);

    EXPECT_FALSE(d->IsRenderedThisFrame(1));
    // An entity counts as rendered when its item carries a recent frame stamp and is marked
    // visible. The test writes both by hand, since no scene pass runs here.
    item->frameStamp = rend::GetSceneState().frameCounter;
    item->visibility = 1;
    EXPECT_TRUE(d->IsRenderedThisFrame(1));

    // Disabling drawing gives the entity's own item back, and the shared hidden item is not
    // counted as live, so the count reaches zero.
    d->SetDrawingDisabled(true);
    EXPECT_EQ(d->GetSceneItem(), SceneItems::kHidden);
    EXPECT_EQ(rend::Scene::CountLiveItems(), 0u);
    d->SetDrawingDisabled(false);
    EXPECT_EQ(rend::Scene::CountLiveItems(), 1u);
    d->Remove();
    // Remove alone doesn't free the scene item here; the count is checked after two frames have
    // passed.
    Frame();
    Frame();
    EXPECT_EQ(rend::Scene::CountLiveItems(), 0u);
}

TEST_F(RenderSlotTest, WithoutSoundEntitiesShareTheSilentEmitter) {
    Door* a = SpawnDoor("a");
    Door* b = SpawnDoor("b");
    EXPECT_EQ(a->GetSoundEmitter(), nullptr);
    EXPECT_EQ(BaseEntity::PlaySound(a, 3, "vd/tests/loop", 0), -1);
    EXPECT_EQ(BaseEntity::PlayDefSound("open_sound", b, 0, 0), -1);  // the def names none
    // The failed play still gives "a" the shared silent emitter, so the calls below have an object
    // to work on. "b" asked for a sound its def doesn't name and keeps a null emitter.
    EXPECT_EQ(a->GetSoundEmitter(), SoundEmitter::Dummy());
    EXPECT_EQ(b->GetSoundEmitter(), nullptr);
    EXPECT_FALSE(a->IsSoundPlaying(3));
    a->SetPosition({5, 0, 0});
    a->UpdateSoundPosition();
    a->StopAllSounds();
    // The silent emitter isn't counted as one in use.
    EXPECT_EQ(SoundEmitter::InUse(), 0);
}

TEST_F(RenderSlotTest, AnEffectEntityMustBeOfItsClass) {
    // SetUp defines EffectEntity with class Door, so the entity is created but has the wrong
    // class. The call returns null and marks the entity as removed; it stays in the container for
    // now.
    EXPECT_EQ(BaseEntity::CreateEffectEntity(), nullptr);
    ASSERT_EQ(m_container->GetNumEntities(), 1);
    EXPECT_TRUE(m_container->Entities().At(0)->IsRemoved());
}

class FadeListTest : public RenderSlotTest {
protected:
    AutoFadeRemoveList& List() { return GetAutoFadeRemoveList(); }
};

TEST_F(FadeListTest, FadeTimesAndExpiry) {
    Door* a = SpawnDoor("a");
    Door* b = SpawnDoor("b");
    Door* c = SpawnDoor("c");
    Door* kid = SpawnDoor("kid");
    c->AddChild(kid);
    List().Add(a, 1.0f, 0.5f);
    // Adding an entity twice must not make a second entry. The four entries are a, b, c and kid,
    // which came in with its parent c.
    List().Add(a, 1.0f, 0.5f);
    List().Add(b, 0.0f, 0.0f);
    List().Add(c, 0.3f, -1.0f);
    ASSERT_EQ(List().Count(), 4);
    EXPECT_EQ(List().At(0).fadeTime, 2.0f);
    EXPECT_EQ(List().At(3).handle, kid->GetHandle());

    // The steps of 0.125 are exact in binary, so the sums carry no rounding. b has a delay of 0
    // and goes in the first pass; c waits for 0.3, so it outlasts 0.25 and goes at 0.375.
    List().Update(0.125f);
    EXPECT_TRUE(b->IsRemoved());
    EXPECT_FALSE(c->IsRemoved());
    EXPECT_EQ(List().Count(), 3);
    List().Update(0.125f);
    EXPECT_FALSE(c->IsRemoved());
    List().Update(0.125f);  // 0.375 s unseen
    EXPECT_TRUE(c->IsRemoved());
    EXPECT_TRUE(kid->IsRemoved());

    EXPECT_FALSE(a->IsRemoved());
    // Taking an entity off the list cancels its removal; the entity itself lives on.
    List().RemoveEntity(a);
    EXPECT_EQ(List().Count(), 0);
    EXPECT_FALSE(a->IsRemoved());
}

TEST_F(FadeListTest, ManyVisibleEntriesStartFading) {
    std::vector<Door*> doors;
    for (int i = 0; i < 35; ++i) {
        Door* d = SpawnDoor(("d" + std::to_string(i)).c_str());
        d->SetModel(&m_boxModel.model, 0);
        ItemOf(d).drawn = true;
        doors.push_back(d);
        List().Add(d, 5.0f, -1.0f);
    }
    Door* kid = SpawnDoor("kid");
    kid->SetModel(&m_boxModel.model, 0);
    // The child is attached after its parent was listed, so it gets no entry of its own. It can
    // fade only because the parent passes its transparency down.
    doors[0]->AddChild(kid);
    List().Update(0.1f);
    // With 35 visible entries the first five start to fade and the other 30 keep -1, which means
    // no fade is running.
    for (int i = 0; i < 35; ++i) EXPECT_EQ(List().At(i).fadeTime, i < 5 ? 2.0f : -1.0f) << i;
    // The pass that starts a fade doesn't advance it. This one takes 0.5 / 2.0 = 0.25 off, leaving
    // 0.75.
    List().Update(0.5f);
    EXPECT_FLOAT_EQ(doors[0]->GetRenderInstance()->transparency, 0.75f);
    EXPECT_FLOAT_EQ(kid->GetRenderInstance()->transparency, 0.75f);
    EXPECT_EQ(doors[5]->GetRenderInstance()->transparency, 1.0f);
    // Four more steps bring the fade to 0.5 + 1.6 = 2.1 seconds, past its 2.0, so the fading doors
    // are removed.
    for (int i = 0; i < 4; ++i) List().Update(0.4f);
    EXPECT_TRUE(doors[4]->IsRemoved());
    EXPECT_FALSE(doors[5]->IsRemoved());
}

TEST_F(FadeListTest, AFullListRemovesAtOnce) {
    for (int i = 0; i < AutoFadeRemoveList::kCapacity; ++i) List().Add(SpawnDoor(nullptr), 1.0f, -1.0f);
    Door* extra = SpawnDoor("extra");
    LogCapture log(static_cast<uint32_t>(LogLevel::ERROR));
    // A full list takes no further entry: the entity is removed at once, an error is logged and
    // the count stays at capacity.
    List().Add(extra, 1.0f, -1.0f);
    EXPECT_TRUE(log.Has(LogLevel::ERROR,
                        "Too many entities in the AutoRemoveList, specified entity will be removed immediately"));
    EXPECT_TRUE(extra->IsRemoved());
    EXPECT_EQ(List().Count(), AutoFadeRemoveList::kCapacity);
    // Entries of deleted entities go at the next pass of the think pass.
    m_container->GetEntity(List().At(0).handle)->Remove();
    Frame();
    Frame();
    EXPECT_EQ(List().Count(), AutoFadeRemoveList::kCapacity);
    Frame();
    EXPECT_EQ(List().Count(), AutoFadeRemoveList::kCapacity - 1);
}

}  // namespace
}  // namespace vk2::ai::test
