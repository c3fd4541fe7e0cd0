// Sprite effects on the recording backend: the effect file reader, the
// runtime's time and tracks, drawing into the quad batch, pools and links,
// the script faces of effects, pools, vertex streams and packet drawings,
// and the stream and effect layers of a window.
#include <cmath>
#include <cstring>
#include <functional>

#include "core/math/vec2.h"
#include "drawing_fixture.h"
#include "script/lua_api.h"
#include "script/object_binding.h"
#include "script/script_dict.h"
#include "ui/manager/ui_script_tables.h"
#include "ui/natives/ui_script_classes.h"
#include "ui/values/ui_value.h"
#include "ui/widgets/resources/ui_resource_kinds.h"
#include "ui/widgets/effects/ui_effect.h"
#include "ui/widgets/effects/ui_effect_layer.h"
#include "ui/widgets/streams/ui_stream_layers.h"
#include "ui/widgets/streams/ui_vertex_stream.h"

namespace vk2::test {
namespace {

// Compares with a tolerance because the rectangles come out of scaling and subtracting floats.
void ExpectRectNear(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3);
    EXPECT_NEAR(r.y, y, 1e-3);
    EXPECT_NEAR(r.w, w, 1e-3);
    EXPECT_NEAR(r.h, h, 1e-3);
}

int CountOps(const std::vector<rend::RenderCommand>& cmds, uint32_t opcode) {
    int n = 0;
    for (const auto& c : cmds) n += c.opcode == opcode;
    return n;
}

// The fixture for effects that live outside a pool, with helpers that write definition files,
// windows and layers. Whatever Spawn returns is owned by the fixture.
class EffectTest : public DrawingTest {
protected:
    // The effects go first, while the manager and the definitions they play still exist.
    void TearDown() override {
        for (UiEffect* e : m_effects) delete e;
        m_effects.clear();
        DrawingTest::TearDown();
    }
    // A definition read from memory at the current screen size.
    bool Read(SpriteEffectDef& d, const std::string& text) {
        d.SetName("t");
        // The length is passed along with the text, and "t.eff" serves as the file name, as no
        // file is read here.
        return d.LoadFromMemory(text.c_str(), uint32_t(text.size()), "t.eff");
    }
    // An EFFECT resource `name` of the file text.
    void DefineEffect(const std::string& name, const std::string& text) {
        // Each effect gets an effect file and a definition file of its own name, so a test can
        // define several without one replacing another.
        const std::string file = "ui\\fx\\" + name + ".eff";
        WriteText(file, text);
        ASSERT_TRUE(DefineIn("EFFECT", "Effect { name \"" + name + "\" fileName \"" + file + "\" }",
                             "ui\\fx_" + name + ".txt"))
            << name;
    }
    // Makes an effect in a local pool and moves it out of there. Without Forget the pool would
    // destroy its own effect when the function returns. An unknown name gives null. The caller
    // must not delete the result, since TearDown does.
    UiEffect* Spawn(const char* name) {
        UiEffectsPool pool;
        UiEffect* e = pool.AddEffect(name, 0);
        if (!e) return nullptr;
        // Taken out of the pool without being destroyed: pushed, then the
        // owned entry forgotten.
        pool.Forget(e);
        m_effects.push_back(e);
        return e;
    }
    // Without a parent the window is shown as a top-level one, and its rectangle is then in screen
    // coordinates. With a parent it is only added as a child, and the rectangle is relative to the
    // parent.
    Wnd* NewWindow(const char* name, const UiRect& rect, Wnd* parent = nullptr) {
        const UiHandle h = manager->CreateUiObj("Wnd", true, -1);
        Wnd* w = manager->GetWindow(h);
        EXPECT_NE(w, nullptr);
        if (!w) return nullptr;
        w->SetName(name);
        w->SetRect(rect);
        if (parent) parent->AddChild(w, true, true);
        else EXPECT_TRUE(manager->ShowWindow(h, false));
        return w;
    }
    // Evaluates a table constructor through the global UI_T, which each call replaces.
    ScriptDict Table(const std::string& text) {
        EXPECT_TRUE(Run("UI_T = " + text)) << g_scriptServer.GetLastError();
        ScriptDict t;
        ScriptDict::GetGlobalTable(t, "UI_T");
        return t;
    }
    // The cast is unchecked, so T must match the layer type given. A layer whose Load fails is
    // still returned, with the failure told through `loaded`, so that tests can look at what a bad
    // table left behind. A failed creation returns null.
    template <typename T>
    T* AddLayer(Wnd* w, int32_t type, int32_t index, const std::string& entry, bool* loaded = nullptr) {
        ScriptDict t = Table(entry);
        WndLayer* l = w->CreateLayer(type, index, 0);
        EXPECT_NE(l, nullptr);
        const bool ok = l && l->Load(t, false);
        if (loaded) *loaded = ok;
        return static_cast<T*>(l);
    }
    // Puts an object into the script globals. The global does not make the test give up ownership,
    // so stack objects may be passed too.
    void SetGlobal(const char* name, vk2Unk* o) {
        lua_State* L = g_scriptServer.GetState();
        PushScriptObject(L, o);
        lua_setglobal(L, name);
    }
    std::vector<UiEffect*> m_effects;
};

// A 2 x 2 sprite over the whole texture with four position keys.
const char* kMover =
    "base_res 1024 768\n"
    "animations 2 { anim go { mode looped cycle_time 2 } anim once { cycle_time 1 } }\n"
    "total_elements 2\n"
    "objects 1 { object o { defaults { pos 10 10 size 20 30 opacity 128 }\n"
    "  anim go obj_pos { 3 0 0 100 0 200 0 }\n"
    "  anim once obj_pos_op { 2 2 0 0 40 40 0 255 } } }\n"
    "sprites 1 { total_vertices 4\n"
    "  sprite s { defaults { rows 2 cols 2 texture glow\n"
    "    vertices { 0.5 0.5 10.5 0.5 0.5 10.5 10.5 10.5  0 0 1 0 0 1 1 1\n"
    "      0xFF804020 0xFF804020 0xFF804020 0xFF804020 } }\n"
    "    anim go sp_pos { 3 0 0 10 0 0 10 10 10  100 0 110 0 100 10 110 10  200 0 210 0 200 10 210 10 }\n"
    "    visible_on once } }\n";

TEST_F(EffectTest, DefinitionsConvertFromTheirBaseResolution) {
    Texture("glow", 64, 64);
    {
        SpriteEffectDef d;
        // A file with no elements at all is valid. Only a missing total is an error, as the broken
        // definitions further down show.
        EXPECT_TRUE(Read(d, "total_elements 0"));
        EXPECT_EQ(d.animCount + d.objectCount + d.spriteCount, 0u);
    }
    // The screen size, the base resolution expected when the file names none, and the expected
    // places of the objects at 640 and 641.
    struct Res {
        int w, h;
        float baseW, baseH, x640, x641;
    };
    // Both screens scale by 0.8, so 640 becomes 512. The object at 641 shows the difference: 641 x
    // 0.8 = 512.8 stays a fraction at 1280 x 720, and loses it at 1024 x 768.
    for (const Res& r : {Res{1280, 720, 1280, 720, 512, 512.8f}, Res{1024, 768, 1280, 960, 512, 512}}) {
        SetScreen(r.w, r.h);
        SpriteEffectDef d;
        ASSERT_TRUE(Read(d, "total_elements 2 objects 2 { object a { defaults { pos 640 0 } }"
                            " object b { defaults { pos 641 0 } } }"));
        EXPECT_EQ(d.baseW, r.baseW);
        EXPECT_EQ(d.baseH, r.baseH);
        EXPECT_NEAR(d.objects[0].x, r.x640, 1e-3);
        EXPECT_NEAR(d.objects[1].x, r.x641, 1e-3) << r.w;
    }
    SetScreen(1024, 768);
    SpriteEffectDef d;
    ASSERT_TRUE(Read(d, "base_res 1024 768 total_elements 1 sprites 1 { total_vertices 1 sprite s { defaults {"
                        " texture glow vertices { 100 50 0.51 0.5 0xFF000000 } } } }"));
    // At its own base resolution nothing is scaled, but vertices move by half a pixel: 100 becomes
    // 99.5 and 50 becomes 49.5.
    EXPECT_FLOAT_EQ(d.vertices[0].x, 99.5f);
    EXPECT_FLOAT_EQ(d.vertices[0].y, 49.5f);
    // Texture coordinates are stored in steps of 1 / 2048 and are first snapped to a texel: 0.51 x
    // 64 = 32.64 goes to 33, and 33 x 32 = 1056.
    EXPECT_EQ(d.vertices[0].u, 1056);  // 33 / 64 of 2048
    SpriteEffectDef s;
    ASSERT_TRUE(Read(s, "base_res 1280 960 animations 1 { anim a { } } total_elements 2"
                        " objects 1 { object o { defaults { size 64 32 } } }"
                        " sprites 1 { total_vertices 1 sprite s { defaults { texture glow }"
                        " anim a sp_uv_col { 1 1 0.51 0 0xFF804020 } } } }"));
    // Sizes keep their fraction where positions lose it: 64 x 0.8 = 51.2.
    EXPECT_NEAR(s.objects[0].w, 51.2f, 1e-4);
    EXPECT_NEAR(s.objects[0].h, 25.6f, 1e-4);
    // Tracks are numbered with the objects first and the sprites after them. With one animation
    // and one object, index 1 is the sprite's track.
    const EffectTrack& tr = s.tracks[1];
    ASSERT_EQ(tr.uv.size(), 2u);
    EXPECT_EQ(tr.uv[0], 1044);  // 0.51 x 2048, unsnapped in a track
    EXPECT_EQ(tr.colour[0], 0xFF804020u);
}

TEST_F(EffectTest, AnimationsSortStablyAndKeepTheirLimits) {
    Texture("glow", 8, 8);
    SpriteEffectDef d;
    ASSERT_TRUE(Read(d, "animations 4 { anim b { cycle_time 0 } anim a { cycle_time -3 } anim b { mode looped }"
                        " anim c { mode again cycle_time 2.5 } } total_elements 0"));
    ASSERT_EQ(d.anims.size(), 4u);
    // The animations are sorted by name, so "a" comes first although it was declared second.
    EXPECT_STREQ(d.anims[0].name.CStr(), "a");
    EXPECT_EQ(d.FindAnim("b")->index, 0);  // the first declared of equals
    // A cycle time of zero or less is raised to a tiny positive value. Time advances by the
    // elapsed seconds over the cycle time, so zero would divide by zero.
    EXPECT_FLOAT_EQ(d.FindAnim("a")->cycleTime, 0.000001f);
    EXPECT_FLOAT_EQ(d.anims[1].cycleTime, 0.000001f);
    // After sorting, index 2 is the second "b", the looped one. Here mode 0 is "looped", and the
    // mode of "c", written as "again", reads as 1.
    EXPECT_EQ(d.anims[2].mode, 0);
    EXPECT_EQ(d.FindAnim("c")->mode, 1);
    EXPECT_FLOAT_EQ(d.FindAnim("c")->cycleTime, 2.5f);
    EXPECT_EQ(d.FindAnim("d"), nullptr);

    SpriteEffectDef c;
    ASSERT_TRUE(Read(c, "animations 1 { anim a { } } total_elements 1 objects 1 { object o { defaults { }"
                        " anim a obj_op { 2 3.9 0xFF804020 } } }"));
    // Opacity is a byte: 3.9 loses its fraction, and of 0xFF804020 only the lowest byte, 0x20, is
    // kept.
    EXPECT_EQ(c.tracks[0].opacity[0], 3);
    EXPECT_EQ(c.tracks[0].opacity[1], 0x20);
}

TEST_F(EffectTest, ClampXAloneClampsOnlyHorizontally) {
    const UiResourceHandle h = Texture("glow", 8, 8, true, true);
    SpriteEffectDef d;
    ASSERT_TRUE(Read(d, "total_elements 1 sprites 1 { total_vertices 1 sprite s { defaults { texture glow clampX } } }"));
    rend::Texture* t = manager->GetTextureByHandle(h);
    ASSERT_NE(t, nullptr);
    // The setting is read from the texture and not from the sprite: reading the definition has
    // changed the texture it names.
    EXPECT_FALSE(UiTextureWrapsU(t));
    EXPECT_TRUE(UiTextureWrapsV(t));
}

TEST_F(EffectTest, BrokenDefinitionsAreRefusedWithAnError) {
    // Held here: a run-time texture goes with the last definition using it.
    const UiResourceHandle glow = Texture("glow", 8, 8);
    // The extra reference keeps the texture alive while definitions that name it come and go.
    // Otherwise a later case could fail for want of the texture and not for its own mistake.
    ASSERT_TRUE(manager->ReferenceResourceHandle(glow));
    // A valid sprite, used at the very end to show that the reader still accepts a good text after
    // all the broken ones.
    const std::string sprite1 = "sprites 1 { total_vertices 4 sprite s { defaults { texture glow rows 2 cols 2 } } }";
    // Each text breaks one rule: a missing or disagreeing count, a count too high, an unknown
    // track or animation, a sprite without a texture, repeated defaults, an overlong name, or a
    // text that just stops. A grid of 2 x 2 needs 4 vertices, so a total of 3 is refused. The last
    // case is two literals joined into one, with no comma between them.
    const char* cases[] = {
        "",
        "animations 1 { anim a { } }",
        "total_elements 1 sprites 1 { sprite s { total_vertices 4 } }",
        "total_elements 1 sprites 1 { total_vertices 1 sprite s { defaults { rows 1 cols 1 } } }",
        "animations 1 { anim a { } } total_elements 1 objects 1 { object o { anim a sp_foo { } } }",
        "total_elements 300",
        "total_elements 40 objects 33 { }",
        "total_elements 0 objects 1 { }",
        "animations 1 { anim a { } anim b { } } total_elements 0",
        "total_elements 1 objects 1 { object a { } object b { } }",
        "animations 1 { anim a { } } total_elements 1 objects 1 { object o { visible_on z } }",
        "total_elements 1 objects 1 { object o { visible_on a } }",
        "total_elements 1 sprites 1 { total_vertices 4 sprite s { } }",
        "total_elements 1 sprites 1 { total_vertices 4 sprite s { defaults { texture glow } defaults { texture glow } } }",
        "total_elements 1 sprites 1 { total_vertices 3 sprite s { defaults { texture glow rows 2 cols 2 } } }",
        "total_elements 1 sprites 1 { total_vertices 70000 }",
        "animations 1 { anim a { } } total_elements 1 objects 1 { object o { anim a obj_pos { 0 } } }",
        "total_elements 1 objects 1 { object o { defaults { pos 1 2",
        "total_elements 1 objects 1 { object aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa { } }",
        "animations 1 { anim a { } } total_elements 1 sprites 1 { total_vertices 256 sprite s { defaults {"
        " texture glow rows 16 cols 16 } anim a sp_col { 1 } } }",
    };
    for (const char* text : cases) {
        // A new log and a new definition for each case, so that neither an error nor leftover data
        // of one case can count for the next.
        LogCapture log;
        SpriteEffectDef d;
        EXPECT_FALSE(Read(d, text)) << text;
        // The empty text must be refused too, but no error message is asked of it.
        if (*text) EXPECT_FALSE(log.Errors().empty()) << text;
    }
    SpriteEffectDef missing;
    missing.SetName("m");
    EXPECT_FALSE(missing.Load("ui\\fx\\missing.eff"));
    SpriteEffectDef ok;
    EXPECT_TRUE(Read(ok, "total_elements 1 " + sprite1));
}

TEST_F(EffectTest, TimeRunsLoopsEndsAndRunsBackwards) {
    Texture("glow", 64, 64);
    DefineEffect("mover", kMover);
    UiEffect* e = Spawn("mover");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsPaused());
    EXPECT_NEAR(e->Object(0)->x, 10, 1e-4);
    // An unknown name must fail without touching the pose: nothing plays, and the object stays at
    // its default x of 10.
    EXPECT_FALSE(e->StartAnimation("nope", 1.0f));
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_NEAR(e->Object(0)->x, 10, 1e-4);

