-- Character definitions of the action game.
Def = Def or {}

-- The player character: the human form (ranged), the mutant form (melee,
-- the form it starts in) and the model shown while it changes between them
-- (models written by the actordata tool).
Def.Player = {
    fire_once_effect = "particles/arena/muzzle_flash",
    fire_auto_effect = "particles/arena/muzzle_flash",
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
    -- The mutant form strikes with its own limbs (the melee slots below),
    -- not with a weapon entity: it is always there to switch back to.
    use_melee_weapon = false,
    -- Combat, abilities, harvest and death. An ability's list holds its
    -- value at each level 0..5 (level 0 while the ability is forbidden).
    -- No sounds or harvest effect are named yet: none play.
    melee = {
        { joint = "LP_right", box_min = { -0.1, -0.1, -0.1 }, box_max = { 0.1, 0.1, 0.1 }, damage = 15 },
        { joint = "LP_left", box_min = { -0.1, -0.1, -0.1 }, box_max = { 0.1, 0.1, 0.1 }, damage = 15 },
        { joint = "LP_right", box_min = { -0.15, -0.15, -0.15 }, box_max = { 0.15, 0.15, 0.15 }, damage = 25 },
        { joint = "leg_r", box_min = { -0.15, -0.9, -0.15 }, box_max = { 0.15, 0, 0.15 }, damage = 10, kick = true },
    },
    harvest_soul_scale = { 1, 1.2, 1.4, 1.6, 1.8, 2 },
    harvest_gene_prob = { 0.1, 0.15, 0.2, 0.25, 0.3, 0.35 },
    energy_rage_activate = { 10, 10, 10, 10, 10, 10 },
    energy_rage_cost = { 50, 45, 40, 35, 30, 25 },
    rage_health_absorb = { 0.2, 0.3, 0.4, 0.5, 0.6, 0.7 },
    rage_obtained_damage_scale = { 0, 0, 0, 0, 0, 0 },
    energy_alienview_activate = { 10, 9, 8, 7, 6, 5 },
    energy_alienview_cost = { 5, 4.5, 4, 3.5, 3, 2.5 },
    energy_shield_activate = { 10, 9, 8, 7, 6, 5 },
    energy_shield_cost = { 0.2, 0.18, 0.16, 0.14, 0.12, 0.1 },
    energy_swarm_isolate_activate = { 100, 90, 80, 70, 60, 50 },
    swarm_isolate_time = { 10, 12, 14, 16, 18, 20 },
    -- No regeneration until the ability's genes are found.
    health_regenerate_rate = { 0, 2, 4, 6, 8, 10 },
    max_energy = { 100, 120, 140, 160, 180, 200 },
    melee_damage_scale = { 1, 1.1, 1.2, 1.3, 1.4, 1.5 },
    range_damage_scale = { 1, 1.1, 1.2, 1.3, 1.4, 1.5 },
    max_weapon_energy = { 100, 120, 140, 160, 180, 200 },
    weapon_energy_regenerate_rate = { 20, 24, 28, 32, 36, 40 },
}

-- The level's player-state entity and the player-change entity (logic
-- entities placed in levels).
Def.EnvPlayerState = { class = "EnvPlayerState" }
Def.LogicChangePlayer = { class = "LogicChangePlayer" }

-- The player's firearms (models written by the actordata tool: the muzzle
-- bone "Fire_01", the sight "Sight"). Rates are shots a minute, spreads
-- degrees; "bullet_damage" counts for the player, "bullet_damage_npc" for
-- anyone else holding the weapon.
Def.Weapons_AKM = {
    shot_effect = "particles/arena/muzzle_flash",
    class = "WeaponAKM",
    model = "models/actors/weapons/akm",
    physics = { solid_type = 2, mass = 4 },
    fire_rate = 600,
    clip_size = 30,
    shot_dispersion = 2,
    fire_range = 300,
    bullet_speed = 250,
    bullet_mass = 0.03,
    bullet_damage = 10,
    bullet_damage_npc = 5,
    barrel_joint = "Fire_01",
    bind_bone = "LP_left",
    apply_shake = true,
    shake = { radius = 2, amplitude = 0.03, frequency = 0.05, duration = 0.15, rate = 0.3 },
}

-- The shotgun fires 8 pellets for the player (6 for anyone else), the
-- damage shared among them; it reloads a shell at a time.
Def.Weapons_Shotgun = {
    shot_effect = "particles/arena/muzzle_flash_big",
    class = "WeaponShotgun",
    model = "models/actors/weapons/shotgun",
    physics = { solid_type = 2, mass = 5 },
    clip_size = 8,
    shot_dispersion = 6,
    fire_range = 60,
    bullet_speed = 250,
    bullet_mass = 0.05,
    bullet_damage = 48,
    bullet_damage_npc = 24,
    barrel_joint = "Fire_01",
    bind_bone = "LP_left",
    apply_shake = true,
    shake = { radius = 2, amplitude = 0.08, frequency = 0.05, duration = 0.2, rate = 0.5 },
}

-- The hand weapons (models written by the actordata tool). The sword strikes
-- with the box around its blade; its trail runs from "blade_base" to
-- "blade_tip", and it turns to its "bloody" skin at the first blood.
Def.Weapons_Sword = {
    class = "MeleeWeaponBase",
    model = "models/actors/weapons/sword",
    physics = { solid_type = 2, mass = 3 },
    hit_bone = "blade_tip",
    tail_bone = "blade_base",
    box_scale = Vec3(1.5, 1.5, 1),
    damage = 40,
}

