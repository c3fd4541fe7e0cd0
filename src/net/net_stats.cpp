// The network statistics page: the host's traffic, one line per connection
// and the snapshot bookkeeping, as debug text while net_showStats is set.
#include <cstdio>

#include "app/clock/game_clock.h"
#include "app/debug_text/debug_text.h"
#include "entity/game_logic.h"
#include "net/net_snapshots.h"
#include "net/network_system.h"
#include "render/commands/render_commands.h"

namespace vk2::net {

namespace {

constexpr float kX = 10.0f;
constexpr const char* kBorder =
    "+----+-----------------+-------+-------+---------+---------+------------+------------+------------+------------+"
    "------------+";

const char* SlotStateName(int state)
{
    // The names are cut or padded to eight characters, and a state outside 0 to 4 gives eight
    // blanks, so the status column keeps its width.
    static const char* const names[] = {"    none", "connecte", "map load", "spectate", "  active"};
    return state >= 0 && state <= 4 ? names[state] : "        ";
}

// A zero whole gives 0 instead of a division by zero; 3 of 60 gives 5.0.
float Share(int part, int whole) { return whole ? 100.0f * float(part) / float(whole) : 0.0f; }

}  // namespace

void NetworkSystem::DrawStats()
{
    const float dt = FrameTime();
    // The negated comparison also catches a NaN. A frame time of zero skips the rate accounting as
    // well as the drawing.
    if (!IsRunning() || !(dt > 0.0f))
        return;
    statsTime += dt;
    // The rates are refreshed once at least a second has gathered and are divided by the time
    // really elapsed: a total that grew by 3000 in 1.2 s gives 2500. Until the next refresh the
    // page repeats the last figures.
    if (statsTime >= 1.0f) {
        receivedPerSecond = float(host->totalReceived - lastTotalReceived) / statsTime;
        sentPerSecond = float(host->totalSent - lastTotalSent) / statsTime;
        lastTotalReceived = host->totalReceived;
        lastTotalSent = host->totalSent;
        statsTime = 0.0f;
    }
    rend::CmdPushBlendMode(2);
    DebugText::TextColour() = 0xFFFFFFFFu;
    const NetHost& h = *host;
    DebugText::Printf(kX, 55, "MTU: %d", int(h.mtu));
    DebugText::Printf(kX, 65, "Incoming bandwidth: %d", int(h.incomingBandwidth));
    DebugText::Printf(kX, 75, "Outgoing bandwidth: %d", int(h.outgoingBandwidth));
    DebugText::Printf(kX, 95, "Total recv: %d", int(h.totalReceived));
    DebugText::Printf(kX, 105, "Total recv per sec: %.4f", receivedPerSecond);
    DebugText::Printf(kX, 115, "Avg compr ratio IN: %f", h.receiveCompression.averageRatio);
    DebugText::Printf(kX, 125, "Total recv comp len: %d", int(h.receiveCompression.compressedLength));
    DebugText::Printf(kX, 135, "Total recv comp able len: %d", int(h.receiveCompression.compressibleLength));
    DebugText::Printf(kX, 145, "Total recv comp able ratio: %f", h.receiveCompression.compressibleRatio);
    DebugText::Printf(kX, 165, "Total sent: %d", int(h.totalSent));
    DebugText::Printf(kX, 175, "Total sent per sec: %.4f", sentPerSecond);
    DebugText::Printf(kX, 185, "Avg compr ratio OUT: %f", h.sendCompression.averageRatio);
    DebugText::Printf(kX, 195, "Total sent comp len: %d", int(h.sendCompression.compressedLength));
    DebugText::Printf(kX, 205, "Total sent comp able len: %d", int(h.sendCompression.compressibleLength));
    DebugText::Printf(kX, 215, "Total sent comp able ratio: %f", h.sendCompression.compressibleRatio);
    DebugText::Printf(kX, 235, "Clients: ");
    DebugText::Printf(kX, 245, "%s", kBorder);
    DebugText::Printf(kX, 255, "|  # |      IP-address |  Port |  Ping |  BPS IN | BPS OUT | Bytes recv | Bytes sent | "
                               "Packs recv | Packs sent | Packs lost |");
    DebugText::Printf(kX, 265, "%s", kBorder);
    float y = 275;
    for (int i = 0; i < slotCount; ++i) {
        const NetConnection& c = slots[i];
        // A slot without a peer has no address or counters to show. It takes up no row either,
        // because y advances after a drawn one.
        if (c.state == kSlotFree || !c.peer)
            continue;
        const NetPeer& p = *c.peer;
        // In host order the first octet is the top byte, so the shifts below print the address
        // alike on machines of either byte order.
        const uint32_t ip = NetHostToPlatform(p.address.host);
        char dotted[16];
        std::snprintf(dotted, sizeof dotted, "%u.%u.%u.%u", ip >> 24, (ip >> 16) & 255, (ip >> 8) & 255, ip & 255);
        // The first column comes from the userData that OnConnect stored in the peer. The ping is
        // half the round trip, so a round trip of 80 shows as 40.
        DebugText::Printf(kX, y, "|%3d |%16s |%6d |%6d |%8d |%8d |%11d |%11d |%11d |%11d |%11d |", int(p.userData),
                          dotted, int(p.address.port), int(p.roundTripTime / 2), int(p.bytesReceivedLastSecond),
                          int(p.bytesSentLastSecond), int(p.totalBytesReceived), int(p.totalBytesSent),
                          int(p.dataCommandsReceived), int(p.commandsSent), int(p.commandsLost));
        y += 10;
    }
    DebugText::Printf(kX, y, "%s", kBorder);
    // The rest of the page is placed from here, so it moves down by 10 with each row drawn above.
    const float y0 = y + 10;
    NetSnapshots& snaps = GetSnapshots();
    // Live counts the records handed out and not yet freed. The memory held can be larger, since
    // the pool keeps its blocks until it is destroyed.
    DebugText::Printf(kX, y0 + 10, "Snapshot pool size:      %d", snaps.snapshotPool.Live());
    DebugText::Printf(kX, y0 + 20, "Entity States pool size: %d", snaps.statePool.Live());
    ai::GameLogic* logic = ai::GetGameLogic();
    if (IsServer()) {
        DebugText::Printf(kX, y0 + 35, " # |   status | Snap# | Snap Ack | Reliable Snap | Snap Missed | Snap stored | "
                                       "State in Snap | Snap size | Last Ctrl");
        DebugText::Printf(kX, y0 + 45, "---+----------+-------+----------+---------------+-------------+-------------+--"
                                       "-------------+-----------+-----------");
        // The row needs the game logic as well as the snapshot slot, because its status column
        // comes from playerSlots; a state of 0 leaves the table empty.
        if (logic && logic->playerSlots[1].state != 0) {
            const SnapshotSlot& s = snaps.slots[1];
            // The reliable share is taken of s.number, the missed share of s.acked. The last
            // column is an age in game time: 90.0 now and 87.5 at the last control shows 2.5.
            DebugText::Printf(kX, y0 + 55, "%2d | %s |%6d |%9d |%8d %4.1f%% |%6d %4.1f%% | %11d |%14d |%10d |%10.1f ",
                              1, SlotStateName(logic->playerSlots[1].state), s.number, s.acked, s.reliableCount,
                              Share(s.reliableCount, s.number), s.missed, Share(s.missed, s.acked),
                              snaps.KeptCount(1), snaps.StatesInNewest(1), s.lastSize,
                              GameClock::gameTime - s.lastControlTime);
        }
    } else {
        // A missing game logic or a local slot out of range falls back to slot 0. ClientReceive
        // chooses the slot for Apply by the same rule, so the page shows the slot the snapshots
        // went to.
        const int l = logic && logic->localSlot >= 0 && logic->localSlot < NetSnapshots::kSlots ? logic->localSlot : 0;
        const SnapshotSlot& s = snaps.slots[l];
        float line = y0 + 30;
        DebugText::Printf(kX, line, "Last goted snapshot: %d", s.number);
        DebugText::Printf(kX, line + 10, "Missed snapshots:    %d (%0.1f%%)", s.missed, Share(s.missed, s.number));
        DebugText::Printf(kX, line + 20, "Num stored snapshot: %d", snaps.KeptCount(l));
        DebugText::Printf(kX, line + 30, "Last snapshot size:  %d", s.lastSize);
    }
    DebugText::Flush();
}

}  // namespace vk2::net
