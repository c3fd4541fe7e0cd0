// The parsed definition of a UI sprite effect, the payload of an EFFECT
// resource. The effect file reader joins through the load hook; until it
// is installed no definition loads.
#pragma once

#include "core/text/fixed_string.h"

namespace vk2 {

class SpriteEffectDef {
public:
    // Reads the effect file into the definition; false when it is unusable.
    using LoadHook = bool (*)(SpriteEffectDef& def, const char* path);
    static void SetLoadHook(LoadHook hook);
    static LoadHook GetLoadHook();

    // False without a hook or when the hook refuses the file.
    bool Load(const char* path);

    const char* GetName() const { return m_name.CStr(); }
    void SetName(const char* name) { m_name = name; }

private:
    PathString m_name;
};

}  // namespace vk2
