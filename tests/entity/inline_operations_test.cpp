// The small shared operations everything leans on, in one table: variable
// getters across types, handle lookups of a reused slot, checked casts,
// the cached world transform, and the sweep result's starting values.
#include <functional>

#include "core/console/cvar.h"
#include "entity/entity_list.h"
#include "entity/environment_settings.h"
#include "entity/traces.h"
#include "entity_fixture.h"

namespace vk2::ai::test {
namespace {

using InlineOperationsTest = EntityTest;

TEST_F(InlineOperationsTest, SharedOperations)
{
    CVar intVar{"t_int", CVarType::Int, "0"};
    CVar floatVar{"t_float", CVarType::Float, "0"};
    CVar colorVar{"t_color", CVarType::Color, "0 0 0 0"};
    CVar stringVar{"t_string", CVarType::String, ""};
    floatVar.SetString("-2.7");
    colorVar.SetString("0 0 0 255");
    stringVar.SetString("1");
    intVar.SetString("-5");

    EntityList list;
    Crate first, second;
    const EntityHandle old = list.Add(&first);
    list.Remove(old);
    EntityHandle reused = list.Add(&second);
    for (int i = 0; i < EntityList::kSlots && (reused & 0xfff) != (old & 0xfff); ++i) {
        list.Remove(reused);
        reused = list.Add(&second);
    }

    EnvironmentSettings env;
    Crate crate;
    // A target whose record points nowhere in the matrix: reading it would
    // be out of bounds, so a null object must not read it.
    ClassInfo nowhere("Nowhere", 0, nullptr, nullptr, nullptr);
    nowhere.classIndex = 1 << 20;
    nowhere.isaByte = 1 << 17;

    struct Case {
        const char* what;
        std::function<bool()> holds;
    };
    const std::vector<Case> cases = {
        {"int of int", [&] { return intVar.GetInt() == -5 && intVar.GetFloat() == -5.0f && intVar.GetBool(); }},
        {"int of float truncates", [&] { return floatVar.GetInt() == -2; }},
        {"uint of float through 64 bits", [&] { return floatVar.GetUInt() == uint32_t(int64_t(-2)); }},
        {"colour word", [&] { return colorVar.GetUInt() == 0xFF000000u && colorVar.GetInt() == int32_t(0xFF000000u); }},
        {"float of colour is unsigned", [&] { return colorVar.GetFloat() == 4278190080.0f; }},
        {"string reads as zero and false",
         [&] { return stringVar.GetInt() == 0 && stringVar.GetFloat() == 0.0f && !stringVar.GetBool(); }},
        {"reused slot", [&] { return (reused & 0xfff) == (old & 0xfff) && reused != old && !list.Get(old); }},
        {"reused slot's own handle", [&] { return list.Get(reused) == &second && list.IsValidHandle(reused); }},
        {"no handle", [&] { return !list.Get(kNoEntity) && !list.IsValidHandle(kNoEntity); }},
        {"null cast", [&] { return ClassCast<Crate>(nullptr, nowhere) == nullptr && !CastToEnvironmentSettings(nullptr); }},
        {"named cast", [&] { return CastToEnvironmentSettings(&env) == &env && !CastToEnvironmentSettings(&crate); }},
        {"stale cache refreshed",
         [&] {
             Matrix44 m;
             m.SetTranslation({1, 2, 3});
             crate.SetBoneLocalTransform(0, m);  // the world cache is stale now
             const Vec3 p = crate.GetPos();
             return p.x == 1.0f && p.y == 2.0f && p.z == 3.0f;
         }},
        {"sweep result starts empty",
         [] {
             SweepResult r;
             return !r.entity && !r.object && !r.material && r.distance == 0.0f && r.count == 0 &&
                    r.point.x == 0 && r.point.y == 0 && r.point.z == 0 && r.normal.x == 0 && r.normal.y == 0 &&
                    r.normal.z == 0 && r.fraction == 1.0f;
         }},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.what;
}

}  // namespace
}  // namespace vk2::ai::test
