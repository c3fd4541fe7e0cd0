// Engine objects in scripts: one userdata per object, class method tables,
// argument checks of script methods, objects that go away.
#include "core/registry/class_registry.h"
#include "script/object_binding.h"
#include "script/script_method_args.h"
#include "script_fixture.h"
#include "support/log_capture.h"

namespace vk2::test {
namespace {

// Binds three small engine classes to scripts and checks how their objects look from there. Each
// class has a static ClassInfo that names its parent and, for Animal and Dog, a table of script
// methods; a method call on an object searches its class first and then the parents.
// PushScriptObject turns a C++ object into its userdata, and the methods read the object back
// through ScriptMethodArgs, where index 0 is the object before the colon. The classes have to be
// in the class registry before objects are used in a script state.
class Animal : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    Animal() { SetClassInfo(&s_classInfo); }
    int legs = 4;
};

class Dog : public Animal {
public:
    static ClassInfo s_classInfo;
    // Animal's constructor has already set Animal's info when this body runs, so setting it again
    // here is what makes the object a Dog to scripts.
    Dog() { SetClassInfo(&s_classInfo); }
};

class Stone : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    Stone() { SetClassInfo(&s_classInfo); }
};

int AnimalGetName(ScriptMethodArgs* a) {
    // Called for its check alone: a self that is missing or not an Animal raises a script error.
    // Unlike a native, a method returns the number of its results.
    a->GetObject(0, Animal::s_classInfo);
    a->PushString("Animal");
    return 1;
}
int AnimalGetLegs(ScriptMethodArgs* a) {
    a->PushInt(a->Self<Animal>(Animal::s_classInfo)->legs);
    return 1;
}
int AnimalSetLegs(ScriptMethodArgs* a) {
    Animal* self = a->Self<Animal>(Animal::s_classInfo);
    self->legs = a->GetInt(1);
    return 0;
}
// Returns its argument when it is an Animal (nil stays nil).
int AnimalSame(ScriptMethodArgs* a) {
    // Self is index 0 and the explicit argument index 1. An explicit nil comes back as a null
    // object and is pushed as nil, while a missing argument raises.
    a->GetObject(0, Animal::s_classInfo);
    a->PushObject(a->GetObject(1, Animal::s_classInfo));
    return 1;
}
int AnimalTwoResults(ScriptMethodArgs* a) {
    a->PushUInt(a->GetUInt(1));
    a->PushVec3(Vec3(1, 2, 3));
    return 2;
}
// Changes the script's own vector through the pointer, so Vec3(1, 2, 3) reads (2,2,3) afterwards
// with no result returned.
int AnimalMove(ScriptMethodArgs* a) {
    float* v = a->GetVec3(1);
    v[0] += 1;
    return 0;
}
int DogGetName(ScriptMethodArgs* a) {
    // Asks for Dog rather than Animal, so calling this function with a plain Animal as self fails.
    a->GetObject(0, Dog::s_classInfo);
    a->PushString("Dog");
    return 1;
}

// The pair of null pointers ends the table, which carries no length; new methods go before it.
const ScriptMethod kAnimalMethods[] = {{"GetName", AnimalGetName},
                                       {"GetLegs", AnimalGetLegs},
                                       {"SetLegs", AnimalSetLegs},
                                       {"Same", AnimalSame},
                                       {"TwoResults", AnimalTwoResults},
                                       {"Move", AnimalMove},
                                       {nullptr, nullptr}};
// Lists only what Dog overrides. GetLegs and the others are found through the parent given in
// Dog's ClassInfo.
const ScriptMethod kDogMethods[] = {{"GetName", DogGetName}, {nullptr, nullptr}};

ClassInfo Animal::s_classInfo("Animal", sizeof(Animal), CreateClassInstance<Animal>,
                              DestroyClassInstance, &vk2Unk::s_classInfo, kAnimalMethods);
ClassInfo Dog::s_classInfo("Dog", sizeof(Dog), CreateClassInstance<Dog>, DestroyClassInstance,
                           &Animal::s_classInfo, kDogMethods);
// Stone passes no method table, so looking up GetName on it ends in nil.
ClassInfo Stone::s_classInfo("Stone", sizeof(Stone), CreateClassInstance<Stone>,
                             DestroyClassInstance, &vk2Unk::s_classInfo);

