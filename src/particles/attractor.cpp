#include "particles/attractor.h"

#include "core/kernel/logger.h"
#include "core/lexan/lexan.h"

namespace vk2::rend {

bool Attractor::Parse(Lexan& lexer) {
    LexanToken t;
    if (!lexer.ReadToken(&t) || !t.IsChar('{')) return lexer.Error("Expected '{'");
    while (lexer.ReadToken(&t)) {
        if (t.IsChar('}')) return true;
        const auto word = t.Text();
        if (word == "spatial_type") {
            LexanToken w;
            if (!lexer.ReadToken(&w)) return false;
            global = w.Equals("global") ? 1 : 0;
            continue;
        }
        if (!ParseKey(word.CStr(), lexer)) {
            VK2_ERROR("Unknown token '%s' in attractor", word.CStr());
            return false;
        }
    }
    return true;
}

bool Attractor::ParseKey(const char*, Lexan&) { return false; }

// No attractor kind is built yet: every name is unknown.
Attractor* CreateAttractor(const char*) { return nullptr; }

}  // namespace vk2::rend
