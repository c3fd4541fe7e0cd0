// Fuzz target: the first byte's low two bits pick the reader of the rest:
//   0 a quick-time message on the server, 1 on a client (both after the
//   message id byte), 2 a saved slash tail, 3 a saved melee swing.
// A reader may take only values in range; nothing may read past the data,
// hang or crash, and a second save of what a load kept must load again.
#include <cstdint>
#include <cstring>

#include "chess/battle/qte_system.h"
#include "core/net/bit_stream.h"
#include "entity/melee_attack.h"
#include "entity/save_game.h"
#include "entity/slash_tail.h"

namespace {

using namespace vk2;
using namespace vk2::ai;

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int pick = data[0] & 3;
    const uint8_t* body = data + 1;
    const size_t count = size - 1;
    switch (pick) {
    case 0:
    case 1: {
        static QteSystem server, client;
        server.SetRole(QteRole::Server);
        client.SetRole(QteRole::Client);
        net::BitStream in(body, int(count));
        QteSystem& q = pick == 0 ? server : client;
        if (pick == 0) {
            q.Side(1).input = QteInput::kWaiting;
            q.QteReceiveOnServer(in);
        } else {
            q.QteReceiveOnClient(in);
        }
        Check(q.GetState() >= 0 && q.GetState() <= 6);
        Check(q.GetStep() >= 0 && q.GetStep() <= 9);
        const QteSide& s = q.GetSide(1);
        Check(s.result >= 0.0f && s.result <= 1.0f);
        Check(s.rage >= 0 && s.rage <= 100);
        Check(q.GetSide(0).rage >= 0 && q.GetSide(0).rage <= 100);
        break;
    }
    case 2: {
        SaveGame image;
        image.Assign(body, count);
        image.SetReadPos(0);
        SlashTail tail;
        tail.Load(image);
        Check(tail.head < kSlashTailSamples && tail.currentStrip < kSlashTailStrips);
        for (const SlashTail::Strip& strip : tail.strips)
            Check(strip.first < kSlashTailSamples);
        SaveGame again;
        tail.Save(again);
        again.SetReadPos(0);
        SlashTail reloaded;
        Check(reloaded.Load(again));
        std::vector<SlashTailVertex> vertices;
        tail.BuildVertices(tail.stopTime, vertices);
        Check(vertices.size() <= size_t(kSlashTailVertexCapacity));
        break;
    }
    default: {
        SaveGame image;
        image.Assign(body, count);
        image.SetReadPos(0);
        MeleeAttack swing;
        swing.Load(image);
        Check(swing.hitCount >= 0 && swing.hitCount <= MeleeAttack::kMaxHits);
        Check(swing.hitsAtUpdateStart >= 0 && swing.hitsAtUpdateStart <= swing.hitCount);
        swing.GetNewHit(0);
        swing.IsInHitList(0);
        break;
    }
    }
    return 0;
}
