// Fixed-capacity tokenizer: splits a text at a set of delimiter bytes, honouring
// single and double quotes, and copies the tokens into its own buffer.
// Reads at most N - 1 characters and keeps at most T tokens.
#pragma once

#include <cstdint>
#include <cstring>

namespace vk2 {

template <int N, int T>
class Tokenizer {
    static_assert(N >= 2 && T >= 1);

public:
    Tokenizer() { std::memset(m_delims, 0, sizeof(m_delims)); }
    explicit Tokenizer(const char* delimiters) { SetDelimiters(delimiters); }

    // Clears the set and adds every character of the text and its zero byte.
    void SetDelimiters(const char* delimiters) {
        std::memset(m_delims, 0, sizeof(m_delims));
        if (delimiters)
            for (const char* p = delimiters; *p; ++p) AddDelimiter(*p);
        AddDelimiter(0);
    }
    void AddDelimiter(char c) {
        auto b = static_cast<unsigned char>(c);
        m_delims[b >> 3] = static_cast<uint8_t>(m_delims[b >> 3] | (1u << (b & 7)));
    }
    bool IsDelimiter(char c) const {
        auto b = static_cast<unsigned char>(c);
        return (m_delims[b >> 3] >> (b & 7)) & 1u;
    }

    // Splits text and returns where scanning stopped (inside or at the end of
    // the window read); a null text returns null and leaves the tokenizer unchanged.
    const char* Tokenize(const char* text) {
        if (!text) return nullptr;
        m_count = 0;
        size_t len = std::strlen(text);
        const char* p = text;
        const char* end = text + (len < static_cast<size_t>(N - 1) ? len : N - 1);
        char* w = m_buffer;
        while (p < end && m_count < T) {
            while (p < end && IsDelimiter(*p)) ++p;
            if (p >= end || *p == 0) break;
            m_tokens[m_count++] = w;
            if (*p == '"' || *p == '\'') {
                char quote = *p++;
                while (p < end && *p != quote) *w++ = *p++;
                *w++ = 0;
                if (p >= end) break;  // unterminated: the token runs to the end
                ++p;
            } else {
                while (p < end && !IsDelimiter(*p) && *p != '"' && *p != '\'') *w++ = *p++;
                *w++ = 0;
            }
        }
        return p;
    }

    int Count() const { return m_count; }
    const char* Token(int i) const { return (i >= 0 && i < m_count) ? m_tokens[i] : nullptr; }
    const char* operator[](int i) const { return Token(i); }

private:
    int m_count = 0;
    char* m_tokens[T] = {};
    char m_buffer[N];
    uint8_t m_delims[32];
};

}  // namespace vk2
