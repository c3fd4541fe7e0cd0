-- Character definitions of the action game.
Def = Def or {}

-- The player character: the human form (ranged), the mutant form (melee,
-- the form it starts in) and the model shown while it changes between them
-- (models written by the actordata tool).
Def.Player = {
    class = "PlayerCharacter",
    model = "models/actors/player",
    mutantModel = "models/actors/player_mutant",
    transitionModel = "models/actors/player_change",
    health = 100,
    damageable = true,
    relationship_group = 1,
    start_rotation_angle = 70,
    stop_rotation_angle = 5,
    aircontrol_speed = 1.5,
    safe_fall_height = 2,
    fatal_fall_height = 10,
    melee_weapon_lp = "LP_right",
}
