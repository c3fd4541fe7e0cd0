// Models with skeletons, animations and sequences built in memory, and an
// animated entity that records the frame commands it handles, for the tests
// of animated entities.
#pragma once

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/console/cvar_table.h"
#include "entity/animated_entity.h"
#include "entity/entity_render.h"
#include "entity/frame_commands.h"
#include "entity_fixture.h"
#include "platform/random.h"
#include "render/model/model_writer.h"
#include "render/model/render_model.h"
#include "render/model/sequence.h"
#include "support/log_capture.h"

namespace vk2::ai::test {

using vk2::test::LogCapture;

// Tests describe bones, sequences and commands with small plain structs, and AnimModel turns them
// into the engine's render model without reading files. AnimatedTest keeps the models in a static
// map and installs a lookup that finds them by name, so a model has to be made before an entity
// whose def names it is spawned. Step then moves the game clock and runs one think, and
// RecordingAnimated keeps the frame commands that think handled. The render model holds raw
// pointers into storage owned by AnimModel, so entities must be gone before their models.
struct BoneShape {
    int parent = -1;
    Vec3 position;  // bind position relative to the parent
    Quat rotation;
};

// The time is a fraction of the sequence, not seconds: 0.9 in a sequence of 0.5 seconds is reached
// at 0.45 seconds.
struct CommandShape {
    float time;
    uint32_t kind;
    const char* text = nullptr;
};

// Tests fill this with designated initializers, which must follow the order of the fields here.
// The length serves both as the sequence's duration and as the length of its animation.
struct SequenceShape {
    std::string name;
    int activity = 1;
    float length = 1.0f;                      // seconds
    std::vector<rend::writer::Track> tracks{};  // its one animation; none: no file
    float blend = 0.0f;                       // default blend time
    float randomStart = 0.0f;
    std::vector<rend::BlendTime> blendTo{};
    int from = rend::kActivityCount, to = rend::kActivityCount;  // a transition's pair
    std::vector<CommandShape> commands{};
    int weight = 1;
};

// A render model owned by the test: bones named "b0", "b1", ...
class AnimModel {
public:
    // The vectors get their final size here, because the model keeps pointers to their data and a
    // later resize could move it.
    AnimModel(const char* name, const std::vector<BoneShape>& bones, int skins = 0) {
        model.Init(true);
        model.name = name;
        m_bones.resize(bones.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            rend::ModelBone& b = m_bones[i];
            b = rend::ModelBone{};
            std::snprintf(b.name, sizeof b.name, "b%zu", i);
            b.parent = bones[i].parent;
            const Vec3 p = bones[i].position;
            const Quat q = bones[i].rotation;
            // The bind pose is stored twice, as position and rotation here and as the localBind
            // matrix below; the two must agree.
            b.bindPosition[0] = p.x, b.bindPosition[1] = p.y, b.bindPosition[2] = p.z;
            b.bindRotation[0] = q.x, b.bindRotation[1] = q.y, b.bindRotation[2] = q.z, b.bindRotation[3] = q.w;
            b.localBind = Matrix44::FromQuat(q);
            b.localBind.SetTranslation(p);
        }
        // Each bone is entered in the dependants of all its ancestors, not just its parent. In a
        // chain b0, b1, b2 this gives b0 the set {1, 2}, b1 the set {2} and b2 none.
        for (size_t i = 0; i < bones.size(); ++i)
            for (int p = bones[i].parent; p >= 0; p = bones[static_cast<size_t>(p)].parent)
                m_bones[static_cast<size_t>(p)].dependants.Set(static_cast<uint32_t>(i));
        if (!m_bones.empty()) {
            model.skeleton.bones = m_bones.data();
            const uint32_t count = static_cast<uint32_t>(m_bones.size());
            // The bone count is held in the first four bytes of the skeleton header.
            std::memcpy(model.skeleton.header, &count, 4);
        }
        m_skins.resize(static_cast<size_t>(skins));
        for (int i = 0; i < skins; ++i) m_skins[static_cast<size_t>(i)].name = ("skin" + std::to_string(i)).c_str();
        model.skins = m_skins.empty() ? nullptr : m_skins.data();
        model.skinCount = static_cast<uint16_t>(skins);
        model.refCount = 1000;  // never released through a manager
    }
    // The model is declared first and so destroyed last, after the vectors that back it. Its
    // pointers are dropped here so that its destructor meets none to freed storage.
    ~AnimModel() {
        model.skeleton.bones = nullptr;
        model.skins = nullptr;
        model.sequences.clear();
        for (auto& a : m_animations) a->Free();
    }

