#pragma once
// XML documents over pugixml: loaded through the file server (so they may
// come from packs) and parsed in place, saved through a FileHandle in one
// fixed layout: the declaration line, two blanks of indentation per level,
// and a single carriage return at the end of every line.
#include <cstdint>

#include <pugixml.hpp>

namespace vk2::xml {

// A handle to one pugixml node.
using Node = pugi::xml_node;

// Node kinds that callers test.
enum NodeKind : int {
    kNodeDocument = 0,
    kNodeElement = 1,
    kNodeComment = 2,
    kNodeText = 3,
    kNodeCData = 4,
    kNodeOther = 5,  // declaration, processing instruction, null
};

class Document {
public:
    Document() = default;
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads the file whole and parses it; true when pugixml reports success.
    // A missing file gives false with the parse result untouched.
    bool Load(const char* path);
    // Writes the document (mode 1); false when the file cannot be created.
    bool Save(const char* path) const;

    pugi::xml_document& Pugi() { return m_document; }
    const pugi::xml_document& Pugi() const { return m_document; }
    Node Root() const { return m_document.document_element(); }
    const pugi::xml_parse_result& Result() const { return m_result; }

private:
    char* m_text = nullptr;  // the file and a terminating zero; the nodes point into it
    pugi::xml_document m_document;
    pugi::xml_parse_result m_result;
};

// Appends an element as the parent's last child.
Node AppendChild(Node parent, const char* name);
// Inserts an element just before reference (appended without one). An empty
// node when parent is neither an element nor the document, or reference is
// not its child.
Node InsertChildBefore(Node reference, Node parent, const char* name);
// Inserts an element named "ActionList" just after reference (appended
// without one), with the same empty-node rule.
Node InsertActionListAfter(Node reference, Node parent);

NodeKind GetNodeKind(pugi::xml_node_type type);

// Routes pugixml's allocations to the Global heap, counting them.
void InstallHeapFunctions();
uint64_t AllocationCount();
uint64_t ReleaseCount();

}  // namespace vk2::xml
