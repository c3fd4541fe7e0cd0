#pragma once
// Attractors change the particles of a system while they live: applied once
// to each new particle (creation list) or to whole blocks every update.
// Every kind reads its own block of the effect text and implements Apply.
#include <cstdint>

#include "core/math/matrix44.h"

namespace vk2 {
class Lexan;
}

namespace vk2::rend {

struct ParticleBlockEntry;

class Attractor {
public:
    virtual ~Attractor() = default;
    // The attractor's block "{ key value ... }"; the base reads keys
    // through ParseKey and takes "spatial_type". An unknown key is logged
    // and reading goes on.
    virtual bool Parse(Lexan& lexer);
    // Particles first .. end - 1 of one block; nothing when first >= end.
    // k: 1 in the creation pass, dt x 29.999998 in the update pass.
    virtual void Apply(ParticleBlockEntry& block, const Matrix44& transform, uint8_t first, uint8_t end, float dt,
                       uint16_t time, float k) = 0;
    virtual bool ParseKey(const char* token, Lexan& lexer);

    // 1: the attractor's vectors are world axes; 0: the effect's frame.
    int32_t global = 1;
};

// The attractor of a type name (compared whole and case-sensitively), or
// null for a name no kind has.
Attractor* CreateAttractor(const char* name);
// Whether CreateAttractor knows the name (nothing is created).
bool IsAttractorKind(const char* name);

// After an unknown key: when a block follows, skips it to its matching "}"
// (nested blocks included), so its closing brace does not end the block the
// key stood in. True when a block was skipped.
bool SkipBlockAfterUnknownKey(Lexan& lexer);
// Skips to the "}" matching a "{" already read (or to the end of the input).
void SkipToClosingBrace(Lexan& lexer);

}  // namespace vk2::rend
