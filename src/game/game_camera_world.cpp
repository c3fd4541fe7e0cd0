// The cameras' world of the running game over the game logic, the traces,
// the sound system and the scene.
#include "game/game_camera_world.h"

#include <cmath>

#include "actors/player_character.h"
#include "audio/sound_system.h"
#include "chess/battle/chess_battle_piece.h"
#include "chess/battle/qte_system.h"
#include "chess/runerunner/rune_runner.h"
#include "render/camera/camera.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "entity/entity_defs.h"
#include "entity/game_commands.h"
#include "entity/player_input.h"
#include "entity/game_logic.h"
#include "entity/traces.h"
#include "level/camera_entity.h"
#include "physics/physics_world.h"
#include "vehicles/vehicle.h"
#include "world/scene.h"

namespace vk2 {

namespace {

// Resolves an id at the moment of use. The result is null both for kNoEntityId and while there is
// no entity container, so callers test it or the cast made from it before reading the entity.
ai::BaseEntity* Find(EntityId id) {
    ai::EntityContainer* container = ai::GetEntityContainer();
    return container && id != kNoEntityId ? container->GetEntity(id) : nullptr;
}

// Gives kNoEntityId for a null entity, which lets GetPlayerCharacter return the result of its last
// lookup without a test of its own.
EntityId HandleOf(const ai::BaseEntity* entity) { return entity ? entity->GetHandle() : kNoEntityId; }

}  // namespace

// The instance is created by the first call and the same reference is returned from then on.
GameCameraWorld& GetGameCameraWorld() {
    static GameCameraWorld world;
    return world;
}

bool GameCameraWorld::HasGameLogic() const { return ai::GetGameLogic() != nullptr; }

// The first source that has an entity wins. Slot 0 asks for the player character's turret, then
// the character itself; after that either slot asks the game logic for its player entity, and last
// for the controlled battle piece. Slot 1 does not consult the hooks at all. With no game logic,
// or an index other than 0 and 1, the answer is kNoEntityId.
EntityId GameCameraWorld::GetPlayerCharacter(int index) const {
    const ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || (index != 0 && index != 1))
        return kNoEntityId;
    // The action game's player character first; without one the slot's
    // battle piece stands in for it (the battle camera frames it).
    if (index == 0)
        if (ai::PlayerCharacterHooks* hooks = ai::GetPlayerCharacterHooks())
            if (ai::BaseEntity* character = hooks->Entity()) {
                // On a turret the player camera frames the turret.
                if (ai::PlayerCharacter* pc = ai::PlayerCharacter::Cast(character))
                    if (ai::BaseEntity* turret = pc->GetTurret())
                        return HandleOf(turret);
                return HandleOf(character);
            }
    if (ai::BaseEntity* player = logic->GetPlayerEntity(index))
        return HandleOf(player);
    return HandleOf(ai::GetControlledBattlePiece(index));
}

// One call can steer two things: the slot's battle piece takes both sticks, and for player 0 the
// hooks also take the move stick, whether or not a piece was found.
void GameCameraWorld::SetBattlePieceInput(int player, float moveX, float moveY, float leapX, float leapY) {
    if (player != 0 && player != 1)
        return;
    if (ai::ChessBattlePiece* piece = ai::GetControlledBattlePiece(player))
        piece->SetMoveInput(moveX, moveY, leapX, leapY);
    // Player 0's stick also steers the action game's player character.
    if (player == 0)
        if (ai::PlayerCharacterHooks* hooks = ai::GetPlayerCharacterHooks())
            hooks->SetMoveStick(moveX, moveY);
}

void GameCameraWorld::SetRunnerPieceInput(int player, float x, float y) {
    if (player != 0 && player != 1)
        return;
    if (ai::RuneRunnerPiece* piece = ai::RuneRunner::GetPlayerPiece(player))
        piece->SetMoveInput(x, y);
}

