/*
 * Translates between key codes and their text names by walking one constant table from the start
 * until its null name. Both directions use the same table, so a name written out for a code reads
 * back as that code. Combination text is built on the code-to-name lookup and kept in a shared
 * static buffer, while single names point straight into the table.
 */
#include "app/input/key_names.h"

#include <cstddef>
#include <cstring>

namespace vk2 {
namespace {

// Each code and each name appears once, so lookups do not depend on the order. A new entry needs
// kKeyNameCount raised with it: too many initialisers fail to compile, while too few leave zeroed
// entries that simply end the walk early. The codes have gaps, 108 for example, and those have no
// name. A name longer than 16 characters, the length of "xinput1_ltrigger", also needs a larger
// g_comboText.
constexpr KeyName kTable[kKeyNameCount + 1] = {
    {"backspace", 8}, {"tab", 9}, {"enter", 13},
    {"shift", 16}, {"ctrl", 17}, {"alt", 18}, {"pause", 19}, {"capslock", 20},
    {"esc", 27}, {"space", 32},
    {"pgup", 33}, {"pgdn", 34}, {"end", 35}, {"home", 36},
    {"leftarrow", 37}, {"uparrow", 38}, {"rightarrow", 39}, {"downarrow", 40},
    {"ins", 45}, {"del", 46},
    {"0", 48}, {"1", 49}, {"2", 50}, {"3", 51}, {"4", 52},
    {"5", 53}, {"6", 54}, {"7", 55}, {"8", 56}, {"9", 57},
    {"a", 65}, {"b", 66}, {"c", 67}, {"d", 68}, {"e", 69}, {"f", 70}, {"g", 71},
    {"h", 72}, {"i", 73}, {"j", 74}, {"k", 75}, {"l", 76}, {"m", 77}, {"n", 78},
    {"o", 79}, {"p", 80}, {"q", 81}, {"r", 82}, {"s", 83}, {"t", 84}, {"u", 85},
    {"v", 86}, {"w", 87}, {"x", 88}, {"y", 89}, {"z", 90},
    {"num0", 96}, {"num1", 97}, {"num2", 98}, {"num3", 99}, {"num4", 100},
    {"num5", 101}, {"num6", 102}, {"num7", 103}, {"num8", 104}, {"num9", 105},
    {"mul", 106}, {"plus", 107}, {"minus", 109}, {"dot", 110}, {"div", 111},
    {"f1", 112}, {"f2", 113}, {"f3", 114}, {"f4", 115}, {"f5", 116}, {"f6", 117},
    {"f7", 118}, {"f8", 119}, {"f9", 120}, {"f10", 121}, {"f11", 122}, {"f12", 123},
    {"numlock", 144}, {"scroll", 145},
    {";", 186}, {"eq", 187}, {",", 188}, {"-", 189}, {".", 190}, {"?", 191}, {"~", 192},
    {"[", 219}, {"]", 221},
    {"mouse1", 224}, {"mouse2", 225}, {"mouse3", 226}, {"mxbutton1", 227}, {"mxbutton2", 228},
    {"mwheelup", 229}, {"mwheeldown", 230},
    {"xinput_up", 231}, {"xinput_down", 232}, {"xinput_left", 233}, {"xinput_right", 234},
    {"xinput_start", 235}, {"xinput_back", 236}, {"xinput_lthumb", 237}, {"xinput_rthumb", 238},
    {"xinput_lshift", 239}, {"xinput_rshift", 240}, {"xinput_ltrigger", 241},
    {"xinput_rtrigger", 242}, {"xinput_a", 243}, {"xinput_b", 244}, {"xinput_x", 245},
    {"xinput_y", 246},
    {"xinput1_up", 247}, {"xinput1_down", 248}, {"xinput1_left", 249}, {"xinput1_right", 250},
    {"xinput1_start", 251}, {"xinput1_back", 252}, {"xinput1_lthumb", 253},
    {"xinput1_rthumb", 254}, {"xinput1_lshift", 255}, {"xinput1_rshift", 256},
    {"xinput1_ltrigger", 257}, {"xinput1_rtrigger", 258}, {"xinput1_a", 259},
    {"xinput1_b", 260}, {"xinput1_x", 261}, {"xinput1_y", 262},
    {"cell_up", 263}, {"cell_down", 264}, {"cell_left", 265}, {"cell_right", 266},
    {"cell_select", 267}, {"cell_start", 268}, {"cell_l1", 269}, {"cell_l2", 270},
    {"cell_l3", 271}, {"cell_r1", 272}, {"cell_r2", 273}, {"cell_r3", 274},
    {"cell_square", 275}, {"cell_cross", 276}, {"cell_circle", 277}, {"cell_triangle", 278},
    {"cell1_up", 279}, {"cell1_down", 280}, {"cell1_left", 281}, {"cell1_right", 282},
    {"cell1_select", 283}, {"cell1_start", 284}, {"cell1_l1", 285}, {"cell1_l2", 286},
    {"cell1_l3", 287}, {"cell1_r1", 288}, {"cell1_r2", 289}, {"cell1_r3", 290},
    {"cell1_square", 291}, {"cell1_cross", 292}, {"cell1_circle", 293},
    {"cell1_triangle", 294},
    {"joy1", 295}, {"joy2", 296}, {"joy3", 297}, {"joy4", 298}, {"joy5", 299},
    {"joy6", 300}, {"joy7", 301}, {"joy8", 302}, {"joy9", 303}, {"joy10", 304},
    {"joy11", 305}, {"joy12", 306}, {"joy13", 307}, {"joy14", 308}, {"joy15", 309},
    {"joy16", 310}, {"joy17", 311}, {"joy18", 312}, {"joy19", 313}, {"joy20", 314},
    {"joy21", 315}, {"joy22", 316}, {"joy23", 317}, {"joy24", 318}, {"joy25", 319},
    {"joy26", 320}, {"joy27", 321}, {"joy28", 322}, {"joy29", 323}, {"joy30", 324},
    {"joy31", 325}, {"joy32", 326},
    {nullptr, 0},
};

// Folds only A to Z, independent of the locale; other bytes must match exactly.
bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        // Testing for a difference before the end also handles unequal lengths: "f1" against "f10"
        // compares the terminator with '0' and stops there, so neither string is read past its
        // end.
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// Three of the longest names and two separators.
char g_comboText[3 * 16 + 2 + 1];

}  // namespace

// Callers walk the result until the name is null; the table is constant and lives as long as the
// program.
const KeyName* KeyNameTable()
{
    return kTable;
}

const char* KeyCodeToName(int code)
{
    // The loop ends on the null name, not on a code, so looking up 0 or kKeyNone runs through the
    // table and returns null. The returned text is a literal that must not be freed.
    for (const KeyName* k = kTable; k->name; ++k) {
        if (k->code == code)
            return k->name;
    }
    return nullptr;
}

// Case does not matter, so "ESC" and "esc" both give 27. Names must match in full: the fourth
// mouse button is found as "mxbutton1" (227), and "mouse4" gives kKeyNone.
int KeyNameToCode(const char* name)
{
    if (!name || !*name)
        return kKeyNone;
    for (const KeyName* k = kTable; k->name; ++k) {
        if (EqualNoCase(k->name, name))
            return k->code;
    }
    return kKeyNone;
}

// Slots are appended left to right with len as the write position. For {17, 16, 331}, "ctrl"
// brings len to 4, the separator to 5 and "shift" to 10, and the empty third slot is passed over,
// giving "ctrl+shift". Copy the result before asking for a second combination, or both pointers
// will show the later text.
const char* KeyComboToText(const int codes[3])
{
    std::size_t len = 0;
    g_comboText[0] = 0;
    for (int i = 0; i < 3; ++i) {
        if (codes[i] == kKeyNone)
            continue;
        // The strict comparisons here and below keep one byte free for the terminator. Three
        // 16-character names with two separators take 50 of the 51 bytes.
        if (i > 0 && len + 1 < sizeof g_comboText)
            g_comboText[len++] = '+';
        if (const char* name = KeyCodeToName(codes[i])) {
            const std::size_t n = std::strlen(name);
            // A name that would not fit is left out whole rather than cut.
            if (len + n < sizeof g_comboText) {
                std::memcpy(g_comboText + len, name, n);
                len += n;
            }
        }
        g_comboText[len] = 0;
    }
    return g_comboText;
}

// Packs the codes for the array form, so it shares the same buffer.
const char* KeyComboToText(int a, int b, int c)
{
    const int codes[3] = {a, b, c};
    return KeyComboToText(codes);
}

}  // namespace vk2
