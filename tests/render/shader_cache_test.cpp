// The shader cache: its layout, reading with every refusal, variants and
// their objects, sort ids and the dump, on the recording backend.
#include "core/text/murmur_hash.h"
#include "render/material/shader_table.h"
#include "render/texture_fixture.h"

namespace vk2::rend::test {
namespace {

// Builds cache images in memory with BuildShaderCache, feeds them to a ShaderTable and checks what
// the table holds, refuses or writes back. An image is a 28-byte header, the padded blobs, the
// padded names, one checksum a name and then the records, and the tests patch or read it at fixed
// offsets. A load is checked against the checksum of the shaders folder and that of global.fx, so
// tests that go through files must write the sources before they compute either. Shader objects
// are made when GetShader first asks for a variant.
uint32_t Le32(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x;
    std::memcpy(&x, &v[at], 4);
    return x;
}

// A blob without bindings takes 8 bytes besides its text, so Blob(100) passes 92 characters and
// gets exactly 100 bytes. A size below 8 would wrap the subtraction.
std::vector<uint8_t> Blob(size_t bytes, char fill = 'x') {
    return BuildShaderBlob(std::string(bytes - 8, fill), {});
}

TEST(ShaderCacheLayout, NamesAndBlobsArePadded) {
    std::vector<uint8_t> blob = Blob(100);
    ASSERT_EQ(blob.size(), 100u);
    std::vector<uint8_t> cache = BuildShaderCache(1, 2, {{{{"abcdef", 11}, {"ghijk", 12}}, blob}, {{{"z", 13}}, Blob(16)}});
    // Blobs are padded to 16 bytes: 100 becomes 112, and 16 stays as it is.
    EXPECT_EQ(Le32(cache, 12), 112u + 16u);  // B
    EXPECT_EQ(Le32(cache, 16), 15u);         // N: "abcdef", "ghijk", "z" with terminators
    EXPECT_EQ(Le32(cache, 20), 3u);          // K
    EXPECT_EQ(Le32(cache, 24), 2u);          // S
    EXPECT_EQ(std::memcmp(&cache[28], blob.data(), 100), 0);
    // The first blob ends at 28 + 100 = 128 and its padded slot at 28 + 112 = 140, so the twelve
    // bytes between must be zero.
    for (size_t i = 128; i < 140; ++i) EXPECT_EQ(cache[i], 0) << i;
    std::vector<uint8_t> one = BuildShaderCache(1, 2, {{{{"abcdef", 11}, {"ghijk", 12}}, blob}});
    size_t names = 28 + 112;
    // "abcdef" and "ghijk" with their terminators take 7 + 6 = 13 bytes. The header keeps this
    // unpadded count, while the checksums start after 16.
    EXPECT_EQ(Le32(one, 16), 13u);
    for (size_t i = names + 13; i < names + 16; ++i) EXPECT_EQ(one[i], 0) << i;
    EXPECT_EQ(Le32(one, names + 16), 11u);
    EXPECT_EQ(Le32(one, names + 24), 2u);  // the record: two names, 100 bytes
    EXPECT_EQ(Le32(one, names + 28), 100u);
}

class ShaderCacheTest : public TextureFixture {
protected:
    static constexpr uint32_t kFolder = 0x1234;
    // Two entries under three names. The blobs take 32 + 48 = 80 bytes when padded, the names 10 +
    // 9 + 7 = 26, padded to 28, and the checksums 12. The damage cases below count on these sizes,
    // so a change to a name or a text here moves their offsets.
    std::vector<uint8_t> Cache(uint32_t globalFx = 0) {
        return BuildShaderCache(kFolder, globalFx,
                                {{{{"mesh SKIN", 5}, {"mesh FOG", 6}}, BuildShaderBlob("void main() {}", {{39, 2, 1, 0}})},
                                 {{{"mesh_v", 7}}, BuildShaderBlob("void main() { gl_Position = vec4(0.0); }", {})}});
    }
    bool Load(ShaderTable& t, const std::vector<uint8_t>& c) {
        return t.LoadFromMemory(c.data(), c.size(), "test.sc12", kFolder);
    }
};

TEST_F(ShaderCacheTest, NamesShareAnEntryAndItsObject) {
    ShaderTable table;
    ASSERT_TRUE(Load(table, Cache()));
    EXPECT_EQ(table.cacheState, "GLOBAL");
    ASSERT_EQ(table.EntryCount(), 2u);
    // In the file this blob starts at 28 + 32 = 60, which is no multiple of 16, so the alignment
    // does not follow from the file offset.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.Entry(1)->blob) % 16, 0u);
    // Cleared so that the count below covers just the two lookups, which must share one pixel
    // shader object.
    m_system->ClearCalls();
    ShaderEntry* a = table.GetShader("mesh SKIN", false);
    ShaderEntry* b = table.GetShader("mesh FOG", false);
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m_system->CountCalls("CreatePixelShader"), 1u);
    EXPECT_NE(a->shader, plat::kNoGpuHandle);
    std::vector<ShaderBinding> bindings = ShaderEntryBindings(*a);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].paramId, 39u);
    EXPECT_EQ(bindings[0].firstRegister, 2u);
    // Only pixel shaders take sort ids.
    EXPECT_EQ(a->id & kShaderVertexBit, 0u);
    ShaderEntry* v = table.GetShader("mesh_v", true);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->id, kShaderVertexBit);
    EXPECT_EQ(table.Lookup().size(), 3u);
    // Releasing the slot drops both names of the entry, so of three names only "mesh_v" is left.
    table.ReleaseShaderSlot(a);
    EXPECT_EQ(table.Lookup().size(), 1u);
    EXPECT_EQ(a->shader, plat::kNoGpuHandle);
}

