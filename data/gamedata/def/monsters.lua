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
    effect = "particles/arena/plasma_bolt",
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
    ragdoll = "SoldierRagdoll",
    damage_to_throw = 0.5,
    max_explosion_impulse = 10,
    movePP_length = 1.5,
    movePP_back = Vec3(0, 0.6, 1.05),
    movePP_left = Vec3(0.31, 0.6, -0.5),
    movePP_right = Vec3(-0.31, 0.6, -0.5),
}

-- The soldier's and the marauder's ragdolls: their meshes over a body a
-- bone (the actordata tool's soldier_ragdoll and marauder_ragdoll models).
Def.SoldierRagdoll = {
    class = "RagdollEntity",
    model = "models/actors/soldier_ragdoll",
    mass = 70,
}
Def.MarauderRagdoll = {
    class = "RagdollEntity",
    model = "models/actors/marauder_ragdoll",
    mass = 80,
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
    ragdoll = "MarauderRagdoll",
    time_between_attacks = 7,
    dist_to_walk_after_run = 5,
    movePP_length = 1.5,
    movePP_back = Vec3(0, 0.6, 1.05),
    movePP_left = Vec3(0.31, 0.6, -0.5),
    movePP_right = Vec3(-0.31, 0.6, -0.5),
}

-- The kamikadze, the hunter and the terminator (models written by the
-- actordata tool). The kamikadze bursts for "damage" within
-- "blast_distance"; "hang = true" in a level hangs it from the ceiling
-- until its JumpDown action. The hunter's claws and tongue are the bones
-- it swings along. The terminator carries "ranged_weapon" on its
-- "LP_left" bone, kneels for "pain_time" seconds after a lethal hit and
-- rises with "restore_health"; a melee blow on it while it kneels is always
-- the player's finisher ("auto_fatality_prob").
Def.Kamikadze = {
    death_effect = "particles/arena/explosion_kamikadze",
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
    shot_effect = "particles/arena/muzzle_flash_big",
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
    auto_fatality_prob = 1,
    ranged_weapon = "TerminatorChainGun",
}

-- The sentry gun, the disrupter and the annihilator (the actordata tool's
-- sentry, disrupter and annihilator models). The emplacements stand on a
-- static box; the sound keys ("shoot_loop_sound", "ping_sound", ...) and
-- the effects are left to the levels, as the sound project has none of
-- their events yet. The sentry's origin is its gun's pivot (it aims from
-- there): levels place it 1.15 above the floor its tripod stands on.
Def.SentryGun = {
    shoot_effect = "particles/arena/muzzle_flash_big",
    class = "SentryGun",
    model = "models/actors/sentry",
    health = 60,
    damageable = true,
    relationship_group = 2,
    eye_offset = 0.1,
    attack_dist = 30,
    aware_dist = 35,
    sector_to_face = 90,
    physics = { solid_type = 2 },
    turning_speed = 50,
    fire_rate = 120,
    fire_range = 35,
    found_enemy_timeout = 1.0,
    lost_enemy_timeout = 1.0,
    shot_dispersion = 0.1,
    shell_speed = 800,
    shell_mass = 0.03,
    shell_damage = 1.0,
}

Def.Disrupter = {
    class = "Disrupter",
    model = "models/actors/disrupter",
    health = 80,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.1,
    attack_dist = 15,
    aware_dist = 30,
    sector_to_face = 130,
    physics = { solid_type = 2 },
    turning_speed = 50,
    found_enemy_timeout = 1.0,
    lost_enemy_timeout = 1.0,
    shot_dispersion = 0,
}

Def.Annihilator = {
    class = "Annihilator",
    model = "models/actors/annihilator",
    health = 600,
    damageable = true,
    relationship_group = 2,
    eye_offset = 1.8,
    attack_dist = 25,
    flee_dist = 8,
    aware_dist = 40,
    sector_to_face = 40,
    fire_bone = "Fire_01",
    hit_bone = "head",
    hip_bone = "body",
    ram_damage = 1.0,
    stamp_damage = 100,
    stamp_radius = 4,
    fire_probability = 0.8,
    shake_radius = 20,
    shake_amplitude = 1,
    shake_frequency = 4,
    shake_time = 0.5,
    monster_gib_probability = 0.3,
    time_between_pain = 3,
}

-- The annihilator's bolt: a heavier disrupter projectile.
Def.AnnihilatorProjectile = {
    effect = "particles/arena/annihilator_bolt",
    class = "DisrupterProjectile",
    speed = 60,
    range = 80,
    damage = 25,
    mass = 0,
    radius = 0.25,
    light_color = "255 120 60 255",
    impact_type = "annihilator",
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
    -- The swings' boxes fit the model's arms: their fists strike from two
    -- units aside and behind its front, so the boxes reach across its front
    -- and forward past attack_dist_near, where the player stands to be hit.
    hit_box1_min = Vec3(-3, -2, -12),
    hit_box1_max = Vec3(3, 2, 1),
    hit_box2_min = Vec3(-3, -2, -12),
    hit_box2_max = Vec3(3, 2, 1),
    too_close_dist = 5,
    attack_height = 3,
    -- The trampling box fits the body (its arms hang 3.3 units aside), so
    -- that a player beside the giant is not trampled from ten units off.
    root_hit_box_min = Vec3(-4, -3, -2),
    root_hit_box_max = Vec3(4, 15, 2),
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
    effect = "particles/arena/colossus_bolt",
    class = "DisrupterProjectile",
    speed = 40,
    range = 120,
    damage = 30,
    mass = 0,
    radius = 0.3,
    light_color = "255 160 80 255",
    impact_type = "colossus",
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
