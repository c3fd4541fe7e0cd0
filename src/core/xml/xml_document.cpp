/*
 * Loads, saves and edits pugixml documents through the engine's file layer. Load reads a file into
 * a buffer that the Document owns and pugixml parses in place, so buffer and nodes must live and
 * die together. Save sends pugixml's output through CarriageReturnWriter into a FileHandle. The
 * insert helpers check the parent before they change the tree, and a pair of atomic counters
 * tracks the heap calls made through Allocate and Release.
 */
#include "core/xml/xml_document.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/files/file_handle.h"
#include "core/files/file_server.h"

namespace vk2::xml {

namespace {

// Relaxed order is enough because the counters are plain tallies and guard no other data.
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_releases{0};

void* Allocate(size_t size)
{
    // The nothrow form reports failure as null, which is how pugixml expects its allocator to
    // fail.
    void* p = ::operator new(size, std::nothrow);
    if (p)
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void Release(void* p)
{
    if (p)
        g_releases.fetch_add(1, std::memory_order_relaxed);
    ::operator delete(p);
}

// pugixml ends lines with "\n"; every line of our files ends with a single
// carriage return instead. (A line feed inside text reads back as one,
// since parsers turn a lone carriage return into a line feed.)
class CarriageReturnWriter : public pugi::xml_writer {
public:
    explicit CarriageReturnWriter(FileHandle& handle) : m_handle(handle) {}
    void write(const void* data, size_t size) override
    {
        const auto* bytes = static_cast<const char*>(data);
        // The data is const, so line ends are changed in a local copy, at most 4096 bytes at a
        // time.
        char chunk[4096];
        while (size > 0) {
            size_t n = size < sizeof chunk ? size : sizeof chunk;
            for (size_t i = 0; i < n; ++i)
                chunk[i] = bytes[i] == '\n' ? '\r' : bytes[i];
            // write returns nothing, so a short write is remembered in m_failed for Save to ask
            // about; one failure stays set.
            if (m_handle.Write(chunk, static_cast<uint32_t>(n)) != n)
                m_failed = true;
            bytes += n;
            size -= n;
        }
    }
    bool Failed() const { return m_failed; }

private:
    FileHandle& m_handle;
    bool m_failed = false;
};

bool IsContainer(Node node)
{
    // A null node has neither type, so this also rejects an empty parent.
    return node.type() == pugi::node_element || node.type() == pugi::node_document;
}

}  // namespace

Document::~Document()
{
    // Nodes point into m_text, so the document is emptied before its buffer is freed.
    m_document.reset();
    ::operator delete(m_text);
}

bool Document::Load(const char* path)
{
    FileHandle handle;
    FileServer::OpenFile(path, handle, kStreamRead);
    if (!handle.IsOpen())
        return false;
    Stream* stream = handle.GetStream();
    uint32_t size = stream->GetSize();
    // The extra byte holds the terminating zero. Widening before the + 1 avoids a 32-bit wrap
    // where size_t is larger.
    char* text = static_cast<char*>(::operator new(static_cast<size_t>(size) + 1, std::nothrow));
    if (!text)
        return false;
    uint32_t read = stream->Read(text, size);
    text[read] = 0;
    // Until here a failure leaves the earlier document as it was. From here on it is replaced,
    // even if the new text does not parse.
    m_document.reset();
    ::operator delete(m_text);
    m_text = text;
    // Parses the bytes really read, not the size announced. pugixml writes into this buffer but
    // does not take ownership, so the destructor frees it.
    m_result = m_document.load_buffer_inplace(m_text, read);
    handle.Close();
    return m_result.status == pugi::status_ok;
}

bool Document::Save(const char* path) const
{
    FileHandle handle;
    FileServer::OpenFile(path, handle, kStreamWrite);
    if (!handle.IsOpen())
        return false;
    CarriageReturnWriter writer(handle);
    m_document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    // The handle buffers: a failed write shows only once the text goes out.
    bool written = handle.Flush() && !writer.Failed();
    handle.Close();
    return written;
}

Node AppendChild(Node parent, const char* name)
{
    if (!IsContainer(parent))
        return Node();
    return parent.append_child(name);
}

Node InsertChildBefore(Node reference, Node parent, const char* name)
{
    if (!IsContainer(parent))
        return Node();
    // Without a reference the new element goes last. The parent was checked first, so an empty
    // parent gives an empty node in this case too.
    if (!reference)
        return parent.append_child(name);
    if (reference.parent() != parent)
        return Node();
    return parent.insert_child_before(name, reference);
}

Node InsertActionListAfter(Node reference, Node parent)
{
    if (!IsContainer(parent))
        return Node();
    if (!reference)
        return parent.append_child("ActionList");
    // Refuses a reference from elsewhere in the tree, even a deeper descendant of parent.
    if (reference.parent() != parent)
        return Node();
    return parent.insert_child_after("ActionList", reference);
}

NodeKind GetNodeKind(pugi::xml_node_type type)
{
    switch (type) {
    case pugi::node_document: return kNodeDocument;
    case pugi::node_element: return kNodeElement;
    case pugi::node_comment: return kNodeComment;
    case pugi::node_pcdata: return kNodeText;
    case pugi::node_cdata: return kNodeCData;
    default: return kNodeOther;
    }
}

void InstallHeapFunctions()
{
    // Call this before pugixml allocates anything: blocks obtained from its earlier allocator
    // would otherwise end up in Release. The text buffer of a Document bypasses these functions
    // and is not counted.
    pugi::set_memory_management_functions(Allocate, Release);
}

uint64_t AllocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}

uint64_t ReleaseCount()
{
    return g_releases.load(std::memory_order_relaxed);
}

}  // namespace vk2::xml
