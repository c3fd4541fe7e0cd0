#pragma once
// The model preview's piece: a chess piece entity that plays a queue of up
// to 128 activities one after another, once or cycling. The developer
// selector lists the model's activities to queue, toggles cycling, clears
// the queue or opens the model's sequence menu; a debug line shows the
// queue with the playing entry in red. Main thread.
#include <cstdint>
#include <string>

#include "chess/battle/chess_piece_entity.h"

namespace vk2::ai {

class AnimSequencer : public ChessPieceEntity {
public:
    static constexpr int kMaxQueue = 128;
    static ClassInfo* s_record;
    static AnimSequencer* Cast(BaseEntity* entity);

    AnimSequencer();
    ~AnimSequencer() override;

    void Think() override;
    void DrawAnimationDebug() override;

    // Queues an activity id; false (ERROR) when the queue is full.
    bool Enqueue(int activity);
    // The debug line: "^2", each entry " NAME", the current one " ^1NAME^2".
    std::string DebugLine() const;
    // Logs the debug line at INFO.
    void DumpQueue() const;
    // The selector's entry text for this model.
    std::string SelectorText() const;
    void OpenSelector();
    void OnSelectorItem(int index, const char* text);
    // The preview's start: reads the sequence "anim temp \"<name>\" FAKE"
    // into the model (when it has a skeleton), queues FAKE and logs the
    // queue. False without a skeletal model.
    bool StartPreviewAnimation(const char* animName);

    int32_t queueCount = 0;
    int32_t queue[kMaxQueue] = {};
    int32_t current = 0;
    bool cycled = true;

private:
    // Starts the next entry when nothing plays (the queue step of a think).
    void AdvanceQueue();
    void PlayEntry(int activity);
};

// Fills the AnimSequencer class record. Idempotent.
void RegisterAnimSequencerClass();

}  // namespace vk2::ai
