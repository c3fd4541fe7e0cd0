#pragma once
// Which keys and pads drive which player in a battle, by
// sv_splitScreenControllerMode (0..3; higher values map nothing). Kept as
// tables so that the board, the battle commands, the quick-time keys and the
// rumble agree.
#include <cstring>

namespace vk2::ai {

// Quick-time buttons counted from 1: A, B, X, Y.
enum QteButton { kQteNone = 0, kQteA = 1, kQteB = 2, kQteX = 3, kQteY = 4 };

namespace split_detail {

struct KeyButton {
    const char* key;
    int button;
};

constexpr KeyButton kArrows[] = {{"leftarrow", kQteX}, {"uparrow", kQteY}, {"rightarrow", kQteB},
                                 {"downarrow", kQteA}};
constexpr KeyButton kLetters[] = {{"a", kQteX}, {"w", kQteY}, {"d", kQteB}, {"s", kQteA}};
constexpr KeyButton kPad0[] = {{"xinput_a", kQteA},    {"xinput_b", kQteB},     {"xinput_x", kQteX},
                               {"xinput_y", kQteY},    {"xinput_down", kQteA},  {"xinput_right", kQteB},
                               {"xinput_left", kQteX}, {"xinput_up", kQteY}};
constexpr KeyButton kPad1[] = {{"xinput1_a", kQteA},    {"xinput1_b", kQteB},     {"xinput1_x", kQteX},
                               {"xinput1_y", kQteY},    {"xinput1_down", kQteA},  {"xinput1_right", kQteB},
                               {"xinput1_left", kQteX}, {"xinput1_up", kQteY}};
constexpr KeyButton kNumPad[] = {{"num4", kQteX}, {"num8", kQteY}, {"num6", kQteB}, {"num2", kQteA}};

template <size_t N>
inline int Find(const KeyButton (&set)[N], const char* key)
{
    for (const KeyButton& k : set)
        if (std::strcmp(k.key, key) == 0)
            return k.button;
    return kQteNone;
}

inline bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        const char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        const char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (ca != cb)
            return false;
    }
    return *a == *b;
}

}  // namespace split_detail

// The quick-time button (1..4, 0 none) a key name gives a player (0 or 1).
inline int QteButtonForKey(int mode, int player, bool secondPlayerLocal, const char* keyName)
{
    using namespace split_detail;
    if (!keyName || !*keyName)
        return kQteNone;
    char key[32];
    size_t n = 0;
    for (; keyName[n] && n + 1 < sizeof key; ++n)
        key[n] = (keyName[n] >= 'A' && keyName[n] <= 'Z') ? char(keyName[n] + 32) : keyName[n];
    key[n] = 0;
    int b = kQteNone;
    if (player == 0) {
        switch (mode) {
        case 0:
            b = Find(kArrows, key);
            if (!b) b = Find(kLetters, key);
            break;
        case 1:
            b = Find(kPad0, key);
            break;
        case 2:
            b = Find(kArrows, key);
            if (!b) b = Find(kLetters, key);
            if (!b) b = Find(kPad0, key);
            break;
        case 3:
            b = Find(kLetters, key);
            if (!b && !secondPlayerLocal) b = Find(kArrows, key);
            break;
        default:
            break;
        }
    } else {
        switch (mode) {
        case 0:
            b = Find(kPad0, key);
            break;
        case 1:
            b = Find(kArrows, key);
            if (!b) b = Find(kLetters, key);
            break;
        case 2:
            b = Find(kPad1, key);
            break;
        case 3:
            b = Find(kArrows, key);
            if (!b) b = Find(kNumPad, key);
            break;
        default:
            break;
        }
    }
    return b;
}

// Which controllers rumble when a quick-time hit lands.
struct QteRumble {
    bool primary = false;
    bool secondary = false;
};
inline QteRumble QteHitRumble(int mode, bool secondPlayerLocal)
{
    QteRumble r;
    r.primary = (mode >= 1 && mode <= 3) || (secondPlayerLocal && mode == 0);
    r.secondary = secondPlayerLocal && (mode == 2 || mode == 3);
    return r;
}

// Which controller a battle piece of player slot 0 or 1 rumbles: mode 0
// only slot 1's (primary), mode 1 only slot 0's (primary), 2 and more slot 0
// the primary and slot 1 the secondary.
inline QteRumble BattlePieceRumble(int mode, int slot)
{
    QteRumble r;
    if (mode == 0)
        r.primary = slot == 1;
    else if (mode == 1)
        r.primary = slot == 0;
    else if (mode >= 2) {
        r.primary = slot == 0;
        r.secondary = slot == 1;
    }
    return r;
}

}  // namespace vk2::ai

namespace vk2::ai {

// The player slot a battle command steers, by mode and by its argument (none,
// "1", or any other: compared as the number its leading digits give); -1
// when the command does nothing.
inline int BattleCommandSlot(int mode, const char* argument)
{
    int form = 0;  // no argument
    if (argument) {
        int value = 0;
        for (const char* c = argument; *c >= '0' && *c <= '9'; ++c)
            value = value * 10 + (*c - '0');
        form = value == 1 ? 2 : 1;
    }
    static const int kSlots[4][3] = {{0, 1, -1}, {1, 0, -1}, {0, 0, 1}, {0, 0, 1}};
    return mode >= 0 && mode <= 3 ? kSlots[mode][form] : -1;
}

}  // namespace vk2::ai
