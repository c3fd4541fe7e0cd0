/*
 * Turns console commands into battle input and spawned pieces. A steering handler resolves its
 * slot through the split-screen table and leaves requests on the piece found there, such as a move
 * key or a pending attack; the piece's own states act on them when it next thinks. The same press
 * also goes to the rune-runner piece and the player character hooks, each looked up separately, so
 * a missing receiver does not stop the others. The creation commands spawn a piece from a def,
 * place it by relationship group and, for a player, put it in a control slot. The quick-time test
 * keeps its two def names between calls.
 */
#include "chess/battle/battle_commands.h"

#include "chess/battle/chess_battle_piece.h"
#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/split_screen.h"
#include "chess/runerunner/rune_runner.h"
#include "core/console/cvar_table.h"
#include "core/kernel/message_bus.h"
#include "entity/entity_container.h"
#include "entity/game_commands.h"
#include "chess/battle/qte_system.h"
#include "core/console/console_commands.h"
#include "core/text/fixed_string.h"
#include "core/text/string_util.h"
#include "entity/entity_defs.h"

namespace vk2::ai {
namespace {

// These buffers outlive each command: the quick-time settings receive pointers into them, and a
// def typed once stays in place for the next run.
FixedString<59> g_testDefs[2] = {"Anim_WhitePawn", "Anim_BlackPawn"};

}  // namespace

// The mask folds any index onto the two entries: 2 gives the first, 3 and -1 the second.
const char* TestQteDef(int index) { return g_testDefs[index & 1].CStr(); }

// Without an argument, or with an empty one, the event runs again with the defs already stored.
// "chess_testQte X 1" replaces entry 1 and "chess_testQte X" entry 0.
void TestQteCommand(const CommandArgs& args)
{
    if (args.Count() > 1 && args[1] && *args[1]) {
        const bool second = args.Count() > 2 && StrCompare(args[2], "1") == 0;
        g_testDefs[second ? 1 : 0] = args[1];
    }
    QteSettings settings;
    settings.piece1Def = g_testDefs[0].CStr();
    settings.piece2Def = g_testDefs[1].CStr();
    settings.headToHead = true;
    QteSystem& qte = GetQteSystem();
    // Start depends on what Prepare set up, so a refusal by Prepare ends the command here.
    if (qte.Prepare(settings))
        qte.Start();
}

void CompleteQteDefs(const CommandArgs& typed, CompletionList& list)
{
    EntityDefs* defs = GetEntityDefs();
    if (!defs || !ChessPieceEntity::s_record)
        return;
    for (int i = 0; i < defs->Count(); ++i) {
        const EntityDef* def = defs->At(i);
        // The class must match exactly, so defs of classes derived from the chess piece, battle
        // pieces among them, are not offered. CompleteBattleDefs accepts derived classes instead.
        if (def && def->classInfo == ChessPieceEntity::s_record)
            list.AddFormatted("%s %s", typed[0] ? typed[0] : "chess_testQte", def->name.CStr());
    }
}

ChessBattlePiece* CommandPiece(const CommandArgs& args)
{
    const char* argument = args.Count() > 1 ? args[1] : nullptr;
    const int slot = BattleCommandSlot(cvars::sv_splitScreenControllerMode.GetInt(), argument);
    // The negative slot has to be caught here. GetControlledBattlePiece maps everything but 1 to
    // slot 0, so passing -1 on would steer the first player's piece.
    return slot < 0 ? nullptr : GetControlledBattlePiece(slot);
}

namespace {

// The rune-runner piece of the slot a steering command addresses.
RuneRunnerPiece* CommandRunner(const CommandArgs& args)
{
    const char* argument = args.Count() > 1 ? args[1] : nullptr;
    const int slot = BattleCommandSlot(cvars::sv_splitScreenControllerMode.GetInt(), argument);
    return slot < 0 ? nullptr : RuneRunner::GetPlayerPiece(slot);
}

// Move keys: axis 0 forward (1) / back (2), axis 1 left (3) / right (4).
template <int Axis, int Key, bool Press>
void CmdMoveKey(const CommandArgs& args)
{
    // Press and release are two instances of this template with the same axis and key, so the
    // release clears exactly the key that its press set.
    if (ChessBattlePiece* piece = CommandPiece(args))
        piece->moveInput.SetKey(Axis, Key, Press);
    if (RuneRunnerPiece* runner = CommandRunner(args))
        runner->moveInput.SetKey(Axis, Key, Press);
    // The action game's player character takes the same keys.
    if (PlayerCharacterHooks* player = GetPlayerCharacterHooks())
        player->SetMoveKey(Axis, Key, Press);
}

template <bool Press>
void CmdBlock(const CommandArgs& args)
{
    if (ChessBattlePiece* piece = CommandPiece(args))
        piece->blockRequested = Press;
    // The rune falls when the block key is released, not when it is pressed; CmdAttack drops it at
    // once.
    if (!Press)
        if (RuneRunnerPiece* runner = CommandRunner(args))
            runner->DropRune();
    if (PlayerCharacterHooks* player = GetPlayerCharacterHooks())
        player->Block(Press);
}

void CmdAttack(const CommandArgs& args)
{
    // This only records a request. The piece may refuse it, and otherwise StateIdle starts the
    // swing.
    if (ChessBattlePiece* piece = CommandPiece(args))
        piece->RequestQuickAttack();
    if (RuneRunnerPiece* runner = CommandRunner(args))
        runner->DropRune();
    if (PlayerCharacterHooks* player = GetPlayerCharacterHooks())
        player->Attack();
}

void CmdAttack2(const CommandArgs& args)
{
    if (ChessBattlePiece* piece = CommandPiece(args))
        piece->RequestStrongAttack();
    if (PlayerCharacterHooks* player = GetPlayerCharacterHooks())
        player->Attack2();
}

void CmdLeap(const CommandArgs& args)
{
    if (ChessBattlePiece* piece = CommandPiece(args)) {
        piece->leapRequested = true;
        // A zero direction means that none was given: StateLeap then uses the held move keys, or
        // leaps backward when no key is held.
        piece->leapDir = {};
    }
    if (PlayerCharacterHooks* player = GetPlayerCharacterHooks())
        player->RequestJump();
}

// Where the developer commands place a piece of a relationship group.
Vec3 GroupPlace(uint32_t group)
{
    // Groups 1 to 4 stand 12 units from the origin on the four sides of the board; any other group
    // lands on the origin itself.
    switch (group) {
    case 1: return {12.0f, 0.0f, 0.0f};
    case 2: return {-12.0f, 0.0f, 0.0f};
    case 3: return {0.0f, 0.0f, 12.0f};
    case 4: return {0.0f, 0.0f, -12.0f};
    default: return {};
    }
}

ChessBattlePiece* SpawnBattlePiece(const char* defName)
{
    // Sent before the spawn is tried, so a receiver cannot take it as proof that a piece exists.
    if (MessageBus* bus = GetMessageBus())
        bus->Send({kMsgBattlePieceCreate, 0, 0});
    EntityContainer* container = GetEntityContainer();
    if (!container)
        return nullptr;
    BaseEntity* e = container->SpawnEntityByDefName(defName, nullptr);
    ChessBattlePiece* piece = ChessBattlePiece::Cast(e);
    // The def may name an entity of another class. That entity has already been spawned, so it is
    // removed here rather than left in the world.
    if (!piece) {
        if (e)
            e->Remove();
        return nullptr;
    }
    // Placement comes before CreatePhysics because the body is built at the piece's current world
    // transform.
    piece->SetPositionDirection({0.0f, 0.0f, -1.0f}, GroupPlace(piece->GetRelationshipGroup()));
    piece->CreatePhysics();
    return piece;
}

void CompleteBattleDefs(const CommandArgs& typed, CompletionList& list)
{
    EntityDefs* defs = GetEntityDefs();
    if (!defs || !ChessBattlePiece::s_record)
        return;
    for (int i = 0; i < defs->Count(); ++i) {
        const EntityDef* def = defs->At(i);
        if (def && def->classInfo && vk2::IsKindOf(def->classInfo, ChessBattlePiece::s_record))
            list.AddFormatted("%s %s", typed[0] ? typed[0] : "", def->name.CStr());
    }
}

}  // namespace

void CreatePlayerCommand(const CommandArgs& args)
{
    const int slot = args.Count() > 2 && StrCompare(args[2], "1") == 0 ? 1 : 0;
    const char* defName = args.Count() > 1 ? args[1] : nullptr;
    ChessBattlePiece* old = GetControlledBattlePiece(slot);
    const char* oldDef = old ? old->GetEntityDefName() : nullptr;
    // Nothing is replaced when the slot already holds a piece of the same def, so repeating the
    // command keeps the piece with its health and rage.
    if (defName && *defName && (!old || !oldDef || StrCompare(oldDef, defName) != 0)) {
        ChessBattlePiece* piece = SpawnBattlePiece(defName);
        if (piece)
            SetControlledBattlePiece(piece, slot);
        if (old) {
            // The slot still holds the old piece only if the spawn failed. It is emptied before
            // the removal so that it does not keep pointing at a piece on its way out.
            if (GetControlledBattlePiece(slot) == old)
                SetControlledBattlePiece(nullptr, slot);
            old->Remove();
        }
    }
    if (slot == 0 && GetControlledBattlePiece(0))
        cvars::cam_mode.SetInt(6);
}

void CreateNpcCommand(const CommandArgs& args)
{
    const char* defName = args.Count() > 1 ? args[1] : nullptr;
    // The limit is tested first because a piece constructed beyond it gets no place in the battle
    // list.
    if (!defName || !*defName || BattlePieceCount() >= kMaxBattlePieces)
        return;
    SpawnBattlePiece(defName);
}

void RegisterCharacterControlCommands()
{
    // This name stands for the whole set. It is registered last below, so finding it means the
    // others were registered too, and a second call does nothing.
    if (FindCommand("chess_testQte"))
        return;
    RegisterCommand("+char_move_fwd", CmdMoveKey<0, 1, true>);
    RegisterCommand("-char_move_fwd", CmdMoveKey<0, 1, false>);
    RegisterCommand("+char_move_back", CmdMoveKey<0, 2, true>);
    RegisterCommand("-char_move_back", CmdMoveKey<0, 2, false>);
    RegisterCommand("+char_move_left", CmdMoveKey<1, 3, true>);
    RegisterCommand("-char_move_left", CmdMoveKey<1, 3, false>);
    RegisterCommand("+char_move_right", CmdMoveKey<1, 4, true>);
    RegisterCommand("-char_move_right", CmdMoveKey<1, 4, false>);
    RegisterCommand("+char_block", CmdBlock<true>);
    RegisterCommand("-char_block", CmdBlock<false>);
    RegisterCommand("char_attack", CmdAttack);
    RegisterCommand("char_attack2", CmdAttack2);
    RegisterCommand("char_leap", CmdLeap);
    RegisterCommand("chess_createPlayer", CreatePlayerCommand, CompleteBattleDefs);
    RegisterCommand("chess_createNpc", CreateNpcCommand, CompleteBattleDefs);
    RegisterCommand("chess_testQte", TestQteCommand, CompleteQteDefs);
}

}  // namespace vk2::ai