    ASSERT_TRUE(e->StartAnimation("go", 1.0f));
    // Starting applies the first key at once, without waiting for an update.
    EXPECT_NEAR(e->Object(0)->x, 0, 1e-4);
    // The cycle lasts 2 seconds, so 2.5 seconds are 1.25 cycles, and the loop keeps the 0.25.
    e->Update(2.5f);
    EXPECT_NEAR(e->Time(), 0.25f, 1e-6);
    EXPECT_NEAR(e->Object(0)->x, 50, 1e-3);  // keys 0, 100, 200 at t 0.25
    e->Update(1.0f);                          // t 0.75: halfway between keys 1 and 2
    EXPECT_NEAR(e->Object(0)->x, 150, 1e-3);
    // The sprite has keys of its own, 100 and 200 for its first vertex. Halfway is 150, less the
    // half pixel taken off when the file was read.
    EXPECT_NEAR(e->Sprite(0)->vertices[0].x, 149.5f, 1e-3);
    EXPECT_TRUE(e->Sprite(0)->visible);
    EXPECT_STREQ(e->CurrentAnimationName(), "go");

    ASSERT_TRUE(e->StartAnimation("once", 1.0f));
    EXPECT_FALSE(e->Sprite(0)->visible == false);  // visible_on once
    // Five times the length of an animation that does not loop. The time stops at kEffectMaxTime
    // and the pose stays there, so x is 40 times that value and not something beyond the last key.
    e->Update(5.0f);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_FLOAT_EQ(e->Time(), kEffectMaxTime);
    EXPECT_NEAR(e->Object(0)->x, 40 * kEffectMaxTime, 1e-3);
    EXPECT_STREQ(e->CurrentAnimationName(), "");
    EXPECT_TRUE(e->IsPaused());
    const float x = e->Object(0)->x;
    e->Update(1.0f);
    // An exact comparison: an update after the end must not evaluate anything that could shift the
    // value.
    EXPECT_EQ(e->Object(0)->x, x);
    // The current name is empty by now, yet the effect still knows which animation ended and plays
    // it again from zero.
    e->RestartAnimation();
    EXPECT_TRUE(e->IsPlaying());
    EXPECT_EQ(e->Time(), 0.0f);