// Both outputs are optional, and neither is written when the call returns false. The index check
// comes before the access because it indexes the controllers array directly.
bool GameCameraWorld::GetPlayerLook(int index, float* yaw, bool* back) const {
    const ai::GameLogic* logic = ai::GetGameLogic();
    if (!logic || index < 0 || index > 1)
        return false;
    const ai::PlayerInputRecord& record = logic->controllers[index];
    if (yaw)
        *yaw = record.aimAngle;
    if (back)
        *back = ai::IsLookBackHeld(record);
    return true;
}

// With a null out this is only a test of whether the id names a driven vehicle.
bool GameCameraWorld::GetVehicle(EntityId id, CameraVehicle* out) const {
    ai::BaseEntity* entity = Find(id);
    ai::PlayerDrivenVehicle* vehicle = ai::AsDrivenVehicle(entity);
    if (!vehicle)
        return false;
    if (!out)
        return true;
    // Gathered in a local and copied out once complete, so fields that are not set below reach the
    // caller with their defaults rather than with values from an earlier call.
    CameraVehicle v;
    v.entity = id;
    v.world = entity->GetWorldTransform();
    entity->GetLocalBounds(v.boxMin, v.boxMax);
    // Without samples from the physics step both ends take the entity's current velocity, so
    // blending between them gives that same velocity at any interpolation fraction.
    if (!vehicle->GetVelocitySamples(v.velocityAfterStep, v.velocityBeforeStep))
        v.velocityAfterStep = v.velocityBeforeStep = entity->GetVelocity();
    v.interpolation = PhysicsWorld::HasWorld() ? PhysicsWorld::InterpolationFraction() : 0.0f;
    // The speed along the facing, m/s to km/h.
    const float speed = vehicle->ForwardSpeed();
    // A forward speed of 10 m/s becomes 36 km/h; a NaN or infinite speed becomes 0 so that it
    // cannot spread into the camera's own sums.
    v.speedKmh = std::isfinite(speed) ? speed * 3.6f : 0.0f;
    v.facing = entity->GetDirection();
    const char* camera = nullptr;
    const ai::EntityDef* def = entity->GetDef();
    // An invalid table, a missing key and an empty text all count as no camera named, and leave
    // the default in place.
    if (def && def->table.IsValid() && def->table.GetString("gameCamera", camera) && camera && *camera)
        v.gameCamera = camera;
    v.hasWheels = vehicle->GetFirstWheels(v.wheels[0], v.wheels[1]);
    // The cabin view leans with the steering; a dead vehicle has none.
    if (ai::Vehicle* car = ai::Vehicle::Cast(entity)) {
        // Only entities that cast to Vehicle get here; another driven vehicle keeps the default
        // steering and cabin flag.
        v.steering = std::isfinite(car->steering) ? car->steering : 0.0f;
        v.cabinAllowed = !car->IsDead();
    }
    *out = v;
    return true;
}

void GameCameraWorld::SetCabinView(EntityId id, bool on) {
    if (ai::Vehicle* car = ai::Vehicle::Cast(Find(id)))
        car->ShowCabin(on);
}

bool GameCameraWorld::IsCameraEntity(EntityId id) const { return ai::CameraEntity::Cast(Find(id)) != nullptr; }

bool GameCameraWorld::GetCameraEntityFov(EntityId id, float* fov) const {
    const ai::CameraEntity* camera = ai::CameraEntity::Cast(Find(id));
    if (!camera)
        return false;
    if (fov)
        *fov = camera->m_fov;
    return true;
}

int GameCameraWorld::GetPlayerCount() const {
    const ai::GameLogic* logic = ai::GetGameLogic();
    return logic ? logic->CountActivePlayers() : 0;
}

EntityId GameCameraWorld::GetSecondPlayer() const { return GetPlayerCharacter(1); }

