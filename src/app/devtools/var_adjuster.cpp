/*
 * Binds rows to console variables or script table fields and turns mouse input into new values for
 * them. The settings string is the stored form of the list: an outside change to it rebuilds the
 * rows, while AddVar and RemoveVar change the rows first and then write the string with its
 * callback unhooked. HandleMessage turns a pointer position into a row and a 0..1 slider fraction,
 * and ValueAt turns that fraction into a value for the row's kind. Mouse down fixes the state that
 * later moves rely on. Draw reads the values afresh and samples the eyedropper's pixel, which
 * mouse up then stores.
 */
#include "app/devtools/var_adjuster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/debug_text/debug_text.h"
#include "app/input/input_devices.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/kernel/logger.h"
#include "core/math/color.h"
#include "core/math/vec2.h"
#include "core/text/tokenizer.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/device/render_device.h"
#include "render/texture/texture.h"
#include "render/texture/texture_file.h"
#include "render/texture/texture_ref.h"
#include "script/script_server.h"

namespace vk2 {

namespace {

// Set by the constructor and cleared by the destructor. The console commands and the change
// callback get no object pointer, so they reach the panel through this and do nothing while it is
// null.
VarAdjuster* g_adjuster = nullptr;

// Accepts a token only if all of it is one finite number: "2.5" passes, while "2.5x", "inf" and an
// empty string fail. On failure out keeps what the caller put there.
bool ParseNumber(const char* text, float& out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || *end != 0 || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Runs for changes made outside StoreSettings, which unhooks it for the length of its own write.
bool OnSettingsChanged(CVar*, uint32_t)
{
    if (g_adjuster)
        g_adjuster->ParseSettings();
    return true;
}

void AddCvarCommand(const CommandArgs& args)
{
    // Argument 0 is the command itself, so a count of 2 means a name without a range.
    if (args.Count() < 2) {
        ConsolePrintf("Usage: /adjuster_addCvar <cvar name> [<minvalue> <maxvalue>]\n");
        return;
    }
    if (!g_adjuster)
        return;
    // Puts a blank after each argument, the last one included: "name 0 5 ". AddVar stores only an
    // entry that contains a blank, and ItemNames needs one after the name, so a bare name depends
    // on this trailing blank.
    std::string entry;
    for (int i = 1; i < args.Count(); ++i) {
        entry += args.Arg(i);
        entry += ' ';
    }
    g_adjuster->AddVar(entry.c_str());
}

void AddCvarComplete(const CommandArgs& typed, CompletionList& list)
{
    for (int i = 0; i < CVarCount(); ++i) {
        CVar* v = CVarAt(i);
        if (v && (v->Type() == CVarType::Int || v->Type() == CVarType::Float || v->Type() == CVarType::Color))
            list.AddFormatted("%s %s", typed.Arg(0), v->Name());
    }
}

void RemoveCvarCommand(const CommandArgs& args)
{
    if (args.Count() != 2) {
        ConsolePrintf("Usage: /adjuster_removeCvar <cvar name>\n");
        return;
    }
    if (g_adjuster)
        g_adjuster->RemoveVar(args.Arg(1));
}

// Offers the whole first word of each stored item, type suffix included ("x:int"), because
// RemoveVar compares its argument with that same word.
void RemoveCvarComplete(const CommandArgs& typed, CompletionList& list)
{
    static Tokenizer<1024, 128> items(",");
    items.Tokenize(cvars::adjuster_settings.GetString());
    for (int i = 0; i < items.Count(); ++i) {
        Tokenizer<128, 5> words(" \t\r\n");
        words.Tokenize(items.Token(i));
        if (words.Count() > 0)
            list.AddFormatted("%s %s", typed.Arg(0), words.Token(0));
    }
}

// The item's first word is the name, followed by a blank.
bool ItemNames(const char* item, const char* name)
{
    // The test for a blank rejects longer names with the same start: "r_a" matches "r_a 0 1" but
    // not "r_ab 0 1". Reading item[n] stays inside the string, as the first n characters are known
    // to match.
    const size_t n = std::strlen(name);
    return std::strncmp(item, name, n) == 0 && item[n] == ' ';
}

// Splits a position packed into one word, x in the low half and y in the high half: 0x00C80064
// gives x 100 and y 200. The cast to unsigned comes before the shift, so a set top bit does not
// spread into y.
uint32_t Packed(int32_t word, int axis)
{
    return axis == 0 ? uint32_t(word) & 0xFFFFu : uint32_t(word) >> 16;
}

}  // namespace

VarAdjuster* VarAdjuster::Get()
{
    return g_adjuster;
}

VarAdjuster* VarAdjuster::Create()
{
    if (!g_adjuster)
        g_adjuster = new VarAdjuster();
    return g_adjuster;
}

void VarAdjuster::Destroy()
{
    // The destructor clears the pointer, so a second call deletes null and does nothing.
    delete g_adjuster;
}

VarAdjuster::VarAdjuster()
{
    // Must be set before the change callback is hooked, since the callback finds the panel only
    // through it.
    g_adjuster = this;
    // The destructor leaves the commands registered, so a panel made later finds them here and
    // does not register them twice.
    if (!FindCommand("adjuster_addCvar"))
        RegisterCommand("adjuster_addCvar", AddCvarCommand, AddCvarComplete);
    if (!FindCommand("adjuster_removeCvar"))
        RegisterCommand("adjuster_removeCvar", RemoveCvarCommand, RemoveCvarComplete);
    if (MessageBus* bus = GetMessageBus()) {
        listenerIndex_ = bus->AddListener(this);
        if (listenerIndex_ >= 0) {
            bus->EnableListener(listenerIndex_, true);
            for (int32_t id : {kMsgMouseDown, kMsgMouseUp, kMsgMouseMove, kMsgMouseWheel})
                bus->Subscribe(listenerIndex_, id);
        }
    }
    cvars::adjuster_settings.SetChangeCallback(OnSettingsChanged);
    // Builds the rows for the string as it stands now; the callback above takes care of later
    // changes.
    ParseSettings();
}

VarAdjuster::~VarAdjuster()
{
    if (eyedropperTexture_)
        rend::ReleaseTexture(eyedropperTexture_);
    eyedropperTexture_ = nullptr;
    if (listenerIndex_ >= 0)
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerIndex_);
    // Unhooks only the panel's own callback; one that other code has installed in the meantime
    // stays.
    if (cvars::adjuster_settings.ChangeCallback() == OnSettingsChanged)
        cvars::adjuster_settings.SetChangeCallback(nullptr);
    if (g_adjuster == this)
        g_adjuster = nullptr;
    // Goes over every slot, not just the first rowCount_ of them.
    for (Row& row : rows_)
        row.table.Release();
}

void VarAdjuster::ParseSettings()
{
    // The old rows let go of their script tables before the slots are filled again. With the count
    // back at zero, ParseEntry looks for duplicates only among the entries of this pass.
    for (int i = 0; i < rowCount_; ++i)
        rows_[i].table.Release();
    rowCount_ = 0;
    Tokenizer<1024, 128> items(",");
    items.Tokenize(cvars::adjuster_settings.GetString());
    for (int i = 0; i < items.Count(); ++i)
        ParseEntry(items.Token(i));
}

// Reads "name[:type[:step]] [minimum [maximum]]". For example "x:fl:0.5 0 10" makes a float row
// with step 0.5 and range 0..10. The row is built in a local and stored at the very end, so an
// entry that fails leaves the list as it was.
bool VarAdjuster::ParseEntry(const char* entry)
{
    Tokenizer<128, 5> words(" \t\r\n");
    words.Tokenize(entry ? entry : "");
    if (words.Count() == 0)
        return false;
    float minimum = 0, maximum = 0;
    bool haveMin = false, haveMax = false;
    if (words.Count() > 1 && ParseNumber(words.Token(1), minimum)) {
        haveMin = true;
        // The maximum is looked at only after a valid minimum, so "x abc 5" gets both defaults.
        if (words.Count() > 2)
            haveMax = ParseNumber(words.Token(2), maximum);
    }
    Tokenizer<128, 3> parts(":");
    parts.Tokenize(words.Token(0));
    if (parts.Count() == 0)
        return false;
    const char* path = parts.Token(0);

    Row row;
    row.label = words.Token(0);
    // A console variable takes precedence; the name is tried as a script path only when no
    // variable has it.
    row.variable = FindCVar(path);
    if (!row.variable) {
        // For "a.b.c" the global table a is fetched first, then its inner table b, and c remains
        // as the field. At least two parts are needed, as a global on its own has no table to
        // write through.
        Tokenizer<512, 8> names(".");
        names.Tokenize(path);
        ScriptDict table;
        if (names.Count() < 2 || !g_scriptServer.IsRunning() || !ScriptDict::GetGlobalTable(table, names.Token(0))) {
            ConsolePrintf("Can't find cVar or global script table '%s'\n", names.Count() ? names.Token(0) : path);
            return false;
        }
        for (int i = 1; i < names.Count() - 1; ++i) {
            ScriptDict inner;
            if (!table.GetDict(inner, names.Token(i))) {
                ConsolePrintf("Can't find script table '%s'\n", path);
                return false;
            }
            table = inner;
        }
        const char* field = names.Token(names.Count() - 1);
        const ScriptType type = table.GetFieldType(field);
        // Only a field that already exists gets a row, so a mistyped path does not add a new field
        // to the table.
        if (type == kScriptNil) {
            ConsolePrintf("Can't find script table value '%s'\n", field);
            return false;
        }
        row.table = table;
        row.field = field;
    }

    bool typed = false;
    if (parts.Count() > 1) {
        const char* type = parts.Token(1);
        typed = true;
        if (!std::strcmp(type, "int"))
            row.kind = kAdjustInt;
        else if (!std::strcmp(type, "fl") || !std::strcmp(type, "float"))
            row.kind = kAdjustFloat;
        else if (!std::strcmp(type, "col") || !std::strcmp(type, "color"))
            row.kind = kAdjustColour;
        else if (!std::strcmp(type, "br") || !std::strcmp(type, "brightness"))
            row.kind = kAdjustBrightness;
        else {
            ConsolePrintf("Unsupported variable type '%s'\n", type);
            typed = false;
        }
    }
    // Reached without a type and also after an unsupported one, which is reported but still yields
    // a row. The kind then follows the variable's own type; script fields count as float.
    if (!typed) {
        row.kind = kAdjustFloat;
        if (row.variable && row.variable->Type() == CVarType::Int)
            row.kind = kAdjustInt;
        else if (row.variable && row.variable->Type() == CVarType::Color)
            row.kind = kAdjustColour;
    }
    float step = 0;
    if (parts.Count() > 2 && ParseNumber(parts.Token(2), step))
        row.step = step;
    row.minimum = haveMin ? minimum : 0.0f;
    // Without a given maximum, float rows end at 100 and the other kinds at 1.
    row.maximum = haveMax ? maximum : (row.kind == kAdjustFloat ? 100.0f : 1.0f);
    // Only float rows use a step. One that is missing or not positive becomes a hundredth of the
    // range, so the default 0..100 gives 1. A range with no positive span leaves it at zero or
    // below, which the wheel code tests for.
    if (row.kind == kAdjustFloat && !(row.step > 0.0f))
        row.step = (row.maximum - row.minimum) * 0.01f;

    // An entry for the same target and the same kind replaces its row in place, so the order on
    // screen is kept. The kind is part of the match: one colour variable can have a colour row and
    // a brightness row side by side.
    for (int i = 0; i < rowCount_; ++i) {
        Row& other = rows_[i];
        const bool same = row.variable ? other.variable == row.variable
                                       : !other.variable && other.table.Equals(row.table) && other.field == row.field;
        if (same && other.kind == row.kind) {
            other = row;
            return true;
        }
    }
    if (rowCount_ >= kMaxRows)
        return false;
    rows_[rowCount_++] = row;
    return true;
}

// Writes the string without triggering OnSettingsChanged. The callers have already changed the
// rows, and a callback here would parse the whole list again.
void VarAdjuster::StoreSettings(const char* text)
{
    CVarChangeFn callback = cvars::adjuster_settings.ChangeCallback();
    // Read before the callback is cleared, so that both can be put back as they were.
    const uint32_t user = cvars::adjuster_settings.UserData();
    cvars::adjuster_settings.SetChangeCallback(nullptr);
    cvars::adjuster_settings.SetString(text);
    cvars::adjuster_settings.SetChangeCallback(callback, user);
}

// The row comes first, so an entry that cannot be resolved never gets into the settings. With "a 0
// 1,b 0 1," stored, adding "b 0 5 " gives "a 0 1,b 0 5 ,".
void VarAdjuster::AddVar(const char* entry)
{
    if (!ParseEntry(entry))
        return;
    if (!std::strchr(entry, ' ')) {
        VK2_ERROR("Unknown error");
        return;
    }
    Tokenizer<128, 5> words(" \t\r\n");
    words.Tokenize(entry);
    const std::string name = words.Token(0);
    Tokenizer<1024, 128> items(",");
    items.Tokenize(cvars::adjuster_settings.GetString());
    std::string text;
    bool replaced = false;
    for (int i = 0; i < items.Count(); ++i) {
        if (!replaced && ItemNames(items.Token(i), name.c_str())) {
            text += entry;
            replaced = true;
        } else {
            text += items.Token(i);
        }
        text += ',';
    }
    // No stored item had this name, so the entry goes to the end.
    if (!replaced) {
        text += entry;
        text += ',';
    }
    StoreSettings(text.c_str());
}

// The name must equal the row's whole first word: a row added as "x:int" is not found by "x".
bool VarAdjuster::RemoveVar(const char* name)
{
    if (!name)
        return false;
    int found = -1;
    for (int i = 0; i < rowCount_ && found < 0; ++i)
        if (rows_[i].label == name)
            found = i;
    if (found < 0)
        return false;
    for (int i = found; i + 1 < rowCount_; ++i)
        rows_[i] = rows_[i + 1];
    // Clears the slot freed at the end, which would otherwise keep a copy of the row that moved
    // down.
    rows_[--rowCount_] = Row{};
    Tokenizer<1024, 128> items(",");
    items.Tokenize(cvars::adjuster_settings.GetString());
    std::string text;
    // Drops each item with this name, not just the first, because repeated entries in the string
    // share one row.
    for (int i = 0; i < items.Count(); ++i) {
        if (ItemNames(items.Token(i), name))
            continue;
        text += items.Token(i);
        text += ',';
    }
    StoreSettings(text.c_str());
    // Taking away the last row during a drag would otherwise leave the selection past the end.
    if (selected_ >= rowCount_)
        selected_ = -1;
    return true;
}

// The index is not checked, here or in the accessors below; callers keep it within 0..rowCount_-1.
// The row's kind, not the variable's type, picks the getter.
float VarAdjuster::Value(int i) const
{
    const Row& row = rows_[i];
    if (row.variable)
        return row.kind == kAdjustInt ? float(row.variable->GetInt()) : row.variable->GetFloat();
    float value = 0;
    row.table.GetFloat(row.field.CStr(), value);
    return value;
}

// A script field holds the colour as a signed integer. The casts here and in SetColour keep the 32
// bits, so a colour with its top bit set comes back unchanged.
uint32_t VarAdjuster::ColourValue(int i) const
{
    const Row& row = rows_[i];
    if (row.variable)
        return row.variable->GetUInt();
    int value = 0;
    row.table.GetInt(row.field.CStr(), value);
    return uint32_t(value);
}

// Integer rows lose their fraction here, so callers round beforehand. The row's range is not
// applied either.
void VarAdjuster::SetValue(int i, float value)
{
    Row& row = rows_[i];
    if (row.variable) {
        if (row.kind == kAdjustInt)
            row.variable->SetInt(int32_t(value));
        else
            row.variable->SetFloat(value);
    } else if (row.kind == kAdjustInt) {
        row.table.SetInt(row.field.CStr(), int(value));
    } else {
        row.table.SetFloat(row.field.CStr(), value);
    }
}

void VarAdjuster::SetColour(int i, uint32_t colour)
{
    Row& row = rows_[i];
    if (row.variable)
        row.variable->SetUInt(colour);
    else
        row.table.SetInt(row.field.CStr(), int(colour));
}

// The right end of the sliders in pixels. The left end is this minus adjuster_width, for hit tests
// and drawing alike, which keeps the two in line.
float VarAdjuster::SliderRight() const
{
    return float(cvars::r_width.GetInt()) - cvars::adjuster_rightOffset.GetFloat();
}

// k is the position along the slider, 0..1. press is true only for the mouse down, which picks
// what the rest of the drag holds on to: the colour channel, or the hue and saturation.
void VarAdjuster::ValueAt(int i, float k, bool press)
{
    const Row& row = rows_[i];
    const float span = row.maximum - row.minimum;
    switch (row.kind) {
        case kAdjustFloat: SetValue(i, row.minimum + span * k); break;
        case kAdjustColour: {
            // The slider is split into thirds for red, green and blue. At k = 0.5, 3k is 1.5:
            // channel 1 (green), byte 127, shift 8. At k = 1 the index would be 3, hence the
            // clamp. The channel stays fixed during the drag, so moving past its third stops at 0
            // or 255 and leaves the neighbour alone.
            if (press)
                channel_ = std::clamp(int(3.0f * k), 0, 2);
            const int byte = std::clamp(int((3.0f * k - float(channel_)) * 255.0f), 0, 255);
            const int shift = 16 - 8 * channel_;
            uint32_t colour = ColourValue(i);
            colour = (colour & ~(0xFFu << shift)) | (uint32_t(byte) << shift);
            SetColour(i, colour);
            break;
        }
        case kAdjustBrightness: {
            const uint32_t colour = ColourValue(i);
            // Hue and saturation are taken once and kept for the drag. Read again on each move,
            // they would be lost as soon as the colour reached black.
            if (press) {
                float value = 0;
                RgbToHsv(colour, value, saturation_, hue_);
            }
            // k becomes the HSV value, and the alpha byte is carried over from the old colour.
            SetColour(i, (colour & 0xFF000000u) | (HsvToRgb(hue_, saturation_, k) & 0x00FFFFFFu));
            break;
        }
        default: {
            const float current = Value(i);
            // A press goes to the whole number on the far side of the pointer. With the pointer at
            // 5.4, a value of 3 becomes 6 (6.4 truncated) and a value of 8 becomes 5.
            if (press) {
                float v = row.minimum + span * k;
                if (v > current)
                    v += 1.0f;
                SetValue(i, std::trunc(v));
            } else if (snapping_) {
                // Keeps the pressed value from jumping back on the first small move. After a press
                // to 6 at 5.4 the distance is 0.6, so the value stays. At 7.3 it is 1.3: the value
                // becomes 7 and plain rounding takes over.
                const float d = row.minimum + span * k - current;
                const float sign = d > 0 ? 1.0f : (d < 0 ? -1.0f : 0.0f);
                SetValue(i, current + sign * std::floor(std::fabs(d)));
                snapping_ = std::fabs(d) < 1.0f;
            } else {
                SetValue(i, std::trunc(row.minimum + span * k + 0.5f));
            }
            break;
        }
    }
}

void VarAdjuster::OnMessage(const BusMessage& message)
{
    HandleMessage(message);
}

bool VarAdjuster::HandleMessage(const BusMessage& m)
{
    if (cvars::adjuster_enable.GetInt() == 0 || rowCount_ == 0)
        return false;
    const float width = cvars::adjuster_width.GetFloat();
    const float h = cvars::adjuster_height.GetFloat();
    const float top = cvars::adjuster_topOffset.GetFloat();
    const float left = SliderRight() - width;
    switch (m.id) {
        case kMsgMouseDown: {
            if (m.a != 0)
                return false;
            const float dx = float(Packed(m.b, 0)) - left, dy = float(Packed(m.b, 1)) - top;
            // Both row limits are exclusive, so the division below gives an index inside the list:
            // 40 pixels down with rows of 16 is row 2. A height of zero is turned away before it
            // can divide.
            if (dy <= 0.0f || dy >= h * float(rowCount_) || h <= 0.0f)
                return false;
            const int row = int(dy / h);
            const int32_t kind = rows_[row].kind;
            // Has to come before the slider test, which rejects whatever lies more than 5 pixels
            // past the end.
            if ((kind == kAdjustColour || kind == kAdjustBrightness) && dx >= width + 10.0f && dx <= width + 30.0f) {
                selected_ = row;
                eyedropper_ = true;
                // Starts from the row's own colour, so a release before any pixel was sampled
                // writes back the same value.
                eyedropperColour_ = ColourValue(row);
                return true;
            }
            if (dx < -5.0f || dx > width + 5.0f || width <= 0.0f)
                return false;
            // Presses up to 5 pixels outside the slider count as its ends, which makes the exact
            // minimum and maximum easy to hit.
            const float k = std::clamp(dx / width, 0.0f, 1.0f);
            selected_ = row;
            snapping_ = true;
            ValueAt(row, k, true);
            return true;
        }
        case kMsgMouseUp: {
            const bool used = selected_ >= 0;
            // The picked colour is written only on release; until then the row keeps its value and
            // Draw merely previews the pick.
            if (eyedropper_ && selected_ >= 0 && selected_ < rowCount_)
                SetColour(selected_, eyedropperColour_);
            selected_ = -1;
            eyedropper_ = false;
            return used;
        }
        case kMsgMouseMove: {
            // The list can shrink during a drag, so the selection is checked against the current
            // count as well.
            if (selected_ < 0 || selected_ >= rowCount_)
                return false;
            // Unlike the other mouse messages, a move carries its coordinates as float bits in a
            // 1024 x 768 space. They are scaled to pixels here: 512 at a width of 1920 becomes
            // 960.
            pointer_[0] = std::bit_cast<float>(m.a) * float(cvars::r_width.GetInt()) / 1024.0f;
            pointer_[1] = std::bit_cast<float>(m.b) * float(cvars::r_height.GetInt()) / 768.0f;
            // With the eyedropper on, only the stored position matters, as Draw samples the screen
            // there.
            if (!eyedropper_ && width > 0.0f)
                ValueAt(selected_, std::clamp((pointer_[0] - left) / width, 0.0f, 1.0f), false);
            return true;
        }
        // Works on the row under the pointer, so no press is needed first.
        case kMsgMouseWheel: {
            const float dx = float(Packed(m.b, 0)) - left, dy = float(Packed(m.b, 1)) - top;
            if (dx < 0.0f || dx > width || !(dy > 0.0f && dy < h * float(rowCount_)) || h <= 0.0f)
                return false;
            const int row = int(dy / h);
            const Row& r = rows_[row];
            const int n = m.a;
            switch (r.kind) {
                case kAdjustInt: {
                    // Only the sign of the count matters: a count of 3 still adds 1.
                    const float s = n >= 1 ? 1.0f : (n < 0 ? -1.0f : 0.0f);
                    SetValue(row, std::clamp(Value(row) + s, r.minimum, r.maximum));
                    break;
                }
                // Moves along multiples of the step counted from zero, not from the minimum. A
                // value of 2.37 with step 0.5 is 4 whole steps; a count of 1 makes it 5, so 2.5.
                case kAdjustFloat:
                    // A row without a span has no step: the value stays.
                    if (r.step > 0.0f && std::isfinite(r.step))
                        SetValue(row, std::clamp((std::trunc(Value(row) / r.step) + float(n)) * r.step, r.minimum,
                                                 r.maximum));
                    break;
                case kAdjustColour: {
                    const int channel = std::clamp(int(dx / (width / 3.0f)), 0, 2);
                    const int shift = 16 - 8 * channel;
                    uint32_t colour = ColourValue(row);
                    // Each wheel count moves the channel under the pointer by 5. The clamp keeps a
                    // carry out of the next channel: 253 goes to 255.
                    const int byte = std::clamp(int((colour >> shift) & 0xFFu) + 5 * n, 0, 255);
                    colour = (colour & ~(0xFFu << shift)) | (uint32_t(byte) << shift);
                    SetColour(row, colour);
                    break;
                }
                // Brightness rows ignore the wheel, yet the event still counts as used.
                default: break;
            }
            return true;
        }
        default: return false;
    }
}

void VarAdjuster::Draw()
{
    if (cvars::adjuster_enable.GetInt() == 0 || rowCount_ == 0)
        return;
    if (eyedropper_ && rend::GetDevice()) {
        // Made on first use and kept for later picks; the reference added here is the one the
        // destructor releases.
        if (!eyedropperTexture_) {
            eyedropperTexture_ = rend::CreateDynamicTexture("texForEyedropp", 1, 1, rend::kDynTexA8R8G8B8Target, false);
            rend::AddTextureRef(eyedropperTexture_);
        }
        if (eyedropperTexture_ && eyedropperTexture_->texMap) {
            // The one pixel under the pointer onto the whole 1 x 1 texture.
            rend::CopyRenderTargetToTexMap(eyedropperTexture_->texMap, 0, 0, int(pointer_[0]), int(pointer_[1]), 1, 1,
                                           true);
            uint32_t pixel = 0;
            // Only the colour bits come from the screen; the alpha stays the row's. If the read
            // fails, the previous pick stays.
            if (rend::ReadTexturePixels(&pixel, 1, eyedropperTexture_, 1))
                eyedropperColour_ = (eyedropperColour_ & 0xFF000000u) | (pixel & 0x00FFFFFFu);
        }
    }
    const float width = cvars::adjuster_width.GetFloat();
    const float h = cvars::adjuster_height.GetFloat();
    const float top = cvars::adjuster_topOffset.GetFloat();
    const float S = SliderRight();
    // Half the height of an indicator: at most 7 pixels, and never more than half a row, so it
    // does not reach into its neighbours.
    const float Z = std::min(h * 0.5f, 7.0f);
    const uint32_t base = cvars::adjuster_baseColor.GetUInt();
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = base;
    const float c = DebugText::CharWidth();
    // A variable shows its plain name, a script row its path with any type suffix.
    auto labelOf = [](const Row& row) { return row.variable ? row.variable->Name() : row.label.CStr(); };
    // The longest label sets the left edge of the backdrop, so it must be known before anything is
    // drawn.
    size_t longest = 0;
    for (int i = 0; i < rowCount_; ++i)
        longest = std::max(longest, std::strlen(labelOf(rows_[i])));
    rend::DrawRect2D(Vec2(S - width - c * float(longest) - 10.0f, top + h * float(rowCount_) + 3.0f),
                     Vec2(float(cvars::r_width.GetInt()), top - 3.0f), 2, cvars::adjuster_substrateTrans.GetFloat(),
                     0xFFFFFFFFu);
    for (int i = 0; i < rowCount_; ++i) {
        const Row& row = rows_[i];
        const float rowTop = top + h * float(i), centre = rowTop + h * 0.5f;
        const char* label = labelOf(row);
        DebugText::Printf(S - width - c * float(std::strlen(label)) - 5.0f, rowTop, "%s", label);
        const float span = row.maximum - row.minimum;
        rend::DrawLine2D(Vec2(S - width, centre), Vec2(S, centre), base);
        auto indicator = [&](float x) {
            rend::DrawLine2D(Vec2(x - 1.0f, centre - Z), Vec2(x + 1.0f, centre - Z), base);
            rend::DrawLine2D(Vec2(x, centre - Z), Vec2(x, centre + Z), base);
            rend::DrawLine2D(Vec2(x - 1.0f, centre + Z), Vec2(x + 1.0f, centre + Z), base);
        };
        // An empty range puts the indicator at the left end instead of dividing by zero. A value
        // outside the range is drawn at the nearer end.
        auto fraction = [&](float v) { return span != 0.0f ? std::clamp((v - row.minimum) / span, 0.0f, 1.0f) : 0.0f; };
        if (row.kind == kAdjustInt || row.kind == kAdjustFloat) {
            if (row.kind == kAdjustInt)
                DebugText::Printf(S + 5.0f, rowTop, "%d", int(Value(i)));
            else
                DebugText::Printf(S + 5.0f, rowTop, "%f", Value(i));
            indicator(S - width + width * fraction(Value(i)));
        } else {
            // The row being picked for shows the sampled colour, which is not stored in it yet.
            const uint32_t colour = (eyedropper_ && selected_ == i) ? eyedropperColour_ : ColourValue(i);
            // The swatch is forced opaque, otherwise a colour with zero alpha would not show.
            rend::DrawRect2D(Vec2(S + 5.0f, centre - Z), Vec2(S + 25.0f, centre + Z), 2, 1.0f, colour | 0xFF000000u);
            DebugText::Printf(S + 30.0f, rowTop, "%03d|%03d|%03d", int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF),
                              int(colour & 0xFF));
            if (row.kind == kAdjustBrightness) {
                float value = 0, saturation = 0, hue = 0;
                RgbToHsv(colour, value, saturation, hue);
                indicator(S - width + width * std::clamp(value, 0.0f, 1.0f));
            } else {
                const float P = width / 3.0f;
                for (float x : {S - 2.0f * P, S - P})
                    rend::DrawLine2D(Vec2(x, centre - 0.8f * Z), Vec2(x, centre + 0.8f * Z), base);
                // Each channel has its indicator within its own third, matching ValueAt. With a
                // width of 300, a green of 51 sits at (1 + 0.2) * 100 = 120 pixels from the left.
                for (int ch = 0; ch < 3; ++ch) {
                    const float byte = float((colour >> (16 - 8 * ch)) & 0xFF);
                    indicator(S - width + (float(ch) + byte / 255.0f) * P);
                }
            }
        }
    }
    // The flush pops the push above.
    DebugText::Flush();
}

}  // namespace vk2
