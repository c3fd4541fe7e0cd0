// UiObj: name, handle, class name, the interface root and the script methods.
#include <string>

#include "support/log_capture.h"
#include "ui/objects/ui_class_registry.h"
#include "ui_test_objects.h"

namespace vk2::test {
namespace {

using UiObjTest = UiScriptTest;

// Covers the object without a script: limits of the name, the identity of the interface root, and
// destruction through a secondary interface.
TEST_F(UiObjTest, NativeBehaviour) {
    UiObj obj;
    EXPECT_EQ(obj.GetUiHandle(), -1);
    EXPECT_TRUE(obj.IsAlive());
    EXPECT_STREQ(obj.GetName(), "");
    obj.SetName(std::string(70, 'n').c_str());
    // A name keeps at most 59 characters, and the rest of the 70 is cut off.
    EXPECT_EQ(std::string(obj.GetName()), std::string(59, 'n'));
    // Source and destination overlap in the same buffer, so SetName must not destroy the text
    // before it has read it. From offset 50 of 59 characters, 9 remain.
    obj.SetName(obj.GetName() + 50);  // a part of its own name
    EXPECT_STREQ(obj.GetName(), "nnnnnnnnn");
    EXPECT_STREQ(obj.GetClass()->name, "UiObj");

    IUiInterface* root = &obj;
    EXPECT_EQ(root->QueryInterface(-1), static_cast<void*>(root));
    for (int id : {0, 1, 3, 4, 5, 6, 99}) EXPECT_EQ(root->QueryInterface(id), nullptr) << id;

    TestReceiver derived;
    EXPECT_STREQ(derived.GetClass()->name, "TestReceiver");
    IUiInterface* droot = &derived;
    auto* receiver = QueryUiInterface<IUiEventReceiver>(droot);
    ASSERT_NE(receiver, nullptr);
    // Any interface of the object answers every id the object knows.
    EXPECT_EQ(QueryUiInterface<IUiScriptObject>(receiver), static_cast<IUiScriptObject*>(&derived));
    // Id -1 gives the same root address from whichever interface is asked, so it can serve as the
    // object's identity. The comparison is on void pointers, which keeps the compiler from
    // adjusting them.
    EXPECT_EQ(receiver->QueryInterface(-1), static_cast<void*>(droot));
    EXPECT_EQ(receiver->QueryInterface(2), nullptr);

    // Deleting through any interface destroys the whole object.
    TestReceiver::s_destroyed = 0;
    // The static type is only an interface, so this depends on its destructor being virtual.
    IUiEventReceiver* heapReceiver = new TestReceiver();
    delete heapReceiver;
    EXPECT_EQ(TestReceiver::s_destroyed, 1);
}

TEST_F(UiObjTest, ScriptMethods) {
    DefaultUiClassRegistry registry;
    UiObj* obj = registry.CreateObject("UiObj");
    ASSERT_NE(obj, nullptr);
    obj->SetUiHandle(1027);
    TestReceiver derived;
    WStr wide;
    // The script globals refer to objects owned by the test, two of them on the stack.
    SetGlobalObject("obj", obj);
    SetGlobalObject("derived", &derived);
    SetGlobalObject("wide", &wide);
    ASSERT_TRUE(Run("r_init = obj:Init() r_handle = obj:GetUiHandle() obj:Shutdown()\n"
                    "obj:SetName('menu') r_name = obj:GetName() r_class = obj:GetClassName()\n"
                    "r_derived = derived:GetClassName() derived:Shutdown()"))
        << g_scriptServer.GetLastError();
    bool init = false;
    int handle = 0;
    g_scriptServer.Globals().GetBool("r_init", init);
    g_scriptServer.Globals().GetInt("r_handle", handle);
    EXPECT_TRUE(init);
    EXPECT_EQ(handle, 1027);
    EXPECT_EQ(GlobalString("r_name"), "menu");
    EXPECT_STREQ(obj->GetName(), "menu");
    EXPECT_EQ(GlobalString("r_class"), "UiObj");
    EXPECT_EQ(GlobalString("r_derived"), "TestReceiver");
    // Only the derived object counts its shutdowns, so 1 shows that the script call reached the
    // override.
    EXPECT_EQ(TestReceiver::s_shutdowns, 1);

    EXPECT_EQ(ErrorOf("obj.GetName(wide)"), "UiObj object type expected, got WStr");
    // The registry takes the pointer by reference and sets it to null after destroying the object.
    registry.DestroyObject(obj);
    EXPECT_EQ(obj, nullptr);
}

}  // namespace
}  // namespace vk2::test
