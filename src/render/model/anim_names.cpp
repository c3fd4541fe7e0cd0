/*
 * Translates between animation names and integer ids in both directions, using three constant
 * string arrays. A name is looked up by a linear search that the three Get...Id functions share,
 * and an id is turned back by a bounds-checked array read. The position of a string in its array
 * is its id, so the order of the entries matters as much as their text. A failed search gives the
 * array's count, which the name functions in turn answer with an empty string. Nothing is built at
 * run time and there is no mutable state, so the functions can be called in any order.
 */
#include "render/model/anim_names.h"

#include <cstring>

namespace vk2::rend {

namespace {

// Inserting, removing or moving an entry renumbers those after it: WALK is 9 and RUN is 10 only
// because of what stands before them. TRANSITION has to stay at position 3 to agree with
// kActivityTransition, which no assertion checks. NONE is an ordinary entry with id 0 and differs
// from the "no activity" id 353, which lies just past RR_DEATH at 352.
const char* const kActivityNames[] = {
    "NONE", "IDLE", "ACTIVE", "TRANSITION", "FAKE", "IN", "OUT", "OPEN", "CLOSE", "WALK", "RUN", "GALLOP",
    "ROT_LEFT", "ROT_RIGHT", "ATTACK", "FIRE", "SPEC_ATTACK", "RELAX", "THROW", "ROLL", "STAND_JUMP",
    "STAND_JUMP_STOP", "FALL", "LONG_FALL", "STAND_LANDING", "STAND_LONG_LANDING", "STAND_ATTACK",
    "STAND_ATTACK2", "STAND_ATTACK3", "STAND_ATTACK4", "ATTACK_ROT_LEFT", "ATTACK_ROT_RIGHT",
    "ATTACK_ROT_BACK_LEFT", "ATTACK_ROT_BACK_RIGHT", "STAND_FIRE", "WALK_FIRE", "STAND_BLOCK", "WALK_BLOCK",
    "BLOCK_ROT_LEFT", "BLOCK_ROT_RIGHT", "STRAFE_LEFT", "STRAFE_RIGHT", "SWARM_ISOLATE_STAND",
    "SWARM_ISOLATE_WALK", "KNOCK_DOWN", "KNOCK_DOWN_LEFT", "KNOCK_DOWN_RIGHT", "HARVEST_START",
    "HARVEST_WAIT", "HARVEST_LEAVE", "STAND_AIM", "STAND_AIM_FIRE", "STAND_AIM_FIRE_CYCLE", "STAND_AIM_LEAVE",
    "RUN_AIM_LEAVE", "RUN_JUMP", "RUN_FALL", "RUN_LONG_FALL", "RUN_LANDING", "RUN_STOP_LANDING",
    "RUN_LONG_LANDING", "RUN_SCARY", "RUN_ATTACK", "RUN_FIRE", "RUN_AIM", "RUN_AIM_FIRE",
    "RUN_AIM_FIRE_CYCLE", "WALK_AIM", "WALK_AIM_FIRE", "STAND_AG", "RUN_AG", "ROT_LEFT_AG", "ROT_RIGHT_AG",
    "STAND_AIM_AG", "STAND_AIM_FIRE_AG", "STAND_AIM_FIRE_CYCLE_AG", "WALK_AIM_AG", "WALK_AIM_FIRE_AG",
    "RUN_AIM_AG", "RUN_AIM_FIRE_AG", "RUN_AIM_FIRE_CYCLE_AG", "SIT_AIM_FIRE_AG", "STAND_RELOAD_AG",
    "RUN_RELOAD_AG", "STAND_RELOADED_AG", "RUN_RELOADED_AG", "AIM_ROT_LEFT_AG", "AIM_ROT_RIGHT_AG",
    "AIM_ROT_BACK_LEFT_AG", "AIM_ROT_BACK_RIGHT_AG", "RUN_JUMP_AG", "RUN_FALL_AG", "RUN_LONG_FALL_AG",
    "RUN_LANDING_AG", "RUN_STOP_LANDING_AG", "RUN_LONG_LANDING_AG", "STAND_JUMP_AG", "FALL_AG",
    "LONG_FALL_AG", "STAND_LANDING_AG", "STAND_LONG_LANDING_AG", "ATTACK_KICK_AG", "ATTACK_LOW_KICK_AG",
    "STAND_SHOTGUN", "RUN_SHOTGUN", "ROT_LEFT_SHOTGUN", "ROT_RIGHT_SHOTGUN", "STAND_AIM_SHOTGUN",
    "STAND_AIM_FIRE_SHOTGUN", "RUN_AIM_SHOTGUN", "RUN_AIM_FIRE_SHOTGUN", "WALK_AIM_SHOTGUN",
    "WALK_AIM_FIRE_SHOTGUN", "STAND_HIP_SHOTGUN", "STAND_HIP_FIRE_SHOTGUN", "RUN_HIP_SHOTGUN",
    "RUN_HIP_FIRE_SHOTGUN", "SIT_AIM_FIRE_SHOTGUN", "STAND_RELOAD_SHOTGUN", "RUN_RELOAD_SHOTGUN",
    "AIM_ROT_LEFT_SHOTGUN", "AIM_ROT_RIGHT_SHOTGUN", "AIM_ROT_BACK_LEFT_SHOTGUN",
    "AIM_ROT_BACK_RIGHT_SHOTGUN", "HIP_ROT_LEFT_SHOTGUN", "HIP_ROT_RIGHT_SHOTGUN",
    "HIP_ROT_BACK_LEFT_SHOTGUN", "HIP_ROT_BACK_RIGHT_SHOTGUN", "CASTED_AWAY_FRONT", "CASTED_AWAY_BACK",
    "CASTED_AWAY_LEFT", "CASTED_AWAY_RIGHT", "KNEE_HURT_DOWN", "KNEE_HURT", "KNEE_HURT_UP", "PAIN", "PAIN1",
    "PAIN2", "PAIN3", "BLOCK", "BLOCKED", "EVADE", "EVADE_BACK", "EVADE_LEFT", "EVADE_RIGHT",
    "AGGRESSIVE_IDLE", "THREAT", "TELEPORT_START", "TELEPORT_FINISH", "ATTACK_STEP1", "ATTACK_STEP2",
    "ATTACK_STEP3", "ATTACK_STEP4", "ATTACK_STEP5", "ATTACK_STEP6", "ATTACK_STEP7", "ATTACK_KICK",
    "ATTACK_LOW_KICK", "RUN_ATTACK_STEP1", "RUN_ATTACK_STEP2", "RUN_ATTACK_STEP3", "RUN_ATTACK_STEP4",
    "RUN_ATTACK_STEP5", "RUN_ATTACK_KICK", "SIT_DOWN", "SIT_IDLE", "STAND_UP", "AIM_LOOKING", "AIM_ROT_LEFT",
    "AIM_ROT_RIGHT", "AIM_ROT_BACK_LEFT", "AIM_ROT_BACK_RIGHT", "ROT_BACK_LEFT", "ROT_BACK_RIGHT", "DEVOUR",
    "EXPLORATION", "HANG", "STUN", "DEATH1", "DEATH2", "DEATH3", "SWARM_ISOLATE", "EXPLODE",
    "HUNTER_FATALITY", "SOLDIER_FATALITY", "SOLDIER_FATALITY2", "TERMINATOR_FATALITY", "SPARG_FATALITY",
    "EXPLORER_FATALITY", "GUNNER_FATALITY", "CUSTOM1", "CUSTOM2", "CUSTOM3", "CUSTOM4", "CUSTOM5", "CUSTOM6",
    "CUSTOM7", "CUSTOM8", "CUSTOM9", "CUSTOM10", "CUSTOM11", "CUSTOM12", "CUSTOM13", "CUSTOM14", "CUSTOM15",
    "CUSTOM16", "CUSTOM17", "CUSTOM18", "CUSTOM19", "CUSTOM20", "CUSTOM1_START", "CUSTOM1_LOOP",
    "CUSTOM1_END", "HANDBRAKE", "AGGR_HANDBRAKE", "HORN", "AGGR_HORN", "HEADLIGHT", "AGGR_HEADLIGHT", "TAUNT",
    "TAUNT1", "TAUNT2", "TAUNT3", "NITRO", "CRASH", "CRASH_SOUND", "EVIL", "EVIL_SOUND", "PEACE",
    "PEACE_SOUND", "BONUS", "BONUS_SOUND", "CRIT_DONE", "CRIT_DONE_SOUND", "KILL_ENEMY", "KILL_ENEMY_SOUND",
    "KILL_HUMAN", "KILL_HUMAN_SOUND", "KILL_TRAFFIC", "KILL_TRAFFIC_SOUND", "RAGE_IDLE", "RAGE_LOOK_BACK",
    "RAGE_GEARSHIFT", "GORILLA_IDLE", "GORILLA_LOOK_BACK", "GORILLA_GEARSHIFT", "COYOTE_IDLE",
    "COYOTE_LOOK_BACK", "COYOTE_GEARSHIFT", "MONSTER_IDLE", "MONSTER_LOOK_BACK", "MONSTER_GEARSHIFT",
    "TRAVELLER_IDLE", "TRAVELLER_LOOK_BACK", "TRAVELLER_GEARSHIFT", "BUG_IDLE", "BUG_LOOK_BACK",
    "BUG_GEARSHIFT", "CHAMPION_IDLE", "CHAMPION_LOOK_BACK", "CHAMPION_GEARSHIFT", "BUFFALO_IDLE",
    "BUFFALO_LOOK_BACK", "BUFFALO_GEARSHIFT", "BUCKSHOT_IDLE", "BUCKSHOT_LOOK_BACK", "BUCKSHOT_GEARSHIFT",
    "SANDFISH_IDLE", "SANDFISH_LOOK_BACK", "SANDFISH_GEARSHIFT", "SPRINTER_IDLE", "SPRINTER_LOOK_BACK",
    "SPRINTER_GEARSHIFT", "TITAN_IDLE", "TITAN_LOOK_BACK", "TITAN_GEARSHIFT", "MUSTANG_IDLE",
    "MUSTANG_LOOK_BACK", "MUSTANG_GEARSHIFT", "QUAD_IDLE", "QUAD_LOOK_BACK", "QUAD_GEARSHIFT",
    "FIREBALL_IDLE", "FIREBALL_LOOK_BACK", "FIREBALL_GEARSHIFT", "CASTLING_RIGHT_LONG", "CASTLING_LEFT_LONG",
    "CASTLING_RIGHT_SHORT", "CASTLING_LEFT_SHORT", "MOVE_1", "MOVE_2", "MOVE_3", "MOVE_4", "MOVE_5", "MOVE_6",
    "MOVE_7", "ATTACK_WRESTLING", "FLYING_UP", "FLY", "LANDING", "VICTORY", "DEFEND", "APPEARANCE",
    "BATTLE_GREETING", "BATTLE_VICTORY", "BATTLE_STANCE", "BATTLE_MOVE", "NPC_BATTLE_MOVE", "BATTLE_PAIN",
    "BATTLE_DEATH", "QUICK_ATTACK1", "QUICK_ATTACK2", "QUICK_ATTACK3", "QUICK_ATTACK4", "QUICK_ATTACK5",
    "STRONG_ATTACK1", "STRONG_ATTACK2", "NPC_QUICK_ATTACK1", "NPC_QUICK_ATTACK2", "NPC_QUICK_ATTACK3",
    "NPC_QUICK_ATTACK4", "NPC_QUICK_ATTACK5", "NPC_STRONG_ATTACK1", "NPC_STRONG_ATTACK2", "LEAP_FORWARD",
    "LEAP_BACKWARD", "LEAP_LEFT", "LEAP_RIGHT", "ATTACK_BLOCKED1", "ATTACK_BLOCKED2", "ATTACK_BLOCKED3",
    "NPC_ATTACK_BLOCKED1", "NPC_ATTACK_BLOCKED2", "NPC_ATTACK_BLOCKED3", "QTE_IDLE", "QTE_ATTACK1",
    "QTE_ATTACK2", "QTE_ATTACK_BLOCKED", "QTE_BLOCK", "QTE_PARRY", "QTE_PAIN", "QTE_DEATH", "QTE_VICTORY",
    "QTE_GREETING", "CHARGE", "CAST", "ROUND_ATTACK", "RR_IDLE", "RR_MOVE", "RR_NPC_MOVE", "RR_ATTACK",
    "RR_PAIN", "RR_DEATH",
};

// MoveYaw has to stay first, since kPoseMoveYaw is 0. The spelling is part of the match, so
// AxileFTrans is found only as written here, and correcting it would make lookups of the present
// spelling return 24. The last entry, WindYaw, has id 23.
const char* const kPoseParameterNames[] = {
    "MoveYaw", "MovePitch", "MoveRoll", "MoveSpeed", "AimYaw", "AimPitch", "HeadYaw", "HeadPitch", "Distance",
    "Height", "User1", "User2", "User3", "User4", "VehicleSteer", "WheelFLSuspension", "WheelFRSuspension",
    "WheelRLSuspension", "WheelRRSuspension", "AxileFTrans", "AxileFRot", "AxileRTrans", "AxileRRot",
    "WindYaw",
};

// Several names begin with another whole name, such as "effect" (2), "effect_rot_free" (3) and
// "effect_rot_root" (4). They stay distinct because the search compares whole strings, not
// prefixes. The ids are separate from those of the other arrays: "open" is 36 here, while "OPEN"
// is activity 7.
const char* const kFrameCommandNames[] = {
    "event", "sound", "effect", "effect_rot_free", "effect_rot_root", "violence_effect", "loop_effect",
    "stop_effect", "child_sound", "child_effect", "set_skin", "ai_jump", "ai_blow", "ai_attack1",
    "ai_attack2", "ai_attack3", "ai_attack4", "footstep_left", "footstep_right", "leg_ik_enable",
    "leg_ik_disable", "ai_start_pull", "ai_stop_pull", "ai_enable_dmg_rcv", "ai_disable_dmg_rcv",
    "start_ragdoll", "snd_footstep", "fatality_harvest", "fatality_ragdoll", "tail_start", "tail_stop",
    "ai_attack1_start", "ai_attack1_stop", "ai_gravity_disable", "ai_gravity_enable", "ai_block", "open",
    "close", "screen_shake", "ai_toggle_light", "info_text", "play_gesture", "script_run", "qte_attack",
};

// The arrays take their size from their initializers, so these assertions are what ties them to
// the counts in the header. They also catch a lost comma, which would join two neighbouring
// literals into one and leave the array an entry short. They do not notice two entries that have
// changed places.
static_assert(sizeof(kActivityNames) / sizeof(kActivityNames[0]) == kActivityCount);
static_assert(sizeof(kPoseParameterNames) / sizeof(kPoseParameterNames[0]) == kPoseParameterCount);
static_assert(sizeof(kFrameCommandNames) / sizeof(kFrameCommandNames[0]) == kFrameCommandCount);

// Returns the position of the first exact match. An unknown activity costs 353 string comparisons,
// so a caller that needs an id often does better to keep it than to look it up again.
int Find(const char* const* names, int count, const char* name) {
    // A null name counts as unknown; strcmp must not be given a null pointer.
    if (!name) return count;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], name) == 0) return i;
    // The count can't be mistaken for an entry, since valid ids end at count - 1, but it must not
    // be used as an index without a check.
    return count;
}

}  // namespace

// The case has to match as well: "RUN" gives 10, while "run" gives 353. Callers test for failure
// by comparing with the count of the same array, because 44 means "unknown" for a frame command
// but is a valid activity id.
int GetActivityId(const char* name) { return Find(kActivityNames, kActivityCount, name); }
int GetPoseParameterId(const char* name) { return Find(kPoseParameterNames, kPoseParameterCount, name); }
int GetFrameCommandId(const char* name) { return Find(kFrameCommandNames, kFrameCommandCount, name); }

// Both bounds are tested because the id is signed. The id of a failed lookup may be passed
// straight in: 353 gives "" rather than a read past the end. The returned pointer refers to a
// string literal, so it stays valid for the whole run and is not to be freed.
const char* GetActivityName(int id) { return id >= 0 && id < kActivityCount ? kActivityNames[id] : ""; }
const char* GetPoseParameterName(int id) {
    return id >= 0 && id < kPoseParameterCount ? kPoseParameterNames[id] : "";
}
const char* GetFrameCommandName(int id) {
    return id >= 0 && id < kFrameCommandCount ? kFrameCommandNames[id] : "";
}

}  // namespace vk2::rend
