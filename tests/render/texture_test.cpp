// Texture handles and maps, DDS files, dynamic textures, remaps, sampler
// settings, texture blocks, device reset and shutdown, on the recording
// backend.
#include <chrono>
#include <thread>

#include "core/files/async_reads.h"
#include "core/files/file_handle.h"
#include "core/jobs/jobs.h"
#include "core/lexan/lexan.h"
#include "render/commands/render_commands.h"
#include "render/material/material_param.h"
#include "render/texture/render_to_texture.h"
#include "render/texture_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vk2::rend::test {
namespace {

// Checks the texture code against a backend that records device calls, using small DDS files
// written into a temporary folder. A typical test writes a file, loads it through a handle, and
// then looks at the handle, its map, the log, the recorded calls or the locked pixels. Handles
// point at shared maps and both are counted, so several checks compare counts before and after a
// step. Loads without the synchronous flag go through the async read queue, which the test has to
// pump itself. The environment here stops the worker threads once, after the last test.
class StopJobThreads : public ::testing::Environment {
public:
    void TearDown() override { StopWorkerThreads(); }
};
// The pointer exists so that the registration runs during static initialisation, before the tests
// start. The test framework takes ownership of the environment and deletes it.
const auto* const g_stopJobThreads = ::testing::AddGlobalTestEnvironment(new StopJobThreads);

// A load with this flag is complete when it returns; without it the levels arrive later through
// the async reads.
constexpr uint32_t kSync = kTexLoadSynchronous;

using TextureTest = TextureFixture;

// Case, slash direction and the extension do not matter: both spellings end as "textures\a" and
// share one map, which counts one reference for each handle.
TEST_F(TextureTest, NameFormsShareOneMap) {
    WriteFile("textures/a.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Texture* a = LoadTextureFromFile("Textures/A.DDS", kSync);
    Texture* b = LoadTextureFromFile("textures\\a", kSync);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->texMap, b->texMap);
    EXPECT_STREQ(a->texMap->name.CStr(), "textures\\a");
    EXPECT_EQ(a->texMap->refCount, 2);
    EXPECT_EQ(a->refCount.load(), 0);  // the caller takes its references
    // A handle never referenced stays listed; the first release after one
    // reference frees it.
    int handles = TextureHandleCount();
    // The count goes 0, 1, 0, and the drop back to 0 frees the handle. Its reference on the map
    // goes with it, leaving the one held by b.
    AddTextureRef(a);
    ReleaseTexture(a);
    EXPECT_EQ(TextureHandleCount(), handles - 1);
    EXPECT_EQ(b->texMap->refCount, 1);
}

// A failed load still returns a usable handle, pointing at the default texture. The failed name is
// not remembered, so the same request succeeds once the file exists.
TEST_F(TextureTest, MissingFileFallsBackToTheDefaultAndIsRetried) {
    Texture* t = LoadTextureFromFile("textures/missing", kSync);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->texMap->name.CStr(), kDefaultTextureName);
    EXPECT_EQ(CountLines("texmap failed to load: textures\\missing"), 1);
    EXPECT_EQ(FindTexMapByName("textures\\missing"), nullptr);  // the failed map was released
    WriteFile("textures/missing.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Texture* again = LoadTextureFromFile("textures/missing", kSync);
    ASSERT_TRUE(again);
    EXPECT_STREQ(again->texMap->name.CStr(), "textures\\missing");
}

TEST_F(TextureTest, WithoutTheDefaultTextureTheLoadFails) {
    std::filesystem::remove(m_root / "textures/misc/no_texture.dds");
    // The file has to leave the file server's table as well as the disk, or the server would still
    // list it.
    FileServer::RemoveFile("textures\\misc\\no_texture.dds");
    int handles = TextureHandleCount();
    EXPECT_EQ(LoadTextureFromFile("textures/missing", kSync), nullptr);
    EXPECT_EQ(CountLines("Failed to load default texture from: textures\\misc\\no_texture"), 1);
    // The failure must leave nothing behind: neither the handle made for the request nor a map for
    // either name.
    EXPECT_EQ(TextureHandleCount(), handles);
    EXPECT_EQ(TexMapCount(), 0);
}

TEST_F(TextureTest, CubeMapsEndWithClampAddressing) {
    WriteFile("textures/sky.dds", MakeDds(plat::FMT_A8R8G8B8, 8, 8, 1, true));
    Texture* t = CreateTextureHandle();
    // Mirror is set before the load on purpose: the six-face file has to replace it with clamp on
    // both U and V, since a wrapped or mirrored cube face would show seams.
    SetTextureSamplerState(t, 1, kAddressMirror);
    ASSERT_TRUE(LoadTextureIntoHandle(t, "textures/sky", kSync));
    EXPECT_EQ(t->texMap->kind, uint32_t(kTexMapCube));
    EXPECT_EQ(t->flags & (kTexAddressUMask | kTexAddressVMask), kAddressClamp | kAddressClamp << kTexAddressVShift);
}

// Feeds headers to the parser alone, without a device. Offsets follow the DDS layout: 28 is the
// mip count, 80 the pixel format flags, 84 the four-character code and 112 the second caps word.
TEST(DdsHeader, ReadsAndRefusesByTheTable) {
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        DdsStatus status;
    };
    auto dxt1Alpha = MakeDds(plat::FMT_DXT1, 8, 8, 1);
    // Sets the alpha flag beside the four-character code flag; the file must still read as plain
    // DXT1.
    SetField(dxt1Alpha, 80, 0x5);
    auto rgb24 = MakeDds(plat::FMT_R8G8B8, 4, 4, 1);
    auto volume = MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1);
    // The volume bit is set together with the cube bit, and the volume bit must decide the result.
    SetField(volume, 112, 0x200000 | 0x200);
    auto otherCode = MakeDds(plat::FMT_DXT1, 8, 8, 1);
    SetField(otherCode, 84, plat::FMT_DXT2);
    auto noMips = MakeDds(plat::FMT_A8R8G8B8, 8, 8, 1);
    SetField(noMips, 28, 0);
    auto badMagic = MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1);
    badMagic[0] = 'X';
    auto truncated = MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1);
    // One byte short of the 64 that a 4 x 4 level at four bytes needs, the smallest shortage there
    // is.
    truncated.pop_back();
    std::vector<uint8_t> oblong = BuildDdsHeader(plat::FMT_A8R8G8B8, 8, 4, 1, 1, true);
    // Six faces of 8 x 4 texels are added by hand, so the unequal sides are the reason for the
    // refusal and not a lack of data. MakeDds adds no data when the parser refuses the header.
    oblong.resize(oblong.size() + 6 * 8 * 4 * 4);
    // 4096 halves down to 1 in 13 levels and 512 in 10, so both chains fit their size and are
    // refused for their length alone. A 4 x 4 image has three levels, so the four below fail for
    // another reason. These vectors hold just headers, so the level count must be checked before
    // the data size.
    std::vector<uint8_t> chain2D = BuildDdsHeader(plat::FMT_DXT1, 4096, 4096, 1, 13, false);
    std::vector<uint8_t> chainCube = BuildDdsHeader(plat::FMT_DXT1, 512, 512, 1, 10, true);
    std::vector<uint8_t> pastChain = BuildDdsHeader(plat::FMT_A8R8G8B8, 4, 4, 1, 4, false);
    Case cases[] = {
        {"DXT1 with the alpha flag", dxt1Alpha, DdsStatus::kOk},
        {"mip count 0", noMips, DdsStatus::kOk},
        {"24-bit RGB", rgb24, DdsStatus::kUnknownFormat},
        {"another four-character code", otherCode, DdsStatus::kUnknownFormat},
        {"volume", volume, DdsStatus::kUnsupportedType},
        {"magic", badMagic, DdsStatus::kNotDds},
        {"truncated", truncated, DdsStatus::kTruncated},
        {"oblong cube", oblong, DdsStatus::kBadCube},
        {"13 levels", chain2D, DdsStatus::kTooManyLevels},
        {"10 cube levels", chainCube, DdsStatus::kTooManyLevels},
        {"more levels than the size has", pastChain, DdsStatus::kTooManyLevels},
    };
    for (const Case& c : cases) {
        DdsInfo info;
        EXPECT_EQ(ParseDdsHeader(c.file.data(), c.file.size(), &info), c.status) << c.what;
    }
    DdsInfo info;
    ASSERT_EQ(ParseDdsHeader(noMips.data(), noMips.size(), &info), DdsStatus::kOk);
    // A mip count of 0 is read as one level, the image itself.
    EXPECT_EQ(info.levels, 1u);
    ASSERT_EQ(ParseDdsHeader(dxt1Alpha.data(), dxt1Alpha.size(), &info), DdsStatus::kOk);
    EXPECT_EQ(info.format, uint32_t(plat::FMT_DXT1));
    auto row = MakeDds(plat::FMT_A8R8G8B8, 4, 1, 1);
    ASSERT_EQ(ParseDdsHeader(row.data(), row.size(), &info), DdsStatus::kOk);
    // Four texels of four bytes in a single row: the level size and the pitch are the same 16.
    EXPECT_EQ(info.level[0][0].size, 16u);
    EXPECT_EQ(info.level[0][0].pitch, 16u);
    // The pitch of a 16384-wide level needs 32 bits.
    auto wide = BuildDdsHeader(plat::FMT_A8R8G8B8, 16384, 1, 1, 1, false);
    // The size passed in is a claim, as just the header is in memory, so the parser must not touch
    // the data. The pitch is 16384 x 4 = 65536, one more than 16 bits can hold.
    ASSERT_EQ(ParseDdsHeader(wide.data(), uint64_t(1) << 20, &info), DdsStatus::kOk);
    EXPECT_EQ(info.level[0][0].pitch, 65536u);
}

