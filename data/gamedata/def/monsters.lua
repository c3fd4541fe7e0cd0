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

-- The kamikadze, the hunter and the terminator (models written by the
-- actordata tool). The kamikadze bursts for "damage" within
-- "blast_distance"; "hang = true" in a level hangs it from the ceiling
-- until its JumpDown action. The hunter's claws and tongue are the bones
-- it swings along. The terminator carries "ranged_weapon" on its
-- "LP_left" bone, kneels for "pain_time" seconds after a lethal hit and
-- rises with "restore_health".
Def.Kamikadze = {
    class = "Kamikadze",
    model = "models/actors/kamikadze",
    health = 10,
    damageable = true,
    relationship_group = 2,
    eye_offset = 0.6,
    attack_dist = 4,
    sector_to_face = 90,
    blast_distance = 2,
    damage = 5,
    blood_splat = { { decal = "blood", size = 1.5 } },
}

Def.Hunter = {
    class = "Hunter",
    model = "models/actors/hunter",
    health = 80,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.0,
    attack_dist = 1.6,
    sector_to_face = 120,
    chest_bone = "chest",
    right_claw = "Rfing",
    left_claw = "Lfing",
    tongue = "tonque",
    damage = 10,
    consume_dist = 1.5,
    fatality_health_percent = 0.3,
    blood_splat = { { decal = "blood", size = 1 } },
}

Def.TerminatorChainGun = {
    class = "WeaponChainGun",
    model = "models/actors/terminator_gun",
    fire_rate = 600,
    fire_range = 100,
    bullet_speed = 250,
    bullet_mass = 0.03,
    bullet_damage = 4,
    bullet_damage_npc = 4,
    shot_dispersion = 3,
    barrel_joint = "Fire_01",
    bind_bone = "LP_left",
}

Def.Terminator = {
    class = "Terminator",
    model = "models/actors/terminator",
    health = 400,
    damageable = true,
    relationship_group = 2,
    eye_offset = 2.0,
    attack_dist = 3,
    aware_dist = 40,
    sector_to_face = 90,
    chest_bone = "chest",
    damage = 100,
    pain_time = 4,
    restore_health = 200,
    ranged_weapon = "TerminatorChainGun",
}

-- The explorer, the sparg and the gunner, on the models the actordata tool
-- writes (explorer, sparg, gunner: their bones carry the names below).
-- The explorer scans "ExplorePoint" tag points and blinds the player with
-- a flash from 3 to 10 units (PostEffects.flash_timeout, else 10 s, between
-- any two explorers' flashes).
Def.Explorer = {
    class = "Explorer",
    model = "models/actors/explorer",
    health = 60,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.3,
    eye_bone = "eye",
    attack_dist = 1.8,
    flee_dist = 10,
    aware_dist = 25,
    dist_to_feel = 5,
    sector_to_face = 90,
    damage = 8,
    hit_bone = "Rwrist",
    hit_bone2 = "Lwrist",
    flash_dist_min = 3,
    flash_dist_max = 10,
    panic_damage = 40,
    panic_timeout = 10,
    chest_bone = "chest",
}

-- The sparg: fades out while it moves into position or hides; blades on
-- "RightBB" and "LeftBB", plasma bolts from "Fire_01" and "Fire_02".
Def.Sparg = {
    class = "Sparg",
    model = "models/actors/sparg",
    health = 150,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.5,
    attack_dist = 2.2,
    flee_dist = 10,
    aware_dist = 30,
    dist_to_feel = 6,
    sector_to_face = 45,
    damage = 30,
    hit_bone = "RightBB",
    hit_bone2 = "LeftBB",
    fire_bone = "Fire_01",
    fire_bone2 = "Fire_02",
    ammo_def = "PlasmaProjectileSparg",
    spawn_invisible = false,
    fatality_health_percent = 0.5,
    chest_bone = "chest",
}

-- The sparg's bolt: a slower, weaker plasma bolt.
Def.PlasmaProjectileSparg = {
    class = "DisrupterProjectile",
    speed = 40,
    range = 60,
    damage = 8,
    mass = 0,
    radius = 0.1,
    light_color = "255 120 200 255",
    impact_type = "plasma",
}

-- The gunner: disrupter bolts from "Fire_01", a shield on "LShield" and one
-- on "RShield".
Def.Gunner = {
    class = "Gunner",
    model = "models/actors/gunner",
    health = 200,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.6,
    attack_dist = 20,
    flee_dist = 10,
    aware_dist = 30,
    dist_to_feel = 6,
    sector_to_face = 90,
    fire_bone = "Fire_01",
    ammo_def = "DisrupterProjectile",
    left_shield_bone = "LShield",
    chest_bone = "chest",
}

-- The gunner's arm shields: the player's shield's look with a smaller share
-- of the damage let through.
Def.GunnerShield = {
    class = "Shield",
    model = "models/actors/weapons/shield",
    physics = { solid_type = 1, kinematic = true },
    damage_scale = { 0.2 },
    return_damage_scale = { 0.0 },
    return_melee_scale = 0.0,
    shot_dispertion = 2,
}