TEST_F(ShaderCacheTest, RefusalsAndDamage) {
    ShaderTable table;
    auto magic = Cache();
    // The last byte of the four that open the file.
    magic[3] = '3';
    EXPECT_FALSE(Load(table, magic));
    auto other = Cache();
    // The folder checksum follows at offset 4, low byte first: 0x1234 becomes 0x1235.
    other[4] ^= 1;  // built for other sources
    EXPECT_FALSE(Load(table, other));
    EXPECT_EQ(table.cacheState, "GLOBAL_OLD");
    EXPECT_TRUE(table.stale);
    EXPECT_EQ(CountLines("Can't load proper shaders cache file. Can't continue."), 2);

    // A good cache goes in first, so that each damaged one has two entries it must leave alone.
    // Damage still returns true, unlike the two refusals above: the table can go on with what it
    // has.
    ASSERT_TRUE(Load(table, Cache()));
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"no names", 16, 0},
        {"names too large", 16, 0x60000},
        {"blob area too large", 12, 0x200000},
        {"no records", 24, 0},
        {"more records than the table", 24, 2049},
        {"records past the end", 24, 0x4000},
        {"more checksums than names", 20, 9},
        {"a record with more names than the file", 28 + 80 + 28 + 12, 0x1000},
        {"a blob past its area", 28 + 80 + 28 + 12 + 4, 0x1000},
        {"a blob without binding table", 28 + 80 + 28 + 12 + 4, 4},
        {"a blob size that wraps when padded", 28 + 80 + 28 + 12 + 4, 0xFFFFFFF8u},
    };
    // Each case overwrites one 32-bit field of a fresh copy. The first record starts at 28 + 80 +
    // 28 + 12 = 148 with its name count, and its blob size follows at 152. The last case needs a
    // check before the rounding: 0xFFFFFFF8 + 15 wraps to 7 in 32 bits, which rounds down to 0 and
    // would pass as a tiny blob.
    for (const Case& c : cases) {
        auto bad = Cache();
        if (c.at + 4 > bad.size()) continue;
        std::memcpy(&bad[c.at], &c.value, 4);
        EXPECT_TRUE(Load(table, bad)) << c.what;
        EXPECT_EQ(table.EntryCount(), 2u) << c.what;  // nothing changed
    }
    // One line a case is expected, so a case skipped above because its offset lies past the end
    // would show up here.
    EXPECT_EQ(CountLines("Shader cache file 'test.sc12' damaged"), int(std::size(cases)));
    // Cutting four bytes leaves the last record incomplete.
    auto cut = Cache();
    cut.resize(cut.size() - 4);
    EXPECT_TRUE(Load(table, cut));
    // Another global.fx: nothing is loaded, silently, and what was there stays.
    table.globalFxChecksum = 99;
    int lines = int(m_log.Lines().size());
    EXPECT_TRUE(Load(table, BuildShaderCache(kFolder, 98, {{{{"other", 1}}, Blob(32)}})));
    EXPECT_EQ(int(m_log.Lines().size()), lines);
    EXPECT_TRUE(table.GetShader("mesh SKIN", false));
}

TEST_F(ShaderCacheTest, MissingVariants) {
    ShaderTable table;
    ASSERT_TRUE(Load(table, Cache()));
    EXPECT_EQ(table.GetShader("water REFLECT", false), nullptr);
    // The source file is named by the part before the first space, and .ps is the ending for a
    // pixel shader.
    EXPECT_EQ(CountLines("Could not open shader file water.ps"), 1);
    WriteFile("shaders/water.ps", std::vector<uint8_t>{'x'});
    // With the source present the table gets as far as logging a compile attempt, but the lookup
    // still gives null.
    EXPECT_EQ(table.GetShader("water REFLECT", false), nullptr);
    EXPECT_EQ(CountLines("Try to compile shader water REFLECT"), 1);
    WriteFile("shaders/sky.fx", std::vector<uint8_t>{'x'});
    std::string path;
    // The "_v" ending and the defines are dropped from the name, and sky.fx is found as there is
    // no file of the vertex shader's own. The path comes back with a backslash.
    EXPECT_TRUE(BuildShaderSourcePath("sky_v FOG", true, &path));
    EXPECT_EQ(path, "shaders\\sky.fx");
}