TEST(DdsHeader, TheBundledDefaultTextureReads) {
    std::ifstream in(VK2_FIXTURES_DIR "/../../data/textures/misc/no_texture.dds", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    DdsInfo info;
    ASSERT_EQ(ParseDdsHeader(file.data(), file.size(), &info), DdsStatus::kOk);
    EXPECT_EQ(info.format, uint32_t(plat::FMT_A8R8G8B8));
    EXPECT_EQ(info.levels, 6u);
    // The data ends exactly where the file does, so the header describes the whole file with no
    // bytes left over.
    EXPECT_EQ(info.dataEnd, file.size());
}

// Each kind of refusal has its own message, which names the file with its extension, and still
// ends at the default texture.
TEST_F(TextureTest, RefusedFilesLogTheirMessage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"rgb", MakeDds(plat::FMT_R8G8B8, 4, 4, 1), "Unknown DDS format of file 'textures\\rgb.dds'"},
        {"vol", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1), "Unsupported type of texture 'textures\\vol.dds'"},
        {"junk", std::vector<uint8_t>(200, 7), "File 'textures\\junk.dds' not a properly DDS file"},
    };
    // The volume bit is patched in afterwards, because MakeDds has no parameter for it.
    SetField(cases[1].file, 112, 0x200000);
    for (auto& c : cases) {
        WriteFile(std::string("textures/") + c.name + ".dds", c.file);
        Texture* t = LoadTextureFromFile((std::string("textures/") + c.name).c_str(), kSync);
        ASSERT_TRUE(t);
        EXPECT_STREQ(t->texMap->name.CStr(), kDefaultTextureName);
        EXPECT_EQ(CountLines(c.message), 1) << c.message;
    }
}