    // A negative speed starts at the far end and finishes at zero, the mirror of the forward run.
    ASSERT_TRUE(e->StartAnimation("once", -1.0f));
    EXPECT_FLOAT_EQ(e->Time(), kEffectMaxTime);
    e->Update(3.0f);
    EXPECT_FALSE(e->IsPlaying());
    EXPECT_EQ(e->Time(), 0.0f);
    // Times set from outside are held to the same upper limit.
    e->SetAnimationTime(2.0f);
    EXPECT_FLOAT_EQ(e->Time(), kEffectMaxTime);

    // A fast backward loop never indexes keys before the track.
    ASSERT_TRUE(e->StartAnimation("go", -1.0e7f));
    // With the speed of -1e7 and a step of 1e6 the time moves by 5e12 cycles, far outside the
    // integer range and the precision of a float. The negative step turns the direction round as
    // well.
    for (float dt : {0.3f, 1.7f, 1.0e6f, -5.0f}) {
        e->Update(dt);
        EXPECT_GE(e->Time(), 0.0f);
        EXPECT_LE(e->Time(), kEffectMaxTime);
    }
    // Any comparison with NaN is false, so this check fails if the NaN ever gets into the time.
    e->Update(std::nanf(""));
    EXPECT_LE(e->Time(), kEffectMaxTime);
    // An infinite speed is refused when the animation starts, so it cannot reach the time
    // arithmetic.
    EXPECT_FALSE(e->StartAnimation("go", std::numeric_limits<float>::infinity()));
}

// Builds one small effect for every kind of track and checks each component twice over: it takes
// the key's value if the kind writes it and keeps its default if not.
TEST_F(EffectTest, WritersTouchOnlyTheirComponents) {
    Texture("glow", 8, 8);
    int32_t n = 0;
    const EffectTrackKind* kinds = EffectTrackKinds(n);
    // The table's size is pinned. A kind added to the table must satisfy the loop below, and this
    // number must be raised with it.
    ASSERT_EQ(n, 43);
    for (int32_t k = 0; k < n; ++k) {
        const EffectTrackKind& kind = kinds[k];
        // A track lists the key counts of all its components first and then their data in the same
        // order, so the two parts are collected apart and joined afterwards.
        std::string counts, data;
        if (kind.object) {
            // The comma joins both additions into one statement, so the if governs the count and
            // the data together.
            if (kind.pos) counts += " 1", data += " 300 400";
            if (kind.op) counts += " 1", data += " 7";
        } else {
            if (kind.pos) counts += " 1", data += " 300.5 400.5";
            if (kind.uv) counts += " 1", data += " 0.5 0.25";
            if (kind.col) counts += " 1", data += " 0x11223344";
        }
        const std::string track = std::string(kind.keyword) + " {" + counts + data + " }";
        // The element that is not being tested gets a visible_on instead of a track, so any change
        // in its values would have to come from the wrong writer.
        DefineEffect("w" + std::to_string(k),
                     std::string("base_res 1024 768 animations 1 { anim a { } } total_elements 2") +
                         " objects 1 { object o { defaults { pos 1 2 opacity 9 } " + (kind.object ? "anim a " + track : "visible_on a") +
                         " } } sprites 1 { total_vertices 1 sprite s { defaults { texture glow vertices { 5.5 6.5 0 0 0xFF000000 } } " +
                         (kind.object ? "visible_on a" : "anim a " + track) + " } }");
        UiEffect* e = Spawn(("w" + std::to_string(k)).c_str());
        ASSERT_NE(e, nullptr) << kind.keyword;
        ASSERT_TRUE(e->StartAnimation("a", 1.0f));
        const EffectObject& o = *e->Object(0);
        const Quad2DVertex& v = e->Sprite(0)->vertices[0];
        EXPECT_EQ(o.x, kind.object && kind.pos ? 300.0f : 1.0f) << kind.keyword;
        EXPECT_EQ(o.opacity, kind.object && kind.op ? 7 : 9) << kind.keyword;
        // The key 300.5 loses its fraction and then half a pixel, which gives 299.5. The default
        // 5.5 becomes 4.5 in the same way.
        EXPECT_EQ(v.x, !kind.object && kind.pos ? 299.5f : 4.5f) << kind.keyword;
        // In steps of 1 / 2048, the key 0.5 is 1024 and 0.25 is 512.
        EXPECT_EQ(v.u, !kind.object && kind.uv ? 1024 : 0) << kind.keyword;
        EXPECT_EQ(v.v, !kind.object && kind.uv ? 512 : 0) << kind.keyword;
        EXPECT_EQ(v.colour, !kind.object && kind.col ? 0x11223344u : 0xFF000000u) << kind.keyword;
    }
}