    // The returned pointer stays valid as more sequences are added, since each one is allocated on
    // its own and only the pointers move.
    rend::Sequence* Add(const SequenceShape& shape) {
        auto s = std::make_unique<rend::Sequence>();
        s->name = shape.name.c_str();
        s->activity = shape.activity;
        s->transitionFrom = shape.from;
        s->transitionTo = shape.to;
        s->weight = shape.weight;
        s->duration = shape.length;
        s->defaultBlendTime = shape.blend;
        s->randomStart = shape.randomStart;
        s->blendTimes = shape.blendTo;
        if (!shape.tracks.empty()) {
            rend::writer::Animation a;
            a.length = shape.length;
            a.tracks = shape.tracks;
            // The tracks are written as an animation file image and loaded back from it, so the
            // tests sample data that came through the loader.
            const std::vector<uint8_t> bytes = rend::writer::BuildAnimationFile(a);
            auto anim = std::make_unique<rend::SourceAnimation>();
            EXPECT_TRUE(anim->LoadImage(shape.name.c_str(), "test.anim", bytes.data(),
                                        static_cast<uint32_t>(bytes.size())));
            // The raw pointer is taken before the move on the next line, which leaves anim empty.
            s->files.push_back(anim.get());
            m_animations.push_back(std::move(anim));
        }
        for (const CommandShape& c : shape.commands) {
            rend::FrameCommand fc;
            fc.position = c.time;
            fc.command = c.kind;
            if (c.text) {
                const size_t n = std::strlen(c.text);
                // Texts are packed one after another in the sequence's own buffer, each with its
                // terminator, so they live as long as the sequence. "early" then "late" start at 0
                // and 6 and leave 11 bytes used.
                fc.text = s->commandText + s->commandTextUsed;
                std::memcpy(s->commandText + s->commandTextUsed, c.text, n + 1);
                s->commandTextUsed += static_cast<uint32_t>(n + 1);
            }
            s->frameCommands.push_back(fc);
        }
        model.sequences.push_back(s.get());
        m_sequences.push_back(std::move(s));
        return model.sequences.back();
    }

    // The bone index is not checked against the skeleton, which lets a test pass one beyond it on
    // purpose.
    void AddJiggle(uint32_t bone, float length) {
        rend::ModelJiggleBone& j = model.jiggleBones[model.jiggleBoneCount++];
        j = rend::ModelJiggleBone{};
        j.bone = bone;
        j.length = length;
        j.stiffness = 100.0f;
        j.damping = 5.0f;
        j.xMin = j.yMin = j.zMin = -3.0f;
        j.xMax = j.yMax = j.zMax = 3.0f;
    }