int PushTestObject(NativeArgs* a);
// The object that the script function GetTestObject returns. It is not owned; the test points it
// at a local and resets it before that local goes away.
vk2Unk* g_pushed = nullptr;
int PushTestObject(NativeArgs* a) {
    a->PushObject(g_pushed);
    return 0;
}

class ObjectBindingTest : public ScriptTest {
protected:
    // Empties the registry first, so that classes from an earlier test are not registered twice,
    // and fills it before the base sets up. The native follows, once the base is ready.
    void SetUp() override {
        ResetClassRegistry();
        RegisterClassInfo(Animal::s_classInfo);
        RegisterClassInfo(Dog::s_classInfo);
        RegisterClassInfo(Stone::s_classInfo);
        ScriptTest::SetUp();
        g_scriptServer.RegisterNative("GetTestObject", "", "", PushTestObject);
    }

    // Makes the object the value of a global.
    void SetGlobal(const char* name, vk2Unk* object) {
        PushScriptObject(L(), object);
        lua_setglobal(L(), name);
    }
};

TEST_F(ObjectBindingTest, OneUserdataPerObject) {
    Dog dog;
    g_pushed = &dog;
    EXPECT_EQ(Show("GetTestObject() == GetTestObject()"), "true");
    // The == above could be satisfied by an equality metamethod; rawequal holds only for one and
    // the same userdata. The table key below depends on that identity too.
    EXPECT_EQ(Show("rawequal(GetTestObject(), GetTestObject())"), "true");
    const int ref = dog.GetScriptRef();
    EXPECT_NE(ref, LUA_NOREF);
    EXPECT_EQ(Show("local t = {} t[GetTestObject()] = 1 return t[GetTestObject()]"), "1");
    EXPECT_EQ(dog.GetScriptRef(), ref);
    // The comma operator pushes the object first and then yields -1, the index of what was just
    // pushed; the pop below removes it.
    EXPECT_EQ(GetScriptType(L(), (PushScriptObject(L(), &dog), -1)), kScriptObject);
    lua_pop(L(), 1);
    PushScriptObject(L(), nullptr);
    EXPECT_TRUE(lua_isnil(L(), -1));
    lua_pop(L(), 1);
    g_pushed = nullptr;
}

TEST_F(ObjectBindingTest, MethodsOfTheClassChain) {
    Animal animal;
    Dog dog;
    Stone stone;
    SetGlobal("animal", &animal);
    SetGlobal("dog", &dog);
    SetGlobal("stone", &stone);
    EXPECT_EQ(Show("animal:GetName()"), "Animal");
    EXPECT_EQ(Show("dog:GetName()"), "Dog");  // its own method wins
    EXPECT_EQ(Show("dog:GetLegs()"), "4");    // inherited
    // Methods are looked up by a function rather than in a fixed table, even for a class without
    // methods of its own.
    EXPECT_EQ(Show("type(getmetatable(stone).__index)"), "function");
    EXPECT_NE(Show("stone:GetName()").find("attempt to call method 'GetName' (a nil value)"),
              std::string::npos);
    // Fields cannot be assigned from scripts, so an object carries no script data of its own.
    EXPECT_NE(ErrorOf("dog.legs = 3").find("attempt to index"), std::string::npos);
    EXPECT_EQ(Show("dog.GetName == animal.GetName"), "false");
}

