// Fuzz target: bytes as the saved stimulus list or one of the monsters'
// perception memories. The first byte picks the reader (its low three
// bits): 0 the stimulus list, 1 the target memory, 2 the facing targets,
// 3 the failed-target memory, 4 the sound memory, 5 one stimulus entry.
// What a reader took is then used: the list's walks, expiry and adds, the
// memories' lookups, upkeep and blending. Nothing may read past the image,
// follow a link outside the list, loop, hang or crash; a list that loaded
// must hold every entry exactly once on its two lists.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/clock/game_clock.h"
#include "core/kernel/logger.h"
#include "entity/perception_memory.h"
#include "entity/save_game.h"
#include "entity/stimulus_list.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

void CheckLists(const StimulusList& list) {
    bool seen[StimulusList::kCapacity] = {};
    int visited = 0;
    for (int head : {list.FreeHead(), list.ActiveHead()})
        for (int i = head; i != -1; i = list.Entry(i).next) {
            if (i < 0 || i >= StimulusList::kCapacity || seen[i]) std::abort();
            seen[i] = true;
            ++visited;
        }
    if (visited != StimulusList::kCapacity) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (CreateLogger(), true);
    (void)started;
    if (size < 1) return 0;
    SaveGame save;
    save.Assign(data + 1, size - 1);
    save.SetReadPos(0);
    GameClock::gameTime = 10.0f;
    switch (data[0] & 7) {
        case 0: {
            StimulusList list;
            const bool loaded = list.Load(save);
            CheckLists(list);
            if (loaded) {
                (void)list.ActiveCount();
                list.Expire(10.5f);
                CheckLists(list);
                for (int i = 0; i < 40; ++i) list.Add(nullptr, Vec3(), StimulusKind::kNoise, 1.0f, 1.0f, 0);
                CheckLists(list);
            }
            break;
        }
        case 1: {
            TargetMemory m;
            if (m.Load(save)) {
                for (uint32_t i = 1; i < m.Count(); ++i)
                    if (m.At(i - 1).entity > m.At(i).entity) std::abort();
                (void)m.GetMostRecent();
                m.Update();
            }
            break;
        }
        case 2: {
            FacingTargets f;
            if (f.Load(save)) {
                Vec3 direction;
                float weight = 0.0f;
                f.Evaluate(Vec3(), direction, weight);
                f.AddPoint(nullptr, Vec3(1, 0, 0), 0.5f);
            }
            break;
        }
        case 3: {
            FailedTargetMemory f;
            if (f.Load(save)) f.Add(Vec3(), nullptr);
            break;
        }
        case 4: {
            SoundMemory s;
            if (s.Load(save)) {
                (void)s.Contains(1, Vec3());
                s.Add(1, Vec3(), 1.0f);
            }
            break;
        }
        default: {
            Stimulus s;
            if (StimulusList::LoadEntry(s, save)) (void)StimulusList::GetPosition(s);
            break;
        }
    }
    return 0;
}
