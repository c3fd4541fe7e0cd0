/*
 * Checks an XML document class built on pugixml: its saved layout, loading, inserting nodes beside
 * a reference node, and counting heap use. One test saves a document and loads it back. Another
 * lists a directory and a pack for FileServer and loads from both by relative name, so the server
 * has to be started before the loads and shut down after them.
 */
#include "core/xml/xml_document.h"

#include <gtest/gtest.h>

#include "core/files/file_server.h"
#include "core/files/files_test_support.h"
#include "core/files/pack_writer.h"

namespace vk2::xml {
namespace {

TEST(XmlDocument, SavesTheFixedLayoutWithCarriageReturns)
{
    files_test::TempDir dir;
    Document doc;
    Node root = AppendChild(doc.Pugi(), "Root");
    Node child = AppendChild(root, "Child");
    child.append_attribute("name") = "a";
    ASSERT_TRUE(doc.Save(dir.Path("out/saved.xml").c_str()));
    // Lines end in a bare carriage return, and each level is indented by two spaces.
    EXPECT_EQ(dir.Read("out/saved.xml"), "<?xml version=\"1.0\"?>\r<Root>\r  <Child name=\"a\" />\r</Root>\r");
    EXPECT_FALSE(doc.Save("/proc/none/saved.xml"));
    // A device that takes no bytes: the buffered text never reaches it.
    if (plat::PathExists("/dev/full")) {
        // Such a failure can appear only when the buffer is flushed, so Save has to check the
        // flush and not just the writes.
        EXPECT_FALSE(doc.Save("/dev/full"));
    }

    Document back;
    ASSERT_TRUE(back.Load(dir.Path("out/saved.xml").c_str()));
    EXPECT_STREQ(back.Root().name(), "Root");
    EXPECT_STREQ(back.Root().child("Child").attribute("name").value(), "a");
}

TEST(XmlDocument, LoadsFromPacksAndDirectoriesAndReportsErrors)
{
    // Saved here and restored at the end, so a change of working directory does not reach the
    // tests that follow.
    char cwd[4096];
    plat::GetCurrentDirectory(cwd, sizeof cwd);
    files_test::TempDir dir;
    PackWriter writer;
    const char packed[] = "<level><entity id=\"1\"/></level>";
    // The size leaves out the literal's terminator, which is not part of the XML.
    writer.AddEntry("levels/one.xml", packed, sizeof packed - 1);
    dir.Write("levels.pak", writer.Build());
    dir.Write("data/levels/two.xml", "<level><entity id=\"2\"/></level>");
    dir.Write("data/broken.xml", "<level><entity></level>");
    dir.Write("list.txt", "\"" + dir.Path("data") + "\"\n\"" + dir.Path("levels.pak") + "\"\n");
    ASSERT_TRUE(FileServer::Init(dir.Path("list.txt").c_str()));

    Document one, two, broken, missing;
    // Case and slash direction do not matter: this finds the entry added as "levels/one.xml".
    ASSERT_TRUE(one.Load("Levels\\One.xml"));
    EXPECT_STREQ(one.Root().child("entity").attribute("id").value(), "1");
    ASSERT_TRUE(two.Load("levels/two.xml"));
    EXPECT_STREQ(two.Root().child("entity").attribute("id").value(), "2");
    // The entity element is never closed, so parsing stops inside the text and the result holds a
    // status and an offset.
    EXPECT_FALSE(broken.Load("broken.xml"));
    EXPECT_NE(broken.Result().status, pugi::status_ok);
    EXPECT_GT(broken.Result().offset, 0);
    EXPECT_FALSE(missing.Load("none.xml"));
    FileServer::Shutdown();
    plat::ChangeDirectory(cwd);
}

TEST(XmlNodes, InsertionsKeepToTheirParent)
{
    Document doc;
    Node root = AppendChild(doc.Pugi(), "root");
    Node a = AppendChild(root, "a");
    // A second top-level node, so that stranger is a valid node with a parent other than root.
    Node other = AppendChild(doc.Pugi(), "other");
    Node stranger = AppendChild(other, "stranger");

    Node before = InsertChildBefore(a, root, "before");
    ASSERT_TRUE(before);
    EXPECT_EQ(root.first_child(), before);
    // An empty reference node means the end of the child list.
    EXPECT_TRUE(InsertChildBefore(Node(), root, "last"));
    EXPECT_STREQ(root.last_child().name(), "last");
    EXPECT_FALSE(InsertChildBefore(stranger, root, "nope"));
    EXPECT_FALSE(root.child("nope"));
    // A text node cannot have children, so inserting into it fails even with an empty reference.
    Node text = root.append_child(pugi::node_pcdata);
    EXPECT_FALSE(InsertChildBefore(Node(), text, "x"));

    // The list goes directly after a, ahead of the siblings that already follow it.
    Node list = InsertActionListAfter(a, root);
    ASSERT_TRUE(list);
    EXPECT_STREQ(list.name(), "ActionList");
    EXPECT_EQ(a.next_sibling(), list);
    EXPECT_FALSE(InsertActionListAfter(stranger, root));

    EXPECT_EQ(GetNodeKind(pugi::node_document), kNodeDocument);
    EXPECT_EQ(GetNodeKind(pugi::node_element), kNodeElement);
    EXPECT_EQ(GetNodeKind(pugi::node_comment), kNodeComment);
    EXPECT_EQ(GetNodeKind(pugi::node_pcdata), kNodeText);
    EXPECT_EQ(GetNodeKind(pugi::node_cdata), kNodeCData);
    EXPECT_EQ(GetNodeKind(pugi::node_declaration), kNodeOther);
    EXPECT_EQ(GetNodeKind(pugi::node_null), kNodeOther);
}

TEST(XmlHeap, CountsAllocationsAndReleases)
{
    // Installed before the document is built, so that its memory is both taken and released
    // through the counted functions.
    InstallHeapFunctions();
    // The counters may already hold earlier use, so only the differences are compared.
    uint64_t allocations = AllocationCount(), releases = ReleaseCount();
    {
        // The inner scope destroys the document before the counts are read; otherwise its memory
        // would still be missing from the releases.
        Document doc;
        Node root = AppendChild(doc.Pugi(), "root");
        for (int i = 0; i < 200; ++i)
            AppendChild(root, "child").append_attribute("value") = i;
    }
    EXPECT_GT(AllocationCount(), allocations);
    EXPECT_EQ(AllocationCount() - allocations, ReleaseCount() - releases);
}

}  // namespace
}  // namespace vk2::xml
