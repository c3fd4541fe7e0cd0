// The simple door: four states on its state thread, the events of its
// animation, and its bounds from the hit boxes of its animated bones.
#include "level/doors.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>

#include "entity/entity_classes.h"
#include "entity/entity_list.h"
#include "level/level_register.h"
#include "level/mechanism_shared.h"
#include "render/commands/debug_draw.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "script/script_dict.h"
#include "script/script_method_args.h"

namespace vk2::ai {

ClassInfo* SimpleDoor::s_record = nullptr;

namespace {

constexpr uint32_t kLevel = DescFlags::kSaved | DescFlags::kKeyed;
// Values with these flags are saved but pass no level key, so their key argument is null.
constexpr uint32_t kSaveOnly = DescFlags::kSaved;
constexpr uint32_t kEventList = DescFlags::kSaved | DescFlags::kEvent;
// The frame command kind "open".
constexpr uint32_t kFrameCommandOpen = 36;

// A null Self makes the call do nothing. Open itself ignores a door that is already opening or
// open.
int ScriptOpen(ScriptMethodArgs* a) {
    if (auto* d = a->Self<SimpleDoor>(*SimpleDoor::s_record)) d->Open();
    return 0;
}
int ScriptClose(ScriptMethodArgs* a) {
    if (auto* d = a->Self<SimpleDoor>(*SimpleDoor::s_record)) d->Close();
    return 0;
}
// The table is registered without a count; the null pair marks its end.
const ScriptMethod kMethods[] = {{"Open", &ScriptOpen}, {"Close", &ScriptClose}, {nullptr, nullptr}};

// Casts a handler of the derived class to the common handler type. The result may only be called
// on an object that really is a T, which holds as long as the entry stays in T's own description.
template <typename T>
ClassDescEntry Action(const char* member, const char* key, void (T::*fn)(const ActionArgs&)) {
    return DescAction(member, key, static_cast<ActionHandler>(fn));
}

}  // namespace

// All checks come before the first write, so on false the entity is unchanged. A null entity or
// one without a model also gives false.
bool ShowLastFrameOf(AnimatedEntity* e, int activity) {
    const rend::RenderModel* model = e ? e->GetModel() : nullptr;
    int index = -1;
    if (!model || !model->FindSequenceForActivity(activity, &index) || index < 0 ||
        static_cast<size_t>(index) >= model->sequences.size())
        return false;
    e->m_sequence = model->sequences[static_cast<size_t>(index)];
    e->m_currentActivity = activity;
    // Current and previous time are both set to the end and the speed to 0, so the pose is held
    // there. m_lastFrame is left false; a caller that wants the held frame to count as finished
    // sets it afterwards, as Think does.
    e->m_localTime = e->m_prevLocalTime = kSequenceEndTime;
    e->m_speedFactor = 0.0f;
    e->m_lastFrame = false;
    e->m_blendSequence = nullptr;
    e->UpdatePose();
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const ClassDesc& SimpleDoor::StaticClassDesc() {
    using D = SimpleDoor;
    // The state entries tie the ids given to QueueState and SwitchState to the methods that run
    // them, so a new state needs an entry here as well as an id.
    static const ClassDescEntry entries[] = {
        DescProperty("m_sweepBoxOrigin", offsetof(D, m_sweepBoxOrigin), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_sweepBoxHalfExt", offsetof(D, m_sweepBoxHalfExt), PROP_VECTOR, kSaveOnly, nullptr),
        DescProperty("m_controlPoint", offsetof(D, m_controlPoint), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_dps", offsetof(D, m_dps), PROP_FLOAT, kSaveOnly, nullptr),
        DescProperty("m_state", offsetof(D, m_state), PROP_INT, kSaveOnly, nullptr),
        DescProperty("m_stateThread", offsetof(D, m_stateThread), PROP_SERIALIZED, kSaveOnly, nullptr,
                     &EntityStateThreadSerializer::Instance()),
        DescProperty("m_startOpened", offsetof(D, m_startOpened), PROP_BOOL, kLevel, "startOpened"),
        DescProperty("m_playOpen", offsetof(D, m_playOpen), PROP_BOOL, kSaveOnly, nullptr),
        DescProperty("m_startOpening", offsetof(D, m_startOpening), PROP_EVENT_LIST, kEventList, "OnStartOpening"),
        DescProperty("m_fullyOpen", offsetof(D, m_fullyOpen), PROP_EVENT_LIST, kEventList, "OnFullyOpen"),
        DescProperty("m_startClosing", offsetof(D, m_startClosing), PROP_EVENT_LIST, kEventList, "OnStartClosing"),
        DescProperty("m_fullyClosed", offsetof(D, m_fullyClosed), PROP_EVENT_LIST, kEventList, "OnFullyClose"),
        Action("ActionToggle", "Toggle", &D::ActionToggle),
        Action("ActionOpen", "Open", &D::ActionOpen),
        Action("ActionClose", "Close", &D::ActionClose),
        DescState("STATE_OPENING", kStateOpening, &D::StateOpening),
        DescState("STATE_OPEN", kStateOpen, &D::StateOpen),
        DescState("STATE_CLOSING", kStateClosing, &D::StateClosing),
        DescState("STATE_CLOSE", kStateClosed, &D::StateClosed),
    };
    // The count comes from the array size, so entries can be added without touching this line.
    static const ClassDesc desc{entries, static_cast<int>(sizeof(entries) / sizeof(entries[0])), "SimpleDoor",
                                &AnimatedEntity::StaticClassDesc()};
    return desc;
}
#pragma GCC diagnostic pop

SimpleDoor::SimpleDoor() {
    if (!s_record) RegisterDoorClass();
    SetClassInfo(s_record);
}

SimpleDoor::~SimpleDoor() {
    // The list is given this object's raw pointer, so the door has to leave it before its memory
    // goes away.
    GetAlwaysThinkList().Remove(this);
    m_startOpening.Clear();
    m_fullyOpen.Clear();
    m_startClosing.Clear();
    m_fullyClosed.Clear();
    m_stateThread.Release();
}

// Leaves the door at rest in the closed state. "dps" falls back to 0 when the def is invalid or
// lacks the key. Normal updating is switched off because thinking comes from the always-think
// list, which SwitchTo and PostSpawn join.
void SimpleDoor::Spawn(const ScriptDict& def) {
    AnimatedEntity::Spawn(def);
    m_stateThread.ClearStates();
    m_stateThread.QueueState(kStateClosed, 0.0f);
    m_dps = def.IsValid() ? def.GetFloatDefault("dps", 0.0f) : 0.0f;
    // Our models carry no sweep box: the defaults stand.
    m_sweepBoxOrigin = {};
    m_sweepBoxHalfExt = {0.5f, 0.5f, 0.5f};
    m_controlPoint = 0;
    SetUpdating(false);
}

bool SimpleDoor::PostSpawn() {
    // The binding of BaseEntity, not the idle start of AnimatedEntity.
    BaseEntity::PostSpawn();
    // Goes straight to open without StateOpening, so OnStartOpening does not fire. The closed
    // state queued by Spawn is cleared first, and the door joins the think list so that Think can
    // pose it.
    if (m_startOpened) {
        m_playOpen = true;
        m_state = kOpen;
        m_stateThread.ClearStates();
        m_stateThread.QueueState(kStateOpen, 0.0f);
        GetAlwaysThinkList().Add(this);
    }
    return true;
}

// States run before the animation advances. If a closing animation ends in think 10, m_state is
// still kClosing and the door stays listed; in think 11 StateClosing sees the end and sets
// kClosed, and the last line takes the door off the list.
void SimpleDoor::Think() {
    if (m_playOpen) {
        // A door that starts open shows the end of its open animation. The
        // held frame counts as finished, so the door leaves the always-think
        // list instead of posing the same frame every frame.
        if (ShowLastFrameOf(this, kActivityOpen)) m_lastFrame = true;
        // Cleared even when the model has no open sequence, so the pose is tried once only.
        m_playOpen = false;
    }
    m_stateThread.RunStates();
    AnimatedEntity::Think();
    // The animation's end is seen by the state thread one think later: the
    // door stays listed until the thread has settled open or closed.
    if (IsActivityDone() && (m_state == kOpen || m_state == kClosed)) GetAlwaysThinkList().Remove(this);
}

// OnFullyOpen comes from this frame command alone. StateOpening does not fire it at its end, so an
// animation without the command opens the door with no such event.
void SimpleDoor::HandleFrameCommand(const rend::FrameCommand& command, float offset) {
    if (command.command == kFrameCommandOpen) {
        m_fullyOpen.Fire(Variant{}, this, this);
        return;
    }
    AnimatedEntity::HandleFrameCommand(command, offset);
}

// Rebuilds the local bounds around the hit boxes as the bones now stand. A model with no bones or
// a single one keeps the bounds it has; the mask is stored in either case.
void SimpleDoor::UpdateKinematicPhysics(const BoneMask& bones) {
    m_kinematicMask = bones;
    const rend::RenderModel* model = GetModel();
    if (!model || model->skeleton.BoneCount() <= 1) return;
    // The bones' boxes are the model's hit boxes.
    Vec3 lo{FLT_MAX, FLT_MAX, FLT_MAX};
    Vec3 hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
    bool any = false;
    // InvertRigid suits a transform of rotation and translation only. Multiplied after the bone
    // transform, it takes box corners from bone space through the world into door space.
    const Matrix44 toDoor = Matrix44::InvertRigid(GetWorldTransform());
    const int count = std::clamp(model->hitBoxCount, 0, rend::kMaxHitBoxes);
    for (int i = 0; i < count; ++i) {
        const rend::ModelHitBox& box = model->hitBoxes[i];
        const Matrix44 m = Matrix44::Multiply(GetBoneTransform(box.bone), toDoor);
        for (int c = 0; c < 8; ++c) {
            // The three low bits of c pick the sign on each axis: c = 5 is binary 101 and gives
            // +x, -y, +z.
            const Vec3 corner{box.origin[0] + ((c & 1) ? box.halfExtents[0] : -box.halfExtents[0]),
                              box.origin[1] + ((c & 2) ? box.halfExtents[1] : -box.halfExtents[1]),
                              box.origin[2] + ((c & 4) ? box.halfExtents[2] : -box.halfExtents[2])};
            const Vec3 p = m.TransformPoint(corner);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
            any = true;
        }
    }
    // Without a box the inverted start values would become the bounds: the
    // old bounds stay.
    if (any && lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) SetLocalBounds(lo, hi);
}

void SimpleDoor::DrawDebug() {
    BaseEntity::DrawDebug();
    // The sweep box is defined relative to the control point's bone, so its centre and rotation
    // both come from that bone.
    const Matrix44 bone = GetBoneTransform(m_controlPoint);
    rend::DebugOrientedBox box;
    box.centre = bone.TransformPoint(m_sweepBoxOrigin);
    box.halfExtents = m_sweepBoxHalfExt;
    box.rotation = bone.GetQuat();
    rend::DebugDrawOrientedBox(box, 0xFF00FF00u);
    Vec3 lo, hi;
    GetWorldBounds(lo, hi);
    const Vec3 centre = (lo + hi) * 0.5f;
    // 0.75 of the full extent as half size draws the box 1.5 times as large as the bounds: 0 to 2
    // on an axis is shown as -0.5 to 2.5.
    const Vec3 half = (hi - lo) * 0.75f;
    rend::DebugDrawBox(rend::DebugBox{centre - half, centre + half}, Matrix44::IdentityMatrix(), 0xFF00FFFFu);
}

// Clearing first drops a movement in progress, so a door can reverse halfway. m_state is not
// touched here; stage 0 of the queued state sets it. The door joins the think list because one at
// rest has left it, and its states would not run.
void SimpleDoor::SwitchTo(int stateId) {
    m_stateThread.ClearStates();
    m_stateThread.QueueState(stateId, 0.0f);
    GetAlwaysThinkList().Add(this);
}

// A moving door turns round: opening counts as open and closing as closed.
void SimpleDoor::Toggle() {
    if (m_state == kOpening || m_state == kOpen) SwitchTo(kStateClosing);
    else SwitchTo(kStateOpening);
}
// Ignored while opening or open, so a repeated call neither restarts the animation nor fires
// OnStartOpening again.
void SimpleDoor::Open() {
    if (m_state == kClosing || m_state == kClosed) SwitchTo(kStateOpening);
}
void SimpleDoor::Close() {
    if (m_state == kOpening || m_state == kOpen) SwitchTo(kStateClosing);
}

void SimpleDoor::ActionOpen(const ActionArgs&) { Open(); }
void SimpleDoor::ActionClose(const ActionArgs&) { Close(); }
void SimpleDoor::ActionToggle(const ActionArgs&) { Toggle(); }

// Stage 0 starts the animation and continues at stage 1, which waits on each run until the
// activity is done. The start event therefore fires once per opening.
int SimpleDoor::StateOpening(int& stage) {
    if (stage == 0) {
        if (m_state == kOpen) return StageResult::kDone;
        PlayActivity(kActivityOpen, false, true, false);
        m_state = kOpening;
        m_startOpening.Fire(Variant{}, this, this);
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) return StageResult::kWait;
    m_state = kOpen;
    // Hands over to the idle open state, whereas StateClosing simply finishes.
    m_stateThread.SwitchState(kStateOpen, 0.0f);
    return StageResult::kDone;
}

// Holds the thread here until SwitchTo clears it.
int SimpleDoor::StateOpen(int&) { return StageResult::kWait; }

int SimpleDoor::StateClosing(int& stage) {
    if (stage == 0) {
        if (m_state == kClosed) return StageResult::kDone;
        PlayActivity(kActivityClose, false, true, false);
        m_state = kClosing;
        m_startClosing.Fire(Variant{}, this, this);
        return StageResult::kContinueAt + 1;
    }
    if (!IsActivityDone()) return StageResult::kWait;
    // m_state is set before the event fires, so the door already reports closed at that moment.
    m_state = kClosed;
    m_fullyClosed.Fire(Variant{}, this, this);
    return StageResult::kDone;
}

int SimpleDoor::StateClosed(int&) { return StageResult::kWait; }

// Fills the record that the constructor and both script methods rely on. The constructor calls
// this itself if the record is still null.
void RegisterDoorClass() {
    SimpleDoor::s_record =
        FillEntityClassRecord("SimpleDoor", sizeof(SimpleDoor), &CreateClassInstance<SimpleDoor>, kMethods);
}

}  // namespace vk2::ai
