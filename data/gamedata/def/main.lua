-- Entity definitions.
Def = Def or {}
Def.ScenePhysicsEntity = { class = "ScenePhysicsEntity" }
Def.EffectEntity = { class = "EffectEntity" }
