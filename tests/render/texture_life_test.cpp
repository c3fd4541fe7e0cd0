// Texture maps kept through a number of level unloads: each unload counts
// the running counters down and lets the maps whose counter ran out go,
// unless another holder keeps them.
#include "render/queue/deferred_release.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

using TextureLifeTest = TextureFixture;

TEST_F(TextureLifeTest, UnloadsCountDownAndReleaseExpiredMaps) {
    for (const char* name : {"textures/one.dds", "textures/two.dds", "textures/held.dds", "textures/plain.dds"})
        WriteFile(name, MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    struct Entry {
        const char* name;
        int32_t life;   // 0: no counter
        bool handle;    // a handle keeps a reference of its own
        int gone;       // the unload after which the map is no longer listed (0: never)
    };
    const Entry entries[] = {
        {"textures\\one", 1, false, 1},
        {"textures\\two", 2, false, 2},
        {"textures\\held", 1, true, 0},
        {"textures\\plain", 0, true, 0},
    };
    for (const Entry& e : entries) {
        Texture* t = LoadTextureFromFile(e.name, kTexLoadSynchronous);
        ASSERT_TRUE(t && t->texMap) << e.name;
        AddTextureRef(t);
        if (e.life) KeepTexMapFor(t->texMap, e.life);
        if (!e.handle) ReleaseTexture(t);  // only the counter holds the map now
    }
    KeepTexMapFor(FindTexMapByName("textures\\two"), 2);  // set anew: no second reference
    for (int unload = 1; unload <= 3; ++unload) {
        ReleaseExpiredTextures();
        for (const Entry& e : entries) {
            const bool listed = FindTexMapByName(e.name) != nullptr;
            EXPECT_EQ(listed, e.gone == 0 || unload < e.gone) << e.name << " after unload " << unload;
        }
    }
    TexMap* held = FindTexMapByName("textures\\held");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->refCount, 1);  // the handle's alone
    EXPECT_EQ(held->life, 0);
}

// While a render job may still sample a texture, letting go of its last
// reference keeps the handle and its map until the job has been waited for;
// a reference taken again meanwhile keeps them for good.
TEST_F(TextureLifeTest, TheLastReleaseWaitsForTheRenderJob) {
    WriteFile("textures/late.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    for (bool takenAgain : {false, true}) {
        Texture* t = LoadTextureFromFile("textures/late", kTexLoadSynchronous);
        ASSERT_TRUE(t && t->texMap);
        AddTextureRef(t);
        const int handles = TextureHandleCount();
        SetRenderJobOutstanding(true);
        ReleaseTexture(t);
        EXPECT_EQ(TextureHandleCount(), handles);
        EXPECT_NE(FindTexMapByName("textures\\late"), nullptr);
        if (takenAgain) AddTextureRef(t);
        SetRenderJobOutstanding(false);
        RunDeferredReleases();
        EXPECT_EQ(TextureHandleCount(), takenAgain ? handles : handles - 1) << takenAgain;
        EXPECT_EQ(FindTexMapByName("textures\\late") != nullptr, takenAgain);
        if (takenAgain) ReleaseTexture(t);  // no job: at once
        EXPECT_EQ(FindTexMapByName("textures\\late"), nullptr);
    }
}

}  // namespace
}  // namespace vk2::rend::test