-- The player's shield: a share of bullet and melee damage passes to the
-- bearer (by the damage level), part of a blow goes back at the attacker,
-- bullets return to the aiming point; spreads are degrees. Every look level
-- has its model.
Def.PlayerShield = {
    class = "Shield",
    model = "models/actors/weapons/shield",
    model1 = "models/actors/weapons/shield",
    model2 = "models/actors/weapons/shield",
    model3 = "models/actors/weapons/shield",
    model4 = "models/actors/weapons/shield",
    model5 = "models/actors/weapons/shield",
    physics = { solid_type = 1, kinematic = true },
    damage_scale = { 0.1, 0.08, 0.06, 0.04, 0.02, 0.0 },
    return_damage_scale = { 0.5, 0.6, 0.7, 0.8, 0.9, 1.0 },
    return_melee_scale = 0.5,
    shot_dispertion = 2,
}

-- The grenades' blast.
-- The mounted gun a player takes over (the actordata tool's turret model:
-- a turning housing and two barrels).
Def.Turret = {
    class = "Turret",
    model = "models/actors/turret",
    physics = { solid_type = 2, static = true },
    firing_rate = 600,
    shot_dispersion = 1,
    firing_range = 200,
    shell_speed = 250,
    shell_mass = 0.05,
    shell_damage = 7,
    impact_type = "common_bullet",
    armour = 0.5,
    shot_effect = "particles/arena/muzzle_flash_big",
}

Def.GrenadeExplosion = {
    effect = "particles/arena/explosion_grenade",
    class = "PhysExplosion",
    blast_radius = 6,
    intensity = 400,
    damage_intensity = 120,
    apply_shake = false,
}

-- The hand grenade: its own body at the throw, 3 s to the blast, going off
-- at once on a character or a shield it flies into; a kick does not hurt
-- it, anything else sets it off.
Def.HandGrenade = {
    class = "HandGrenade",
    model = "models/actors/weapons/hand_grenade",
    physics = { solid_type = 1, mass = 7 },
    damageable = true,
    health = 1,
    countdown = 3,
    explosion = "GrenadeExplosion",
}

-- The rolling grenade: lit while it rolls; its blast harms living monsters
-- only (and pushes everything).
Def.RollingGrenade = {
    class = "RollingGrenade",
    model = "models/actors/weapons/rolling_grenade",
    physics = { solid_type = 1, mass = 7 },
    countdown = 2,
    explosion = "GrenadeExplosion",
}

-- The player's aim: the crosshair's and the energy shots' steadiness while
-- walking, hurt and aiming (larger is steadier; 1 standing at rest).
Def.Player.walk_accuracy = 0.6
Def.Player.pain_accuracy = 0.6
Def.Player.walk_aim_accuracy = 1.3
Def.Player.aim_accuracy = 2.0
-- The reserves: rifle and shotgun ammunition, grenades, the rolling
-- grenade's energy.
Def.Player.ammo_max_akm = 300
Def.Player.ammo_max_shotgun = 60
Def.Player.max_grenade = 10
Def.Player.roll_grenade_energy = 50
Def.Player.throw_bone = "LP_right"

-- Pick-ups (models written by the actordata tool). A health kit heals,
-- an ammunition box fills a reserve (type 1 rifle, 2 shotgun), the dynamic
-- box takes the type of the weapon in the player's hand when it spawns, a
-- grenade box adds grenades.
Def.ItemHealthkit = {
    class = "ItemHealthkit",
    model = "models/objects/items/healthkit",
    physics = { solid_type = 2, mass = 2 },
    amount = 10,
}
Def.ItemAmmoBox = {
    class = "ItemAmmoBox",
    model = "models/objects/ammo_box/ammo_box",
    physics = { solid_type = 2, mass = 3 },
    ammo_type = 1,
    amount = 30,
}
Def.ItemAmmoBoxShotgun = {
    class = "ItemAmmoBox",
    model = "models/objects/weapons/ammo/ammo_shotgun",
    physics = { solid_type = 2, mass = 3 },
    ammo_type = 2,
    amount = 16,
}
Def.ItemAmmoBoxDynamic = {
    class = "ItemAmmoBoxDynamic",
    physics = { solid_type = 2, mass = 3 },
    amount_akm = 30,
    amount_shotgun = 16,
}
Def.ItemGrenadeBox = {
    class = "ItemGrenadeBox",
    model = "models/objects/items/grenade_box",
    physics = { solid_type = 2, mass = 3 },
    amount = 2,
}

-- Cocoons the player harvests: health, soul and genes; a plain one grows
-- back, a guard cocoon holds a puzzle and never does.
Def.Cocoon = {
    class = "Cocoon",
    model = "models/objects/cocoon/cocoon",
    physics = { solid_type = 2, static = true },
    health_charge = 20,
    soul_charge = 30,
    gene_count = 1,
}
Def.GuardCocoon = {
    class = "GuardCocoon",
    model = "models/objects/cocoon/cocoon",
    physics = { solid_type = 2, static = true },
    health_charge = 40,
    soul_charge = 40,
    gene_count = 2,
}