TEST_F(ObjectBindingTest, MethodArguments) {
    Dog dog;
    Animal animal;
    Stone stone;
    SetGlobal("dog", &dog);
    SetGlobal("animal", &animal);
    SetGlobal("stone", &stone);
    // Truncation toward zero, unlike the natives' rounding.
    ASSERT_TRUE(Run("dog:SetLegs(2.9)"));
    EXPECT_EQ(dog.legs, 2);
    // Truncation gives -2 here, where rounding to nearest or rounding down would both give -3.
    ASSERT_TRUE(Run("dog:SetLegs(-2.9)"));
    EXPECT_EQ(dog.legs, -2);
    ASSERT_TRUE(Run("dog:SetLegs('3')"));
    EXPECT_EQ(dog.legs, 3);
    EXPECT_NE(ErrorOf("dog:SetLegs({})").find("number expected, got table"), std::string::npos);

    EXPECT_EQ(Show("dog:Same(nil) == nil"), "true");
    EXPECT_EQ(Show("dog:Same(animal) == animal"), "true");
    EXPECT_EQ(Show("dog:Same(dog) == dog"), "true");
    const std::string kDot =
        "Most likely you've typed '.' instead of ':'. Or some function param is ID but an object "
        "type is expected.";
    // One text covers a missing argument, a missing self and a self that is no object, as the next
    // two calls show.
    EXPECT_EQ(ErrorOf("dog:Same()"), kDot);
    EXPECT_EQ(ErrorOf("dog.GetLegs()"), kDot);
    EXPECT_EQ(ErrorOf("dog.GetLegs(5)"), kDot);
    EXPECT_EQ(ErrorOf("dog:Same(stone)"), "Animal object type expected, got Stone");
    EXPECT_EQ(ErrorOf("dog.GetName(animal)"), "Dog object type expected, got Animal");

    EXPECT_EQ(Show("select('#', dog:TwoResults(-1))"), "2");
    // The -1 wraps around to 4294967295, which is 2^32 - 1.
    EXPECT_EQ(Show("dog:TwoResults(-1)"), "4294967295");
    EXPECT_EQ(Show("local v = Vec3(1, 2, 3) dog:Move(v) return v"), "(2,2,3)");
    EXPECT_EQ(ErrorOf("dog:Move(Quat(0, 0, 0, 1))"),
              "Invalid function param. Vec3 type is expected.");
}

TEST_F(ObjectBindingTest, ADestroyedObjectIsForgottenByItsUserdata) {
    LogCapture errors(static_cast<uint32_t>(LogLevel::ERROR));
    auto* dog = new Dog;
    SetGlobal("dog", dog);
    // A second global holds the same userdata, so the script can still reach it after the C++
    // object is gone.
    ASSERT_TRUE(Run("kept = dog"));
    EXPECT_EQ(Show("kept:GetName()"), "Dog");
    delete dog;  // releases its reference and clears the userdata
    EXPECT_EQ(ErrorOf("kept:GetName()"),
              "Most likely you've typed '.' instead of ':'. Or some function param is ID but an "
              "object type is expected.");
    // A new object gets a userdata of its own.
    Dog second;
    SetGlobal("second", &second);
    EXPECT_EQ(Show("second == kept"), "false");
    EXPECT_EQ(Show("second:GetName()"), "Dog");
    EXPECT_TRUE(errors.Lines().empty());
}

TEST_F(ObjectBindingTest, UserdataHoldFullPointers) {
    Dog dog;
    SetGlobal("dog", &dog);
    lua_getglobal(L(), "dog");
    // For a userdata lua_objlen gives the block size, so the block holds one pointer and nothing
    // else.
    EXPECT_EQ(lua_objlen(L(), -1), sizeof(void*));
    EXPECT_EQ(*static_cast<vk2Unk**>(lua_touserdata(L(), -1)), &dog);
    lua_pop(L(), 1);
}

// Uses no fixture because it has to start and shut down the script server twice around one living
// object.
TEST(ObjectBindingStates, AnObjectOutlivingAStateGetsANewUserdata) {
    ResetClassRegistry();
    RegisterClassInfo(Animal::s_classInfo);
    RegisterClassInfo(Dog::s_classInfo);
    Dog dog;
    ASSERT_TRUE(g_scriptServer.Init());
    PushScriptObject(g_scriptServer.GetState(), &dog);
    lua_setglobal(g_scriptServer.GetState(), "dog");
    // The dog outlives this state and still carries the reference number it got there, which means
    // nothing in the next one.
    g_scriptServer.Shutdown();
    ASSERT_TRUE(g_scriptServer.Init());
    // Fill the new registry so the stale reference number names something.
    ASSERT_TRUE(g_scriptServer.ExecString("for i = 1, 20 do _G['t' .. i] = {} end", nullptr));
    // These hold the tables t1 to t20 by reference. If the stale number were reused, the script
    // would get one of them instead of the dog, and the assert on GetName would fail.
    ScriptDict holders[20];
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof(name), "t%d", i + 1);
        g_scriptServer.Globals().GetDict(holders[i], name);
    }
    lua_State* L = g_scriptServer.GetState();
    PushScriptObject(L, &dog);
    lua_setglobal(L, "dog");
    EXPECT_TRUE(g_scriptServer.ExecString("assert(dog:GetName() == 'Dog')", nullptr))
        << g_scriptServer.GetLastError();
    // The references belong to the current state, so they are given back before it is shut down.
    for (ScriptDict& h : holders) h.Release();
    g_scriptServer.Shutdown();
}

}  // namespace
}  // namespace vk2::test