// Returns true only for a hit within the displacement. The fraction is written on a hit alone, so
// a caller can preset it with the value it wants for a free path.
bool GameCameraWorld::SweepSphere(const Vec3& start, const Vec3& displacement, float radius, int group,
                                  uint32_t mask, EntityId ignore, float* fraction) const {
    if (!PhysicsWorld::HasWorld())
        return false;
    // With no entity to ignore, no filter: an ignore filter of null would
    // skip every body without an owner.
    const ai::BaseEntity* ignored = Find(ignore);
    // The filter is built even when there is nothing to ignore, but its address is passed only for
    // a real entity. It lives on this stack frame, which lasts until the sweep returns.
    ai::IgnoreEntityFilter filter(ignored);
    ai::SweepResult out;
    ai::SweepSphere(ignored ? &filter : nullptr, start, radius, displacement, out, static_cast<uint32_t>(group),
                    mask);
    // Written as a negated comparison so that a NaN fraction counts as a miss, just like one above
    // 1.
    if (out.count == 0 || !(out.fraction <= 1.0f))
        return false;
    if (fraction)
        *fraction = out.fraction;
    return true;
}

// Follows SweepSphere in its handling of the ignored entity; an id that no longer resolves simply
// means an unfiltered trace. Point and distance are each optional and stay unwritten on a miss.
bool GameCameraWorld::TraceLine(const Vec3& start, const Vec3& end, int group, uint32_t mask, EntityId ignore,
                                Vec3* point, float* distance) const {
    if (!PhysicsWorld::HasWorld())
        return false;
    const ai::BaseEntity* ignored = Find(ignore);
    ai::IgnoreEntityFilter filter(ignored);
    ai::TraceResult out;
    ai::TraceLine(ignored ? &filter : nullptr, start, end, out, mask, static_cast<uint32_t>(group));
    if (out.count == 0)
        return false;
    if (point)
        *point = out.point;
    if (distance)
        *distance = out.distance;
    return true;
}

bool GameCameraWorld::TestSphere(const Vec3& centre, float radius, int group, uint32_t mask) const {
    if (!PhysicsWorld::HasWorld())
        return false;
    // The caller needs only yes or no, so the callback ignores which object was reported and
    // raises a flag; several reports change nothing further.
    struct Any : OverlapCallback {
        bool found = false;
        void Report(PhysicsObject*) override { found = true; }
    } any;
    PhysicsWorld::QuerySphere(centre, any, radius, mask, static_cast<uint32_t>(group), true);
    return any.found;
}

void GameCameraWorld::SetListener(const Vec3& position, const Vec3& forward, const Vec3& up,
                                  const Vec3& velocity) {
    // The sound system takes the orientation before the position, unlike this method. All four
    // arguments are vectors, so the compiler would not notice a swapped pair.
    if (SoundSystem* sound = SoundSystem::Get())
        sound->SetListener(forward, up, position, velocity);
}

bool GameCameraWorld::GetWrapRect(WrapRect* rect) const {
    if (!rect || !rend::Scene::IsLoaded())
        return false;
    const rend::SceneState& s = rend::GetSceneState();
    // The negated tests refuse a NaN size as well as zero and negative ones, so a caller told true
    // has a positive width and depth to wrap by.
    if (!(s.worldSize.x > 0.0f) || !(s.worldSize.z > 0.0f))
        return false;
    rect->minX = s.wrapMinX;
    rect->maxX = s.wrapMaxX;
    rect->minZ = s.wrapMinZ;
    rect->maxZ = s.wrapMaxZ;
    rect->width = s.worldSize.x;
    rect->depth = s.worldSize.z;
    rect->shift = s.wrapHeightStep;
    return true;
}

}  // namespace vk2

namespace vk2 {

bool GameCameraWorld::PlaceQteCamera(rend::Camera* camera, float hFov, float vFov, Vec3* up) {
    if (!camera || !up) return false;
    // Position and target go through locals, so the camera keeps its old placement when the
    // quick-time event system has no framing to give.
    Vec3 position, target;
    if (!ai::GetQteSystem().PlaceCamera(position, target, *up, hFov, vFov)) return false;
    camera->position = position;
    camera->target = target;
    camera->dirty = 1;
    return true;
}

}  // namespace vk2
