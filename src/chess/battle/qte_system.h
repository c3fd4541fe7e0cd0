#pragma once
// The quick-time event: two pieces face each other on a small arena, both
// players are asked at once to press one of four buttons on a beat, and the
// exchange that follows depends on who pressed the right button in time.
// Rage from good presses doubles a later hit; the event ends when a piece
// dies, and Mission:OnQteFinish hears the outcome. Player 0 is the local
// player; player 1 the computer or a second local player. One global object;
// the game-logic update runs it, scripts drive it through the QTE_ natives.
#include <cstdint>

#include "chess/battle/qte_arena_lights.h"
#include "core/kernel/message_bus.h"
#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "entity/entity_list.h"

namespace vk2 {
class ScriptDict;
namespace net {
class BitStream;
}
}

namespace vk2::ai {

class AnimatedEntity;
class BaseEntity;

namespace QteInput {
constexpr int32_t kComputerWrong = 9;
constexpr int32_t kTimedOut = 10;
constexpr int32_t kWaiting = 11;
}  // namespace QteInput

// Game message 11 and its kinds.
constexpr uint8_t kQteMessageId = 11;
namespace QteMsg {
constexpr uint8_t kReady = 0;
constexpr uint8_t kAskReady = 1;
constexpr uint8_t kState = 2;
constexpr uint8_t kStep = 3;
constexpr uint8_t kHealths = 4;
constexpr uint8_t kRage = 5;
constexpr uint8_t kBeat = 7;
constexpr uint8_t kInput = 8;
constexpr uint8_t kFinish = 9;
constexpr uint8_t kStop = 10;
}  // namespace QteMsg

// The entity names of the two fighters.
constexpr const char* kQteFighterNames[2] = {"QteFighterA", "QteFighterB"};

// Who decides the event: the game logic's flags, or a role set by a test.
enum class QteRole { FromGame, Local, Server, Client };

// Seconds after the beat a press still counts.
constexpr float kQteGrace = 0.15f;

// The thin beam that links the fighters chest to chest while a prompt waits
// for its answer: in the colour of the side still to answer (0xRRGGBB by
// side), dim until the answer window opens and bright while it is open.
struct QteLinkBeam {
    Vec3 start, end;
    float width = 0.0f;
    uint32_t colour = 0;  // 0xAARRGGBB
};
constexpr float kQteBeamWidth = 0.12f;
constexpr uint32_t kQteBeamColours[2] = {0x40A0FFu, 0xFF7030u};
constexpr uint32_t kQteBeamDim = 0x50u;
constexpr uint32_t kQteBeamBright = 0xFFu;

struct QteSide {
    EntityHandle piece = kNoEntity;
    Matrix44 placement;
    int32_t input = 0;
    int32_t button = 0;
    float result = 0.0f;
    float promptTime = 0.0f;
    float window = 0.0f;
    int32_t rage = 0;
    float damage = 1.0f;
    int32_t aimBone = -1;
    bool ready = false;
};

// The settings QTE_Prepare reads (its script table in the game).
struct QteSettings {
    const char* piece1Def = nullptr;
    const char* piece2Def = nullptr;
    bool headToHead = false;
    bool swapSides = false;
    Vec3 arenaPos{0.0f, 0.0f, 0.0f};
    Vec3 arenaDir{0.0f, 0.0f, 1.0f};
    float damage1 = 1.0f;
    float damage2 = 1.0f;
    const char* aimBone = "body";
    // The arena's lights while the fight runs.
    ArenaLight lights[ArenaLights::kMaxLights];
    int lightCount = 0;
};

class QteSystem : public BusListener {
public:
    // --- Life.
    // Subscribes to key downs (109, 116) and registers the QTE_ natives.
    void Register();
    void Unregister();

    // --- The event.
    // Stops a running event, makes both pieces on the arena and waits for
    // QTE_Start (state 1). False (ERROR) when a def gives no piece.
    bool Prepare(const QteSettings& settings);
    bool PrepareFromScript(const ScriptDict& settings);
    void Start();
    void Stop();
    void Update(float dt);
    void OnMessage(const BusMessage& message) override;
    // The "qte_attack" frame command of a piece.
    void OnAttackFrame(AnimatedEntity* entity);
    // A key of the key-name table went down.
    void OnKeyDown(int keyCode);