TEST_F(EffectTest, KeyedValuesInterpolateStepAndHoldConstants) {
    Texture("glow", 8, 8);
    // Four vertices shared by four sprites, one each. Every sprite uses another sort of track:
    // interpolated coordinates, interpolated colour, stepped coordinates, and constants of which
    // only the first key counts.
    DefineEffect("keys", "base_res 1024 768 animations 1 { anim a { cycle_time 1 } } total_elements 4"
                         " sprites 4 { total_vertices 4"
                         " sprite u { defaults { texture glow } anim a sp_uv { 2 0 0 1 0 } }"
                         " sprite c { defaults { texture glow } anim a sp_col { 2 0 0xFFFFFFFF } }"
                         " sprite d { defaults { texture glow } anim a sp_uvd { 4 0 0 0.25 0 0.5 0 0.75 0 } }"
                         " sprite k { defaults { texture glow } anim a sp_posc_colc { 2 2 10 10 90 90 5 6 } } }");
    UiEffect* e = Spawn("keys");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->StartAnimation("a", 1.0f));
    e->Update(0.5f);
    EXPECT_EQ(e->Sprite(0)->vertices[0].u, 1024);       // 0 .. 2048 at f 0.5
    // Each byte is blended by itself and loses its fraction: 0xFF x 0.5 = 127.5 gives 0x7F.
    EXPECT_EQ(e->Sprite(1)->vertices[0].colour, 0x7F7F7F7Fu);  // bytes 0 .. 0xFF at f 0.5
    // The stepped track has four keys, starting at 0, 0.25, 0.5 and 0.75. At time 0.5 the third
    // one holds, and 0.5 x 2048 = 1024.
    EXPECT_EQ(e->Sprite(2)->vertices[0].u, 1024);       // key 2
    // The second key, 90, plays no part although the time is halfway: the value is the first key,
    // 10, less half a pixel.
    EXPECT_NEAR(e->Sprite(3)->vertices[0].x, 9.5f, 1e-4);  // key 0 only
    EXPECT_EQ(e->Sprite(3)->vertices[0].colour, 5u);
    e->SetAnimationTime(0.25f);
    // Setting the time is followed by an update of zero length, which evaluates the tracks without
    // moving the time on.
    e->Update(0.0f);
    EXPECT_EQ(e->Sprite(2)->vertices[0].u, 512);  // key 1 from t 0.25
    e->SetAnimationTime(0.4999f);
    e->Update(0.0f);
    // Just before 0.5 the second key still holds in full. Interpolated coordinates would already
    // be close to 1024.
    EXPECT_EQ(e->Sprite(2)->vertices[0].u, 512);
}

TEST_F(EffectTest, SpritesDrawTheirGridTintedIntoTheBatch) {
    // The resource covers only the right half of its texture, x 32 .. 64 of 64, so a sprite's u of
    // 0 .. 1 has to be mapped into 0.5 .. 1.
    const UiResourceHandle half = Texture("half", 64, 64, false, false, UiRect{32, 0, 32, 64});
    ASSERT_NE(half, -1);
    Texture("glow", 8, 8);
    // The vertices add up to 6 + 5 + 1 = 12. A grid has (rows - 1) x (cols - 1) cells, so the
    // first sprite gives two quads, while the single row and the single vertex give none.
    DefineEffect("grid", "base_res 1024 768 total_elements 3 sprites 3 { total_vertices 12"
                         " sprite g { defaults { texture half rows 2 cols 3 vertices {"
                         " 0.5 0.5 10.5 0.5 20.5 0.5 0.5 10.5 10.5 10.5 20.5 10.5"
                         " 0 0 0.5 0 1 0 0 1 0.5 1 1 1"
                         " 0xFF804020 0xFF804020 0xFF804020 0xFF804020 0xFF804020 0xFF804020 } } }"
                         " sprite line { defaults { texture glow rows 1 cols 5 } }"
                         " sprite add { defaults { texture glow blend color_add rows 1 cols 1 } } }");
    UiEffect* e = Spawn("grid");
    ASSERT_NE(e, nullptr);
    e->SetPos(100, 50);
    e->SetAlpha(0x80);
    // Marks the place in the recording, so that Quads and Commands tell only of what comes after.
    Mark();
    e->Render();
    const std::vector<QuadSeen> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    // The vertices of a quad run round it: top left, top right, bottom right, bottom left. The
    // grid itself is stored row by row, so this order shows that the drawing rearranged it.
    const Quad2DVertex* v = GetQuad2DBuffer().vertices + m_quadStart;
    // The effect's x of 100 plus the vertex at -0.5. The next column is at 100 + 9.5 = 109.5, and
    // the second quad starts there.
    EXPECT_FLOAT_EQ(v[0].x, 99.5f);  // half-pixel shifted when read
    EXPECT_FLOAT_EQ(v[1].x, 109.5f);
    EXPECT_FLOAT_EQ(v[2].x, 109.5f);
    EXPECT_FLOAT_EQ(v[2].y, 59.5f);
    EXPECT_FLOAT_EQ(v[3].x, 99.5f);
    EXPECT_EQ(v[0].u, 1024);  // the resource's area 0.5 .. 1
    // The middle column has u 0.5, which is 0.75 within the resource's half, and 0.75 x 2048 =
    // 1536.
    EXPECT_EQ(v[1].u, 1536);
    EXPECT_EQ(v[5].u, 2048);
    // The effect's alpha of 0x80 scales the vertex's 0xFF down to 0x80 and leaves the three colour
    // bytes as they are.
    EXPECT_EQ(v[0].colour, 0x80804020u);
    EXPECT_FLOAT_EQ(v[4].x, 109.5f);
    EXPECT_EQ(drawer->BlendDepth(), 0);
}

TEST_F(EffectTest, BlendModesOtherThanNormalPushAndPop) {
    Texture("glow", 8, 8);
    DefineEffect("b", "base_res 1024 768 total_elements 2 sprites 2 { total_vertices 8"
                      " sprite n { defaults { texture glow rows 2 cols 2 } }"
                      " sprite a { defaults { texture glow blend color_add rows 2 cols 2 } } }");
    UiEffect* e = Spawn("b");
    ASSERT_NE(e, nullptr);
    Mark();
    // Only one sprite is visible in each pass, so any push that is recorded belongs to that
    // sprite's blend mode.
    e->Sprite(1)->visible = false;
    e->Render();
    EXPECT_EQ(CountOps(Commands(), rend::kOpPushState), 0);
    Mark();
    e->Sprite(1)->visible = true;
    e->Sprite(0)->visible = false;
    e->Render();
    EXPECT_EQ(CountOps(Commands(), rend::kOpPushState), 1);
    EXPECT_EQ(CountOps(Commands(), rend::kOpPopState), 1);
    EXPECT_EQ(Quads().size(), 1u);
    EXPECT_EQ(drawer->BlendDepth(), 0);
}

TEST_F(EffectTest, PoolsFromScriptsOwnOnlyWhatTheyAdd) {
    Texture("glow", 8, 8);
    DefineEffect("fx", "total_elements 0");
    // `free` is spawned by the script and belongs to it, so pools that hold it may drop it but not
    // destroy it. `added` belongs to p, and removing it there destroys it and takes it out of q as
    // well. Pushing the same effect twice gives the same index. The swap with index 5 and the
    // negative Reserve must do nothing.
    ASSERT_TRUE(Run("p = UI_CreateUiEffectsPool(4)\n"
                    "q = UI_CreateUiEffectsPool()\n"
                    "free = UI_SpawnEffect('fx', 7, Vec3(10, 20, 0))\n"
                    "pos = free:GetPos() owner = free:GetOwner()\n"
                    "i1 = p:PushEffect(free) i2 = p:PushEffect(free) n1 = p:GetNumEffects()\n"
                    "p:RemoveEffectById(0) alive = free:GetName()\n"
                    "added = p:AddEffect('fx', 3) n2 = p:GetNumEffects()\n"
                    "q:PushEffect(added) q:PushEffect(free)\n"
                    "free:SetAlpha(300) alpha = free:GetAlpha()\n"
                    "notfx = p:AddEffect('glow', 0)\n"
                    "p:RemoveEffectById(0) nq = q:GetNumEffects()\n"
                    "p:PushEffect(free) p:AddEffect('fx', 1) p:Clear() n3 = p:GetNumEffects() still = free:GetOwner()\n"
                    "q:Reserve(-1) q:SwapEffects(0, 5)\n"
                    "UI_DestroyEffect(free) nq2 = q:GetNumEffects()\n"
                    "UI_DestroyUiEffectsPool(p) UI_DestroyUiEffectsPool(q)\n"))
        << g_scriptServer.GetLastError();
    ScriptDict g = g_scriptServer.Globals();
    // The starting values differ from the expected ones, so a global that the script failed to set
    // makes its check fail.
    int i1 = -1, i2 = -1, n1 = 0, n2 = 0, n3 = -1, nq = -1, nq2 = -1, owner = 0, alpha = 0, still = 0;
    g.GetInt("i1", i1), g.GetInt("i2", i2), g.GetInt("n1", n1), g.GetInt("n2", n2), g.GetInt("n3", n3);
    g.GetInt("nq", nq), g.GetInt("nq2", nq2), g.GetInt("owner", owner), g.GetInt("alpha", alpha);
    g.GetInt("still", still);
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 0);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(n2, 1);
    EXPECT_EQ(owner, 7);
    EXPECT_EQ(still, 7);  // Clear left the pushed effect alive
    // Alpha is kept as a byte: 300 - 256 = 44.
    EXPECT_EQ(alpha, 44);
    // "glow" is the name of a texture, not of an effect, so adding it gives nil and not an object.
    EXPECT_EQ(g.GetFieldType("notfx"), kScriptNil);
    EXPECT_EQ(nq, 1);   // the added effect left q when p destroyed it
    EXPECT_EQ(n3, 0);
    EXPECT_EQ(nq2, 0);  // and the free one when the script destroyed it
    const char* name = nullptr;
    EXPECT_TRUE(g.GetString("alive", name));
    EXPECT_STREQ(name, "fx");
}

