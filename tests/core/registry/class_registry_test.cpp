/*
 * Checks the runtime class table, in which a class gets the next free index and a row of bits
 * marking itself and its ancestors. A kind test looks for the ancestor's bit in that row, so a
 * parent must be registered before its children, and later changes to a parent do not reach rows
 * already built. The table is global, so the fixture resets it around each test. The last test
 * uses the records to create, cast and destroy objects, and watches script references being
 * released.
 */
#include "core/registry/class_registry.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace vk2 {
namespace {

class ClassRegistry : public testing::Test {
protected:
    void SetUp() override { ResetClassRegistry(); }
    void TearDown() override { ResetClassRegistry(); }

    // Records outlive TearDown, which unregisters them.
    ClassInfo& MakeRecord(const char* name, const ClassInfo* parent) {
        return m_records.emplace_back(name, 0, nullptr, nullptr, parent);
    }

private:
    // A deque keeps its elements in place when it grows at the end. The registry and child records
    // hold pointers to these records, which a growing vector would leave dangling.
    std::deque<ClassInfo> m_records;
};

TEST_F(ClassRegistry, IsKindOfFollowsTheParentChain) {
    ClassInfo& a = MakeRecord("A", &vk2Unk::s_classInfo);
    ClassInfo& b = MakeRecord("B", &a);
    ClassInfo& c = MakeRecord("C", &vk2Unk::s_classInfo);
    ASSERT_TRUE(RegisterClassInfo(a));
    ASSERT_TRUE(RegisterClassInfo(b));
    ASSERT_TRUE(RegisterClassInfo(c));
    const ClassInfo* root = &vk2Unk::s_classInfo;
    EXPECT_TRUE(IsKindOf(&b, &b));
    EXPECT_TRUE(IsKindOf(&b, &a));
    EXPECT_TRUE(IsKindOf(&b, root));
    EXPECT_TRUE(IsKindOf(&a, root));
    EXPECT_FALSE(IsKindOf(&a, &b));
    EXPECT_FALSE(IsKindOf(&c, &a));
    EXPECT_FALSE(IsKindOf(&b, &c));
    EXPECT_FALSE(IsKindOf(nullptr, &a));
    ClassInfo& unregistered = MakeRecord("U", root);
    // Having a parent pointer is not enough: without a registered index there is no row to test,
    // so the answer is false with the record on either side.
    EXPECT_FALSE(IsKindOf(&unregistered, root));
    EXPECT_FALSE(IsKindOf(&b, &unregistered));

    EXPECT_EQ(FindClassInfo("vk2Unk"), root);
    EXPECT_EQ(FindClassInfo("B"), &b);
    EXPECT_EQ(FindClassInfo("b"), nullptr);  // names are case-sensitive
    EXPECT_EQ(FindClassInfo(nullptr), nullptr);
}

TEST_F(ClassRegistry, BitPositionsAndTheNinthClass) {
    std::vector<ClassInfo*> records;
    // The nine records share one name, and registration accepts them, so a name does not have to
    // be unique here.
    for (int i = 0; i < 9; ++i) records.push_back(&MakeRecord("X", &vk2Unk::s_classInfo));
    for (ClassInfo* r : records) ASSERT_TRUE(RegisterClassInfo(*r));
    // vk2Unk is class 0; the eighth record here is the ninth class, index 8.
    EXPECT_EQ(records[6]->classIndex, 7);
    // The index splits into a byte and a bit: 7 / 8 = 0 with bit 7, mask 0x80, while index 8 moves
    // on to byte 1 with mask 1.
    EXPECT_EQ(records[6]->isaByte, 0);
    EXPECT_EQ(records[6]->isaMask, 0x80u);
    EXPECT_EQ(records[7]->classIndex, 8);
    EXPECT_EQ(records[7]->isaByte, 1);
    EXPECT_EQ(records[7]->isaMask, 1u);
    // The root's bit is in byte 0 and this class's own bit in byte 1, so the inherited part of the
    // row must be copied across bytes.
    EXPECT_TRUE(IsKindOf(records[7], &vk2Unk::s_classInfo));
    EXPECT_FALSE(IsKindOf(records[7], records[6]));
}

TEST_F(ClassRegistry, SecondRegistrationGetsANewIndexAndOldRowStays) {
    ClassInfo& a = MakeRecord("A", &vk2Unk::s_classInfo);
    ClassInfo& b = MakeRecord("B", &a);
    ASSERT_TRUE(RegisterClassInfo(a));  // index 1
    ASSERT_TRUE(RegisterClassInfo(b));  // index 2, row holds bits 0, 1, 2
    ASSERT_TRUE(RegisterClassInfo(a));  // index 3
    EXPECT_EQ(a.classIndex, 3);
    EXPECT_EQ(ClassRegistryCount(), 4);
    EXPECT_EQ(g_classIsaMatrix[1][0], 0x03);  // the first row is untouched
    EXPECT_EQ(g_classIsaMatrix[2][0], 0x07);
    // Bit 3 is the new index of A and bit 0 comes from the root, which makes 0x09. The old bit 1
    // is not carried over.
    EXPECT_EQ(g_classIsaMatrix[3][0], 0x09);
    // B's row carries A's old bit only: B no longer tests as a kind of A.
    EXPECT_FALSE(IsKindOf(&b, &a));

    // The reset marks the registered records with -1 and puts vk2Unk back at index 0, which is why
    // the count is 1 and not 0.
    ResetClassRegistry();
    EXPECT_EQ(a.classIndex, -1);
    EXPECT_EQ(b.classIndex, -1);
    EXPECT_EQ(ClassRegistryCount(), 1);
    EXPECT_EQ(vk2Unk::s_classInfo.classIndex, 0);
}

TEST_F(ClassRegistry, RefusesAFullTableAndAMissingParent) {
    std::vector<ClassInfo*> records;
    for (int i = 0; i < kMaxClasses; ++i) records.push_back(&MakeRecord("N", &vk2Unk::s_classInfo));
    // The root already holds one slot, so one record fewer than the limit fits.
    for (int i = 0; i < kMaxClasses - 1; ++i) ASSERT_TRUE(RegisterClassInfo(*records[i]));
    EXPECT_EQ(ClassRegistryCount(), kMaxClasses);
    EXPECT_TRUE(IsKindOf(records[kMaxClasses - 2], &vk2Unk::s_classInfo));

    test::LogCapture errors;
    EXPECT_FALSE(RegisterClassInfo(*records[kMaxClasses - 1]));  // the 257th class
    // A refused record keeps index -1, so kind tests treat it as unregistered.
    EXPECT_EQ(records[kMaxClasses - 1]->classIndex, -1);
    EXPECT_EQ(ClassRegistryCount(), kMaxClasses);
    ASSERT_EQ(errors.Errors().size(), 1u);
    EXPECT_NE(errors.Errors()[0].find("class registry full"), std::string::npos);

    ResetClassRegistry();
    ClassInfo& orphanParent = MakeRecord("P", &vk2Unk::s_classInfo);
    ClassInfo& orphan = MakeRecord("O", &orphanParent);
    // The parent record exists but was not registered, so there is no row to inherit from. The
    // refusal logs an error, the second one this capture sees.
    EXPECT_FALSE(RegisterClassInfo(orphan));
    EXPECT_EQ(orphan.classIndex, -1);
    EXPECT_EQ(errors.Errors().size(), 2u);
}

// An engine object of a test class, with its script reference released through the hook.
class TestObject : public vk2Unk {
public:
    static ClassInfo s_classInfo;
    // The constructor sets the object's runtime class, which the casts go by. Without this call
    // the object would not be marked as a TestObject.
    TestObject() { SetClassInfo(&s_classInfo); }
};
ClassInfo TestObject::s_classInfo("TestObject", sizeof(TestObject),
                                  &CreateClassInstance<TestObject>, &DestroyClassInstance,
                                  &vk2Unk::s_classInfo);

// The hook receives only the reference number and no context, so the releases are gathered in a
// global that the test clears first.
std::vector<int32_t> g_released;
void RecordRelease(int32_t ref) { g_released.push_back(ref); }

TEST_F(ClassRegistry, ObjectsCastsFactoriesAndTheReleaseHook) {
    ASSERT_TRUE(RegisterClassInfo(TestObject::s_classInfo));
    // The hook is global too, so the old one is saved here and put back at the end for later
    // tests.
    ScriptRefReleaseFn oldHook = GetScriptRefReleaseHook();
    SetScriptRefReleaseHook(&RecordRelease);
    g_released.clear();

    vk2Unk* root = vk2Unk::s_classInfo.create();
    vk2Unk* obj = TestObject::s_classInfo.create();
    EXPECT_EQ(root->GetClassInfo(), &vk2Unk::s_classInfo);
    // A new object starts at -2, which counts as holding no reference.
    EXPECT_EQ(obj->GetScriptRef(), -2);
    EXPECT_EQ(ClassCast<TestObject>(obj, TestObject::s_classInfo), obj);
    EXPECT_EQ(ClassCast<TestObject>(root, TestObject::s_classInfo), nullptr);
    EXPECT_EQ(ClassCast<TestObject>(nullptr, TestObject::s_classInfo), nullptr);

    obj->SetScriptRef(17);
    TestObject::s_classInfo.destroy(obj);
    vk2Unk::s_classInfo.destroy(root);  // no reference: nothing released
    vk2Unk::s_classInfo.destroy(nullptr);
    // Only the object given reference 17 triggers the hook, and just once. The root object had
    // none, and destroying null does nothing.
    EXPECT_EQ(g_released, std::vector<int32_t>{17});
    SetScriptRefReleaseHook(oldHook);
}

}  // namespace
}  // namespace vk2
