// Fuzzes the UI's text paths with arbitrary bytes: multi-byte to UTF-16 and
// back at each conversion kind and a few code pages, into buffers of exact
// sizes (so any write past them is caught), and the quoting tokenizer.
// Checks: results are terminated inside their buffers, never longer than the
// room, cut at whole characters, and every byte of 1252 round-trips.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/text/code_page.h"
#include "ui/locale/vk2_locale.h"
#include "ui/values/string_tokenizer.h"
#include "ui/values/ui_value.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

size_t WideLength(const char16_t* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

void ConvertAt(int codePage, const std::string& text, size_t capacity) {
    auto wide = std::make_unique<char16_t[]>(capacity);
    const size_t n = vk2::plat::MultiByteToUtf16(codePage, text.c_str(), wide.get(), capacity);
    Check(n < capacity && wide[n] == 0 && WideLength(wide.get()) == n);
    // Never ends on the first half of a surrogate pair.
    if (n > 0) Check(!(wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF));

    auto bytes = std::make_unique<char[]>(capacity);
    const size_t m = vk2::plat::Utf16ToMultiByte(codePage, wide.get(), bytes.get(), capacity);
    Check(m < capacity && bytes[m] == 0 && std::strlen(bytes.get()) == m);
    if (codePage == 1252 && n == text.size()) Check(std::string(bytes.get(), m) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t capacity = 1 + data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    text.resize(std::strlen(text.c_str()));  // up to the first zero byte

    for (int codePage : {0, 1252, 1251, 65001, 932, 950, 4242}) ConvertAt(codePage, text, capacity);

    // The locale's shared buffers at each kind, with a large input too.
    for (int kind = 0; kind <= 3; ++kind) {
        const char16_t* w = vk2::Vk2Locale::ToWide(kind, text.c_str());
        Check(WideLength(w) < vk2::Vk2Locale::kBufferSize);
        const char* back = vk2::Vk2Locale::ToMultiByte(kind, w);
        Check(std::strlen(back) < vk2::Vk2Locale::kBufferSize);
    }
    std::string big;
    while (big.size() < 7000 && !text.empty()) big += text;
    Check(std::strlen(vk2::Vk2Locale::ToMultiByte(1, vk2::Vk2Locale::ToWide(1, big.c_str()))) <
          vk2::Vk2Locale::kBufferSize);

    // The tokenizer with the UI's delimiters, and the text paths of a value.
    vk2::StringTokenizer& t = vk2::GetUiTokenizer();
    const char* stop = t.Tokenize(big.empty() ? text.c_str() : big.c_str());
    Check(stop != nullptr && t.Count() >= 0 && t.Count() <= 128);
    for (int i = 0; i < t.Count(); ++i) Check(std::strlen(t.Token(i)) < 2048);
    vk2::UiValue v;
    v.SetString(text.c_str());
    (void)v.AsVector4();
    (void)v.AsPointI();
    (void)v.AsWideText();
    return 0;
}
