// Handles, slots, references and textures of the resource store.
#include "widget_fixture.h"

namespace vk2::test {

namespace {

// Checks how the store hands out slots and handles, counts references and shares textures.
// Resources are mostly added directly, without a list or group, and slots freed by hand, so each
// step's effect on a handle can be seen. A handle holds the type from bit 24 up, the generation in
// bits 16 to 23 and the slot in the low 16 bits: 0x01010000 is type 1, generation 1, slot 0.
// Adding a name that is already defined gives null, so tests free a slot before using its name
// again.
UiResourceBase* AddString(UiResourceStore& store, const char* name) {
    return store.AddOrReuse(name, kResString, nullptr);
}

}  // namespace

using UiResourceStoreTest = WidgetTest;

TEST_F(UiResourceStoreTest, HandlesNameTypeGenerationAndSlotOfOneTable) {
    ASSERT_NE(AddString(store, "a"), nullptr);
    ASSERT_NE(store.AddOrReuse("t", kResTexture, nullptr), nullptr);
    // Generations start at 1, so the first handle of the first type is not 0.
    EXPECT_EQ(Find(kResString, "a"), 0x00010000);
    EXPECT_EQ(Find(kResTexture, "t"), 0x01010000);
    // In turn: generation 0, the value for "not found", a generation not yet reached, a slot not
    // in use, and a type index with no table.
    for (UiResourceHandle bad : {0, -1, 0x00020000, 0x00010001, 0x0B010000}) {
        EXPECT_FALSE(store.IsResourceHandleValid(bad)) << std::hex << bad;
        EXPECT_EQ(store.GetResource(bad), nullptr);
    }
    EXPECT_TRUE(store.IsResourceHandleValid(0x00010000));
    EXPECT_TRUE(store.IsResourceHandleValid(0x01010000));

    // A freed slot's handle stops resolving; reference and release do nothing.
    IUiResource* a = store.GetResource(0x00010000);
    // Only the store's own reference is left, so the slot can be freed without force.
    store.FreeSlot(0, 0, false);
    EXPECT_FALSE(store.IsResourceHandleValid(0x00010000));
    EXPECT_FALSE(store.ReferenceResourceHandle(0x00010000));
    store.ReleaseResourceHandle(0x00010000);
    EXPECT_EQ(Find(kResString, "a"), -1);
    (void)a;
    // The slot is reused with its next generation.
    ASSERT_NE(AddString(store, "b"), nullptr);
    // Same slot, generation 2: a holder of the old 0x00010000 can't reach "b" by mistake.
    EXPECT_EQ(Find(kResString, "b"), 0x00020000);
    EXPECT_EQ(store.SlotCount(0), 1);
}

TEST_F(UiResourceStoreTest, ReferencesNeverDropTheStoresOwn) {
    UiResourceBase* r = AddString(store, "s");
    const UiResourceHandle h = Find(kResString, "s");
    EXPECT_EQ(r->GetRefCount(), 1);
    // A release too many stops at 1, because the last reference belongs to the store.
    store.ReleaseResourceHandle(h);
    EXPECT_EQ(r->GetRefCount(), 1);
    store.ReferenceResourceHandle(h);
    store.ReferenceResourceHandle(h);
    store.ReleaseResourceHandle(h);
    EXPECT_EQ(r->GetRefCount(), 2);
    // FindHandleByName (the manager's look-up) takes a reference.
    EXPECT_EQ(store.FindHandleByName("s", 0), h);
    EXPECT_EQ(r->GetRefCount(), 3);
    store.ReleaseResourceHandle(h);

    // The count is 2 here, so a plain free leaves the resource alone; the forced one below does
    // not look at the count.
    store.FreeSlot(0, 0, false);
    EXPECT_TRUE(store.IsResourceHandleValid(h));
    store.FreeSlot(0, 0, true);
    EXPECT_FALSE(store.IsResourceHandleValid(h));
    EXPECT_EQ(store.FindHandleByName("", 0), -1);
    EXPECT_EQ(store.FindHandleByName("s", 11), -1);
}

TEST_F(UiResourceStoreTest, AddOrReuseGivesADefinedNameOnlyWithinItsReload) {
    UiResourceBase* r = AddString(store, "k");
    EXPECT_EQ(AddString(store, "k"), nullptr);
    // The set holds the handles a reload may still redefine.
    ReloadSet set{Find(kResString, "k")};
    EXPECT_EQ(store.AddOrReuse("k", kResString, &set), r);
    // Reuse takes the handle out of the set, so a second definition of the name in the same reload
    // is refused like any duplicate.
    EXPECT_TRUE(set.empty());
    EXPECT_EQ(store.AddOrReuse("k", kResString, &set), nullptr);
    // Scripts and sounds are not kept as resources in slots.
    EXPECT_EQ(store.AddOrReuse("x", kResScript, nullptr), nullptr);
    EXPECT_EQ(store.AddOrReuse("x", kResSound, nullptr), nullptr);
}

TEST_F(UiResourceStoreTest, FreedSlotsKeepGenerationsWithinEightBits) {
    // Slot 0 serves generations 1 to 255 and the other 45 rounds go to slot 1. Starting slot 0
    // again at 1 would make its oldest handles valid once more.
    for (int i = 0; i < 300; ++i) {
        ASSERT_NE(AddString(store, "n"), nullptr) << i;
        const UiResourceHandle h = Find(kResString, "n");
        EXPECT_LE((h >> 16) & 0xFF, 255);
        EXPECT_TRUE(store.IsResourceHandleValid(h));
        store.FreeSlot(0, h & 0xFFFF, true);
    }
    // Slot 0 served 255 generations, then a second slot took over.
    EXPECT_EQ(store.SlotCount(0), 2);
}

TEST_F(UiResourceStoreTest, TexturesShareByFileAndWrapAndMapTheirPixelRectangle) {
    WriteBytes("ui\\t64.dds", SolidDds(64, 64));
    const UiResourceHandle a = store.DefineTexture("a", "UI/T64.dds", {}, false, false, false, kResTexture, 0, nullptr);
    // Case, slash direction and a missing extension don't matter, so this shares the texture of
    // "a".
    const UiResourceHandle b = store.DefineTexture("b", "ui\\t64", {16, 0, 0, 10}, false, false, false,
                                                   kResTexture, 0, nullptr);
    // Same file but another wrap mode, which is part of the texture, so it can't be shared.
    const UiResourceHandle c = store.DefineTexture("c", "ui\\t64.dds", {}, true, false, false, kResTexture, 0, nullptr);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    ASSERT_NE(c, -1);
    const UiTextureValue& va = Get<UiResourceTexture>(a)->Value();
    const UiTextureValue& vb = Get<UiResourceTexture>(b)->Value();
    const UiTextureValue& vc = Get<UiResourceTexture>(c)->Value();
    EXPECT_EQ(va.texture, vb.texture);
    EXPECT_EQ(va.texture->refCount.load(), 2);
    EXPECT_NE(vc.texture, va.texture);
    EXPECT_EQ(vc.texture->refCount.load(), 1);
    EXPECT_EQ(va.u0, 0.0f);
    EXPECT_EQ(va.u1, 1.0f);
    EXPECT_EQ(va.v1, 1.0f);
    EXPECT_FLOAT_EQ(vb.u0, 0.25f);
    // A width of 0 is taken as it stands: (16 + 0) / 64 = 0.25, and v1 = 10 / 64 = 0.15625. Only
    // the empty rectangle of "a" covers the whole image.
    EXPECT_FLOAT_EQ(vb.u1, 0.25f);
    EXPECT_FLOAT_EQ(vb.v0, 0.0f);
    EXPECT_FLOAT_EQ(vb.v1, 0.15625f);
    EXPECT_EQ(vc.texture->flags & rend::kTexAddressUMask, rend::kAddressWrap);
    EXPECT_EQ((va.texture->flags & rend::kTexAddressVMask) >> rend::kTexAddressVShift, rend::kAddressClamp);
}

TEST_F(UiResourceStoreTest, CreateTextureResourceNotifiesReferencesAndRefusesBadFiles) {
    WriteBytes("ui\\ok.dds", SolidDds(8, 8));
    std::vector<uint8_t> damaged = SolidDds(8, 8);
    // 40 bytes end inside the 128-byte DDS header.
    damaged.resize(40);
    WriteBytes("ui\\bad.dds", damaged);
    const int before = Count125();
    const UiResourceHandle h = store.CreateTextureResource("ok", "ui\\ok.dds", {}, false, false, false);
    ASSERT_NE(h, -1);
    EXPECT_EQ(Count125(), before + 1);
    // The store holds one reference and the caller gets the other.
    EXPECT_EQ(store.GetResource(h)->GetRefCount(), 2);
    EXPECT_EQ(store.GetResource(h)->GetFileIndex(), -1);

    m_log.Clear();
    EXPECT_EQ(store.CreateTextureResource("", "ui\\ok.dds", {}, false, false, false), -1);
    // The last argument keeps a missing file out of the log; the same call without it logs one
    // error.
    EXPECT_EQ(store.CreateTextureResource("m", "ui\\missing.dds", {}, false, false, true), -1);
    EXPECT_TRUE(m_log.Errors().empty());
    EXPECT_EQ(store.CreateTextureResource("m", "ui\\missing.dds", {}, false, false, false), -1);
    EXPECT_EQ(m_log.Errors().size(), 1u);
    EXPECT_EQ(store.CreateTextureResource("d", "ui\\bad.dds", {}, false, false, false), -1);
    EXPECT_EQ(Find(kResTexture, "m"), -1);
    EXPECT_EQ(Find(kResTexture, "d"), -1);

    // Unloading a run-time texture is forced and notifies.
    const int n = Count125();
    // The count of 2 does not hold the texture here.
    store.UnloadResource(h);
    EXPECT_EQ(Count125(), n + 1);
    EXPECT_FALSE(store.IsResourceHandleValid(h));
}

TEST_F(UiResourceStoreTest, TypeNamesCompareWithExactCase) {
    EXPECT_EQ(UiResourceStore::GetTypeByName("DYN_TEXTURE"), int32_t(kResDynTexture));
    EXPECT_EQ(UiResourceStore::GetTypeByName("texture"), -1);
    EXPECT_STREQ(UiResourceStore::GetTypeName(kResEffect), "EFFECT");
    EXPECT_EQ(UiResourceStore::GetTypeName(0x3), nullptr);
}

}  // namespace vk2::test