TEST_F(EffectTest, ObjectsPushTheirChangesThroughLinks) {
    Texture("glow", 8, 8);
    DefineEffect("link", "base_res 1024 768 total_elements 1 objects 1 { object o { defaults { pos 10 10 size 20 30"
                         " opacity 128 } } }");
    UiEffect* e = Spawn("link");
    ASSERT_NE(e, nullptr);
    // The object's screen point is the effect's position plus its own: (100 + 10, 50 + 10) = (110,
    // 60). The links below push that point.
    e->SetPos(100, 50);
    Wnd* parent = NewWindow("parent", {200, 100, 400, 300});
    Wnd* w = NewWindow("child", {1, 2, 33, 44}, parent);
    Wnd* top = NewWindow("top", {0, 0, 5, 5});
    ASSERT_TRUE(w && top);
    ASSERT_TRUE(e->LinkWnd("o", w->GetUiHandle(), kEffPosition));
    // A window's rectangle is relative to its parent, so the parent's (200, 100) is taken off: 110
    // - 200 = -90 and 60 - 100 = -40. The size stays, since only the position is linked.
    ExpectRectNear(w->GetRect(), -90, -40, 33, 44);
    ASSERT_TRUE(e->LinkWnd("o", top->GetUiHandle(), kEffPosition));
    ExpectRectNear(top->GetRect(), 110, 60, 5, 5);
    e->Object(0)->SetPos(20, 10);
    EXPECT_FLOAT_EQ(top->GetRect().x, 120);
    // The move is 0.02 on both axes, and 0.02 x 0.02 x 2 = 0.0008 is below the limit. Such a move
    // is dropped altogether: the object does not store it either.
    e->Object(0)->SetPos(20.02f, 10.02f);  // within 0.001 squared: no push
    EXPECT_FLOAT_EQ(top->GetRect().x, 120);
    EXPECT_FLOAT_EQ(e->Object(0)->x, 20);
    ASSERT_TRUE(e->LinkWnd("o", top->GetUiHandle(), kEffSize));  // relinked: only the size
    e->Object(0)->SetPos(30, 10);
    // The position is still the one from before the relink, although the object has moved to 30,
    // while the size was pushed at once.
    ExpectRectNear(top->GetRect(), 120, 60, 20, 30);
    ASSERT_TRUE(e->LinkWnd("o", top->GetUiHandle(), kEffPosition | kEffSize));
    e->Object(0)->SetPos(10, 10);
    // Scale works on both the object's offset and its size: x is 100 + 2 x 10 = 120, y is 50 + 2 x
    // 10 = 70, and 20 x 30 becomes 40 x 60.
    e->SetScale(2, 2);
    ExpectRectNear(top->GetRect(), 120, 70, 40, 60);
    ASSERT_TRUE(e->LinkWnd("o", top->GetUiHandle(), kEffVisible));
    e->Object(0)->SetVisible(false);
    // The lowest style bit means hidden, so it is set when the object turns invisible.
    EXPECT_TRUE(top->GetStyle() & 1u);
    e->Object(0)->SetVisible(true);
    EXPECT_FALSE(top->GetStyle() & 1u);

    WndLayer* layer = top->CreateLayer(kLayerTexture, 0, 0);
    ASSERT_NE(layer, nullptr);
    layer->SetColor(0xFF123456u);
    e->SetScale(1, 1);
    e->SetAlpha(128);
    ASSERT_TRUE(e->LinkLayer("o", top->GetUiHandle(), 0, kEffOpacity | kEffPosition));
    // The effect's alpha and the object's opacity multiply: 128 x 128 / 255 is about 64, or 0x40.
    // Only the top byte of the layer's colour is replaced.
    EXPECT_EQ(layer->colour, 0x40123456u);
    // A layer's rectangle is relative to its window, so the screen x of 110 is reduced by the
    // window's own x.
    EXPECT_NEAR(layer->rect.x, 110 - top->GetRect().x, 1e-3);
    // The ways for a link to be refused: a negative layer index, no window, an index without a
    // layer, and an object name that the effect does not have.
    EXPECT_FALSE(e->LinkLayer("o", top->GetUiHandle(), -1, kEffOpacity));
    EXPECT_FALSE(e->LinkLayer("o", kUiHandleNone, 0, kEffOpacity));
    EXPECT_FALSE(e->LinkLayer("o", top->GetUiHandle(), 5, kEffOpacity));
    EXPECT_FALSE(e->LinkWnd("o", kUiHandleNone, kEffOpacity));
    EXPECT_FALSE(e->LinkWnd("none", top->GetUiHandle(), kEffOpacity));

    // An empty object name does not limit the search to one object. The link to this window goes,
    // and the child's link is left alone.
    e->UnlinkWnd("", top->GetUiHandle());
    EXPECT_TRUE(e->Object(0)->wndLinks.size() == 1);  // w's link stays
    const UiRect before = top->GetRect();
    e->SetPos(300, 300);
    ExpectRectNear(top->GetRect(), before.x, before.y, before.w, before.h);
    // The link to this window still stands when the window is removed, and the push after it has
    // to cope with that.
    manager->RemoveUiObj(w->GetUiHandle());
    e->SetPos(0, 0);  // a destroyed window receives nothing
}

TEST_F(EffectTest, AWindowCallbackMayClearUnlinkOrDestroyInsideAPush) {
    Texture("glow", 8, 8);
    DefineEffect("mv", "base_res 1024 768 animations 1 { anim go { mode looped cycle_time 1 } } total_elements 1"
                       " objects 1 { object o { defaults { } anim go obj_pos { 2 0 0 100 0 } } }");
    // The window's script moves along with the effect: its callback runs
    // inside the pool's update, in the middle of the object's push.
    const char* hooks[] = {"pool:Clear()", "fx:UnlinkWnd(H, '')", "pool:RemoveEffect(fx)", "UI_DestroyEffect(fx)"};
    // How many of the pool's two effects each hook leaves: clearing takes both, unlinking none,
    // and removing or destroying only the effect that is being updated.
    const int left[] = {0, 2, 1, 1};
    for (int k = 0; k < 4; ++k) {
        Wnd* w = NewWindow(("hook" + std::to_string(k)).c_str(), {0, 0, 10, 10});
        ASSERT_NE(w, nullptr);
        // HOOKED is set before the hook runs, so a callback that the hook itself causes returns at
        // once and does not run the hook again.
        ASSERT_TRUE(Run("UI = UI or {} UI.hook" + std::to_string(k) + " = { F_OnScreenPosChanged = function(self, x, y)"
                        " if HOOKED then return end HOOKED = true " + hooks[k] + " end }"));
        ASSERT_TRUE(w->SetupWndInheritance(("UI.hook" + std::to_string(k)).c_str()));
        UiEffectsPool pool;
        // The last hook destroys the effect from the script, so that effect is spawned by the
        // script. The pool gets it by PushEffect and does not own it, unlike the effects of the
        // other rounds.
        UiEffect* e = k == 3 ? nullptr : pool.AddEffect("mv", 0);
        if (k == 3) ASSERT_TRUE(Run("fx = UI_SpawnEffect('mv', 0)"));
        SetGlobal("pool", &pool);
        if (e) SetGlobal("fx", e);
        // The second effect is there so that the pool still has one to update after the first has
        // gone. In scripts LinkWnd takes the window before the object's name, the other way round
        // from the C++ method.
        ASSERT_TRUE(Run("H = " + std::to_string(w->GetUiHandle()) + " HOOKED = false"
                        " if pool:GetEffectId(fx) < 0 then pool:PushEffect(fx) end pool:AddEffect('mv', 0)"
                        " fx:StartAnimation('go') fx:LinkWnd(H, 'o', 2) HOOKED = false"))
            << g_scriptServer.GetLastError();
        // Each update moves the object by a quarter of its 100 units. The window moves with it,
        // and that calls the script back in the middle of the push.
        pool.Update(0.25f);
        pool.Update(0.25f);
        EXPECT_EQ(pool.Count(), left[k]) << hooks[k];
        bool hooked = false;
        g_scriptServer.Globals().GetBool("HOOKED", hooked);
        EXPECT_TRUE(hooked) << hooks[k];
    }
}

