// libFuzzer target for the speech pauses' block of the save body
// (LoadSentenceTimeouts: 19 times of 4 bytes), read through the game
// logic's AI load hook after the stimulus list, then the speakers' claims
// and the global pause on what was read. A short or non-finite block must be
// refused; nothing may read past the input, hang or crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ai/ai_manager.h"
#include "ai/speech_sentences.h"
#include "app/clock/game_clock.h"
#include "core/console/cvar.h"
#include "core/kernel/logger.h"
#include "entity/game_logic.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

bool Setup() {
    CreateLogger();
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    StimulusList::Create();
    GameClock::gameTime = 5.0f;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    if (!ready || size > (1u << 16)) return 0;
    const GameLogicAiHooks hooks = AiManagerGameLogicHooks();
    hooks.clear();
    // An odd first byte: the rest follows a valid stimulus list; else the
    // rest is the sentence block alone.
    const bool withList = size > 0 && (data[0] & 1) != 0;
    SaveGame save;
    if (withList) StimulusList::Get()->Save(save);
    if (size > 1) save.Write(data + 1, size - 1);
    save.SetReadPos(0);
    const bool loaded = withList ? hooks.load(save) : LoadSentenceTimeouts(save);
    for (int k = 0; k < kSentenceKindCount; ++k)
        if (loaded && !std::isfinite(GetSentenceTimeout(k))) std::abort();
    for (int k = -1; k <= kSentenceKindCount; ++k) {
        ClaimSentence(k, 1.0f, 0.5f);
        GetSentenceKindName(k);
    }
    SetSentenceGlobalTimeout(2.0f);
    SaveGame again;
    hooks.save(again);
    return 0;
}
