/*
 * Checks how a flare record turns occlusion samples into a visibility target, fades towards it,
 * packs its draw parameters, folds texture names and saves itself, and then how the Flare entity
 * drives two such records. Render takes a query and, once three updates have passed, reads its
 * result and starts the next; UpdateVisibility counts those updates and moves the visibility
 * towards the target. Answers are keyed by query slot, so a test must draw once before it can
 * supply one. Tests that draw release their record at the end, which gives its query slot back
 * before the fixture shuts the flare system down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "entity/save_game.h"
#include "entity/variant.h"
#include "level/flare.h"
#include "level/flares_fixture.h"
#include "support/log_capture.h"

namespace vk2::ai::test {
namespace {

using ::vk2::test::LogCapture;

Matrix44 At(const Vec3& p) { return Matrix44::FromTranslation(p); }

TEST_F(FlaresTest, BehindAWallTheTargetDropsAtTheNextConsumedQueryAndTheSpriteFades) {
    LensFlare f;
    const Matrix44 world = At({0, 0, 10});
    // Size 1 at depth 10 with a 90 degree view gives a screen factor of 1 / 20 = 0.05, so 51 × 38
    // = 1938 samples. Answering with exactly that number makes the ratio, and with it the target,
    // 1.
    const float full = FullSamples(1.0f, 10.0f);
    ASSERT_GT(full, 0.0f);
    Lit(f, world, full);
    EXPECT_FLOAT_EQ(f.targetVisibility, 1.0f);
    // The draw that consumes a result also starts the next query, so the counter is back at 0 and
    // querySlot names a fresh query.
    EXPECT_EQ(f.updatesSinceQuery, 0);
    f.visibility = 1.0f;
    // A wall: the next query sees nothing; until it is consumed the target holds.
    Answers()[f.querySlot] = 0;
    f.UpdateVisibility();
    f.UpdateVisibility();
    f.Render(world, m_item);  // two updates: not yet asked
    EXPECT_FLOAT_EQ(f.targetVisibility, 1.0f);
    f.UpdateVisibility();
    f.Render(world, m_item);
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.0f);
    // The fade: rate = 10 × 0.01 per update.
    f.UpdateVisibility();
    EXPECT_NEAR(f.visibility, 0.9f, 1e-5f);
    // The unclamped rate would be 10 × 0.5 = 5, and the step from 0.9 would overshoot to far below
    // zero; held at 1, it lands on the target.
    GameClock::realDelta = 0.5f;  // a rate above 1 is 1
    f.UpdateVisibility();
    EXPECT_FLOAT_EQ(f.visibility, 0.0f);
    f.Release();
}

// The target is the sample ratio times 32 × (dot - cone), held to 0..1. The cone is the cosine of
// vis_angle itself, so 60 degrees gives 0.5, and a dot of 0.5 + 1/64 gives 32 / 64 = 0.5. At 180
// degrees the cone is -1 and the angle is not applied, or a view from straight behind would give
// 0.
TEST_F(FlaresTest, TheConeScalesTheTargetByThirtyTwoTimesTheCosineMargin) {
    struct Case {
        float angle;   // vis_angle, degrees
        float margin;  // dot(view, Y) − cone cosine
        float target;
    } cases[] = {
        {60.0f, 0.0f, 0.0f},                   // on the edge
        {60.0f, -0.2f, 0.0f},                  // outside
        {60.0f, 1.0f / 64.0f, 0.5f},           // half the margin
        {60.0f, 1.0f / 32.0f + 0.001f, 1.0f},  // inside by more than 1/32
        {180.0f, -1.0f, 1.0f},                 // no cone: seen from behind too
    };
    const float full = FullSamples(1.0f, 10.0f);
    for (const Case& c : cases) {
        LensFlare f;
        f.SetProperty("vis_angle", std::to_string(c.angle).c_str());
        // The view from the flare is (0, 0, −1); Y leans so that the dot is cone + margin.
        const float dot = c.angle >= 180.0f ? -1.0f : f.visCone + c.margin;
        Matrix44 world = At({0, 0, 10});
        // The flare's Y axis is the one compared with the view. The row has unit length, and its z
        // of -dot times the view's -1 gives back exactly dot. The max keeps rounding from putting
        // a negative number under the root.
        world.SetRow(1, Vec3{0, std::sqrt(std::max(0.0f, 1.0f - dot * dot)), -dot}, 0.0f);
        Lit(f, world, full);
        EXPECT_NEAR(f.targetVisibility, c.target, 1e-3f) << c.angle << " " << c.margin;
        f.Release();
    }
    LensFlare g;
    g.SetProperty("vis_angle", "180");
    EXPECT_FLOAT_EQ(g.visCone, -1.0f);
}

TEST_F(FlaresTest, TheExpectedAreaIsAtMostTheScreen) {
    LensFlare f;
    // At depth 10 this size would cover 51200 × 38400 pixels. Without the cap at 1024 × 768,
    // samples that fill half of the screen would give a target near zero instead of 0.5.
    f.occluderSize = 1000.0f;
    Lit(f, At({0, 0, 10}), 1024.0f * 768.0f / 2.0f);
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.5f);
    f.Release();
}

TEST_F(FlaresTest, AQueryWithoutResultIsDroppedAfterTenUpdatesAndANewOneStartsAtTheNextDraw) {
    LensFlare f;
    const Matrix44 world = At({0, 0, 10});
    Lit(f, world, FullSamples(1.0f, 10.0f));
    ASSERT_FLOAT_EQ(f.targetVisibility, 1.0f);
    // With no entry for the slot the reader reports "not ready", which is different from an answer
    // of 0 samples.
    Answers().clear();
    for (int i = 0; i < 10; ++i) {
        f.UpdateVisibility();
        f.Render(world, m_item);  // polled, never ready
    }
    EXPECT_FLOAT_EQ(f.targetVisibility, 1.0f);
    EXPECT_NE(f.querySlot, rend::kNoOcclusionQuery);
    // The tenth update still holds the old target; the eleventh gives the query up, frees its slot
    // and drops the target to 0, so a lost query can't keep a flare lit for good.
    f.UpdateVisibility();
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.0f);
    EXPECT_EQ(f.querySlot, rend::kNoOcclusionQuery);
    f.Render(world, m_item);
    EXPECT_NE(f.querySlot, rend::kNoOcclusionQuery);
    EXPECT_EQ(f.updatesSinceQuery, 0);
    f.Release();
    EXPECT_EQ(f.querySlot, rend::kNoOcclusionQuery);
}

TEST_F(FlaresTest, UnseenItemsAndOtherViewsMeasureNothing) {
    LensFlare f;
    const Matrix44 world = At({0, 0, 10});
    Seen(0);
    f.Render(world, m_item);
    EXPECT_EQ(f.querySlot, rend::kNoOcclusionQuery);
    // The item's bits come in groups for each view: bit 0 is tested for view 0 and bit 4 for view
    // 1. A record of view 0 therefore counts this item as unseen.
    Seen(1u << 4);  // view 1 only
    f.Render(world, m_item);
    EXPECT_EQ(f.querySlot, rend::kNoOcclusionQuery);
    f.view = 1;  // no second camera: a query, but no measurement
    f.Render(world, m_item);
    EXPECT_NE(f.querySlot, rend::kNoOcclusionQuery);
    f.Release();
}

TEST_F(FlaresTest, DisableFadesOutAndEnableFadesInOnceAMeasurementIsConsumed) {
    LensFlare f;
    const Matrix44 world = At({0, 0, 10});
    const float full = FullSamples(1.0f, 10.0f);
    Lit(f, world, full);
    f.visibility = 1.0f;
    f.enabled = 0;
    // A disabled record gets its zero target from the draw itself, without waiting for a query.
    f.Render(world, m_item);
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.0f);
    // At a rate of 0.1 what remains after n updates is 0.9^n, about 0.00003 after a hundred.
    for (int i = 0; i < 100; ++i) f.UpdateVisibility();
    EXPECT_LT(f.visibility, 0.01f);
    f.enabled = 1;
    f.Render(world, m_item);
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.0f);  // not measured yet
    Answers()[f.querySlot] = uint32_t(full);
    // The three updates in Cycle still run with a target of 0; the draw that follows sets it to 1,
    // so a single further update brings the visibility to about 0.1.
    Cycle(f, world);
    EXPECT_FLOAT_EQ(f.targetVisibility, 1.0f);
    f.UpdateVisibility();
    EXPECT_GT(f.visibility, 0.05f);
    f.Release();
}

// The depth needs a check of its own. By the fixture's formula a depth of -10 gives a width of -51
// and a height of -38, whose product is again a positive 1938, so 1000 samples would light a flare
// behind the camera.
TEST_F(FlaresTest, ADepthNotAboveZeroGivesTargetZero) {
    LensFlare f;
    const Matrix44 world = At({0, 0, -10});  // behind the camera
    Lit(f, world, 1000.0f);
    EXPECT_FLOAT_EQ(f.targetVisibility, 0.0f);
    f.Release();
}

// Each of two floats carries two bytes above an offset of 32768, one as the whole part and one as
// 1/256 steps: red FF with blue 20 in p[4], green 40 with the visibility in p[5]. The alpha byte
// 80 is in neither. Full visibility stops at 253, so the fraction stays below 1 and does not spill
// into green.
TEST_F(FlaresTest, ParamsPackTheColourBytesAndTheVisibility) {
    LensFlare f;
    f.colour = 0x80FF4020u;
    f.visibility = 0.5f;  // 126.72: 126
    f.baseSize = 2.0f;
    f.sizeWarp = 0.3f;
    float p[8];
    f.PackParams({1, 2, 3}, 400.0f, p);
    EXPECT_FLOAT_EQ(p[0], 1.0f);
    EXPECT_FLOAT_EQ(p[2], 3.0f);
    EXPECT_FLOAT_EQ(p[3], 2.0f);
    EXPECT_FLOAT_EQ(p[4], 32768.0f + 255.0f + 32.0f / 256.0f);
    EXPECT_FLOAT_EQ(p[5], 32768.0f + 64.0f + 126.0f / 256.0f);
    EXPECT_FLOAT_EQ(p[6], 0.3f);
    EXPECT_FLOAT_EQ(p[7], 400.0f);
    f.visibility = 1.0f;  // 253
    f.PackParams({}, 1.0f, p);
    EXPECT_FLOAT_EQ(p[5], 32768.0f + 64.0f + 253.0f / 256.0f);
}

// Folding lowers the case, turns slashes into backslashes and cuts the extension, so three
// spellings share one entry. Entry 0 is the star, and the first new name takes entry 1.
TEST_F(FlaresTest, TextureNamesFoldToOneEntry) {
    LensFlare f;
    for (const char* name : {"textures\\star_smooth", "Textures/Star_Smooth.dds", "TEXTURES\\STAR_SMOOTH.tga"}) {
        f.SetTexture(name);
        EXPECT_EQ(f.textureIndex, 0) << name;
    }
    f.SetTexture("fx/Glow.png");
    EXPECT_EQ(f.textureIndex, 1);
    EXPECT_STREQ(FlareTextureNameAt(1), "fx\\glow");
    EXPECT_STREQ(FoldFlareTextureName("a.b/c").CStr(), "a.b\\c");  // a dot in a folder is no extension
    f.textureIndex = 0;
    f.SetTexture(nullptr);
    EXPECT_EQ(f.textureIndex, 0);
    Variant v;
    f.SetTexture("fx\\glow");
    ASSERT_TRUE(f.GetProperty("texture", v));
    EXPECT_STREQ(v.ToString(), "fx\\glow");
}

TEST_F(FlaresTest, ASixtyFifthTextureLogsAndTakesEntryZero) {
    LensFlare f;
    // Counting from the present size fills the table exactly, however many entries exist already.
    // The record ends on the last entry, so the index of 0 after the next name is the fallback at
    // work.
    for (uint32_t i = FlareTextureCount(); i < kMaxFlareTextures; ++i)
        f.SetTexture(("fx/t" + std::to_string(i)).c_str());
    EXPECT_EQ(FlareTextureCount(), kMaxFlareTextures);
    LogCapture log;
    f.SetTexture("fx/one_too_many");
    EXPECT_EQ(f.textureIndex, 0);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "more than 64 flare textures"), 1);
    EXPECT_EQ(FlareTextureCount(), kMaxFlareTextures);
}

TEST_F(FlaresTest, PropertiesReadAndWriteTheRecord) {
    LensFlare f;
    EXPECT_TRUE(f.SetProperty("base_size", "2.5"));
    EXPECT_TRUE(f.SetProperty("base_color", "0xFF112233"));
    // The return value says that the key is known, not that the text could be read; an unknown key
    // or a null argument gives false.
    EXPECT_TRUE(f.SetProperty("base_color", "1 2"));  // reported, colour kept
    EXPECT_TRUE(f.SetProperty("vis_angle", "45"));
    EXPECT_FALSE(f.SetProperty("size", "1"));
    EXPECT_FALSE(f.SetProperty("base_size", nullptr));
    EXPECT_FALSE(f.SetProperty(nullptr, "1"));
    EXPECT_FLOAT_EQ(f.baseSize, 2.5f);
    EXPECT_EQ(f.colour, 0xFF112233u);
    Variant v;
    ASSERT_TRUE(f.GetProperty("base_color", v));
    EXPECT_STREQ(v.ToString(), "0xFF112233");
    ASSERT_TRUE(f.GetProperty("vis_angle", v));
    // The record keeps the angle as a cosine, so reading it back goes through the inverse and
    // needs a tolerance.
    EXPECT_NEAR(v.AsFloat(), 45.0f, 1e-3f);
    EXPECT_FALSE(f.GetProperty("size", v));
}

// The first object gets no Begin, so it holds the bare record without a header. The chosen number
// of bytes is then copied into a proper image, which lets a test cut the record short while the
// header stays valid. The default of 25 is the whole record.
SaveGame RecordImage(const LensFlare& f, size_t keep = 25) {
    SaveGame full;
    f.SaveRuntime(full);
    SaveGame save;
    save.Begin();
    save.Write(full.Bytes().data(), std::min(keep, full.Bytes().size()));
    save.Finish();
    return save;
}

TEST_F(FlaresTest, RecordsRoundTripTwentyFiveBytesAndShortImagesKeepTheRest) {
    LensFlare a;
    a.baseSize = 3;
    a.sizeWarp = 0.4f;
    a.occluderSize = 0.5f;
    a.colour = 0x11223344u;
    a.visCone = 0.25f;
    a.view = 1;
    a.enabled = 0;
    a.visibility = 0.7f;
    SaveGame raw;
    a.SaveRuntime(raw);
    // Six fields of four bytes and one byte for enabled make 25.
    EXPECT_EQ(raw.Size(), kFlareRecordImageBytes);
    SaveGame save = RecordImage(a);
    ASSERT_TRUE(save.CheckHeader());
    LensFlare b;
    b.LoadRuntime(save);
    EXPECT_FLOAT_EQ(b.baseSize, 3.0f);
    EXPECT_FLOAT_EQ(b.sizeWarp, 0.4f);
    EXPECT_FLOAT_EQ(b.occluderSize, 0.5f);
    EXPECT_EQ(b.colour, 0x11223344u);
    EXPECT_FLOAT_EQ(b.visCone, 0.25f);
    EXPECT_EQ(b.view, 1);
    EXPECT_EQ(b.enabled, 0);
    EXPECT_FLOAT_EQ(b.visibility, 0.0f);  // not saved

    // Ten bytes hold two floats and half of the third. The half value is not applied, and that
    // field and those after it keep what a new record has.
    SaveGame cut = RecordImage(a, 10);
    ASSERT_TRUE(cut.CheckHeader());
    LensFlare c;
    c.LoadRuntime(cut);
    EXPECT_FLOAT_EQ(c.baseSize, 3.0f);
    EXPECT_FLOAT_EQ(c.sizeWarp, 0.4f);
    EXPECT_FLOAT_EQ(c.occluderSize, 1.0f);
    EXPECT_EQ(c.colour, 0xFFFFFFFFu);
    EXPECT_EQ(c.enabled, 1);
}

TEST_F(FlaresTest, ASavedViewAboveOneKeepsTheOldView) {
    LensFlare a;
    SaveGame raw;
    a.SaveRuntime(raw);
    const uint32_t seven = 7;
    // The view is the sixth four-byte field, so it starts at byte 20, and enabled follows at byte
    // 24.
    std::memcpy(raw.Bytes().data() + 20, &seven, 4);
    SaveGame save;
    save.Begin();
    save.Write(raw.Bytes().data(), raw.Size());
    save.Finish();
    ASSERT_TRUE(save.CheckHeader());
    LensFlare b;
    b.view = 1;
    LogCapture log;
    b.LoadRuntime(save);
    EXPECT_EQ(b.view, 1);
    EXPECT_EQ(log.Count(LogLevel::ERROR, "view 7 out of range"), 1);
    // A refused view must not end the read, or the fields after it would be lost.
    EXPECT_EQ(b.enabled, 1);  // read on after the view
}

// AllocRecord hands out raw room, so the caller constructs the record in place and later undoes it
// in reverse: Release for what it holds, then the destructor, then FreeRecord. The live count
// follows the room, not the objects, and freed room is the first to be handed out again.
TEST_F(FlaresTest, RecordsComeFromThePoolAndGoBack) {
    const size_t before = LensFlare::LiveRecords();
    void* room = LensFlare::AllocRecord();
    ASSERT_NE(room, nullptr);
    LensFlare* f = new (room) LensFlare();
    EXPECT_EQ(LensFlare::LiveRecords(), before + 1);
    f->Release();
    f->~LensFlare();
    LensFlare::FreeRecord(f);
    EXPECT_EQ(LensFlare::LiveRecords(), before);
    EXPECT_EQ(LensFlare::AllocRecord(), room);  // the free list first
    // No record was constructed in this room, so it goes back without a destructor call.
    LensFlare::FreeRecord(room);
}

// --- The Flare entity.

class FlareEntityTest : public FlaresTest {
protected:
    void SetUp() override {
        FlaresTest::SetUp();
        ASSERT_TRUE(Defs(R"(
            flare_plain = { class = 'Flare' },
            flare_def = { class = 'Flare', base_size = 2, size_warp = 0.5, occl_size = 3, vis_angle = 90,
                          base_color = '0xFF102030', texture = 'Textures/Glow.dds' },
            flare_bad = { class = 'Flare', base_color = '1 2' },
        )"));
    }
    Flare* Make(const char* def, const char* name = "f") {
        return Flare::Cast(m_container->SpawnEntityByDefName(def, name));
    }
    // The marker tells a missing attribute from one that was written with an empty value.
    static std::string Attr(xml::Node n, const char* key) {
        pugi::xml_attribute a = n.attribute(key);
        return a ? a.value() : "<none>";
    }
};

TEST_F(FlareEntityTest, SpawnReadsTheDefIntoBothRecords) {
    Flare* f = Make("flare_def");
    ASSERT_NE(f, nullptr);
    // Both records take the same settings and differ in their view: record 0 serves view 0 and
    // record 1 serves view 1.
    for (int i = 0; i < 2; ++i) {
        const LensFlare& r = f->m_flares[i];
        EXPECT_FLOAT_EQ(r.baseSize, 2.0f);
        EXPECT_FLOAT_EQ(r.sizeWarp, 0.5f);
        EXPECT_FLOAT_EQ(r.occluderSize, 3.0f);
        EXPECT_NEAR(r.visCone, 0.0f, 1e-5f);
        EXPECT_EQ(r.colour, 0xFF102030u);
        EXPECT_EQ(r.view, i);
        EXPECT_STREQ(FlareTextureNameAt(r.textureIndex), "textures\\glow");
    }
    Vec3 lo, hi;
    f->GetLocalBounds(lo, hi);
    EXPECT_FLOAT_EQ(hi.x, 3.3f);
    EXPECT_FLOAT_EQ(lo.z, -3.3f);
    EXPECT_TRUE(f->HasFlag(EntityFlags::kUpdating));

    LogCapture log;
    Flare* bad = Make("flare_bad", "b");
    // An unreadable colour is reported but does not stop the spawn; the flare keeps its default of
    // opaque white.
    EXPECT_EQ(log.Count(LogLevel::ERROR, "'flare_bad': Can't read color"), 1);
    EXPECT_EQ(bad->m_flares[0].colour, 0xFFFFFFFFu);
}

TEST_F(FlareEntityTest, ActionsAndStartDisabledSwitchBothRecords) {
    Flare* f = Make("flare_plain");
    ASSERT_TRUE(f->AcceptEvent("Disable", nullptr, nullptr, Variant()));
    // Adding the two flags checks both records at once: 0 means both off and 2 means both on.
    EXPECT_EQ(f->m_flares[0].enabled + f->m_flares[1].enabled, 0);
    ASSERT_TRUE(f->AcceptEvent("Enable", nullptr, nullptr, Variant()));
    EXPECT_EQ(f->m_flares[0].enabled + f->m_flares[1].enabled, 2);
    Flare* g = Make("flare_plain", "g");
    ASSERT_TRUE(g->SetProperty("start_disabled", "1"));
    // start_disabled takes effect in PostSpawn, so the property has to be set before that call.
    g->PostSpawn();
    EXPECT_EQ(g->m_flares[0].enabled + g->m_flares[1].enabled, 0);
    // Properties go to both records, and read back from record 0.
    ASSERT_TRUE(f->SetProperty("occl_size", "4"));
    EXPECT_FLOAT_EQ(f->m_flares[1].occluderSize, 4.0f);
    Variant v;
    ASSERT_TRUE(f->GetProperty("occl_size", v));
    EXPECT_FLOAT_EQ(v.AsFloat(), 4.0f);
}

TEST_F(FlareEntityTest, SaveWritesOnlyWhatDiffersFromTheDef) {
    const char* keys[] = {"base_size", "size_warp", "occl_size", "vis_angle", "base_color", "texture"};
    xml::Document doc;
    {
        Flare* f = Make("flare_def");
        xml::Node n = doc.Pugi().append_child("Entity");
        ASSERT_TRUE(f->Save(n));
        for (const char* k : keys) EXPECT_EQ(Attr(n, k), "<none>") << k;
        f->SetProperty("base_size", "2.0005");  // within 0.001
        f->SetProperty("vis_angle", "91");
        f->SetProperty("texture", "textures\\glow.tga");  // the same after folding
        // Each save gets a new node, so an attribute left from an earlier save can't pass for one
        // written now.
        xml::Node m = doc.Pugi().append_child("Entity");
        ASSERT_TRUE(f->Save(m));
        EXPECT_EQ(Attr(m, "base_size"), "<none>");
        EXPECT_EQ(Attr(m, "vis_angle"), "91");
        EXPECT_EQ(Attr(m, "texture"), "<none>");
        f->SetProperty("texture", "textures\\star_smooth");
        f->SetProperty("base_color", "0xFF000000");
        xml::Node o = doc.Pugi().append_child("Entity");
        ASSERT_TRUE(f->Save(o));
        EXPECT_EQ(Attr(o, "texture"), "textures\\star_smooth");
        EXPECT_EQ(Attr(o, "base_color"), "0xFF000000");
    }
    {
        // A def without the keys: the numbers and the colour are written, the
        // default star is not.
        Flare* f = Make("flare_plain", "p");
        xml::Node n = doc.Pugi().append_child("Entity");
        ASSERT_TRUE(f->Save(n));
        EXPECT_EQ(Attr(n, "base_size"), "1");
        // Without a value in the definition there is nothing to compare with, so even a default is
        // written; 180 is the angle read back from a cone of -1.
        EXPECT_EQ(Attr(n, "vis_angle"), "180");
        EXPECT_EQ(Attr(n, "base_color"), "0xFFFFFFFF");
        EXPECT_EQ(Attr(n, "texture"), "<none>");
    }
}

// The attributes pass through the same conversions as the properties: 90 degrees becomes a cosine
// of 0, and the texture name is folded before its lookup.
TEST_F(FlareEntityTest, LoadAppliesThePresentAttributesToBothRecords) {
    Flare* f = Make("flare_plain");
    xml::Document doc;
    xml::Node n = doc.Pugi().append_child("Entity");
    n.append_attribute("Pos") = "1 2 3";
    n.append_attribute("vis_angle") = "90";
    n.append_attribute("texture") = "FX/Other.tga";
    ASSERT_TRUE(f->Load(n));
    for (const LensFlare& r : f->m_flares) {
        EXPECT_NEAR(r.visCone, 0.0f, 1e-5f);
        EXPECT_STREQ(FlareTextureNameAt(r.textureIndex), "fx\\other");
        EXPECT_FLOAT_EQ(r.baseSize, 1.0f);  // absent: kept
    }
}

TEST_F(FlareEntityTest, SaveImageCarriesBothRecords) {
    Flare* f = Make("flare_plain");
    // Each record gets a different change, so a swap of the two on loading would show. Both
    // changes are undone after the save, which leaves LoadRuntime as the only source of the values
    // checked.
    f->m_flares[0].baseSize = 5;
    f->m_flares[1].enabled = 0;
    SaveGame save;
    save.Begin();
    f->SaveRuntime(save);
    save.Finish();
    ASSERT_TRUE(save.CheckHeader());
    f->m_flares[0].baseSize = 1;
    f->m_flares[1].enabled = 1;
    f->LoadRuntime(save);
    EXPECT_FLOAT_EQ(f->m_flares[0].baseSize, 5.0f);
    EXPECT_EQ(f->m_flares[1].enabled, 0);
    EXPECT_EQ(f->m_flares[1].view, 1);
}

}  // namespace
}  // namespace vk2::ai::test
