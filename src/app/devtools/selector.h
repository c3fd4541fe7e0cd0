#pragma once
// The selector: a developer menu drawn as columns of text entries over the
// frame. A caller opens it with entries separated by ";" or line breaks, a
// callback and a user value; a click (press and release on the same entry)
// calls the callback with the entry's index and text. One selector, made at
// engine start-up and drawn after the other overlays. Main thread.
#include <cstdint>
#include <functional>

#include "core/kernel/message_bus.h"

namespace vk2 {

// selector_models: the developer menu of the loaded models.
void RegisterSelectorCommands();

class Selector : public BusListener {
public:
    static constexpr int kMaxEntries = 128;
    static constexpr int kBufferSize = 2048;
    using Callback = std::function<void(int32_t userValue, int index, const char* text)>;

    // The selector of the running engine (null outside its life).
    static Selector* Get();
    // Makes the one selector: registers selector_hide and listens to the
    // mouse messages 111, 112, 113.
    static Selector* Create();
    static void Destroy();

    Selector() = default;
    ~Selector() override;

    void Open(Callback callback, int32_t userValue, const char* text);
    void Clear();
    void Draw();
    void OnMessage(const BusMessage& message) override;

    int Count() const { return count_; }
    const char* Entry(int index) const;
    // Rows per column (at least 1), column width, row height.
    int RowsPerColumn() const;
    float ColumnWidth() const;
    float RowHeight() const;
    // The top left corner of an entry.
    void EntryPosition(int index, float& x, float& y) const;
    void SetFlag(int index, bool on);
    int Hovered() const { return hovered_; }

private:
    // The entry under a pixel position, or -1.
    int HitTest(float x, float y) const;

    char buffer_[kBufferSize] = {};
    int count_ = 0;
    int starts_[kMaxEntries] = {};
    int widest_ = 0;
    uint32_t flags_[kMaxEntries / 32] = {};
    int hovered_ = -1;
    int pressed_ = -1;
    Callback callback_;
    int32_t userValue_ = 0;
    int listenerIndex_ = -1;
};

}  // namespace vk2
