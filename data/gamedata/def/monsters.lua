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

-- The colossus, the parasite and the surgeon (models of the actordata tool;
-- the bones are the classes' default names). The colossus's bolt is a
-- disrupter bolt of its own strength. A surgeon must be in a squad: its
-- parasites ("Parasite") join it.
Def.Colossus = {
    class = "Colossus",
    model = "models/actors/colossus",
    health = 3000,
    damageable = true,
    relationship_group = 2,
    eye_offset = 7.5,
    attack_dist = 16,
    attack_dist_near = 8,
    aware_dist = 60,
    sector_to_face = 60,
    damage1 = 40,
    damage2 = 30,
    too_close_dist = 5,
    attack_height = 3,
    fatal_health = 500,
    damage_before_pain = 600,
    time_reset_pain_damage = 5,
    pain_damage_scale = 5,
    shake_radius = 20,
    shake_amplitude = 1,
    shake_frequency = 4,
    shake_time = 0.5,
}

Def.ColossusProjectile = {
    class = "DisrupterProjectile",
    speed = 40,
    range = 120,
    damage = 30,
    mass = 0,
    radius = 0.3,
    light_color = "255 160 80 255",
    impact_type = "plasma",
}

Def.Surgeon = {
    class = "Surgeon",
    model = "models/actors/surgeon",
    health = 200,
    damageable = true,
    relationship_group = 2,
    eye_offset = 2.0,
    attack_dist = 2.5,
    flee_dist = 8,
    aware_dist = 30,
    damage = 10,
}

Def.Parasite = {
    class = "Parasite",
    model = "models/actors/parasite",
    health = 5,
    damageable = true,
    relationship_group = 2,
    eye_offset = 0.3,
    attack_dist = 1,
    aware_dist = 30,
    damage = 5,
    paralyze_time = 3,
    infect_genes = 3,
}
