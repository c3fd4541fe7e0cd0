// Material patterns, techniques, parameters, the material manager and sort
// keys, on the recording backend with a data folder of the test's own.
#include <cstring>

#include "core/console/cvar_table.h"
#include "render/commands/tracked_states.h"
#include "render/material_fixture.h"
#include "render/geometry/vertex_types.h"
#include "render/queue/render_queue.h"
#include "render/texture/texture.h"

namespace vk2::rend::test {
namespace {

// Adds to the inherited fixture one helper, shared by the two tests that look inside the sort
// keys.
class MaterialTest : public MaterialFixture {
protected:
    // The material of the pattern test/keys (one of the three patterns the
    // test wrote) over the bundled default texture: made, prepared (which
    // loads the texture and computes the keys), its diffuse texture loaded.
    void PrepareKeysMaterial(Material*& m, Texture*& t) {
        // The caller owns the material returned in m and must call Destroy() on it and then delete
        // it. The ASSERTs here leave only the helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        std::filesystem::create_directories(m_root / "textures/misc");
        std::filesystem::copy_file(VK2_FIXTURES_DIR "/../../data/textures/misc/no_texture.dds",
                                   m_root / "textures/misc/no_texture.dds");
        // The file server works from its own list of files, so a file copied in by hand has to be
        // added to it.
        FileServer::AddFile((m_root / "textures/misc/no_texture.dds").c_str());
        ASSERT_EQ(InitMaterials(), 3);
        MaterialPattern* p = FindMaterialPattern("test/keys");
        // Techniques are otherwise validated on first selection, and this helper makes no instance
        // that would select them.
        p->ValidateAll();
        m = CreateMaterialFromPattern(p);
        t = MaterialParamTexture(*m->GetParam(kParamDiffuseSampler));
        // At this point the texture has only its map entry; the pixels are loaded by Prepare().
        ASSERT_TRUE(t && t->texMap);
        m->Prepare();
        ASSERT_TRUE(t->texMap->texture);
    }
};

TEST_F(MaterialTest, LookupIgnoresCaseAndSlashesAndFallsBackToTheDefault) {
    ASSERT_EQ(InitMaterials(), 2);
    MaterialPattern* console = FindMaterialPattern("Misc/Console");
    ASSERT_TRUE(console);
    // Pattern names are kept in lower case with backslashes, and a lookup is brought to the same
    // form.
    EXPECT_STREQ(console->name.CStr(), "misc\\console");
    // Two rounds show that the miss is reported on each lookup, not just on the first.
    for (int i = 1; i <= 2; ++i) {
        MaterialPattern* p = FindMaterialPattern("No/Such");
        ASSERT_TRUE(p);
        EXPECT_STREQ(p->name.CStr(), "defaultmaterial");
        EXPECT_EQ(CountLines("Can't find material pattern 'No/Such'"), i);
    }
    // Calling Init() again is allowed and returns the number of patterns already held.
    EXPECT_EQ(GetMaterialManager()->Init(), int(GetMaterialManager()->Patterns().size()));  // second call
    EXPECT_STREQ(GetMaterialManager()->CacheState(), "GLOBAL");
}

TEST_F(MaterialTest, InitFailsWithoutPatternsOrCache) {
    std::filesystem::remove(m_root / "materials/misc/console.mmp");
    std::filesystem::remove(m_root / "materials/misc/rect2d.mmp");
    // Deleting from the disk is not enough: the server's list would still name the two files and
    // the scan would try to open them.
    FileServer::RemoveFile("materials/misc/console.mmp");
    FileServer::RemoveFile("materials/misc/rect2d.mmp");
    EXPECT_EQ(InitMaterials(), 0);
    EXPECT_EQ(CountLines("There is no valid .mmp files in 'materials\\' folder"), 1);
    EXPECT_FALSE(GetMaterialManager()->IsInitialised());
}

TEST_F(MaterialTest, AMissingCacheStopsStartUp) {
    // Calls the manager directly instead of the fixture's InitMaterials(), which is what leaves
    // the cache unbuilt.
    EXPECT_EQ(InitMaterialManager(), 0);  // no cache built
    EXPECT_EQ(CountLines("Can't load proper shaders cache file. Can't continue."), 1);
}

TEST_F(MaterialTest, TechniqueGrammar) {
    MaterialPattern* p = ParsePattern(
        "technique a {\n"
        "  vs Skin/Base { BONES 4 FOG }\n"
        "  ps Skin/Base\n"
        "  pass shadow\n"
        "  state ColorWrite rgb\n"
        "  states { Blend ColorAdd BlendAlpha Color zFunc GreaterEqual Cull CCW zBias -2.5 StencilRef 7 }\n"
        "  condition Light 2 Textured\n"
        "}\n"
        "technique b { state ColorWrite NullShader pass nowhere conditions { NotDraw 0 } }\n");
    ASSERT_TRUE(m_parsedOk);
    ASSERT_EQ(p->techniques.size(), 2u);
    const Technique& a = *p->techniques[0];
    // The vertex name gets the suffix _v, the pixel name none. A macro with a number keeps it,
    // BONES 4 becoming BONES=4, and one without a number gets 1, as in FOG=1.
    EXPECT_STREQ(a.vertexName.CStr(), "skin\\base_v BONES=4 FOG=1");
    EXPECT_STREQ(a.pixelName.CStr(), "skin\\base");
    EXPECT_EQ(a.pass, 0u);
    // One bit per colour channel: r, g and b give 1 + 2 + 4 = 7.
    EXPECT_EQ(a.stateValues[kSlotColorWrite], 7);
    EXPECT_EQ(a.stateValues[kSlotBlend], 1);
    EXPECT_EQ(a.stateValues[kSlotBlendAlpha], 1);
    EXPECT_EQ(a.stateValues[kSlotZFunc], 6);
    EXPECT_EQ(a.stateValues[kSlotCull], 2);
    float bias;
    // The bias is stored as the bit pattern of a float in an integer slot, so it is copied out
    // byte by byte instead of converted.
    std::memcpy(&bias, &a.stateValues[kSlotZBias], 4);
    EXPECT_FLOAT_EQ(bias, -2.5f);
    EXPECT_EQ(a.stateValues[kSlotStencilRef], 7);
    // One bit per state slot the text set. Both the single state form and the states block add to
    // the same mask.
    EXPECT_EQ(a.stateMask, (1u << kSlotColorWrite) | (1u << kSlotBlend) | (1u << kSlotBlendAlpha) |
                               (1u << kSlotZFunc) | (1u << kSlotCull) | (1u << kSlotZBias) | (1u << kSlotStencilRef));
    // Light is a three-bit field from bit 9 and Textured is bit 0. Light 2 with Textured gives (2
    // << 9) | 1 = 0x401, and the mask covers both whole fields: (7 << 9) | 1 = 0xE01.
    EXPECT_EQ(p->conditions[0].value, 0x401u);
    EXPECT_EQ(p->conditions[0].mask, 0xE01u);
    EXPECT_EQ(p->techniques[1]->stateValues[kSlotColorWrite], 16);
    // An unknown pass name is logged and the technique stays in the pattern, with pass 4.
    EXPECT_EQ(p->techniques[1]->pass, 4u);
    EXPECT_EQ(CountLines("Unknown render pass 'nowhere'"), 1);
    // NotDraw 0 applies while the bit is clear.
    uint16_t out[5];
    // With NotDraw set neither technique applies: a wants Light 2 and Textured, b wants the bit
    // clear.
    EXPECT_EQ(SelectTechniques(*p, SetPin(1, kPinNotDraw, 0), out, 5), 0);
    ASSERT_EQ(SelectTechniques(*p, 0, out, 5), 1);
    // The output holds indexes into the pattern's techniques, so 1 stands for b.
    EXPECT_EQ(out[0], 1);
    // The line condition ends at the line break; a number there still counts.
    MaterialPattern* q = ParsePattern("technique c { condition Light\n 3\n }\n");
    EXPECT_EQ(q->conditions[0].value, 3u << 9);
    DestroyParsed();
}

TEST_F(MaterialTest, DeclarationsAndTheirFailures) {
    // Each row gives a text, whether it loads, how many declarations remain and a message that
    // must be logged exactly once. A null message means the log is not checked. A repeated or
    // surplus parameter costs only itself, while an unknown name, a second params or an unknown
    // table fails the whole pattern.
    const struct {
        const char* text;
        bool loads;
        size_t declarations;
        const char* message;
    } kCases[] = {
        {"params 3\nparam DiffuseSampler\nparam Transparency { perMaterial default 0.5 }\n", true, 2, nullptr},
        {"params 2\nparam DiffuseSampler { perInstance }\nparam DiffuseSampler { perMaterial }\n", true, 1,
         "Parameter 'DiffuseSampler' in 'test' pattern describe more than once"},
        {"params 1\nparam NoSuchThing\n", false, 0, "Can't find common name for constant parameter 'NoSuchThing' in 'test'"},
        {"params 1\nparams 1\n", false, 0, "Doubling of 'params'"},
        {"params 1\nparam FogColor\n", true, 0, nullptr},  // a global parameter is dropped
        {"params 1\nparam Transparency { perMaterial }\nparam SpecPower { }\n", true, 1, "Too many param descriptions"},
        {"params 1\nparam Transparency { perMaterial default table nosuch [ time ] }\n", false, 0,
         "Can't find value table nosuch from Transparency param"},
        {"params 1\nparam Transparency { float\n", false, 0, "Unexpected end of file"},
        {"params 1\nparam Transparency { default table wave time }\ntable wave { 2 clamp { 0 1 } }\n", false, 0,
         nullptr},
        {"table pulse { 2 clamp { 0 1 } }\nparams 1\nparam Transparency { perMaterial default table pulse [ time ] }\n",
         true, 1, nullptr},
    };
    ASSERT_EQ(InitMaterials(), 2);
    for (const auto& c : kCases) {
        // Cleared for each row, so a count of 1 can only come from the text just parsed.
        m_log.Clear();
        MaterialPattern* p = ParsePattern(c.text);
        EXPECT_EQ(m_parsedOk, c.loads) << c.text;
        // The declaration count is checked only for a pattern that loaded.
        if (c.loads) {
            EXPECT_EQ(p->declarations.size(), c.declarations) << c.text;
        }
        if (c.message) {
            EXPECT_EQ(CountLines(c.message), 1) << c.text;
        }
    }
    DestroyParsed();
}

TEST_F(MaterialTest, BrokenPatternTextsFailCleanly) {
    // The rows marked true show where the parser is lenient: a text that ends inside a technique
    // block, a keyword with nothing after it and stray brackets at the top level all load. A
    // technique without a name or a block does not.
    const struct {
        const char* text;
        bool loads;
    } kCases[] = {
        {"technique", false},
        {"technique t", false},
        {"technique t vs a", false},
        {"technique t { states Blend Alpha }", false},
        {"technique t { condition 5 }", false},
        {"technique t { conditions { NoPin 1 } }", false},
        {"technique t { vs", true},
        {"technique t { state", true},
        {"params -2", false},
        {"params 1 param BonesTransform { float4x999 default (", false},
        {"params 1 param BonesTransform { float4x2 default ((1 2 3 4)) }", false},
        {"params 1 param DiffuseSampler { sampler texture }", false},
        {"vertex", true},
        {"vertex NoSuchType condition Light 1\ntechnique t { }", true},
        {"maxInstances", true},
        {"table", true},
        {"} } ] ) ( [ {", true},
    };
    ASSERT_EQ(InitMaterials(), 2);
    for (const auto& c : kCases) {
        ParsePattern(c.text);
        EXPECT_EQ(m_parsedOk, c.loads) << c.text;
    }
    DestroyParsed();
}

// Follows one default value from the declaration through the material to two instances, then
// writes through one of them to see who is affected.
TEST_F(MaterialTest, PerInstanceDefaultIsSharedUntilWritten) {
    WriteFile("materials/test/shared.mmp",
              PlainPattern("param UserParam0_Float4 { perInstance default (1 2 3 4) }\n"
                           "param UserParam1_Float4 { perMaterial default (5 6 7 8) }\n"));
    ASSERT_EQ(InitMaterials(), 3);
    MaterialPattern* p = FindMaterialPattern("test/shared");
    Material* m = CreateMaterialFromPattern(p);
    MaterialInstance* a = CreateMaterialInstance(m);
    MaterialInstance* b = CreateMaterialInstance(m);
    AddInstanceRef(a);
    AddInstanceRef(b);
    // slotMap is indexed by parameter id and gives the position of its declaration in the pattern.
    const MaterialParamValue& decl = p->declarations[p->slotMap[kParamUserParam0Float4].declaration];
    // Comparing pointers, not values, proves that the material and the instance refer to the
    // declaration's storage without a copy.
    EXPECT_EQ(m->GetParam(kParamUserParam0Float4)->data, decl.data);
    EXPECT_EQ(a->GetParam(kParamUserParam0Float4)->data, decl.data);
    EXPECT_EQ(a->GetParam(kParamUserParam1Float4), nullptr);  // per material: no instance slot
    const float v[4] = {9, 9, 9, 9};
    // The first write gives this instance storage of its own. Writing in place would change the
    // default under b and the declaration, which must both still read 1.
    SetMaterialParamFloat4(a->GetParam(kParamUserParam0Float4), v);
    EXPECT_NE(a->GetParam(kParamUserParam0Float4)->data, decl.data);
    EXPECT_EQ(static_cast<const float*>(b->GetParam(kParamUserParam0Float4)->data)[0], 1.0f);
    EXPECT_EQ(static_cast<const float*>(decl.data)[0], 1.0f);
    // One reference for each instance; the test itself holds none on the material.
    EXPECT_EQ(m->refCount.load(), 2);
    // Two instances of one material give 1 here, just as materialExtraReferences does for the same
    // set-up in RenderStatsCountMaterialsAndShaders.
    EXPECT_EQ(GetMaterialManager()->Stats().instances, 1);
    ReleaseInstanceRef(a);
    ReleaseInstanceRef(b);  // the last one destroys the material
    // The material took itself off the pattern's list, so m must not be used or deleted after
    // this.
    EXPECT_TRUE(p->materials.empty());
}

TEST_F(MaterialTest, TableDefaultFollowsTheRenderTime) {
    WriteFile("materials/test/tables.mmt", "table ramp { 3 clamp { 0 10 20 } }\n");
    WriteFile("materials/test/timed.mmp",
              PlainPattern("param UserParam0_Float { perMaterial default table ramp [ time * 0.25 + 0.1 ] }\n"
                           "param UserParam1_Float { perMaterial default table ramp [ - 0.5 ] }\n"));
    // Set before loading, because a table default records the render time at load as its start.
    RenderTime() = 2.0f;
    ASSERT_EQ(InitMaterials(), 3);
    MaterialPattern* p = FindMaterialPattern("test/timed");
    const MaterialParamValue& timed = p->declarations[0];
    ASSERT_EQ(timed.type, kValueTable);
    EXPECT_FLOAT_EQ(timed.inl.table.scale, 0.25f);
    EXPECT_FLOAT_EQ(timed.inl.table.offset, 0.1f);
    EXPECT_FLOAT_EQ(timed.inl.table.start, 2.0f);
    // Without the word time the expression is only an offset: the scale stays 1 and "- 0.5"
    // becomes -0.5.
    EXPECT_FLOAT_EQ(p->declarations[1].inl.table.scale, 1.0f);
    EXPECT_FLOAT_EQ(p->declarations[1].inl.table.offset, -0.5f);
    // Uploaded at (render time - load time) x 0.25 + 0.1 = 0.35: 7 between 0 and 10 of the first half.
    RenderTime() = 3.0f;
    // The register number set here comes back as the first argument of the recorded call. The
    // table's three values span two steps, so 0.35 x 2 = 0.7 of the way from 0 to 10, which is 7.
    TechniqueBinding b;
    b.vertexRegister = 40;
    // Drops the calls recorded so far, so that a match must come from this upload.
    m_system->ClearCalls();
    UploadMaterialParam(b, timed, 0);
    EXPECT_GE(m_system->FindCall("SetVertexShaderConstantF(40, 1, 7, 0, 0, 0)"), 0) << m_system->CallText();
    // The render time is shared by all tests in the process, so it goes back to zero.
    RenderTime() = 0.0f;
}

TEST_F(MaterialTest, SelectionValidatesAndFallsBackToDefaultShaders) {
    WriteFile("materials/test/missing.mmp",
              "params 1\nparam DiffuseSampler { perInstance }\n"
              "technique ok { vs test/plain ps test/plain }\n"
              "technique lost { vs test/nothing ps test/plain conditions { Morph 1 } }\n");
    ASSERT_EQ(InitMaterials(), 3);
    MaterialPattern* p = FindMaterialPattern("test/missing");
    EXPECT_FALSE(p->techniques[0]->valid);  // validated on first selection
    Material* m = CreateMaterialFromPattern(p);
    MaterialInstance* inst = CreateMaterialInstance(m);
    AddInstanceRef(inst);
    // The instance has made its selection by now. Only ok applies, since lost asks for Morph 1.
    EXPECT_EQ(inst->selectedCount, 1);
    EXPECT_TRUE(p->techniques[0]->valid);
    // Validation happens per technique and on demand; lost has not been selected yet and so has
    // not been tried.
    EXPECT_FALSE(p->techniques[1]->valid);
    const Technique& ok = *p->techniques[0];
    EXPECT_EQ(ok.bindings[0].pixelRegister, 0);  // DiffuseSampler on stage 0
    uint16_t out[5];
    // Both apply: ok has no conditions and holds for any pin word, and lost now finds Morph set.
    EXPECT_EQ(SelectTechniques(*p, SetPin(1, kPinMorph, 0), out, 5), 2);
    // The missing vertex shader does not remove the technique from the selection; the default slot
    // takes its place and the draw can still go ahead.
    EXPECT_EQ(p->techniques[1]->vertexSlot, &GetMaterialManager()->DefaultVertexSlot());
    EXPECT_TRUE(GetMaterialManager()->DefaultVertexSlot().shader);
    // Clears the flag by hand so that ValidateAll() has to try this technique again.
    p->techniques[1]->valid = 0;
    EXPECT_FALSE(p->ValidateAll());
    // The one line is the total for the selection and ValidateAll() together.
    EXPECT_EQ(CountLines("Validation of technique '' in 'test\\missing' material fail"), 1);
    ReleaseInstanceRef(inst);
}

TEST_F(MaterialTest, ReloadWithoutAllOnlyAdvancesTheStamp) {
    ASSERT_EQ(InitMaterials(), 2);
    MaterialPattern* console = FindMaterialPattern("misc\\console");
    uint16_t out[5];
    // A selection validates the technique, which gives the test a flag that the light reload must
    // leave alone.
    SelectTechniques(*console, 0, out, 5);
    ASSERT_TRUE(console->techniques[0]->valid);
    uint8_t stamp = MaterialSelectionStamp();
    MaterialManager* mm = GetMaterialManager();
    mm->RequestReload(false);
    mm->Update();
    // Counts modulo 255, so 254 is followed by 0.
    EXPECT_EQ(MaterialSelectionStamp(), uint8_t((stamp + 1) % 255));
    EXPECT_TRUE(console->techniques[0]->valid);
    // A full reload reads the files again: an edited technique takes effect
    // and a technique valid before is validated again.
    WriteFile("materials/misc/console.mmp", PlainPattern("", "pass decals"));
    mm->RequestReload(true);
    mm->Update();
    // The pointer taken before the reload is still good: the pattern object is refilled in place,
    // not replaced.
    EXPECT_EQ(console->techniques[0]->pass, 8u);
    EXPECT_TRUE(console->techniques[0]->valid);
    // Update() uses up the request, so the next one does not reload again.
    EXPECT_FALSE(mm->ReloadRequested());
    // The stamp skips 255, the mark of a fresh instance.
    while (MaterialSelectionStamp() != 254) AdvanceMaterialSelectionStamp();
    AdvanceMaterialSelectionStamp();
    // (254 + 1) % 255 = 0. If the stamp reached 255, a fresh instance would look as if it had
    // already selected.
    EXPECT_EQ(MaterialSelectionStamp(), 0);
}

TEST_F(MaterialTest, DefaultPropertiesAndPins) {
    WriteFile("materials/test/props.mmp", PlainPattern("param UserParam0_Float4 { perMaterial }\n"));
    ASSERT_EQ(InitMaterials(), 3);
    Material* m = CreateMaterialFromPattern(FindMaterialPattern("test/props"));
    // Two mistakes are planted: SpecPower, which the pattern doesn't declare, and the stray word
    // bogus. Each is logged and skipped, the parse still succeeds and the entries around them take
    // effect.
    const std::string text =
        "{ param UserParam0_Float4 { default (1 2 3 4) } param SpecPower { default (1 1 1 1) } "
        "pins { Light 3 Textured } bogus }";
    Lexan lexer;
    // The second argument names the source, and the message about the stray token quotes it.
    lexer.OpenMemory(uint32_t(text.size()), "props", text.c_str(), 0);
    EXPECT_TRUE(m->ParseDefaults(lexer));
    EXPECT_EQ(static_cast<const float*>(m->GetParam(kParamUserParam0Float4)->data)[3], 4.0f);
    // Light 3 goes to bits 9 to 11 and Textured to bit 0: 0x600 | 1 = 0x601.
    EXPECT_EQ(m->pinWord, (3u << 9) | 1u);
    EXPECT_EQ(CountLines("parameter 'SpecPower' missing or not perInstance/perMaterial in 'test\\props'"), 1);
    EXPECT_EQ(CountLines("Unexpected token 'bogus' while material default property parsing from 'props'"), 1);
    // No instance was made, so no last reference destroys the material and the test has to do both
    // steps itself.
    m->Destroy();
    delete m;
}

TEST_F(MaterialTest, SortKeysRenumberAndSkipUnboundStages) {
    WriteFile("shaders/test/stage4.ps", "//@bind 39 4 1\nvoid main() {}\n");
    // This replaces the list of variants, so the two plain shaders are named again beside the new
    // one. It must be written before the helper starts the material manager.
    WriteFile("shaders/variants.txt", "test\\plain_v\ntest\\plain\ntest\\stage4\n");
    WriteFile("materials/test/keys.mmp",
              "params 2\nparam DiffuseSampler { perMaterial sampler { texture \"textures/k\" } }\n"
              "param Diffuse2Sampler { perMaterial sampler { texture \"textures/k\" } }\n"
              "technique s0 { vs test/plain ps test/plain }\n"
              "technique s4 { vs test/plain ps test/stage4 }\n");
    Material* m = nullptr;
    Texture* t = nullptr;
    ASSERT_NO_FATAL_FAILURE(PrepareKeysMaterial(m, t));
    uint32_t texId = t->texMap->sortId;
    EXPECT_EQ(m->techniqueKeys[0].a & 0xFu, 1u);  // stage 0 holds a texture
    // Layout of key b: the texture id sits in bits 10 to 19 and the material id from bit 20 up.
    // Material 3 with texture 5 gives (3 << 20) | (5 << 10) = 0x301400 when the low ten bits are
    // zero.
    EXPECT_EQ((m->techniqueKeys[0].b >> 10) & 0x3FFu, texId);
    EXPECT_EQ(m->techniqueKeys[0].b >> 20, m->sortId);
    // Stage 4 and a slot with no pixel register leave the texture fields alone.
    EXPECT_EQ(m->techniqueKeys[1].a, 0xFF000000u);
    // The cast keeps the shift unsigned; ids from 2048 up would otherwise reach the sign bit of an
    // int.
    EXPECT_EQ(m->techniqueKeys[1].b, uint32_t(m->sortId) << 20);
    m->Destroy();
    delete m;
}

TEST_F(MaterialTest, TheMaterialPastTheLimitRenumbers) {
    ASSERT_EQ(InitMaterials(), 2);
    MaterialPattern* console = FindMaterialPattern("misc\\console");
    MaterialPattern* rect = FindMaterialPattern("misc\\rect2d");
    // Filled in turn from the two patterns, console at even indexes and rect2d at odd ones, until
    // the counter stands at 4096, the number of ids that fit the 12 bits of the sort key.
    std::vector<Material*> made;
    while (MaterialSortCounter() < 4096) made.push_back(CreateMaterialFromPattern(made.size() % 2 ? rect : console));
    // The even indexes are the console materials, so only those of rect2d survive. Destroying them
    // doesn't lower the counter, which is why the next creation still meets the limit.
    for (size_t i = 0; i < made.size(); i += 2) {  // drop half of them
        made[i]->Destroy();
        delete made[i];
        // Marks the entry as gone for the clean-up loop at the end.
        made[i] = nullptr;
    }
    m_log.Clear();
    Material* last = CreateMaterialFromPattern(console);  // the counter is at its limit
    // Renumbering the survivors made room, so the overflow message must not appear.
    EXPECT_EQ(CountLines("too many render resources"), 0);
    // Ids 0..n-1 in pattern-name order ("misc\console" before "misc\rect2d"), then list order.
    uint16_t expected = 0;
    for (MaterialPattern* p : {console, rect})
        for (Material* m : p->materials)
            if (m != last) {
                // The new material is left out of this count although its pattern comes first by
                // name: it is numbered after the others.
                EXPECT_EQ(m->sortId, expected++);
            }
    // It takes the first id after the renumbered ones.
    EXPECT_EQ(last->sortId, expected);
    for (Material* m : made)
        if (m) {
            m->Destroy();
            delete m;
        }
    last->Destroy();
    delete last;
}

TEST_F(MaterialTest, InstancePagesAndTextureElements) {
    ASSERT_EQ(InitMaterials(), 2);
    // The pool outlives single tests, so the check compares with the page count found here rather
    // than with a fixed number.
    int pages = MaterialInstancePoolPages();
    std::vector<MaterialInstance*> taken;
    // One more than a page holds, so a single page can't serve them all.
    for (uint32_t i = 0; i < MaterialInstancesPerPage() + 1; ++i) taken.push_back(AllocMaterialInstance());
    EXPECT_GE(MaterialInstancePoolPages(), pages + 1);
    for (MaterialInstance* i : taken) FreeMaterialInstance(i);
    // The instance freed last is handed out first.
    EXPECT_EQ(AllocMaterialInstance(), taken.back());  // the free list first
    FreeMaterialInstance(taken.back());
    // An element past the end of an empty array leaves null elements before it.
    MaterialParamValue slot;
    Texture* t = CreateTextureHandle();
    AddTextureRef(t);
    SetMaterialParamTextureElement(&slot, t, 3);
    // Writing index 3 into an empty array grows it to 3 + 1 = 4 elements.
    EXPECT_EQ(slot.inl.textures.count, 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(slot.inl.textures.elements[i], nullptr);
    // One reference is the test's and one belongs to the slot; clearing the slot gives back only
    // its own.
    EXPECT_EQ(t->refCount.load(), 2);
    ClearMaterialParam(&slot);
    EXPECT_EQ(t->refCount.load(), 1);
    ReleaseTexture(t);
}

TEST_F(MaterialTest, LimitsOfTheRecordsAreKept) {
    ASSERT_EQ(InitMaterials(), 2);
    // 30 declarations announced: 23 are kept, the rest reported.
    std::string params = "params 30\n";
    // With the four floats and the fifteen names below this makes 6 + 4 + 15 = 25 declarations. Of
    // these 23 are kept, so "Too many" is logged 25 - 23 = 2 times.
    for (int i = 0; i < 6; ++i) params += "param UserParam" + std::to_string(i) + "_Float4 { perMaterial }\n";
    for (int i = 0; i < 4; ++i) params += "param UserParam" + std::to_string(i) + "_Float { perMaterial }\n";
    for (const char* n : {"InstanceData", "BonesTransform", "WorldPosition", "LightsPos", "LightsColors", "LightsSize",
                          "SpecPower", "ParallaxScaleBias", "ProjLights", "ProjColors", "IrradianceCoefs",
                          "Transparency", "DiffuseSampler", "Diffuse2Sampler", "DetailSampler"})
        params += std::string("param ") + n + " { perInstance }\n";
    MaterialPattern* many = ParsePattern(params);
    EXPECT_TRUE(m_parsedOk);
    EXPECT_EQ(many->declarations.size(), size_t(kMaxPatternDeclarations));
    EXPECT_EQ(CountLines("announces 30 params; at most 23 are kept"), 1);
    EXPECT_EQ(CountLines("Too many param descriptions"), 2);
    // 17 conditional vertex types: the 17th is dropped.
    std::string vertex;
    // The modulo makes the seventeenth line repeat the value 0, so its own value is valid and only
    // the limit can reject it.
    for (int i = 0; i < 17; ++i) vertex += "vertex XT condition User0 " + std::to_string(i % 16) + "\n";
    MaterialPattern* types = ParsePattern(vertex + "vertex XC\n");
    EXPECT_EQ(types->vertexConditionCount, uint32_t(kMaxVertexConditions));
    EXPECT_EQ(types->VertexTypeFor(SetPin(2, kPinUser0, 0)), FindVertexType("XT"));
    // A vertex line without a condition sets the default type and is accepted even when the
    // conditional ones are full.
    EXPECT_EQ(types->defaultVertexType, FindVertexType("XC"));
    EXPECT_EQ(CountLines("more than 16 conditional vertex types"), 1);
    // Six applying techniques: five are selected, once reported.
    std::string six;
    for (int i = 0; i < 6; ++i) six += "technique t { vs test/plain ps test/plain }\n";
    MaterialPattern* wide = ParsePattern(six);
    uint16_t out[kMaxSelectedTechniques];
    EXPECT_EQ(SelectTechniques(*wide, 0, out, kMaxSelectedTechniques), kMaxSelectedTechniques);
    // The second call overflows in the same way but must not log again.
    EXPECT_EQ(SelectTechniques(*wide, 0, out, kMaxSelectedTechniques), kMaxSelectedTechniques);
    EXPECT_EQ(CountLines("More than 5 techniques of pattern 'test' apply"), 1);
    // Eleven samplers in one array: ten are kept.
    std::string array = "params 1\nparam ProjLightsSamplers { perInstance samplers_array { size 11 ";
    for (int i = 0; i < 11; ++i) array += "sampler { filter Point } ";
    MaterialPattern* samplers = ParsePattern(array + "} }\n");
    ASSERT_EQ(samplers->declarations.size(), 1u);
    // The block is read to its end although the eleventh sampler is dropped; the pattern still has
    // its declaration.
    EXPECT_EQ(samplers->declarations[0].inl.textures.count, kMaxSamplersInArray);
    EXPECT_EQ(CountLines("More than 10 samplers in one samplers_array"), 1);
    // A variant name past 147 characters is cut.
    MaterialPattern* longName = ParsePattern("technique t { ps test/" + std::string(200, 'x') + " }\n");
    // The name has 5 + 200 = 205 characters, so the cut leaves the folder part and 142 of the x's.
    EXPECT_EQ(longName->techniques[0]->pixelName.Length(), kShaderVariantNameCapacity);
    EXPECT_EQ(CountLines("is longer than 147 characters and is cut"), 1);
    DestroyParsed();
}

TEST_F(MaterialTest, ABadSamplerInAnArrayCostsOnlyItself) {
    ASSERT_EQ(InitMaterials(), 2);
    // An unknown word inside the second block, a sampler without a block:
    // both are dropped, their neighbours, the next parameter and the
    // technique after the array are kept.
    MaterialPattern* p = ParsePattern(
        "params 2\nparam ProjLightsSamplers { perInstance samplers_array { size 4 "
        "sampler { filter Point } sampler { filter Point bogus addressU Clamp } sampler "
        "sampler { filter Linear } } }\n"
        "param Transparency { perMaterial default 0.5 }\n"
        "technique t { vs test/plain ps test/plain }\n");
    EXPECT_TRUE(m_parsedOk);
    ASSERT_EQ(p->declarations.size(), 2u);
    // The count is that of the samplers kept, Point and Linear, not the announced size of 4.
    EXPECT_EQ(p->declarations[0].inl.textures.count, 2u);
    // Finding the technique shows that the parser regained its place after the bad blocks and did
    // not swallow what follows the array.
    EXPECT_EQ(p->techniques.size(), 1u);
    EXPECT_EQ(CountLines("Parser: Unknown token 'bogus'"), 1);
    EXPECT_EQ(CountLines("Bad sampler in a samplers_array of 'test'; it is skipped"), 1);
    EXPECT_EQ(CountLines("Sampler without a block in a samplers_array of 'test'; it is skipped"), 1);
    DestroyParsed();
}

TEST_F(MaterialTest, TextureIdWrapRenumbersTheMaterialKeysToo) {
    WriteFile("shaders/variants.txt", "test\\plain_v\ntest\\plain\n");
    WriteFile("materials/test/keys.mmp",
              "params 1\nparam DiffuseSampler { perMaterial sampler { texture \"textures/k\" } }\n"
              "technique s0 { vs test/plain ps test/plain }\n");
    Material* m = nullptr;
    Texture* t = nullptr;
    ASSERT_NO_FATAL_FAILURE(PrepareKeysMaterial(m, t));
    // Confirms that key and map entry agree before the wrap, so a later match is not just left
    // over.
    ASSERT_EQ((m->techniqueKeys[0].b >> 10) & 0x3FFu, t->texMap->sortId);
    // Textures named and dropped over a long run: the counter wraps while the
    // list stays short, and the ids are given anew.
    const uint16_t before = t->texMap->sortId;
    // The id field has 10 bits, or 1024 values, so 1100 new names are enough to wrap the counter.
    // The bound also ends the loop if the id never changes.
    for (int i = 0; i < 1100 && t->texMap->sortId == before; ++i) {
        // A new name each round, since a repeated one could find an existing entry and use up no
        // id.
        const std::string block = "{ texture \"textures/passing" + std::to_string(i) + "\" }";
        Lexan lexer;
        lexer.OpenMemory(uint32_t(block.size()), "block", block.c_str(), 0);
        Texture* passing = CreateTextureHandle();
        AddTextureRef(passing);
        ASSERT_TRUE(ParseTextureBlock(passing, lexer));
        // Drops the only reference, which lets the entry go and keeps the list short while the
        // counter climbs.
        ReleaseTexture(passing);
    }
    ASSERT_NE(t->texMap->sortId, before);
    EXPECT_LT(TexMapCount(), 64);
    // Prepare() has not been called again: the renumbering itself must write the new texture id
    // into the material's key.
    EXPECT_EQ((m->techniqueKeys[0].b >> 10) & 0x3FFu, t->texMap->sortId);
    // The material's own part of the key has to survive that rewrite.
    EXPECT_EQ(m->techniqueKeys[0].b >> 20, m->sortId);
    m->Destroy();
    delete m;
}

TEST_F(MaterialTest, AnUnreadablePatternEndsTheScanUninitialised) {
    // WriteFile() also puts the file on the server's list; the removal below touches only the
    // disk, which makes the two disagree.
    WriteFile("materials/test/zz_gone.mmp", PlainPattern(""));
    WriteFile("materials/test/ok.mmp", PlainPattern(""));
    std::filesystem::remove(m_root / "materials/test/zz_gone.mmp");  // listed, but gone from the disk
    // Console, rect2d and ok are counted. A result above zero is therefore no proof of success;
    // IsInitialised() is the one to ask.
    EXPECT_EQ(InitMaterials(), 3);
    EXPECT_EQ(CountLines("Can't open pattern file"), 1);
    EXPECT_FALSE(GetMaterialManager()->IsInitialised());
}

TEST_F(MaterialTest, RenderStatsCountMaterialsAndShaders) {
    ASSERT_EQ(InitMaterials(), 2);
    Material* m = CreateMaterialFromPattern(FindMaterialPattern("misc/console"));
    MaterialInstance* a = CreateMaterialInstance(m);
    MaterialInstance* b = CreateMaterialInstance(m);
    AddInstanceRef(a);
    AddInstanceRef(b);
    RenderStats stats;
    GetRenderStats(&stats);
    EXPECT_EQ(stats.materialPatterns, 2);
    EXPECT_EQ(stats.techniques, 2);
    EXPECT_EQ(stats.materials, 1);
    // Two instances hold two references to one material, and the first is not counted as extra.
    EXPECT_EQ(stats.materialExtraReferences, 1);
    EXPECT_EQ(stats.shaderTableEntries, 2);
    EXPECT_EQ(stats.pixelShaders, 1);  // made when the instances selected
    EXPECT_EQ(stats.vertexShaders, 1);
    // Both instances use the same technique, and the second finds its shaders already resolved, so
    // there is only one lookup.
    EXPECT_EQ(stats.pixelShaderLookups, 1);
    ReleaseInstanceRef(a);
    ReleaseInstanceRef(b);
}

TEST_F(MaterialTest, ViewModeAdvancesTheStamp) {
    ASSERT_EQ(InitMaterials(), 2);
    uint8_t stamp = MaterialSelectionStamp();
    // Setting the variable is all the test does, so the stamp must advance as a direct effect of
    // the change.
    cvars::r_viewMode.SetInt(1);
    EXPECT_NE(MaterialSelectionStamp(), stamp);
    // Console variables are shared by the whole process, so later tests get the value 0 back.
    cvars::r_viewMode.SetInt(0);
}

}  // namespace
}  // namespace vk2::rend::test