TEST_F(ShaderCacheTest, LoadThroughTheCacheMapAndDumpRoundTrips) {
    WriteFile("shaders/global.fx", std::vector<uint8_t>{'g', 'l'});
    WriteFile("shaders/a.ps", std::vector<uint8_t>{'a'});
    // Taken after both sources are written, since any later file in that folder would change it.
    // The cache and its map are therefore written outside the folder.
    uint32_t folder = ComputeShaderFolderChecksum();
    EXPECT_NE(folder, 0u);
    uint32_t globalFx = ComputeGlobalFxChecksum();
    EXPECT_EQ(globalFx, MurmurHash2(kShaderChecksumSeed, "gl", 2));
    auto cache = BuildShaderCache(folder, globalFx,
                                  {{{{"a ONE", 5}, {"a TWO", 0}}, Blob(40, 'a')}, {{{"a_v", 6}}, Blob(24, 'v')}});
    // The map holds the cache's path in double quotes, here "my.sc".
    WriteFile("shaders_cache/cacheMap.dat", std::vector<uint8_t>{'"', 'm', 'y', '.', 's', 'c', '"'});
    WriteFile("my.sc", cache);
    ShaderTable table;
    table.globalFxChecksum = globalFx;
    ASSERT_TRUE(table.Load());
    ASSERT_EQ(table.EntryCount(), 2u);

    table.Dump(Path("dumped.sc").c_str());  // no flag: nothing written
    EXPECT_FALSE(std::filesystem::exists(Path("dumped.sc")));
    table.saveLocalCache = true;
    table.Dump(Path("dumped.sc").c_str());
    std::ifstream in(Path("dumped.sc"), std::ios::binary);
    std::vector<uint8_t> dumped((std::istreambuf_iterator<char>(in)), {});
    // The name without a checksum is not written back.
    EXPECT_EQ(dumped, BuildShaderCache(folder, globalFx, {{{{"a ONE", 5}}, Blob(40, 'a')}, {{{"a_v", 6}}, Blob(24, 'v')}}));
    ShaderTable again;
    again.globalFxChecksum = globalFx;
    ASSERT_TRUE(again.LoadFromMemory(dumped.data(), dumped.size(), "dumped.sc", folder));
    // Of the three names loaded at first, "a TWO" had checksum 0 and was left out of the dump, so
    // two remain.
    EXPECT_EQ(again.Lookup().size(), 2u);
    ASSERT_TRUE(again.GetShader("a_v", true));
    // The size is the blob's own 24 bytes, not the 32 of its padded slot.
    EXPECT_EQ(again.GetShader("a_v", true)->blobSize, 24u);
    // Any change to the shaders folder makes the cache stale.
    WriteFile("shaders/b.ps", std::vector<uint8_t>{'b'});
    // The map still names my.sc, but the folder checksum is computed anew and no longer matches
    // the one stored there.
    EXPECT_FALSE(again.Load());
}

}  // namespace
}  // namespace vk2::rend::test

namespace vk2::rend::test {
namespace {

TEST_F(ShaderCacheTest, ACacheBuiltFromTheSourcesLoads) {
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    WriteFile("shaders/flat.vs", text("void main() { gl_Position = vec4(0.0); }\n"));
    WriteFile("shaders/flat.ps", text("//@bind 39 2 1\nvoid main() { vk2_Color0 = vec4(1.0); }\n"));
    WriteFile("shaders/global.fx", text("// globals\n"));
    // The comment and the blank line are skipped. That leaves five variants, of which four have a
    // source.
    WriteFile("shaders/variants.txt", text("# every variant\nflat_v\nflat FOG\nflat BONES=4\nflat\n\nmissing\n"));
    std::vector<uint8_t> cache;
    EXPECT_EQ(BuildShaderCacheFromSources(&cache), 1);  // "missing" has no source
    EXPECT_EQ(CountLines("No shader source for variant 'missing'"), 1);
    WriteFile("shaders_cache/cacheMap.dat", text("\"shaders_cache/shaders.sc12\"\n"));
    WriteFile("shaders_cache/shaders.sc12", cache);
    ShaderTable table;
    table.globalFxChecksum = ComputeGlobalFxChecksum();
    ASSERT_TRUE(table.Load());
    EXPECT_EQ(table.EntryCount(), 4u);
    ShaderEntry* p = table.GetShader("flat FOG", false);
    ASSERT_TRUE(p);
    // Defines are put before the source text, and one without a value gets 1. "#define FOG 1" with
    // its line end is 14 characters, so 18 reach into the first line of flat.ps.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p->blob), 18), "#define FOG 1\n//@b");
    ShaderEntry* bones = table.GetShader("flat BONES=4", false);
    ASSERT_TRUE(bones);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bones->blob), 16), "#define BONES 4\n");
    // The "//@bind 39 2 1" line of the source has become a binding entry, with 2 as its first
    // register.
    ASSERT_EQ(ShaderEntryBindings(*p).size(), 1u);
    EXPECT_EQ(ShaderEntryBindings(*p)[0].firstRegister, 2u);
    EXPECT_TRUE(table.GetShader("flat_v", true));
}

}  // namespace
}  // namespace vk2::rend::test