TEST_F(EffectTest, AnEffectLayerTargetMovesAndFadesItsEffects) {
    Texture("glow", 8, 8);
    DefineEffect("o", "base_res 1024 768 total_elements 1 objects 1 { object o { defaults { pos 10 10 opacity 128 } } }");
    Wnd* w = NewWindow("fx", {0, 0, 100, 100});
    auto* layer = AddLayer<UiEffectLayer>(w, kLayerEffect, 0, "{ }");
    ASSERT_NE(layer, nullptr);
    // Two effects in the layer's own pool, so the test can tell that a push to the layer reaches
    // each of them and not just the first.
    UiEffect* a = layer->Pool()->AddEffect("o", w->GetUiHandle());
    UiEffect* b = layer->Pool()->AddEffect("o", w->GetUiHandle());
    ASSERT_TRUE(a && b);
    UiEffect* driver = Spawn("o");
    driver->SetPos(100, 50);
    ASSERT_TRUE(driver->LinkLayer("o", w->GetUiHandle(), 0, kEffPosition | kEffOpacity));
    // The driver's object is at (100 + 10, 50 + 10) on screen, and the layer hands this point and
    // the opacity of 128 on to its effects.
    EXPECT_EQ(a->X(), 110);
    EXPECT_EQ(b->Y(), 60);
    EXPECT_EQ(b->Colour() >> 24, 128u);
    // An object linked to the layer holding its own effect stops there.
    ASSERT_TRUE(a->LinkLayer("o", w->GetUiHandle(), 0, kEffPosition));
    // Moving the effect moves its object to 5 + 10 = 15, which is pushed to the layer and would
    // come back to this very effect as a new position. X staying at 5 shows that the circle is
    // cut.
    a->SetPos(5, 5);
    EXPECT_EQ(a->X(), 5);
}

TEST_F(EffectTest, StreamsFromScripts) {
    const UiResourceHandle tex = Texture("t", 8, 8);
    UiVertexStream s;
    SetGlobal("s", &s);
    // A quad pushed at size 6 goes to the next whole quad below, vertices 4 .. 7, and the size
    // grows by four to 10, so vertices 8 and 9 stay zero. Popping three quads asks for 12 of 10
    // and stops at zero. The last pop of 1073741824 quads would be 2 to the 32nd vertices, which
    // is 0 in 32 bits, so a wrapped product would remove nothing.
    ASSERT_TRUE(Run("cap0 = s:GetCapacity()\n"
                    "s:PushQuad(Quat(1, 2, 30, 40), 4278190335, 0, 0, 1, 1)\n"
                    "n1 = s:GetSize() r = s:GetQuadRect(0)\n"
                    "s:Clear() s:SetSize(6) s:PushQuad(Quat(5, 5, 5, 5), 1, 0, 0, 1, 1)\n"
                    "n2 = s:GetSize() r1 = s:GetQuadRect(1) c8 = s:GetColor(8) c9 = s:GetColor(9)\n"
                    "s:PopQuads(3) n3 = s:GetSize()\n"
                    "s:SetSize(3) cap = s:GetCapacity() s:SetTcs(0, 0.5, 0.25) u = s:GetU(0) v = s:GetV(0)\n"
                    "bad = s:GetU(3) s:SetColor(99, 1) s:SetColorOnRange(2, 5, 1) s:SwapQuads(0, 4)\n"
                    "s:SetCapacity(-1) s:PopQuads(1073741824)\n"
                    "s:SetTexture(" + std::to_string(tex) + ") s:SetTexture(" + std::to_string(tex) + ")\n"))
        << g_scriptServer.GetLastError();
    ScriptDict g = g_scriptServer.Globals();
    int cap0 = -1, n1 = 0, n2 = 0, n3 = -1, c8 = -1, c9 = -1, cap = 0;
    g.GetInt("cap0", cap0), g.GetInt("n1", n1), g.GetInt("n2", n2), g.GetInt("n3", n3), g.GetInt("cap", cap);
    g.GetInt("c8", c8), g.GetInt("c9", c9);
    EXPECT_EQ(cap0, 0);
    EXPECT_EQ(n1, 4);
    Quat r, r1;
    ASSERT_TRUE(g.GetQuat("r", r));
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.z, 30);
    EXPECT_EQ(r.w, 40);
    EXPECT_EQ(n2, 10);
    ASSERT_TRUE(g.GetQuat("r1", r1));
    EXPECT_EQ(r1.x, 5);
    EXPECT_EQ(c8, 0);
    EXPECT_EQ(c9, 0);
    EXPECT_EQ(n3, 0);
    EXPECT_GE(cap, 3);
    float u = 0, v = 0;
    g.GetFloat("u", u), g.GetFloat("v", v);
    // Reading back is not the exact inverse of storing: 0.5 returns as 16384 / 32767 and 0.25 as
    // 8192 / 32767.
    EXPECT_FLOAT_EQ(u, 0.50001526f);
    EXPECT_FLOAT_EQ(v, 0.25000763f);
    // With three vertices, index 3 is one past the end and reads as nil.
    EXPECT_EQ(g.GetFieldType("bad"), kScriptNil);
    EXPECT_EQ(s.GetNumVertices(), 0);  // the huge pop clamped
    // The same texture was set twice and must be counted once for the stream.
    EXPECT_EQ(Refs(tex), 2);           // the store's and the stream's
    s.SetTexture(kUiResourceNone);
    // Setting no texture gives the stream's reference back.
    EXPECT_EQ(Refs(tex), 1);
}

TEST_F(EffectTest, DrawersStreamsAndPacketsAreReleasedOnlyOnce) {
    // This stream belongs to a layer, not to the drawer. The script tries to release it along with
    // the two objects that the drawer did create.
    UiVertexStreamLayer layer;
    SetGlobal("ls", layer.GetVertexStream());
    // Starts before the script runs, so that the error of the refused release is caught.
    LogCapture log;
    ASSERT_TRUE(Run("d = SystemGetGlobalObject('UiDrawer')\n"
                    "s = d:CreateVertexStream() p = d:CreatePacketDrawing()\n"
                    "s:PushVertex(Vec3(1, 2, 0), 1, 0, 0) n = s:GetSize()\n"
                    "d:ReleaseVertexStream(s) d:ReleasePacketDrawing(p)\n"
                    "d:ReleaseVertexStream(ls)\n"))
        << g_scriptServer.GetLastError();
    int n = 0;
    g_scriptServer.Globals().GetInt("n", n);
    // PushVertex adds a single vertex, so the size need not be a multiple of four.
    EXPECT_EQ(n, 1);
    ASSERT_EQ(log.Errors().size(), 1u);  // the layer's stream stays
    EXPECT_NE(layer.Stream(), nullptr);
}

class PacketTest : public EffectTest {
protected:
    // The base goes first because textures and script globals need a running manager and script
    // server.
    void SetUp() override {
        EffectTest::SetUp();
        tex = Texture("tex", 8, 8, false, false, {}, 0xFFFFFFFFu);
        mask = Texture("mask", 8, 8);
        SetGlobal("p", &packets);
        ASSERT_TRUE(Run("TEX = " + std::to_string(tex) + " MASK = " + std::to_string(mask)));
    }
    // A member of the fixture and not an object made by a script, so the tests can call Draw on it
    // directly as well as through the global p.
    UiPacketDrawing packets;
    UiResourceHandle tex = -1, mask = -1;
};

