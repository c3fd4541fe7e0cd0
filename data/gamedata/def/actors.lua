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

-- The player's firearms (models written by the actordata tool: the muzzle
-- bone "Fire_01", the sight "Sight"). Rates are shots a minute, spreads
-- degrees; "bullet_damage" counts for the player, "bullet_damage_npc" for
-- anyone else holding the weapon.
Def.Weapons_AKM = {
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
