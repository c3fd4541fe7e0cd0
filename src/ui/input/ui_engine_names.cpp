/*
 * Maps names to numbers by exact, case-sensitive comparison, with a fixed fallback for names that
 * match nothing.
 */
#include "ui/input/ui_engine_names.h"

#include <cstring>

namespace vk2 {

namespace {

struct NamedId {
    int32_t id;
    const char* name;
};

// 32 entries of which only the first is filled.
constexpr NamedId kEngineEvents[32] = {{5, "EV_NEW_FRAME"}};

}  // namespace

int32_t GetUiEngineEventId(const char* name) {
    const char* wanted = name ? name : "";
    for (const NamedId& entry : kEngineEvents) {
        // The 31 unfilled entries have a null name and id 0; reading them as empty strings keeps
        // strcmp from a null pointer.
        const char* entryName = entry.name ? entry.name : "";
        if (std::strcmp(entryName, wanted) == 0) return entry.id;
    }
    return -1;
}

int32_t GetUiDeliveryMode(const char* name) {
    if (!name) return 1;
    if (std::strcmp(name, "DELIVER_THIS_FRAME") == 0) return 0;
    if (std::strcmp(name, "DELIVER_NEXT_FRAME") == 0) return 1;
    if (std::strcmp(name, "DELIVER_IMMEDIATE") == 0) return 2;
    return 1;
}

}  // namespace vk2