TEST_F(PacketTest, ReplaysStateAndDrawsInOrder) {
    Mark();
    // An empty list must record nothing at all, not even a blend pushed and popped again.
    packets.Draw();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(drawer->BlendDepth(), 0);

    Mark();
    ASSERT_TRUE(Run("p:PushTexture(TEX) p:Draw()")) << g_scriptServer.GetLastError();
    // A texture drawn before any rectangle was given may give a quad, but one without area.
    for (const QuadSeen& q : Quads()) EXPECT_EQ(q.w * q.h, 0.0f);  // no rectangle yet

    // The colour is 0xFF00FF00 written in decimal. The Texture packet comes last because it draws
    // with the state collected so far.
    ASSERT_TRUE(Run("p:Reset() p:PushColor(4278255360) p:PushRect(Quat(10, 20, 30, 40)) p:PushTexture(TEX)"));
    Mark();
    ASSERT_TRUE(Run("p:Draw()"));
    std::vector<QuadSeen> q = Quads();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].x, 10);
    EXPECT_EQ(q[0].h, 40);
    EXPECT_EQ(q[0].colour, 0xFF00FF00u);
    EXPECT_EQ(q[0].u0, 0);
    // Without a UV packet the quad shows the whole texture, 0 .. 2048.
    EXPECT_EQ(q[0].u1, 2048);
    EXPECT_EQ(drawer->BlendDepth(), 0);

    // Packet 1 is the rectangle. Setting a colour there must neither change its kind nor harm its
    // numbers, and a swap out of range or a pop of nothing leaves all three packets.
    ASSERT_TRUE(Run("p:SetColor(4278190335, 1) c = (p:GetColor(1) == 4294967295) r = p:GetRect(1)\n"
                    "p:SwapItems(0, 5) n = p:GetSize() p:PopItems(0) m = p:GetSize()"));
    ScriptDict g = g_scriptServer.Globals();
    int n = 0, m = 0;
    bool c = false;
    g.GetBool("c", c), g.GetInt("n", n), g.GetInt("m", m);
    EXPECT_TRUE(c);  // packet 1 is a Rect: the colour default
    EXPECT_EQ(n, 3);
    EXPECT_EQ(m, 3);
    Quat r;
    ASSERT_TRUE(g.GetQuat("r", r));
    EXPECT_EQ(r.x, 10);

    // Blend mode 2 first is the default; 5 twice switches once.
    ASSERT_TRUE(Run("p:Reset() p:PushBlendMode(2) p:PushBlendMode(5) p:PushBlendMode(5)"
                    " p:PushAngle(0.0005) p:PushRect(Quat(0, 0, 8, 8)) p:PushTexture(TEX)"));
    Mark();
    packets.Draw();
    q = Quads();
    ASSERT_EQ(q.size(), 1u);
    // An angle of 0.0005 counts as none: the quad keeps its exact corner and width.
    EXPECT_EQ(q[0].x, 0);  // not turned
    EXPECT_EQ(q[0].w, 8);
    EXPECT_EQ(drawer->BlendDepth(), 0);
}

TEST_F(PacketTest, GettersOfAnotherKindGiveTheDefault) {
    // Asks one Rect packet for everything it is not, and also reads index 9, which does not exist.
    // Each answer must be a usable default and not an error.
    ASSERT_TRUE(Run("p:PushRect(Quat(1, 2, 3, 4)) p:SetColor(4278255360, 0) c = (p:GetColor(0) == 4294967295)"
                    " uv = p:GetTextureUV(0) b = p:GetBlendMode(0) t = p:GetTexture(9) r = p:GetRect(0)"));
    ScriptDict g = g_scriptServer.Globals();
    bool c = false;
    int b = 0, t = 0;
    g.GetBool("c", c), g.GetInt("b", b), g.GetInt("t", t);
    EXPECT_TRUE(c);
    // The defaults: blend mode 2, no texture (-1), and a UV rectangle reaching to 1.
    EXPECT_EQ(b, 2);
    EXPECT_EQ(t, -1);
    Quat uv, r;
    ASSERT_TRUE(g.GetQuat("uv", uv));
    EXPECT_EQ(uv.z, 1);
    ASSERT_TRUE(g.GetQuat("r", r));
    EXPECT_EQ(r.w, 4);
}

