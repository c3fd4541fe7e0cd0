/*
 * Shows a list of text entries in columns and reports the one clicked. Open splits a string into
 * entries packed in one buffer and keeps a callback; bus messages carry the mouse, and a press and
 * release on the same entry run the callback. Draw, HitTest and EntryPosition share the row and
 * column sizes, so what is drawn and what is hit stay aligned. A count of zero means closed. One
 * global instance exists between Create and Destroy, and the renderer reaches it through a hook.
 */
#include "app/devtools/selector.h"

#include <bit>
#include <cstring>

#include "app/debug_text/debug_text.h"
#include "app/input/input_devices.h"
#include "core/console/command_args.h"
#include "core/console/console_commands.h"
#include "core/console/cvar_table.h"
#include "core/math/vec2.h"
#include "core/text/tokenizer.h"
#include "render/commands/debug_draw.h"
#include "render/commands/render_commands.h"
#include "render/model/model_manager.h"
#include "render/model/model_menu.h"

namespace vk2 {

namespace {

Selector* g_selector = nullptr;

void SelectorHide(const CommandArgs&)
{
    if (g_selector)
        g_selector->Clear();
}

// Adapts the renderer's choice function to the selector's callback type. It is captured by value
// because it is called long after this returns.
void OpenForModels(rend::SelectorChoice choice, int32_t userValue, const char* text)
{
    if (g_selector)
        g_selector->Open([choice](int32_t user, int index, const char* entry) { choice(user, index, entry); }, userValue,
                         text);
}

}  // namespace

void RegisterSelectorCommands()
{
    if (!FindCommand("selector_models"))
        RegisterCommand("selector_models", [](const CommandArgs&) {
            // The manager is looked up when the command runs, so registering does not depend on it
            // existing yet.
            if (rend::ModelManager* models = rend::GetModelManager())
                models->OpenModelMenu();
        });
}

Selector* Selector::Get()
{
    return g_selector;
}

// Returns the existing instance if there is one. Without a message bus, or with a negative
// listener index, the selector can still open and draw but gets no mouse input.
Selector* Selector::Create()
{
    if (g_selector)
        return g_selector;
    g_selector = new Selector();
    rend::SetSelectorHook(rend::SelectorHook{OpenForModels});
    // Destroy leaves this command registered, hence the check here and the null test in
    // SelectorHide.
    if (!FindCommand("selector_hide"))
        RegisterCommand("selector_hide", SelectorHide);
    if (MessageBus* bus = GetMessageBus()) {
        g_selector->listenerIndex_ = bus->AddListener(g_selector);
        if (g_selector->listenerIndex_ >= 0) {
            bus->EnableListener(g_selector->listenerIndex_, true);
            for (int32_t id : {kMsgMouseDown, kMsgMouseUp, kMsgMouseMove})
                bus->Subscribe(g_selector->listenerIndex_, id);
        }
    }
    return g_selector;
}

void Selector::Destroy()
{
    // The hook goes first, so the renderer no longer holds a way in while the instance is deleted.
    rend::SetSelectorHook(rend::SelectorHook{});
    delete g_selector;
    g_selector = nullptr;
}

Selector::~Selector()
{
    if (listenerIndex_ >= 0)
        if (MessageBus* bus = GetMessageBus())
            bus->RemoveListener(listenerIndex_);
    if (g_selector == this)
        g_selector = nullptr;
}

// Also wipes the flags, and Open begins with this call, so entries must be flagged after opening.
void Selector::Clear()
{
    count_ = 0;
    widest_ = 0;
    callback_ = nullptr;
    userValue_ = 0;
    hovered_ = -1;
    pressed_ = -1;
    std::memset(flags_, 0, sizeof flags_);
}

// Packs the entries one after another, each with its terminator: "ab;cde" gives starts 0 and 3 and
// a widest length of 3.
void Selector::Open(Callback callback, int32_t userValue, const char* text)
{
    Clear();
    static Tokenizer<kBufferSize, kMaxEntries> tokens(";\n\r");
    tokens.Tokenize(text ? text : "");
    int used = 0;
    for (int i = 0; i < tokens.Count(); ++i) {
        const char* entry = tokens.Token(i);
        int length = int(std::strlen(entry));
        starts_[count_] = used;
        // Entries past the buffer's end are empty.
        const int room = kBufferSize - 1 - used;
        if (length > room)
            length = room > 0 ? room : 0;
        std::memcpy(buffer_ + used, entry, size_t(length));
        buffer_[used + length] = 0;
        // Steps over the terminator unless it sits in the buffer's last byte. used then stays on
        // that byte, so each later entry has no room, starts there and reads as empty.
        used += length + (used + length < kBufferSize - 1 ? 1 : 0);
        if (length > widest_)
            widest_ = length;
        ++count_;
    }
    callback_ = std::move(callback);
    userValue_ = userValue;
}

const char* Selector::Entry(int index) const
{
    return index >= 0 && index < count_ ? buffer_ + starts_[index] : "";
}

float Selector::RowHeight() const
{
    return DebugText::LineHeight() + 2.0f;
}

// With height 768, a top offset of 50 and rows of 12 pixels, 668 / 12 gives 55. The minimum of 1
// also protects the divisions by this result in EntryPosition, HitTest and Draw.
int Selector::RowsPerColumn() const
{
    const float usable = float(cvars::r_height.GetInt()) - 2.0f * cvars::selector_topOffset.GetFloat();
    const int rows = int(usable / RowHeight());
    // A screen too low for one row still has one.
    return rows >= 1 ? rows : 1;
}

float Selector::ColumnWidth() const
{
    return float(widest_) * DebugText::CharWidth() + 4.0f;
}

// Entries run down a column, then on to the next: with 10 rows, index 23 is column 2, row 3.
void Selector::EntryPosition(int index, float& x, float& y) const
{
    const int rows = RowsPerColumn();
    x = cvars::selector_leftOffset.GetFloat() + ColumnWidth() * float(index / rows);
    y = cvars::selector_topOffset.GetFloat() + RowHeight() * float(index % rows);
}

// One bit per entry, 32 to a word: index 37 is bit 5 of word 1. The limit is the array's capacity,
// not the current count.
void Selector::SetFlag(int index, bool on)
{
    if (index < 0 || index >= kMaxEntries)
        return;
    if (on)
        flags_[index / 32] |= 1u << (index % 32);
    else
        flags_[index / 32] &= ~(1u << (index % 32));
}

int Selector::HitTest(float x, float y) const
{
    const int rows = RowsPerColumn();
    // May count one column too many, as 20 entries in 10 rows give 3; the final test against
    // count_ rejects hits there and in the empty rows of the last column.
    const int columns = count_ / rows + 1;
    const float w = ColumnWidth(), f = RowHeight();
    const float dx = x - cvars::selector_leftOffset.GetFloat();
    const float dy = y - cvars::selector_topOffset.GetFloat();
    // Negative offsets must be refused before the casts below, which round toward zero and would
    // turn -0.5 into column 0.
    if (dx < 0.0f || dx > w * float(columns) || !(dy > 0.0f && dy < f * float(rows)) || w <= 0.0f)
        return -1;
    // With 10 rows, columns 100 wide and rows 12 high, the offset (250, 40) gives 10 * 2 + 3 = 23.
    const int index = rows * int(dx / w) + int(dy / f);
    return index < count_ ? index : -1;
}

void Selector::OnMessage(const BusMessage& m)
{
    if (count_ == 0)
        return;
    // Reset on every message, so the highlight goes when the mouse leaves the entries.
    hovered_ = -1;
    float x, y;
    if (m.id == kMsgMouseMove) {
        // Moves carry float bits on a 1024 x 768 screen, scaled here to the real size: 512 at
        // width 1920 becomes 960.
        x = std::bit_cast<float>(m.a) * float(cvars::r_width.GetInt()) / 1024.0f;
        y = std::bit_cast<float>(m.b) * float(cvars::r_height.GetInt()) / 768.0f;
    } else {
        // Buttons pack pixels into one value, x in the low 16 bits and y in the high: 0x00640032
        // is x 50, y 100.
        x = float(uint32_t(m.b) & 0xFFFFu);
        y = float(uint32_t(m.b) >> 16);
    }
    const int index = HitTest(x, y);
    if (index < 0)
        return;
    if (m.id == kMsgMouseDown) {
        pressed_ = index;
    } else if (m.id == kMsgMouseUp) {
        if (index == pressed_ && callback_) {
            pressed_ = -1;
            // The callback may reopen or clear the selector: it runs on a copy.
            Callback callback = callback_;
            const int32_t user = userValue_;
            // The text is copied too, since reopening overwrites buffer_. No member is touched
            // after the call.
            char text[kBufferSize];
            std::strcpy(text, Entry(index));
            callback(user, index, text);
        }
    } else if (m.id == kMsgMouseMove) {
        hovered_ = index;
    }
}

void Selector::Draw()
{
    if (count_ == 0)
        return;
    // Two pushes match two pops at the end: the explicit one and the one made by the flush.
    rend::CmdPushBlendMode(2);
    rend::CmdPushBlendMode(2);
    DebugText::SetFont(DebugText::Font8());
    DebugText::TextColour() = cvars::selector_baseColor.GetUInt();
    const int rows = RowsPerColumn();
    const float w = ColumnWidth(), f = RowHeight();
    const float left = cvars::selector_leftOffset.GetFloat(), top = cvars::selector_topOffset.GetFloat();
    // Rounds up, so 23 entries in 10 rows take 3 columns, the last with 3 entries, and a full last
    // column adds no empty panel.
    const int columns = (count_ + rows - 1) / rows;
    for (int c = 0; c < columns; ++c) {
        const int inColumn = (c == columns - 1) ? count_ - c * rows : rows;
        const float x = left + w * float(c);
        rend::DrawRect2D(Vec2(x - 6.0f, top - 3.0f), Vec2(x + w, top + f * float(inColumn) + 3.0f), 2,
                         cvars::selector_substrateTrans.GetFloat(), 0xFFFFFFFFu);
    }
    // Highlights are drawn after the panels and before the text so that they lie between them. On
    // an entry both flagged and hovered, the hover colour wins.
    for (int i = 0; i < count_; ++i) {
        const bool flagged = (flags_[i / 32] >> (i % 32)) & 1u;
        if (!flagged && i != hovered_)
            continue;
        float x, y;
        EntryPosition(i, x, y);
        rend::DrawRect2D(Vec2(x - 2.0f, y), Vec2(x + w, y + f), 2, 0.5f, i == hovered_ ? 0x305030u : 0xFF8054u);
    }
    for (int i = 0; i < count_; ++i) {
        float x, y;
        EntryPosition(i, x, y);
        DebugText::Printf(x, y, "%s", Entry(i));
    }
    rend::CmdPopBlendMode();
    DebugText::Flush();
}

}  // namespace vk2
