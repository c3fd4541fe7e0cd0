-- The sound keys of the action game's definitions: which event of the
-- "vd" project (data/sound/vd.fev) each class plays under the keys it
-- reads. Run after every definition file (the end of
-- GameData/def/main.lua), it fills only the keys a definition leaves
-- unset and skips definitions that are not there, so a definition that
-- names its own sound keeps it.
local function keys(defName, values)
    local def = Def[defName]
    if type(def) ~= "table" then return end
    for key, value in pairs(values) do
        if def[key] == nil then def[key] = value end
    end
end

-- The player character: his own cues, heard where he is.
keys("Player", {
    death_sound = "vd/player/death",
    heal_sound = "vd/player/heal",
    ability_failed_sound = "vd/player/ability_failed",
    allies_attack_failed_sound = "vd/player/allies_attack_failed",
    rage_start_sound = "vd/player/rage_start",
    rage_stop_sound = "vd/player/rage_stop",
    melee_change_sound = "vd/weapons/melee_change",
    range_change_sound = "vd/weapons/range_change",
    quick_weapon_reload_sound = "vd/weapons/quick_reload",
    fire_once_sound = "vd/weapons/launcher_shot",
    fire_auto_sound = "vd/weapons/launcher_shot",
})

-- Weapons: the change of weapon; the chain gun's spin-up, fire and stop;
-- the grenades' ping; the explosions' blast.
for _, name in ipairs({ "Weapons_AKM", "Weapons_Shotgun", "Weapons_Sword", "TerminatorChainGun" }) do
    keys(name, { change_sound = "vd/weapons/change" })
end
keys("TerminatorChainGun", {
    warmup_start_sound_npc = "vd/weapons/chaingun_warmup",
    warmup_loop_sound_npc = "vd/weapons/chaingun_spin",
    shot_loop_sound_npc = "vd/weapons/chaingun_fire",
    shot_end_sound_npc = "vd/weapons/chaingun_end",
})
keys("Turret", { loop_sound = "vd/weapons/turret_loop", tail_sound = "vd/weapons/turret_tail" })
for _, name in ipairs({ "HandGrenade", "RollingGrenade" }) do
    keys(name, { ping_sound = "vd/weapons/grenade_ping" })
end
keys("GrenadeExplosion", { sound = "vd/explosions/grenade" })
keys("BlastWave", { sound = "vd/explosions/explosion" })
keys("PhysExplosion", { sound = "vd/explosions/explosion" })
keys("DirectedBlastWave", { sound = "vd/explosions/small" })
keys("DisrupterProjectile", { sound = "vd/weapons/disrupter_bolt" })

-- Pick-ups and cocoons.
keys("ItemHealthkit", { touch_sound = "vd/items/pickup" })
for _, name in ipairs({ "ItemAmmoBox", "ItemAmmoBoxShotgun", "ItemAmmoBoxDynamic", "ItemGrenadeBox" }) do
    keys(name, { touch_sound = "vd/items/ammo" })
end
for _, name in ipairs({ "Cocoon", "GuardCocoon" }) do
    keys(name, { harvest_sound = "vd/items/cocoon_harvest" })
end

-- Monsters: each kind's death (and the cues some kinds play besides), the
-- ragdoll's fall and a chopped body.
local kinds = {
    Soldier = "soldier", Marauder = "marauder", Kamikadze = "kamikadze", Hunter = "hunter",
    Terminator = "terminator", Explorer = "explorer", Sparg = "sparg", Gunner = "gunner",
    Colossus = "colossus", Annihilator = "annihilator", Parasite = "parasite", Surgeon = "surgeon",
    Disrupter = "disrupter", SentryGun = "sentry",
}
for defName, kind in pairs(kinds) do
    keys(defName, {
        death_sound = "vd/monsters/" .. kind .. "_death",
        pain_sound = "vd/monsters/" .. kind .. "_pain",
        ragdoll_sound = "vd/level/ragdoll",
        chop_sound = "vd/level/chop",
        gib_sound = "vd/level/gib",
    })
end
keys("Kamikadze", { kicked_sound = "vd/monsters/kamikadze_kicked" })
keys("SentryGun", {
    shoot_loop_sound = "vd/monsters/sentry_shoot_loop",
    shoot_tail_sound = "vd/monsters/sentry_shoot_tail",
    ping_sound = "vd/monsters/sentry_ping",
    activate_sound = "vd/monsters/sentry_activate",
    deactivate_sound = "vd/monsters/sentry_deactivate",
})

-- Level entities: breakables and gibs, levers and valves, generators, the
-- static shield, the lightning's thunder.
for _, name in ipairs({ "BreakableEntity", "Arena_Crate" }) do
    keys(name, { break_sound = "vd/level/crate_break", gib_sound = "vd/level/gib" })
end
for _, name in ipairs({ "SimpleGib", "simple_gib", "Arena_CrateGib" }) do
    keys(name, { gib_bounce_sound = "vd/level/gib_bounce" })
end
for _, name in ipairs({ "SwitchLever", "Arena_Lever" }) do
    keys(name, { work_sound = "vd/level/lever", finish_sound = "vd/level/lever_finish" })
end
for _, name in ipairs({ "Valve", "Arena_Valve" }) do
    keys(name, { work_sound = "vd/level/valve", finish_sound = "vd/level/valve_finish" })
end
for _, name in ipairs({ "Generator", "Arena_Generator" }) do
    keys(name, { work_sound = "vd/level/generator_work", death_sound = "vd/level/generator_death" })
end
keys("StaticShield", {
    sound = "vd/level/shield_hum",
    activate_sound = "vd/level/shield_on",
    deactivate_sound = "vd/level/shield_off",
})
keys("Lightning", { sound = "vd/level/thunder" })