// Each level is filled with its own byte, 0x10, 0x11 and 0x12, so a level loaded from the wrong
// offset shows up. The sides are 4, 2 and 1, giving 64, 16 and 4 bytes.
TEST_F(TextureTest, SynchronousLoadFillsEveryLevel) {
    std::vector<uint8_t> payload;
    for (uint32_t l = 0; l < 3; ++l) {
        uint32_t side = 4 >> l;
        payload.insert(payload.end(), side * side * 4, uint8_t(0x10 + l));
    }
    WriteFile("textures/levels.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 3, false, payload));
    Texture* t = LoadTextureFromFile("textures/levels", kSync | 2);
    ASSERT_TRUE(t);
    plat::GpuDevice* d = GetDevice();
    for (uint32_t l = 0; l < 3; ++l) {
        plat::GpuLockedRect lr;
        ASSERT_EQ(d->LockRect(t->texMap->texture, 0, l, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0x10 + l);
        d->UnlockRect(t->texMap->texture, 0, l);
    }
}

TEST_F(TextureTest, StreamedLoadSharpensFromTheLastLevel) {
    std::vector<uint8_t> payload;
    for (uint32_t l = 0; l < 4; ++l) payload.insert(payload.end(), (8u >> l) * (8u >> l) * 4, uint8_t(l + 1));
    WriteFile("textures/stream.dds", MakeDds(plat::FMT_A8R8G8B8, 8, 8, 4, false, payload));
    Texture* t = LoadTextureFromFile("textures/stream", 2);
    ASSERT_TRUE(t);
    plat::GpuHandle tex = t->texMap->texture;
    // Right after the call the texture is limited to level 3, the 1 x 1 end of the 8, 4, 2, 1
    // chain. Finer levels are let in as their reads finish.
    EXPECT_EQ(m_system->CallText().find("SetLOD(#" + std::to_string(tex) + ", 3)") != std::string::npos, true);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        // Each round starts queued reads and then runs the callbacks of finished ones; a false
        // result means none are left. The time limit keeps a stuck read from hanging the test, and
        // the checks below then fail instead.
        StartAsyncLoading(nullptr);
        if (!DispatchAsyncLoadCallbacks()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(GetDevice()->GetLOD(tex), 0u);
    // The streaming record is gone once the last level is in, so a finished map no longer points
    // at it.
    EXPECT_EQ(t->texMap->streaming, nullptr);
    plat::GpuLockedRect lr;
    ASSERT_EQ(GetDevice()->LockRect(tex, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
    EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 1);
    GetDevice()->UnlockRect(tex, 0, 0);
}

// Queued reads still need the device texture after the map is gone. The texture therefore has to
// outlive its map until those reads have run, and be released then.
TEST_F(TextureTest, MapReleasedDuringStreamingKeepsItsTextureUntilTheReadsRan) {
    WriteFile("textures/gone.dds", MakeDds(plat::FMT_A8R8G8B8, 16, 16, 5));
    Texture* t = LoadTextureFromFile("textures/gone", 2);
    ASSERT_TRUE(t);
    // The device handle is kept in a variable, because t and its map are gone after the release
    // below.
    plat::GpuHandle tex = t->texMap->texture;
    AddTextureRef(t);
    ReleaseTexture(t);  // the map goes; reads are still queued
    plat::GpuResourceDesc desc;
    EXPECT_EQ(GetDevice()->GetDesc(tex, &desc), plat::GPU_OK);
    // Up to 20000 rounds of a millisecond keep a read that does not finish from blocking the test
    // run.
    for (int i = 0; i < 20000 && DispatchAsyncLoadCallbacks(); ++i) {
        StartAsyncLoading(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The handle is no longer known to the device, so the delayed release did happen and nothing
    // leaked.
    EXPECT_NE(GetDevice()->GetDesc(tex, &desc), plat::GPU_OK);
}

// The estimate is texels times bytes per texel, times faces or depth. A cube takes 64 x 64 x 4 x 6
// = 98304, a volume 8 x 8 x 8 x 4 = 2048 and half-float colour 4 x 4 x 8 = 128. Load flag 2 raises
// the 32768 bytes of the DXT1 map by three tenths to 42598. A map not yet loaded counts 0, and so
// does the P8 format.
TEST(TexMapMemory, EstimatesByFormatKindAndMipMode) {
    struct Case {
        uint32_t kind, format, w, h, depth, loadFlags, bytes;
    } cases[] = {
        {kTexMap2D, plat::FMT_DXT1, 256, 256, 1, 2, 42598},
        {kTexMapCube, plat::FMT_A8R8G8B8, 64, 64, 1, 0, 98304},
        {kTexMapDynamicVolume, plat::FMT_A8R8G8B8, 8, 8, 8, 0, 2048},
        {kTexMapRenderTarget, plat::FMT_A16B16G16R16F, 4, 4, 1, 0, 128},
        {kTexMapNotLoaded, plat::FMT_A8R8G8B8, 4, 4, 1, 0, 0},
        {kTexMap2D, plat::FMT_P8, 4, 4, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TexMap m;
        m.kind = c.kind;
        m.desc.format = c.format;
        m.desc.width = c.w;
        m.desc.height = c.h;
        m.desc.depth = c.depth;
        m.loadFlags = c.loadFlags;
        EXPECT_EQ(GetTexMapMemorySize(&m), c.bytes) << c.format;
    }
    EXPECT_STREQ(rend::GetFormatName(plat::FMT_A16B16G16R16F), "A16B16G16R16F");
    EXPECT_STREQ(rend::GetFormatName(plat::FMT_A2R10G10B10), "unknown");
}

// A remap acts on handles already made and on later loads of the name. The undo must give both
// back the map of the name itself.
TEST_F(TextureTest, RemapRedirectsLoadsAndUndoSwitchesBack) {
    WriteFile("textures/a.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    WriteFile("textures/t.dds", MakeDds(plat::FMT_A8R8G8B8, 8, 8, 1));
    Texture* before = LoadTextureFromFile("textures/a", kSync);
    Texture* target = LoadTextureFromFile("textures/t", kSync);
    AddTextureRef(before);
    TexMap* original = before->texMap;
    // The name is given in another form than at the load, so the remap has to normalise it the
    // same way.
    ASSERT_TRUE(RemapTextureByName("Textures/A.dds", target));
    EXPECT_EQ(before->texMap, target->texMap);  // listed handles switch at once
    Texture* after = LoadTextureFromFile("textures/a", kSync);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->texMap, target->texMap);
    AddTextureRef(after);
    // A null target removes the remap. The handle called after was loaded while the remap stood
    // and had never shown this map, yet it must receive it.
    ASSERT_TRUE(RemapTextureByName("textures/a", nullptr));
    EXPECT_EQ(before->texMap, original);
    EXPECT_EQ(after->texMap, original);
    EXPECT_EQ(TextureRemapCount(), 0);
    EXPECT_EQ(FindTexMapByName("textures\\a"), original);
}

TEST_F(TextureTest, FullTablesRefuseWithAnError) {
    Texture* target = CreateTextureHandle();
    // Remapped names need no file on disk, because a remap is entered by name alone.
    for (int i = 0; i < kMaxTextureRemaps; ++i)
        ASSERT_TRUE(RemapTextureByName(("textures/r" + std::to_string(i)).c_str(), target));
    EXPECT_FALSE(RemapTextureByName("textures/one_more", target));
    EXPECT_EQ(CountLines("Texture remap table is full"), 1);
    for (int i = 0; i < kMaxPrecachedTextures; ++i) {
        WriteFile("textures/p" + std::to_string(i) + ".dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
        ASSERT_TRUE(PrecacheTexture(("textures/p" + std::to_string(i)).c_str()));
    }
    // A name already listed succeeds without taking a slot, even in a full table, and adds no
    // reference to its map.
    EXPECT_TRUE(PrecacheTexture("textures/p0"));  // already listed: one entry, one reference
    EXPECT_EQ(FindTexMapByName("textures\\p0")->refCount, 1);
    // p9 has to be a name the loop above did not precache, which holds as long as
    // kMaxPrecachedTextures is below 10.
    WriteFile("textures/p9.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    EXPECT_FALSE(PrecacheTexture("textures/p9"));
    EXPECT_EQ(PrecachedTextureCount(), kMaxPrecachedTextures);
    int n = TextureHandleCount();
    std::vector<Texture*> made;
    // The count starts from the handles that already exist, since the remap target and the
    // precached textures take up places in the same list.
    for (int i = n; i < kMaxTextureHandles; ++i) made.push_back(CreateTextureHandle());
    EXPECT_EQ(CreateTextureHandle(), nullptr);
    EXPECT_EQ(CountLines("Texture handle list is full"), 1);
}

// The sampler states BindTextureToSampler sets on stage 0 for a handle.
class SamplerTest : public TextureFixture {
protected:
    // Binds to stage 0 and returns the device calls this made. The state cache is reset first,
    // because states equal to the cached ones are not sent and would be absent from the text.
    std::string Bind(Texture* t) {
        ResetDeviceStateCache();
        m_system->ClearCalls();
        EXPECT_TRUE(BindTextureToSampler(0, t));
        return m_system->CallText();
    }
};

// The filter numbers are those of the device: 0 none, 2 linear, 3 anisotropic. Forced anisotropy
// applies to the handle loaded with flag 2 and left without a filter of its own.
TEST_F(SamplerTest, FilterChoiceWithForcedAnisotropy) {
    WriteFile("textures/f.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    cvars::r_forceAniso.SetInt(1);
    Texture* tri = LoadTextureFromFile("textures/f", kSync | 2);
    Texture* lin = LoadTextureFromFile("textures/f", kSync | 0);
    std::string calls = Bind(tri);
    EXPECT_NE(calls.find("SetSamplerState(0, MINFILTER, 3)"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SetSamplerState(0, MAXANISOTROPY, " + std::to_string(cvars::r_anisoLevel.GetInt()) + ")"),
              std::string::npos);
    // A filter set on the handle wins over the forced anisotropy, so the minification filter falls
    // back from 3 to 2.
    SetTextureSamplerState(tri, 0, kFilterTrilinear);
    calls = Bind(tri);
    EXPECT_NE(calls.find("SetSamplerState(0, MINFILTER, 2)"), std::string::npos);
    EXPECT_NE(calls.find("SetSamplerState(0, MIPFILTER, 2)"), std::string::npos);
    // Loaded without flag 2, the handle gets linear filtering with no mip filter, and the forced
    // anisotropy leaves it alone.
    calls = Bind(lin);
    EXPECT_NE(calls.find("SetSamplerState(0, MINFILTER, 2)"), std::string::npos);
    EXPECT_NE(calls.find("SetSamplerState(0, MIPFILTER, 0)"), std::string::npos);
    // Bound twice, nothing changes the second time.
    m_system->ClearCalls();
    BindTextureToSampler(0, lin);
    EXPECT_EQ(m_system->CountCalls("SetSamplerState"), 0u);
    Texture* empty = CreateTextureHandle();
    // A handle without a map has nothing to bind, which is reported by the result and must not
    // crash.
    EXPECT_FALSE(BindTextureToSampler(0, empty));
}

// A texture in a material slot has to bring its own sampler settings to the register of the
// binding, here 3. In device numbers clamp is 3 and mirror is 2.
TEST_F(SamplerTest, MaterialTextureSlotUploadsTheHandlesSettings) {
    WriteFile("textures/m.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Texture* t = LoadTextureFromFile("textures/m", kSync);
    SetTextureSamplerState(t, 2, kAddressClamp);
    SetTextureSamplerState(t, 3, kAddressMirror);
    SetTextureLodBias(t, -1.0f);
    MaterialParamValue slot;
    SetMaterialParamTexture(&slot, t);
    TechniqueBinding binding;
    binding.pixelRegister = 3;
    ResetDeviceStateCache();
    m_system->ClearCalls();
    UploadMaterialParam(binding, slot, 0);
    std::string calls = m_system->CallText();
    EXPECT_NE(calls.find("SetTexture(3, #" + std::to_string(t->texMap->texture) + ")"), std::string::npos) << calls;
    EXPECT_NE(calls.find("SetSamplerState(3, ADDRESSU, 3)"), std::string::npos);
    EXPECT_NE(calls.find("SetSamplerState(3, ADDRESSV, 2)"), std::string::npos);
    // The device takes the bias as the raw bits of the float: -1.0f is 0xBF800000, or 3212836864
    // in decimal.
    EXPECT_NE(calls.find("SetSamplerState(3, MIPMAPLODBIAS, 3212836864)"), std::string::npos);  // -1.0f
    EXPECT_NE(calls.find("SetSamplerState(3, MAGFILTER, 2)"), std::string::npos);
    // The slot is cleared before the fixture takes the device down, so it does not keep hold of
    // the texture beyond that.
    ClearMaterialParam(&slot);
}

// An unknown key, a lacking brace or a lacking number ends the block with a failure, while an
// unknown address mode is logged and parsing goes on.
TEST_F(TextureTest, TextureBlocks) {
    struct Case {
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {"{ texture \"Textures/Stone.DDS\" addressU Clamp addressV Mirror filter Point mipMapLodBias 0.5 sRGB }", true,
         nullptr},
        {"texture x }", false, "Expected '{' "},
        {"{ colour 1 }", false, "Unknown token 'colour'"},
        {"{ addressU Sideways }", true, "Can't parse Sideways "},
        {"{ mipMapLodBias }", false, "Expected float value"},
    };
    for (const Case& c : cases) {
        Texture* t = CreateTextureHandle();
        Lexan lexer;
        ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(c.text)), "block.mmp", c.text, 0));
        EXPECT_EQ(ParseTextureBlock(t, lexer), c.ok) << c.text;
        if (c.message) EXPECT_EQ(CountLines(c.message), 1) << c.message;
    }
    Texture* t = CreateTextureHandle();
    Lexan lexer;
    // The good block is parsed again on a fresh handle, since the handles of the loop are out of
    // reach here.
    ASSERT_TRUE(lexer.OpenMemory(uint32_t(std::strlen(cases[0].text)), "block.mmp", cases[0].text, 0));
    ASSERT_TRUE(ParseTextureBlock(t, lexer));
    ASSERT_TRUE(t->texMap);
    EXPECT_STREQ(t->texMap->name.CStr(), "textures\\stone");
    // No file of this name was written; the block gives the map its name and leaves the reading
    // for later, so the parse still succeeds.
    EXPECT_EQ(t->texMap->kind, uint32_t(kTexMapNotLoaded));  // loaded at first use
    // The low byte packs the settings: U address from bit 0, V address from bit 2, the filter from
    // bit 4, and the sRGB flag.
    EXPECT_EQ(t->flags & 0xFF, kAddressClamp | kAddressMirror << 2 | kFilterPoint << 4 | kTexSrgb);
    // Asking for the point filter in a block also keeps the handle out of forced anisotropy.
    EXPECT_TRUE(t->flags & kTexForceNoAniso);
    EXPECT_EQ(t->lodBias, 0.5f);
}

// The type number alone decides kind, format and pool. A number outside the table, 99 here, gives
// the same result as the scene colour type.
TEST_F(TextureTest, DynamicTexturesByType) {
    struct Case {
        uint32_t type;
        uint32_t kind, format, pool;
    } cases[] = {
        {kDynTexSceneColour, kTexMapRenderTarget, plat::FMT_A16B16G16R16F, plat::POOL_DEFAULT},
        {kDynTexCubeTarget, kTexMapCubeRenderTarget, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT},
        {kDynTexDxt5, kTexMapDynamic2D, plat::FMT_DXT5, plat::POOL_DEFAULT},
        {kDynTexVolume, kTexMapDynamicVolume, plat::FMT_A8R8G8B8, plat::POOL_DEFAULT},
        {kDynTexL8Managed, kTexMapDynamic2D, plat::FMT_L8, plat::POOL_MANAGED},
        {kDynTexR32FSystem, kTexMapDynamic2D, plat::FMT_R32F, plat::POOL_SYSTEMMEM},
        {99, kTexMapRenderTarget, plat::FMT_A16B16G16R16F, plat::POOL_DEFAULT},
    };
    for (const Case& c : cases) {
        Texture* t = CreateDynamicTexture("dyn", 16, 8, c.type, false);
        ASSERT_TRUE(t) << c.type;
        EXPECT_EQ(t->texMap->kind, c.kind) << c.type;
        EXPECT_EQ(t->texMap->desc.format, c.format) << c.type;
        EXPECT_EQ(t->texMap->pool, c.pool) << c.type;
        EXPECT_STREQ(t->texMap->name.CStr(), "dyntexture_dyn");
        // The mask 0xF takes both address fields; cube kinds clamp on U and V here just as loaded
        // cube maps do.
        if (IsCubeKind(c.kind)) EXPECT_EQ(t->flags & 0xF, kAddressClamp | kAddressClamp << 2);
    }
    m_system->FailNext("CreateTexture", plat::GPUERR_OUTOFVIDEOMEMORY);
    // The counts are taken just before the refused creation, so a half-made map or handle left in
    // the lists would show.
    int maps = TexMapCount(), handles = TextureHandleCount();
    EXPECT_EQ(CreateDynamicTexture("refused", 16, 16, kDynTexA8R8G8B8Target, false), nullptr);
    EXPECT_EQ(CountLines("Failed to create dynamic 2d texture:sx = 16 sy = 16 usage = rt fmt = A8R8G8B8 pool = default"),
              1);
    EXPECT_EQ(TexMapCount(), maps);
    EXPECT_EQ(TextureHandleCount(), handles);
}

// Growing a texture replaces the device texture but keeps the map object, so pointers to the map
// stay valid and the name is kept.
TEST_F(TextureTest, InitDynamicTextureRecreatesInPlace) {
    Texture* t = CreateDynamicTexture("grow", 4, 4, kDynTexA8R8G8B8, false);
    ASSERT_TRUE(t);
    TexMap* m = t->texMap;
    ASSERT_TRUE(InitDynamicTexture(t, 64, 32, kDynTexA8R8G8B8, false));
    EXPECT_EQ(t->texMap, m);
    EXPECT_STREQ(m->name.CStr(), "dyntexture_grow");
    uint32_t w = 0, h = 0;
    GetTextureSize(t, &w, &h);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    m_system->FailNext("CreateTexture", plat::GPUERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(InitDynamicTexture(t, 128, 128, kDynTexA8R8G8B8, false));
    // After a failure the map stays with the handle but holds no device texture: the old one was
    // already released, so the former size does not come back.
    EXPECT_EQ(m->texture, plat::kNoGpuHandle);
    EXPECT_EQ(t->texMap, m);
}

// Managed textures survive a reset with the same handle. Those in the default pool have to be
// released before the reset and made again after it, which loses their contents.
TEST_F(TextureTest, DeviceResetReleasesAndRecreatesDefaultPoolTextures) {
    WriteFile("textures/file.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Texture* file = LoadTextureFromFile("textures/file", kSync);
    Texture* dyn = CreateDynamicTexture("d", 8, 8, kDynTexA8R8G8B8, false);
    Texture* target = CreateDynamicTexture("rt", 64, 64, kDynTexA8R8G8B8Target, false);
    ASSERT_TRUE(file && dyn && target);
    plat::GpuHandle fileTex = file->texMap->texture, dynTex = dyn->texMap->texture;
    uint32_t pixel = 0xFF123456u;
    ASSERT_TRUE(WriteTexturePixels(&pixel, 1, dyn, 1));
    // The target is left active on purpose, so that the device is lost in the middle of a render
    // to texture; the reset must end that state.
    ASSERT_TRUE(RenderToTexStart(target, true, false));
    Recorder()->SimulateDeviceLoss();
    // The first call reports the loss, and the second one resets the device and finds it usable
    // again.
    EXPECT_FALSE(DeviceTestCooperativeLevel());
    ASSERT_TRUE(DeviceTestCooperativeLevel()) << m_system->CallText();
    EXPECT_FALSE(RenderToTexActive());
    EXPECT_EQ(file->texMap->texture, fileTex);
    EXPECT_NE(dyn->texMap->texture, plat::kNoGpuHandle);
    EXPECT_NE(dyn->texMap->texture, dynTex);
    // Starting from 1, a read that left the value alone could not pass for the expected 0.
    uint32_t back = 1;
    ASSERT_TRUE(ReadTexturePixels(&back, 1, dyn, 1));
    EXPECT_EQ(back, 0u);  // recreated empty
    EXPECT_NE(target->texMap->texture, plat::kNoGpuHandle);
}

// Stacks up the other holders: a handle reference, a precache entry, a remap target and a recorded
// command. Destroying the device must let go of them all, or the counts would stay above zero.
TEST_F(TextureTest, DestroyDeviceUnlistsEverythingWithoutOtherHolders) {
    WriteFile("textures/a.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    Texture* a = LoadTextureFromFile("textures/a", kSync);
    AddTextureRef(a);
    CreateDynamicTexture("d", 8, 8, kDynTexA8R8G8B8, true);
    PrecacheTexture("textures/a");
    RemapTextureByName("textures/b", a);
    CmdCopyRenderTarget(a);  // a recorded command holds one too
    DestroyDevice();
    EXPECT_EQ(TextureHandleCount(), 0);
    EXPECT_EQ(TexMapCount(), 0);
    // The device is made again, which shows that a fresh start works after the shutdown and leaves
    // one for the fixture's teardown.
    ASSERT_TRUE(InitDeviceGlobals());
    ASSERT_TRUE(CreateDevice(320, 240, false));
}

TEST_F(TextureTest, PixelsWriteReadAndConvert) {
    Texture* t = CreateDynamicTexture("px", 4, 4, kDynTexA8R8G8B8Managed, false);
    ASSERT_TRUE(t);
    uint32_t pixels[16], back[16] = {};
    // Multiples of 0x010203 give the channels different steps, so swapped channels would show. At
    // i = 15 the largest channel is 45, so none carries into the next.
    for (uint32_t i = 0; i < 16; ++i) pixels[i] = 0x80000000u | i * 0x010203u;
    ASSERT_TRUE(WriteTexturePixels(pixels, 4, t, 4));
    ASSERT_TRUE(ReadTexturePixels(back, 4, t, 4));
    EXPECT_EQ(std::memcmp(pixels, back, sizeof(pixels)), 0);
    // Read at half size through the box filter.
    uint32_t small[4] = {};
    ASSERT_TRUE(ReadTexturePixels(small, 2, t, 2));
    // The mean of 0, 1, 4 and 5 is 2.5, so red is 2.5, green 5 and blue 7.5. Halves round up,
    // which gives 3, 5 and 8, and the equal alpha stays 0x80.
    EXPECT_EQ(small[0], 0x80030508u);  // pixels 0, 1, 4 and 5, rounded
    Texture* r32 = CreateDynamicTexture("r32", 4, 4, kDynTexR32FManaged, false);
    // A float texture cannot take ARGB pixels, so the write is refused.
    EXPECT_FALSE(WriteTexturePixels(pixels, 4, r32, 4));
}

// Such a device cannot take a compressed texture of 300 x 200, so the file is decoded to A8R8G8B8.
// That needs the whole data at hand, so the load turns synchronous although streaming was asked
// for.
TEST_F(TextureTest, NonPowerOfTwoDxtLoadsConvertedOnConditionalDevices) {
    GetDeviceFeatures().conditionalNonPow2 = 1;
    std::vector<uint8_t> payload;
    // DXT5 blocks of opaque red.
    for (int i = 0; i < (300 / 4) * (200 / 4); ++i) {
        // Both alpha ends are 255 and both colours are 0xF800, pure red in 5:6:5. With index bits
        // of zero each texel takes the first of them.
        const uint8_t block[16] = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        payload.insert(payload.end(), block, block + 16);
    }
    WriteFile("textures/npot.dds", MakeDds(plat::FMT_DXT5, 300, 200, 1, false, payload));
    Texture* t = LoadTextureFromFile("textures/npot", 2);  // asked streamed: loaded at once
    // The switch goes back before the first assert, so a failed load cannot leave it on for later
    // tests.
    GetDeviceFeatures().conditionalNonPow2 = 0;
    ASSERT_TRUE(t);
    EXPECT_EQ(t->texMap->desc.format, uint32_t(plat::FMT_A8R8G8B8));
    EXPECT_TRUE(t->texMap->loadFlags & kTexLoadSynchronous);
    uint32_t px = 0;
    ASSERT_TRUE(ReadTexturePixels(&px, 1, t, 1));
    EXPECT_EQ(px, 0xFFFF0000u);
}

// Writes a small image in several formats and reads it back with an independent decoder. The
// pixels cover an uneven alpha, pure channels and full transparency, so channel order and lost
// alpha would show. The width differs from the height, so swapped sides would too.
TEST_F(TextureTest, ExportWritesImagesThatReadBack) {
    Texture* t = CreateDynamicTexture("export", 4, 2, kDynTexA8R8G8B8Managed, false);
    ASSERT_TRUE(t);
    const uint32_t pixels[8] = {0xFF102030u, 0x80405060u, 0xFFFFFFFFu, 0x00000000u,
                                0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0x7F7F7F7Fu};
    ASSERT_TRUE(WriteTexturePixels(pixels, 4, t, 2));
    struct Case {
        uint32_t type;
        const char* file;
    } cases[] = {{kExportTga, "out/a.tga"}, {3, "out/deeper/a.bmp"}, {kExportBmp, "out/b.bmp"}};
    for (const Case& c : cases) {
        // The "out" folders do not exist beforehand, so the export has to create them, nested ones
        // included.
        ASSERT_TRUE(ExportTexMap(t->texMap, Path(c.file).c_str(), c.type)) << c.file;
        int w = 0, h = 0, n = 0;
        stbi_uc* img = stbi_load(Path(c.file).c_str(), &w, &h, &n, 4);
        ASSERT_TRUE(img) << c.file << ": " << stbi_failure_reason();
        ASSERT_EQ(w, 4);
        ASSERT_EQ(h, 2);
        for (int i = 0; i < 8; ++i) {
            // The decoder returns bytes in the order R, G, B, A, which are packed here into ARGB
            // to match the source.
            uint32_t argb = uint32_t(img[4 * i + 3]) << 24 | uint32_t(img[4 * i]) << 16 | uint32_t(img[4 * i + 1]) << 8 |
                            img[4 * i + 2];
            EXPECT_EQ(argb, pixels[i]) << c.file << " pixel " << i;
        }
        stbi_image_free(img);
    }
    // A DDS export reads back through the loader.
    ASSERT_TRUE(ExportTexMap(t->texMap, Path("textures/exported.dds").c_str(), kExportDds));
    Texture* back = LoadTextureFromFile("textures/exported", kSync);
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->texMap->name.CStr(), "textures\\exported");
    uint32_t read[8] = {};
    // Reading takes the height first and writing the width first, hence 2 and 4 here against 4 and
    // 2 above.
    ASSERT_TRUE(ReadTexturePixels(read, 2, back, 4));
    EXPECT_EQ(std::memcmp(read, pixels, sizeof(read)), 0);
    // JPEG keeps the colours roughly.
    ASSERT_TRUE(ExportTexMap(t->texMap, Path("out/a.jpg").c_str(), kExportJpeg));
    int w = 0, h = 0, n = 0;
    // JPEG is lossy and has no alpha, so three channels are asked for and just the size is
    // compared.
    stbi_uc* img = stbi_load(Path("out/a.jpg").c_str(), &w, &h, &n, 3);
    ASSERT_TRUE(img);
    EXPECT_EQ(w, 4);
    stbi_image_free(img);
    // A file texture in the default pool is not exported; a dynamic one always is.
    TexMap fake;
    fake.kind = kTexMap2D;
    fake.pool = plat::POOL_DEFAULT;
    // The map borrows a working device texture, so the refusal comes from its kind and pool and
    // not from an empty handle.
    fake.texture = t->texMap->texture;
    EXPECT_FALSE(ExportTexMap(&fake, Path("out/no.bmp").c_str(), kExportBmp));
    EXPECT_FALSE(std::filesystem::exists(Path("out/no.bmp")));
}

// The hook is a lambda that captures nothing, so its count has to live outside the test, which
// resets it before use.
int g_progressCalls = 0;

TEST_F(TextureTest, LoadingReportsProgressThroughTheHook) {
    WriteFile("textures/p.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    WriteFile("textures/q.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 1));
    g_progressCalls = 0;
    SetLoadingProgressHook([](int step) { g_progressCalls += step == 2; });
    ASSERT_TRUE(LoadTextureFromFile("textures/p", kSync));
    // The second load finds the map by name, so no file is read and the hook is not called again.
    ASSERT_TRUE(LoadTextureFromFile("textures/p", kSync));  // already loaded: no file read
    EXPECT_EQ(g_progressCalls, 1);
    SetLoadingProgressHook(nullptr);
    ASSERT_TRUE(LoadTextureFromFile("textures/q", kSync));
    EXPECT_EQ(g_progressCalls, 1);
    RenderStats stats;
    GetRenderStats(&stats);
    EXPECT_EQ(stats.textureHandles, TextureHandleCount());
    // Two maps stand for three loads, as both handles for p share one.
    EXPECT_EQ(stats.textureMaps, 2);
}

TEST_F(TextureTest, ShowTextureMipsColoursEveryLevel) {
    // The plain file holds three levels of 64, 16 and 4 bytes, filled with a value that the
    // coloured levels do not contain.
    std::vector<uint8_t> mips, plain(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x11);
    for (uint32_t l = 0; l < 3; ++l)
        for (uint32_t i = 0; i < (4u >> l) * (4u >> l); ++i) {
            // The bytes lie in the order blue, green, red, alpha, so level 0 is blue, level 1
            // green and level 2 red.
            const uint8_t px[4] = {uint8_t(l == 0 ? 255 : 0), uint8_t(l == 1 ? 255 : 0), uint8_t(l == 2 ? 255 : 0), 255};
            mips.insert(mips.end(), px, px + 4);
        }
    WriteFile("textures/misc/mips.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 3, false, mips));
    WriteFile("textures/plain.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 3, false, plain));
    Texture* t = LoadTextureFromFile("textures/plain", kSync | 2);
    ASSERT_TRUE(t);
    ShowTextureMips();
    for (uint32_t l = 0; l < 3; ++l) {
        plat::GpuLockedRect lr;
        ASSERT_EQ(GetDevice()->LockRect(t->texMap->texture, 0, l, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint32_t px;
        std::memcpy(&px, lr.bits, 4);
        GetDevice()->UnlockRect(t->texMap->texture, 0, l);
        // Shifting 0xFF by 8 bits per level gives the same colours: 0xFF0000FF, 0xFF00FF00 and
        // 0xFFFF0000.
        EXPECT_EQ(px, 0xFF000000u | (0xFFu << (8 * l))) << l;
    }
    EXPECT_EQ(FindTexMapByName("textures\\misc\\mips"), nullptr);  // its reference was dropped
}

// Without the coloured file the command logs one error and must leave the textures as they are;
// level 1 still holds its own filling.
TEST_F(TextureTest, ShowTextureMipsWithoutItsFileChangesNothing) {
    std::vector<uint8_t> plain(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x11);
    WriteFile("textures/plain.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 3, false, plain));
    Texture* t = LoadTextureFromFile("textures/plain", kSync | 2);
    ASSERT_TRUE(t);
    test::LogCapture log;
    ShowTextureMips();
    EXPECT_EQ(log.Count(LogLevel::ERROR, "'textures/misc/mips.dds' is missing"), 1);
    plat::GpuLockedRect lr;
    ASSERT_EQ(GetDevice()->LockRect(t->texMap->texture, 0, 1, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
    uint32_t px;
    std::memcpy(&px, lr.bits, 4);
    GetDevice()->UnlockRect(t->texMap->texture, 0, 1);
    EXPECT_EQ(px, 0x11111111u);
}

// When the queue takes no more reads, a streamed load has to read its levels directly. Otherwise
// they would stay locked and the texture would not become sharp.
TEST_F(TextureTest, LevelsTheFullReadQueueRefusesAreReadAtOnce) {
    std::vector<uint8_t> payload;
    for (uint32_t l = 0; l < 3; ++l) payload.insert(payload.end(), (4u >> l) * (4u >> l) * 4, uint8_t(0x40 + l));
    WriteFile("textures/full.dds", MakeDds(plat::FMT_A8R8G8B8, 4, 4, 3, false, payload));
    FileHandle fh;
    FileServer::OpenFile("textures\\full.dds", fh, kStreamRead);
    ASSERT_TRUE(fh.IsOpen());
    // The buffer is static so that it outlives the queued reads. The modulo keeps the index in
    // range on the last attempt, the one refused, when queued already equals the slot count.
    static uint8_t sink[kAsyncReadSlots];
    uint32_t queued = 0;
    // One-byte reads fill the queue until it refuses. Nothing starts or dispatches reads in
    // between, so the slots stay taken for the load that follows.
    while (QueueRead(fh.GetStream(), &sink[queued % kAsyncReadSlots], 0, 1, [](void*, intptr_t) {}, nullptr, 0))
        ++queued;
    EXPECT_EQ(queued, kAsyncReadSlots);
    Texture* t = LoadTextureFromFile("textures/full", 2);
    ASSERT_TRUE(t);
    plat::GpuHandle tex = t->texMap->texture;
    EXPECT_EQ(GetDevice()->GetLOD(tex), 0u);  // every level is in and unlocked
    EXPECT_EQ(t->texMap->streaming, nullptr);
    plat::GpuLockedRect lr;
    ASSERT_EQ(GetDevice()->LockRect(tex, 0, 2, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
    // Level 2 was filled with 0x40 + 2, so the direct read used the right offset for the last
    // level too.
    EXPECT_EQ(static_cast<uint8_t*>(lr.bits)[0], 0x42);
    GetDevice()->UnlockRect(tex, 0, 2);
    // The queue is drained before the file handle goes out of scope, so the one-byte reads do not
    // run into later tests.
    for (int i = 0; i < 20000 && DispatchAsyncLoadCallbacks(); ++i) {
        StartAsyncLoading(nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The source is red FF, green 80, blue 40. In 5:6:5 that is 31, 32 and 8, packed as F800 + 0400 +
// 0008 = FC08. With one alpha bit and five for green it is 8000 + 7C00 + 0200 + 0008 = FE08, and
// in four-bit fields FF84.
TEST_F(TextureTest, WritingConvertsIntoTheTexturesFormat) {
    struct Case {
        uint32_t format;
        uint16_t expected;
    } cases[] = {{plat::FMT_R5G6B5, 0xFC08}, {plat::FMT_A1R5G5B5, 0xFE08}, {plat::FMT_X4R4G4B4, 0xFF84}};
    for (const Case& c : cases) {
        // The map and its handle live on the stack and stay out of the global lists, so the device
        // texture is released by hand at the end of the round.
        TexMap map;
        map.kind = kTexMapDynamic2D;
        ASSERT_EQ(GetDevice()->CreateTexture(2, 2, 1, 0, c.format, plat::POOL_MANAGED, &map.texture), plat::GPU_OK);
        GetDevice()->GetDesc(map.texture, &map.desc);
        Texture handle;
        handle.texMap = &map;
        const uint32_t source[4] = {0xFFFF8040u, 0xFFFF8040u, 0xFFFF8040u, 0xFFFF8040u};
        ASSERT_TRUE(WriteTexturePixels(source, 2, &handle, 2));
        plat::GpuLockedRect lr;
        ASSERT_EQ(GetDevice()->LockRect(map.texture, 0, 0, nullptr, plat::LOCK_READONLY, &lr), plat::GPU_OK);
        uint16_t v;
        std::memcpy(&v, lr.bits, 2);
        GetDevice()->UnlockRect(map.texture, 0, 0);
        EXPECT_EQ(v, c.expected) << c.format;
        GetDevice()->Release(map.texture);
    }
}

}  // namespace
}  // namespace vk2::rend::test