    // --- The camera that frames the fight (camera mode 9).
    // Moves the aim toward the point between the pieces' aim bones.
    void UpdateCameraAim(float dt);
    // Fills the camera's position, target and up; false without an event.
    bool PlaceCamera(Vec3& position, Vec3& target, Vec3& up, float fovX, float fovY);
    const Vec3& GetCameraAim() const { return m_cameraAim; }
    void SetCameraAim(const Vec3& aim) { m_cameraAim = aim; }
    // The world point of a side's aim bone (the piece's centre without one).
    Vec3 AimPoint(int side) const;
    // The beam of this frame between the fighters; false with no prompt
    // waiting (before the first, between exchanges and after the fight).
    bool LinkBeam(QteLinkBeam& beam) const;

    // --- Network. The server decides, a client mirrors: its side 0 is the
    // server's side 1, so side values are swapped on reception.
    void SetRole(QteRole role) { m_role = role; }
    // Where this system's messages go (null: the chess game's hooks).
    using SendFn = void (*)(void* context, const uint8_t* bytes, int byteCount);
    void SetSender(SendFn send, void* context)
    {
        m_send = send;
        m_sendContext = context;
    }
    // Game message 11, read from just after its id byte.
    void QteReceiveOnServer(net::BitStream& message);
    void QteReceiveOnClient(net::BitStream& message);
    void SendReady();
    void SendStop();

    // The developer overlay (cl_debugQte): each side's values, the prompt's
    // moving button and the exchange's outcome.
    void DrawDebugInfo();

    // --- Reading.
    int32_t GetState() const { return m_state; }
    int32_t GetStep() const { return m_step; }
    float GetBeat() const { return m_beat; }
    const QteSide& GetSide(int i) const { return m_sides[i & 1]; }
    QteSide& Side(int i) { return m_sides[i & 1]; }
    const Matrix44& GetArena() const { return m_arena; }
    const ArenaLights& GetArenaLights() const { return m_arenaLights; }
    bool IsSecondPlayerLocal() const { return m_secondPlayerLocal; }
    bool AreSidesSwapped() const { return m_sidesSwapped; }
    // Health over maximum health, 0..1 (0 without a piece or a maximum of 0).
    float GetPieceHealth(int side) const;
    BaseEntity* GetPiece(int side) const;

    float aiMaxChance = 0.8f;
    float aiMinChance = 0.5f;

    // Grade of a press result: 4 perfect, 3 good, 2 ok, 0 wrong or early.
    static int GradeOf(float result);
    // Result of the right button pressed `sinceBeat` seconds from the beat.
    static float PressResult(float sinceBeat);
    // The cue a grade plays.
    static const char* GradeSound(int grade);

private:
    void Prompt(int player);
    void Press(int player, int button);
    void PlayStep(int step);
    void ApplyHit(int step);
    void AccountRage(int step);
    bool BothIdle();
    bool IsIdle(BaseEntity* piece) const;
    void SetState(int state)
    {
        if (m_state == state)
            return;
        m_state = state;
        if (IsServerRole())
            SendState();
    }
    int UiPlayer(int player) const { return m_sidesSwapped ? 1 - player : player; }
    void FinishInput(int player, int grade);

    int m_listenerId = -1;
    int32_t m_state = 0;
    float m_timer = 0.0f;
    bool m_secondPlayerLocal = false;
    bool m_sidesSwapped = false;
    int32_t m_step = 0;
    float m_beat = 0.0f;
    Matrix44 m_arena;
    Vec3 m_cameraAim;
    QteSide m_sides[2];
    bool IsNet() const;
    bool IsServerRole() const;
    bool IsClientRole() const;
    void Send(net::BitStream& stream);
    void SendState();
    void SendStep();
    void SendHealths();
    void SendRage();
    void SendBeat();
    void SendInputResult();
    void SendFinish(int winner, float healthA, float healthB);
    void CallMissionFinish(int winner, float healthA, float healthB);
    void ApplyStopMessage();

    QteRole m_role = QteRole::FromGame;
    SendFn m_send = nullptr;
    void* m_sendContext = nullptr;
    int m_savedCamMode = -1;
    ArenaLights m_arenaLights;
    bool m_nativesRegistered = false;
};

QteSystem& GetQteSystem();
void RegisterQteNatives();

}  // namespace vk2::ai
