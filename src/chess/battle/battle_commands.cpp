#include "chess/battle/battle_commands.h"

#include "chess/battle/chess_piece_entity.h"
#include "chess/battle/qte_system.h"
#include "core/console/console_commands.h"
#include "core/text/fixed_string.h"
#include "core/text/string_util.h"
#include "entity/entity_defs.h"

namespace vk2::ai {
namespace {

FixedString<59> g_testDefs[2] = {"Anim_WhitePawn", "Anim_BlackPawn"};

}  // namespace

const char* TestQteDef(int index) { return g_testDefs[index & 1].CStr(); }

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
        if (def && def->classInfo == ChessPieceEntity::s_record)
            list.AddFormatted("%s %s", typed[0] ? typed[0] : "chess_testQte", def->name.CStr());
    }
}

void RegisterCharacterControlCommands()
{
    if (!FindCommand("chess_testQte"))
        RegisterCommand("chess_testQte", TestQteCommand, CompleteQteDefs);
}

}  // namespace vk2::ai
