/*
 * Builds a Huffman code from byte counts and packs or unpacks byte buffers with it. Build fills
 * three things: the node array that Decode walks, the bit list per byte that Encode copies out,
 * and the padding that Encode uses to finish its last byte. Both ends must build from the same
 * counts, or the bits decode to other bytes. Without a built tree, Encode returns 0 and Decode
 * false.
 */
#include "net/net_prefix_code.h"

#include <algorithm>
#include <cstring>
#include <queue>

namespace vk2::net {

void NetPrefixCode::Destroy()
{
    m_nodes.clear();
    for (auto& code : m_codes)
        code.clear();
    m_padding.clear();
}

void NetPrefixCode::Build(const uint32_t frequencies[256])
{
    // Needed on a rebuild: the padding search below only replaces a shorter code, so a longer one
    // from an earlier build would stay.
    Destroy();
    // Huffman: merge the two lightest trees until one is left.
    struct Item {
        // 64 bits, because the sum of 256 counts can pass the 32-bit range.
        uint64_t weight;
        int order;  // ties broken by creation order, so builds repeat
        int node;
        bool operator>(const Item& other) const
        {
            return weight != other.weight ? weight > other.weight : order > other.order;
        }
    };
    std::vector<Node> nodes;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    int order = 0;
    for (int b = 0; b < 256; ++b) {
        Node leaf;
        leaf.byte = b;
        nodes.push_back(leaf);
        heap.push(Item{std::max<uint64_t>(frequencies[b], 1), order++, b});
    }
    // Each round takes two trees and returns one, so 256 leaves need 255 merges and give 511
    // nodes.
    while (heap.size() > 1) {
        Item a = heap.top();
        heap.pop();
        Item c = heap.top();
        heap.pop();
        Node parent;
        parent.left = a.node;
        parent.right = c.node;
        nodes.push_back(parent);
        heap.push(Item{a.weight + c.weight, order++, int(nodes.size()) - 1});
    }
    // Renumber with the root first.
    int root = heap.top().node;
    // The merges append the root last, but Decode starts and restarts at node 0.
    std::vector<int> index(nodes.size(), -1);
    std::vector<int> visit{root};
    m_nodes.clear();
    // Breadth-first: visit grows during the loop, hence the index instead of iterators. A node's
    // position in visit is its new number.
    for (size_t i = 0; i < visit.size(); ++i) {
        index[visit[i]] = int(i);
        m_nodes.push_back(nodes[visit[i]]);
        if (nodes[visit[i]].left >= 0) {
            visit.push_back(nodes[visit[i]].left);
            visit.push_back(nodes[visit[i]].right);
        }
    }
    // The copied links still hold old numbers and can be translated only now that index is
    // complete.
    for (auto& node : m_nodes) {
        if (node.left >= 0) {
            node.left = index[node.left];
            node.right = index[node.right];
        }
    }
    // Codes by walking down.
    struct Walk {
        int node;
        std::vector<uint8_t> bits;
    };
    std::vector<Walk> stack{{0, {}}};
    while (!stack.empty()) {
        Walk walk = std::move(stack.back());
        stack.pop_back();
        const Node& node = m_nodes[walk.node];
        // Inner nodes have both children, so testing left alone tells a leaf.
        if (node.left < 0) {
            m_codes[node.byte] = walk.bits;
            continue;
        }
        Walk left{node.left, walk.bits};
        left.bits.push_back(0);
        Walk right{node.right, walk.bits};
        right.bits.push_back(1);
        stack.push_back(std::move(left));
        stack.push_back(std::move(right));
    }
    for (const auto& code : m_codes) {
        if (code.size() > m_padding.size())
            m_padding = code;
    }
}

size_t NetPrefixCode::Encode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) const
{
    if (IsEmpty())
        return 0;
    size_t bit = 0;
    auto put = [&](uint8_t value) {
        if (bit / 8 >= capacity)
            return false;
        // Clears each output byte on entry, so the caller's buffer needs no zeroing. The bits 1,
        // 0, 1 put first give the byte value 5.
        if (bit % 8 == 0)
            out[bit / 8] = 0;
        out[bit / 8] |= uint8_t(value << (bit % 8));
        ++bit;
        return true;
    };
    for (size_t i = 0; i < size; ++i) {
        for (uint8_t value : m_codes[data[i]]) {
            if (!put(value))
                return 0;
        }
    }
    // Fill the last byte with the start of the longest code (at least 8
    // bits long for 256 leaves): the decoder stops inside the tree.
    for (size_t i = 0; bit % 8 != 0 && i < m_padding.size() - 1; ++i)
        put(m_padding[i]);
    // Empty input also gives 0, the same as a failure. On failure out may already hold some coded
    // bytes.
    return (bit + 7) / 8;
}

bool NetPrefixCode::Decode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t* decoded) const
{
    if (IsEmpty())
        return false;
    size_t count = 0;
    int node = 0;
    for (size_t i = 0; i < size * 8; ++i) {
        int bit = (data[i / 8] >> (i % 8)) & 1;
        node = bit ? m_nodes[node].right : m_nodes[node].left;
        if (m_nodes[node].left < 0) {
            if (count >= capacity)
                return false;
            out[count++] = uint8_t(m_nodes[node].byte);
            node = 0;
        }
    }
    *decoded = count;
    return true;
}

}  // namespace vk2::net