    rend::RenderModel model;

private:
    std::vector<rend::ModelBone> m_bones;
    std::vector<rend::ModelSkin> m_skins;
    std::vector<std::unique_ptr<rend::Sequence>> m_sequences;
    std::vector<std::unique_ptr<rend::SourceAnimation>> m_animations;
};

// A position track from a to b over the animation.
inline rend::writer::Track Slide(uint32_t bone, const Vec3& a, const Vec3& b) {
    // The sample is added to the bind position: a bone bound at (0, 1, 0) that slides from 0 to
    // (0, 2, 0) stands at (0, 2, 0) halfway.
    return rend::writer::Track{bone, 1, {{0.0f, a, {}}, {1.0f, b, {}}}};
}
// A rotation held over the animation.
inline rend::writer::Track Turn(uint32_t bone, const Quat& q) {
    // Two equal keys give the same rotation at whatever time the animation is sampled.
    return rend::writer::Track{bone, 2, {{0.0f, {}, q}, {1.0f, {}, q}}};
}

// The text is copied, so a record stays readable after the sequence it came from is gone.
struct Handled {
    uint32_t kind;
    std::string text;
    float offset;
};

// Records each frame command, then handles it as every animated entity does.
class RecordingAnimated : public AnimatedEntity {
public:
    static ClassInfo s_classInfo;
    RecordingAnimated() { SetClassInfo(&s_classInfo); }
    void HandleFrameCommand(const rend::FrameCommand& c, float offset) override {
        handled.push_back({c.command, c.text ? c.text : "", offset});
        AnimatedEntity::HandleFrameCommand(c, offset);
    }
    // The commands handled other than the start signal of every activity.
    std::vector<Handled> Fired() const {
        // Kind, text and offset must all match for a record to be left out, so a command of the
        // same kind with another text is still reported.
        std::vector<Handled> out;
        for (const Handled& h : handled)
            if (!(h.kind == FrameCommandKind::kLegIkDisable && h.text == "-1" && h.offset == 0.0f)) out.push_back(h);
        return out;
    }
    std::vector<Handled> handled;
};

// Being inline, the definition can stand in a header included by several test sources.
inline ClassInfo RecordingAnimated::s_classInfo("RecordingAnimated", sizeof(RecordingAnimated),
                                                &CreateClassInstance<RecordingAnimated>, &DestroyClassInstance,
                                                &AnimatedEntity::s_classInfo);

class AnimatedTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        // The class is registered before the defs below, which name it.
        RegisterClassInfo(RecordingAnimated::s_classInfo);
        // The map is static and outlives each fixture, so leftovers of an earlier test are cleared
        // first.
        Models().clear();
        SetEntityModelLookup([](const char* name) -> rend::RenderModel* {
            auto it = Models().find(name ? name : "");
            return it == Models().end() ? nullptr : &it->second->model;
        });
        // A fixed seed makes random starts and sequence choices repeat from run to run.
        plat::SeedRandom(1);
        GameClock::delta = 0.0f;
        GameClock::gameTime = 0.0f;
        ASSERT_TRUE(LoadDefs(R"(Def = {
            rec = { class = 'RecordingAnimated', model = 'm' },
            anim = { class = 'AnimatedEntity', model = 'm' },
            visible = { class = 'AnimatedEntity', model = 'm', always_visible = true },
            bare = { class = 'RecordingAnimated' },
            EffectEntity = { class = 'EffectEntity' },
            wrapping = { class = 'RecordingAnimated', model = 'm', wrap_world_transform = true,
                         physics = { solid_type = 2 } },
        })"));
    }
    // The models go last, because the entities destroyed by the base tear-down still point to
    // them.
    void TearDown() override {
        SetFrameCommandHooks({});
        SetEntityModelLookup(nullptr);
        EntityTest::TearDown();
        Models().clear();
    }

    static std::map<std::string, std::unique_ptr<AnimModel>>& Models() {
        static std::map<std::string, std::unique_ptr<AnimModel>> models;
        return models;
    }
    // A model named "m" (what the defs use) unless told otherwise.
    AnimModel& MakeModel(const std::vector<BoneShape>& bones, const char* name = "m", int skins = 0) {
        // Making a model under a name already in use destroys the earlier one, along with
        // references to it.
        auto& slot = Models()[name];
        slot = std::make_unique<AnimModel>(name, bones, skins);
        return *slot;
    }
    RecordingAnimated* SpawnRec(const char* def = "rec") {
        // The cast is unchecked, so the def must be one of class RecordingAnimated: "rec", "bare"
        // or "wrapping", not "anim" or "visible".
        return static_cast<RecordingAnimated*>(m_container->SpawnEntityByDefName(def, nullptr));
    }
    // One think of dt seconds on the game clock.
    static void Step(AnimatedEntity* e, float dt) {
        // The clock moves before the think, which therefore sees the new time: from 3.0, a step of
        // 0.02 thinks at 3.02. Only this entity thinks; the container's frame is not run.
        GameClock::delta = dt;
        GameClock::gameTime += dt;
        e->Think();
    }
};

// The tolerance applies to each axis by itself, not to the distance between the points.
inline bool Near(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

inline bool NearMatrix(const Matrix44& a, const Matrix44& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a.m[r][c] - b.m[r][c]) > tolerance) return false;
    return true;
}

}  // namespace vk2::ai::test
