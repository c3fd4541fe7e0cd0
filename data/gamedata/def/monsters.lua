-- Monster definitions of the action game.
Def = Def or {}

-- The generic monster: a BaseMonster on the human hull with the model the
-- actordata tool writes (IDLE, WALK, RUN, the four turns, THREAT,
-- CASTED_AWAY_FRONT and DEATH1; the chest bone "chest"). Its distances are
-- the class's defaults written out; the monster kinds' defs set their own.
Def.Monster = {
    class = "BaseMonster",
    model = "models/actors/monster",
    health = 100,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.45,
    attack_dist = 15,
    flee_dist = 10,
    aware_dist = 30,
    dist_to_feel = 6,
    sector_to_face = 90,
    hearing_sensitivity = 1,
    auto_fatality_prob = 0,
    corpse_charge = -1,
    chest_bone = "chest",
    time_between_pain = 3,
    -- The ground probes: length, and the points behind, front left and
    -- front right in the monster's frame.
    movePP_length = 1.5,
    movePP_back = Vec3(0, 0.6, 1.05),
    movePP_left = Vec3(0.31, 0.6, -0.5),
    movePP_right = Vec3(-0.31, 0.6, -0.5),
}

-- A squad: known by its entity name; it has no keys of its own.
Def.Squad = {
    class = "Squad",
}

-- The plasma bolt of the player's energy weapon and of the monsters that
-- shoot plasma: the class's defaults written out (speed is held to 1..300,
-- the radius to 0..0.5; the flight time is range / speed).
Def.DisrupterProjectile = {
    class = "DisrupterProjectile",
    speed = 80,
    range = 100,
    damage = 10,
    mass = 0,
    radius = 0.1,
    light_color = "140 231 255 255",
    impact_type = "plasma",
}

-- The elevator: a platform (the actordata tool's lift model, its collision
-- box the body) that travels 1 unit up at 0.1 units a second unless a def
-- says otherwise. Its body is made kinematic. A level names all four keys
-- of the elevator ("distace", "speed", "axis", "finish").
Def.Elevator = {
    class = "Elevator",
    model = "models/objects/lift/lift",
    physics = { solid_type = 1 },
    travel_dist = 1.0,
    travel_axis = 1,
    travel_speed = 0.1,
}

-- The monster spawner: all of its settings come from the level.
Def.MonsterSpawner = {
    class = "MonsterSpawner",
}

-- The soldier: a rifleman on the human hull (the actordata tool's soldier
-- model, two foot chains). It carries "ranged_weapon" bound to its weapon's
-- "bind_bone", strikes with the weapon's butt ("damage") within
-- "attack_dist", fires bursts whose accuracy grows from "min_accuracy" to
-- "max_accuracy" at shot "max_accuracy_shot", and throws "grenade_def" from
-- "grenade_bone". A dropped weapon flies off with "damage_to_throw" times
-- the killing damage (explosions at most "max_explosion_impulse", steam
-- "fixed_steam_impulse").
Def.Soldier = {
    class = "Soldier",
    model = "models/actors/soldier",
    health = 100,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.65,
    attack_dist = 0.7,
    aware_dist = 30,
    dist_to_feel = 3,
    sector_to_face = 45,
    sector_to_aim = 90,
    hearing_sensitivity = 1,
    time_between_pain = 3,
    damage = 20,
    ranged_weapon = "Weapons_AKM",
    time_to_fire_min = 1.0,
    time_to_fire_max = 2.5,
    time_to_pause_fire_min = 0.5,
    time_to_pause_fire_max = 1.0,
    min_accuracy = 0.5,
    max_accuracy = 2.0,
    max_accuracy_shot = 15,
    num_grenades = 1,
    grenade_def = "HandGrenade",
    grenade_bone = "r_hand_low_joint",
    damage_to_throw = 0.5,
    max_explosion_impulse = 10,
    movePP_length = 1.5,
    movePP_back = Vec3(0, 0.6, 1.05),
    movePP_left = Vec3(0.31, 0.6, -0.5),
    movePP_right = Vec3(-0.31, 0.6, -0.5),
}

-- The marauder: a melee monster on the human hull (the actordata tool's
-- marauder model; its STAND_ATTACK opens and closes the sword's swing). It
-- swings the sword in its right hand at most once per
-- "time_between_attacks" seconds, when its enemy is within "attack_dist".
-- "dist_to_walk_after_run" is kept for the walk after a run. Its body is a
-- kinematic box round the figure that shots and blows strike.
Def.Marauder = {
    class = "Marauder",
    model = "models/actors/marauder",
    physics = { solid_type = 2, kinematic = true },
    health = 100,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.6,
    attack_dist = 1.4,
    flee_dist = 10,
    aware_dist = 30,
    dist_to_feel = 6,
    sector_to_face = 90,
    chest_bone = "chest",
    time_between_pain = 3,
    melee_weapon = "Weapons_Sword",
    melee_weapon_lp = "LP_right",
    time_between_attacks = 7,
    dist_to_walk_after_run = 5,
    movePP_length = 1.5,
    movePP_back = Vec3(0, 0.6, 1.05),
    movePP_left = Vec3(0.31, 0.6, -0.5),
    movePP_right = Vec3(-0.31, 0.6, -0.5),
}