TEST_F(EffectTest, StreamLayersPlaceAndFollowTheirWindow) {
    Texture("t128", 128, 64);
    Wnd* w = NewWindow("w", {100, 100, 300, 200});
    bool ok = false;
    // The first quad gives "rect", which is scaled with the screen, and the second "rectAbs",
    // which is not. The second quad's coordinates are in texels, since a texture is set.
    auto* l = AddLayer<UiVertexStreamLayer>(w, kLayerVertexStream, 0,
                                            "{ texture = 't128', capacity = 8, quads = { { rect = Quat(0, 0, 100, 50) },"
                                            " { rectAbs = Quat(0, 0, 10, 10), tcs = { 0, 0, 32, 32 } } } }",
                                            &ok);
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(ok);
    const UiVertexStream& s = *l->Stream();
    ASSERT_EQ(s.vertices.size(), 8u);
    EXPECT_FLOAT_EQ(s.vertices[0].x, 100);
    // The width of 100 is scaled to 80 and added to the window's x of 100. The height works alike:
    // 50 x 0.8 + 100 = 140.
    EXPECT_FLOAT_EQ(s.vertices[2].x, 180);
    EXPECT_FLOAT_EQ(s.vertices[2].y, 140);
    EXPECT_GE(s.Capacity(), 8u);
    // Vertex 6 is the far corner of the second quad: 32 of 128 texels across are 0.25 and 32 of 64
    // down are 0.5, in steps of 1 / 2048.
    EXPECT_EQ(s.vertices[6].u, 512);   // 0.25
    EXPECT_EQ(s.vertices[6].v, 1024);  // 0.5
    EXPECT_EQ(Refs(Handle(kResTexture, "t128")), 2);

    w->SetRect({100.0005f, 100, 300, 200});
    w->CheckScreenPos();
    // A shift of 0.0005 is too small to rewrite the vertices, so the old value stands.
    EXPECT_FLOAT_EQ(s.vertices[0].x, 100);
    w->SetRect({150, 100, 300, 200});
    w->CheckScreenPos();
    EXPECT_FLOAT_EQ(s.vertices[0].x, 150);

    auto* copy = static_cast<UiVertexStreamLayer*>(CreateWndLayer(kLayerVertexStream, l, w, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Stream()->vertices.size(), 8u);
    EXPECT_EQ(copy->Stream()->texture, s.texture);
    // Moves the copy to where the window already is. A copy that had lost the position its
    // vertices were placed for would shift them a second time, away from 150.
    copy->UpdatePosition(150, 100);
    EXPECT_FLOAT_EQ(copy->Stream()->vertices[0].x, 150);  // the copy kept the origin
    delete copy;

    // A packet layer's copy takes the layer's values, not the packets.
    auto* packets = AddLayer<UiPacketLayer>(w, kLayerPacket, 3, "{ color = 0xFF00FF00 }");
    // One packet is enough to tell a copied list from an empty one.
    static_cast<UiPacketDrawing*>(packets->GetPacketDrawing())->Append(DrawPacket{});
    auto* packetCopy = static_cast<UiPacketLayer*>(CreateWndLayer(kLayerPacket, packets, w, false));
    ASSERT_NE(packetCopy, nullptr);
    EXPECT_EQ(packetCopy->colour, 0xFF00FF00u);
    EXPECT_EQ(static_cast<UiPacketDrawing*>(packetCopy->GetPacketDrawing())->Size(), 0u);
    delete packetCopy;

    auto* plain = AddLayer<UiVertexStreamLayer>(w, kLayerVertexStream, 1, "{ quads = { { rectAbs = Quat(0, 0, 4, 4),"
                                                " tcs = { 0, 0, 1, 1 } } } }", &ok);
    // The table names no texture and the load reports failure, yet the quad is kept. Its
    // coordinate of 1 is then taken as the full span, 2048, and not as one texel.
    EXPECT_FALSE(ok);
    ASSERT_EQ(plain->Stream()->vertices.size(), 4u);
    EXPECT_EQ(plain->Stream()->vertices[2].u, 2048);
    auto* verts = AddLayer<UiVertexStreamLayer>(w, kLayerVertexStream, 2,
                                                "{ vertices = { { pos = { 128, 96 }, tcs = { 0, 0 } },"
                                                " { pos = { 1, 2, 3 }, tcs = { 0, 0 } } } }", &ok);
    // The load fails here too, and both vertices are still in the stream.
    EXPECT_FALSE(ok);
    ASSERT_EQ(verts->Stream()->vertices.size(), 2u);
    // A vertex position is scaled like "rect" and then placed at the window: 128 x 0.8 + 150
    // across and 96 x 0.8 + 100 down.
    EXPECT_NEAR(verts->Stream()->vertices[0].x, 102.4f + 150, 1e-3);
    EXPECT_NEAR(verts->Stream()->vertices[0].y, 76.8f + 100, 1e-3);
}

TEST_F(EffectTest, EffectLayersLoadTheirEffectsAndLinks) {
    Texture("glow", 8, 8);
    DefineEffect("fx", "base_res 1024 768 animations 1 { anim rest { } } total_elements 1"
                       " objects 1 { object dot { defaults { pos 4 6 } } }");
    Wnd* w = NewWindow("panel", {200, 100, 300, 200});
    Wnd* dot = NewWindow("dot", {0, 0, 16, 16}, w);
    // The layer link below names its target by this path: the window "panel" and, in the last
    // field, the index of the layer.
    ASSERT_TRUE(Run("UI = UI or {} UI.menu = { panel = { idx = 0 } }"));
    ASSERT_TRUE(Run("UI.dotwnd = {}"));
    ScriptDict dotTable;
    ASSERT_TRUE(GetScriptTableByPath("UI.dotwnd", dotTable));
    // Ties the table to the window, so that the path "UI.dotwnd" in the link leads to it.
    dotTable.SetWndObject(dot);
    // The first entry is sound. The second names no definition. The third makes an effect, but its
    // links lack an object, a target, or a window that exists.
    auto* l = AddLayer<UiEffectLayer>(w, kLayerEffect, 0,
                                      "{ main = true, effects = {"
                                      " { defName = 'fx', defaultAnimation = 'rest', links = {"
                                      "   { objName = 'dot', wnd = 'UI.dotwnd', animParams = 2 },"
                                      "   { objName = 'dot', layer = 'UI.menu.panel.idx', animParams = 8 } } },"
                                      " { links = { } },"
                                      " { defName = 'fx', links = { { animParams = 2 }, { objName = 'dot' },"
                                      "   { objName = 'dot', wnd = 'UI.nothing', animParams = 2 } } } } }");
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->updatable);
    EXPECT_TRUE(l->main);
    LogCapture log;
    // Start reports the bad entries but carries on past them: the first and third entries still
    // give an effect, so the pool holds two.
    EXPECT_FALSE(l->Start());
    ASSERT_EQ(l->Pool()->Count(), 2);
    UiEffect* e = l->Pool()->At(0);
    EXPECT_EQ(e->X(), 200);
    EXPECT_EQ(e->Y(), 100);
    EXPECT_STREQ(e->CurrentAnimationName(), "rest");
    // One link of each sort: the window by its table and the layer by its index.
    EXPECT_EQ(e->Object(0)->wndLinks.size(), 1u);
    EXPECT_EQ(e->Object(0)->layerLinks.size(), 1u);
    ExpectRectNear(dot->GetRect(), 4, 6, 16, 16);  // at the panel's screen point + (4, 6)

    w->SetRect({250, 100, 300, 200});
    w->CheckScreenPos();
    // A main layer's effects stand at the window's screen position and follow it, and the check
    // after it must not shift them again.
    EXPECT_EQ(e->X(), 250);
    w->ValidateMainEffectPos();
    EXPECT_EQ(e->X(), 250);

    // A prototype window's effect layer loads and stays empty.
    Wnd* proto = NewWindow("proto", {0, 0, 10, 10});
    // Marks the window as a prototype through its property, before the layer is created and
    // started.
    UiValue yes;
    yes.SetBool(true);
    ASSERT_TRUE(proto->SetProperty(proto->GetPropertyId("isPrototype"), yes, UiResolution{}));
    auto* protoLayer = AddLayer<UiEffectLayer>(proto, kLayerEffect, 0, "{ effects = { { defName = 'fx' } } }");
    EXPECT_TRUE(protoLayer->Start());
    EXPECT_EQ(protoLayer->Pool()->Count(), 0);

    auto* copy = static_cast<UiEffectLayer*>(CreateWndLayer(kLayerEffect, l, w, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->main);
    EXPECT_TRUE(copy->effects.IsValid());
    // The copy takes over the table and the main flag but none of the effects. They come into
    // being when the layer is started.
    EXPECT_EQ(copy->Pool()->Count(), 0);
    delete copy;
}

TEST_F(EffectTest, RecordsHoldTheirMethods) {
    // A method table ends with an entry that has no name. A null record counts as zero.
    auto count = [](const ClassInfo* c) {
        int n = 0;
        for (const ScriptMethod* m = c ? c->methods : nullptr; m && m->name; ++m) ++n;
        return n;
    };
    // These numbers are pinned by hand, so adding or removing a script method has to be matched
    // here.
    EXPECT_EQ(count(&Effect::s_classInfo), 44);
    EXPECT_EQ(count(&EffectsPool::s_classInfo), 16);
    EXPECT_EQ(count(&VertexStream::s_classInfo), 27);
    EXPECT_EQ(count(&g_packetDrawingClassInfo), 57);
    EXPECT_EQ(count(&UiEffectLayer::s_classInfo), 5);
    // The record belongs to the class Effect, but the objects made are of the larger UiEffect, so
    // the size has to be that of the latter.
    EXPECT_EQ(Effect::s_classInfo.instanceSize, sizeof(UiEffect));
    // The manager registered the seven records at its start.
    for (const char* name : {"VertexStreamLayer", "PacketLayer", "EffectLayer", "VertexStream", "PacketDrawing",
                             "Effect", "EffectsPool"}) {
        const ClassInfo* c = FindClassInfo(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_NE(c->create, nullptr) << name;
    }
    EXPECT_NE(GetWndLayerFactory(kLayerVertexStream), nullptr);
    EXPECT_NE(GetWndLayerFactory(kLayerPacket), nullptr);
    EXPECT_NE(GetWndLayerFactory(kLayerEffect), nullptr);
    // An effect by class name has nothing to play.
    UiEffect bare;
    // An effect without a definition has to refuse to start, give an empty name and not a null
    // one, and render without touching what is not there.
    EXPECT_FALSE(bare.StartAnimation("a", 1));
    EXPECT_STREQ(bare.GetName(), "");
    bare.Render();
}

TEST_F(EffectTest, AReloadKeepsTheDefinitionOfLiveEffects) {
    Texture("glow", 8, 8);
    DefineEffect("fx", "animations 1 { anim a { } } total_elements 0");
    UiEffect* e = Spawn("fx");
    ASSERT_NE(e, nullptr);
    // The pointer is kept to show that the effect goes on with the very same definition and not
    // with an equal one.
    const SpriteEffectDef* d = e->GetDef();
    auto* r = static_cast<UiResourceEffect*>(S().GetResource(Handle(kResEffect, "fx")));
    ASSERT_NE(r, nullptr);
    r->ClearValue();  // what a reload does to the old definition
    EXPECT_EQ(e->GetDef(), d);
    // The definition must still be usable and not just have the same address: its animations can
    // still be found and played.
    EXPECT_TRUE(e->StartAnimation("a", 1.0f));
}

}  // namespace
}  // namespace vk2::test
