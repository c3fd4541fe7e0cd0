// The computer pieces' behaviours by chess kind, each a stage function of
// the piece's "Idle" state: wandering for every kind, the bishop's line
// attack, the knight's jump, the rook's and the queen's charges and the
// king's rune smash.
#include <cmath>
#include <cstdlib>

#include "app/clock/game_clock.h"
#include "chess/runerunner/rune_runner.h"
#include "platform/random.h"
#include "entity/damage_info.h"

namespace vk2::ai {

namespace {

// Encodes "carry on at this stage" in the one integer that a stage function returns, so GoTo(3) is
// kContinueAt + 3.
int GoTo(int stage) { return StageResult::kContinueAt + stage; }

// With all three permissions off, solid walls, breakable walls and runes all count as obstacles
// here.
bool CanGo(const Vec3& p) { return RuneRunner::CanEnter(p, false, false, false); }

float Now() { return GameClock::gameTime; }

}  // namespace

// Supplies stages 0 to 2 for every kind. nextDecision serves twice: as the end of the pause in
// stage 1 and as the time limit of the walk in stage 2. A kind that uses stage 3 must handle it
// before calling this, since any other stage ends in kFailed.
int RuneRunnerPiece::Wander(int& stage, float freeBase, float freeSpread, float blockedBase, float blockedSpread)
{
    switch (stage) {
        case 0:
            PlayLooped("RR_IDLE");
            Delay(1.0f, 1.0f);
            return GoTo(1);
        case 1: {
            PlayLooped("RR_IDLE");
            if (Now() < nextDecision || !aiEnabled)
                return StageResult::kWait;
            // The mask gives an index of 0 to 3. Just one direction is tried per decision; a
            // blocked one costs the blocked delay before the next draw.
            const Vec3 d = kBoardDirections[plat::Random() & 3];
            if (CanGo(GetPos() + d * 4.0f)) {
                SetFacing(d);
                Delay(freeBase, freeSpread);
                return GoTo(2);
            }
            Delay(blockedBase, blockedSpread);
            return StageResult::kWait;
        }
        case 2:
            PlayLooped("RR_NPC_MOVE");
            // The probe reaches half a cell ahead, so a walk ends near the centre of the last free
            // cell. Facing +x from x = 2, it tests x = 4, which already belongs to the next cell.
            if (Now() < nextDecision && CanGo(GetPos() + Facing() * 2.0f))
                return StageResult::kWait;
            Delay(0.5f, 0.5f);
            return GoTo(1);
        default: return StageResult::kFailed;
    }
}

// Each kind handles its own attack as stage 3 and passes the stages it doesn't handle to Wander.
// Stage 3 always leads back to stage 1, never to 0.
int RuneRunnerPiece::RunBehaviour(int& stage)
{
    const Vec3 p = GetPos();
    switch (aiBehavior) {
        case 1: {  // bishop
            if (stage == 1) {
                PlayLooped("RR_IDLE");
                if (Now() < nextDecision || !aiEnabled)
                    return StageResult::kWait;
                const Vec3 d = kBoardDirections[plat::Random() & 3];
                if (!CanGo(p + d * 4.0f)) {
                    Delay(0.1f, 0.1f);
                    return StageResult::kWait;
                }
                SetFacing(d);
                // The attack needs three free cells in a row, the same three that stage 3 strikes.
                // From x = 2 facing +x these are the cells at 6, 10 and 14. Otherwise the bishop
                // simply walks that way.
                if (plat::Random() % 100 < 75 && CanGo(p + d * 8.0f) && CanGo(p + d * 12.0f)) {
                    PlayOnce("RR_ATTACK");
                    return GoTo(3);
                }
                Delay(0.5f, 1.0f);
                return GoTo(2);
            }
            if (stage == 3) {
                if (ActivityFinished()) {
                    Delay(0.1f, 0.4f);
                    return GoTo(1);
                }
                // Damage is dealt only while the clock is below attackUntil. The cells are
                // searched from near to far, and the break limits each think to one victim, the
                // nearest.
                if (Now() < attackUntil)
                    for (int k = 1; k <= 3; ++k)
                        if (RuneRunnerPiece* victim = RuneRunner::GetPlayerPieceAt(p + Facing() * (4.0f * float(k)))) {
                            DamageInfo info;
                            info.Init(this, this, 1.0f, DamageType::kGeneric);
                            victim->TakeDamage(info);
                            break;
                        }
                return StageResult::kWait;
            }
            return Wander(stage, 0.5f, 1.5f, 0.1f, 0.2f);
        }
        case 2: {  // knight
            if (stage == 1) {
                PlayLooped("RR_IDLE");
                if (Now() < nextDecision || !aiEnabled)
                    return StageResult::kWait;
                const Vec3 d = kBoardDirections[plat::Random() & 3];
                if (CanGo(p + d * 4.0f)) {
                    SetFacing(d);
                    Delay(0.5f, 1.0f);
                    return GoTo(2);
                }
                // Reached only when the neighbouring cell is blocked: the knight jumps over it if
                // the cell beyond is free. From x = 2 facing +x, the cell at 6 is blocked and the
                // one at 10 is open.
                if (CanGo(p + d * 8.0f)) {
                    PlayOnce("CHARGE");
                    // Snapping to the cell centre makes the jump begin on the lane, even if the
                    // last walk ended a little off it.
                    SetPosition(RuneRunner::GetCellCentre(p));
                    SetFacing(d);
                    return GoTo(3);
                }
                Delay(0.1f, 0.2f);
                return StageResult::kWait;
            }
            if (stage == 3) {
                if (!ActivityFinished())
                    return StageResult::kWait;
                Delay(0.5f, 0.5f);
                return GoTo(1);
            }
            return Wander(stage, 0.5f, 1.5f, 0.1f, 0.2f);
        }
        case 3: {  // rook
            // Looks for a vulnerable player exactly two cells away, with either no wall or a
            // breakable one in between. The first match in the order of kBoardDirections wins.
            int target = -1;
            for (int i = 0; i < 4 && target < 0; ++i) {
                const Vec3& d = kBoardDirections[i];
                RuneRunnerPiece* player = RuneRunner::GetPlayerPieceAt(p + d * 8.0f);
                BaseEntity* wall = RuneRunner::GetWallAt(p + d * 4.0f);
                if (player && !player->IsInvulnerable() && (!wall || wall->HasFlag(EntityFlags::kDamageable)))
                    target = i;
            }
            if ((stage == 1 || stage == 2) && target >= 0) {
                SetFacing(kBoardDirections[target]);
                PlayOnce("CHARGE");
                return GoTo(3);
            }
            if (stage == 3) {
                if (ActivityFinished()) {
                    Delay(0.5f, 0.5f);
                    return GoTo(1);
                }
                BaseEntity* wall = RuneRunner::GetWallAt(p);
                // The charge breaks the wall whose cell the rook is in. A broken wall stays on the
                // board until its death activity ends, so the kDead test keeps later thinks from
                // killing it again.
                if (wall && wall->HasFlag(EntityFlags::kDamageable) && !wall->HasFlag(EntityFlags::kDead)) {
                    DamageInfo info;
                    info.Init(this, this, wall->GetHealth(), DamageType::kGeneric);
                    wall->Killed(info);
                }
                return StageResult::kWait;
            }
            return Wander(stage, 0.5f, 1.0f, 0.1f, 0.2f);
        }
        case 4: {  // queen
            // Runs on every think because it also refreshes chargeTarget, which lets a charge in
            // progress follow the player. When it finds nobody, the charge goes on toward the last
            // target.
            const int dir = RuneRunner::FindPlayerInLine(this);
            if ((stage == 1 || stage == 2) && dir >= 0) {
                SetFacing(kBoardDirections[dir]);
                PlayLooped("CHARGE");
                return GoTo(3);
            }
            if (stage == 3) {
                if (dir >= 0)
                    SetFacing(kBoardDirections[dir]);
                const Vec3 f = Facing();
                const Vec3 toTarget = chargeTarget - GetPos();
                // The dot product is the distance still to go along the facing, with height
                // ignored; the charge ends below 1. The probe of 2.01 passes the cell border in
                // all four directions: from x = 2 facing -x it tests -0.01, the next cell, where
                // 2.0 would still hit the queen's own.
                if (toTarget.x * f.x + toTarget.z * f.z >= 1.0f && CanGo(GetPos() + f * 2.01f)) {
                    PlayLooped("CHARGE");
                    return StageResult::kWait;
                }
                Delay(0.1f, 0.4f);
                return GoTo(1);
            }
            return Wander(stage, 0.5f, 2.0f, 0.1f, 0.1f);
        }
        case 5: {  // king
            int target = -1;
            for (int i = 0; i < 4 && target < 0; ++i)
                if (RuneRunner::GetRuneAt(p + kBoardDirections[i] * 4.0f))
                    target = i;
            // A rune in a neighbouring cell interrupts both idling and walking. This code only
            // turns the king and starts the activity; stage 3 then waits for its end.
            if ((stage == 1 || stage == 2) && target >= 0) {
                SetFacing(kBoardDirections[target]);
                PlayOnce("RR_ATTACK");
                return GoTo(3);
            }
            if (stage == 3) {
                if (!ActivityFinished())
                    return StageResult::kWait;
                Delay(0.1f, 0.4f);
                return GoTo(1);
            }
            return Wander(stage, 0.5f, 1.0f, 0.1f, 0.1f);
        }
        default: return Wander(stage, 0.5f, 1.5f, 0.1f, 0.2f);
    }
}

}  // namespace vk2::ai
