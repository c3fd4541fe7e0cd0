#pragma once
// The transport's optional payload compression: a prefix code over bytes,
// its codes in stream bit order (the first bit is the lowest of the first
// byte) and a decoding tree. Games never load one; the tests build one from
// byte frequencies.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk2::net {

class NetPrefixCode {
public:
    bool IsEmpty() const { return m_nodes.empty(); }
    void Destroy();
    // A code from 256 byte counts (a count of 0 counts as 1, so every byte
    // has a code).
    void Build(const uint32_t frequencies[256]);

    // Codes the bytes into out (bit order of the bit streams); the last
    // byte is padded with the first bits of the longest code, which never
    // end at a leaf. Returns the bytes begun, or 0 when out is too small.
    size_t Encode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity) const;
    // Decodes every bit of data into out; false when the output would pass
    // capacity or there is no tree.
    bool Decode(const uint8_t* data, size_t size, uint8_t* out, size_t capacity, size_t* decoded) const;

    int CodeLength(uint8_t byte) const { return int(m_codes[byte].size()); }

private:
    struct Node {
        int byte = -1;  // a leaf's byte
        int left = -1;  // 0 bit
        int right = -1; // 1 bit
    };
    std::vector<Node> m_nodes;  // node 0 is the root
    std::vector<uint8_t> m_codes[256];  // bits, one per entry, first bit first
    std::vector<uint8_t> m_padding;     // the first bits of the longest code
};

}  // namespace vk2::net
