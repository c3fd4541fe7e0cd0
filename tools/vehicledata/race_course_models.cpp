// The race course's models: the checkpoint gate, the pick-ups, the flag and
// the driver.
#include "race_course_models.h"

#include <string>
#include <vector>

#include "box_mesh.h"

namespace fs = std::filesystem;
namespace w = vk2::rend::writer;
using vk2::Quat;
using vk2::Vec3;
using namespace actordata;

namespace vehicledata {
namespace {

// Builds each race model out of boxes bound to bones and saves it as a set of files that refer to
// one another by name. WriteRaceCourseModels runs three writers; each lists a model's bones, fills
// a Figure and hands both to WriteModel with skins and, for some, clips made by Turn. WriteModel
// saves the mesh, then a texture and a material per skin, then the clips, and last the text
// description that ties them together. A failed save clears the result but does not stop the rest,
// so one run attempts every file.
struct Skin {
    const char* name;
    uint32_t colour;  // ARGB
};

struct Clip {
    // Serves both as the file's name and as the name of the anim block, and carries the model's
    // name so that clips of different models don't land on the same path.
    const char* file;      // below models/vehicles, without ".anim"
    const char* activity;  // the activity it plays
    w::Animation animation;
};

// Takes the bare texture name: the folder is put in front here and the ".dds" that WriteModel
// saves under is left out. The textures folder passed in has to be the one this path names.
std::string SkinText(const std::string& texture) {
    return "materials\n{\n\tmaterial \"chess/skinned\"\n\t{\n\t\tparam DiffuseSampler { sampler { texture "
           "\"textures/vehicles/" +
           texture + "\" } }\n\t}\n}\n";
}

// The parent is an index into the model's bone list, -1 for the root.
w::Bone MakeBone(const char* name, int parent, Vec3 at) {
    w::Bone b;
    b.name = name;
    b.parent = parent;
    b.position = at;
    return b;
}

// A turn of the bone about y (quarter turns at a quarter of the length).
w::Animation Turn(uint32_t bone, float seconds, float amount) {
    // Key times are fractions of the length, so the same five keys fit a clip of any duration. The
    // swing goes one way, through rest, then the other way, and ends on the pose it began with, so
    // a repeat shows no jump.
    w::Animation a;
    a.length = seconds;
    w::Track t;
    t.bone = bone;
    t.keyType = 2;
    // Quat(0, amount, 0, 1) is not of unit length; as a rotation it stands for 2 * atan(amount).
    // An amount of 1 is 90 degrees, 0.15 about 17 and 0.05 about 6.
    t.keys = {{0.0f, Vec3(), Quat()},
              {0.25f, Vec3(), Quat(0, amount, 0, 1)},
              {0.5f, Vec3(), Quat()},
              {0.75f, Vec3(), Quat(0, -amount, 0, 1)},
              {1.0f, Vec3(), Quat()}};
    a.tracks = {t};
    return a;
}

// A model of boxes on its bones with its skins and animations.
bool WriteModel(const fs::path& models, const fs::path& textures, const std::string& name,
                const std::vector<w::Bone>& bones, const Figure& figure, const std::vector<Skin>& skins,
                std::vector<Clip> clips = {}) {
    w::Model model;
    model.bones = bones;
    model.meshes = {FigureMesh(figure)};
    bool ok = SaveFile(models / (name + ".mdl"), w::BuildModelFile(model));
    std::string description = "mesh " + name + "\n";
    for (const Skin& s : skins) {
        // A lone skin takes the model's own name ("race_gate"), several take a suffix
        // ("race_flag_red"). Giving a one-skin model a second skin therefore renames its first
        // texture and material too.
        const std::string texture = skins.size() == 1 ? name : name + "_" + s.name;
        // The save stands left of "&& ok" so that it still runs after an earlier failure; the
        // other way round, one failure would skip all later files.
        ok = SaveFile(textures / (texture + ".dds"), SolidTexture(s.colour)) && ok;
        ok = SaveFile(models / (texture + ".mdf"), SkinText(texture)) && ok;
        description += std::string("skin ") + s.name + " " + texture + "\n";
    }
    for (const Clip& c : clips) {
        ok = SaveFile(models / (std::string(c.file) + ".anim"), w::BuildAnimationFile(c.animation)) && ok;
        description += std::string("anim ") + c.file + "\n{\n\tfile " + c.file + "\n\tactivity " + c.activity + "\n}\n";
    }
    // Written last because the loops above add the skin and anim lines to it.
    return SaveFile(models / (name + ".model"), description) && ok;
}

bool WriteGate(const fs::path& models, const fs::path& textures) {
    std::vector<w::Bone> bones = {MakeBone("root", -1, {})};
    static const char* const kLights[4] = {"Light_01", "Light_02", "Light_03", "Light_04"};
    // The lights sit at x = -3, -1, 1 and 3, at a height of 5.2 inside the beam, which spans 5.0
    // to 5.6. They carry no boxes of their own.
    for (int i = 0; i < 4; ++i) bones.push_back(MakeBone(kLights[i], 0, {-3.0f + 2.0f * float(i), 5.2f, 0.0f}));
    Figure f;
    // The posts' inner faces at -4.4 and 4.4 leave an opening 8.8 wide, and their tops meet the
    // beam at 5.
    f.Box({-5.0f, 0.0f, -0.3f}, {-4.4f, 5.0f, 0.3f}, 0);
    f.Box({4.4f, 0.0f, -0.3f}, {5.0f, 5.0f, 0.3f}, 0);
    f.Box({-5.0f, 5.0f, -0.3f}, {5.0f, 5.6f, 0.3f}, 0);
    // Race red, to stand out against the sky and the verges.
    return WriteModel(models, textures, "race_gate", bones, f, {{"default", 0xFFD83A20u}});
}

bool WritePickups(const fs::path& models, const fs::path& textures) {
    const std::vector<w::Bone> single = {MakeBone("root", -1, {})};
    bool ok = true;
    {
        Figure f;
        f.Box({-0.5f, 0.0f, -0.5f}, {0.5f, 1.0f, 0.5f}, 0);
        ok = WriteModel(models, textures, "race_bonus", single, f, {{"default", 0xFF30C030u}}) && ok;
    }
    {
        // The crate's top is at 0.4, so the flare bone floats 0.1 above it.
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("Flare", 0, {0.0f, 0.5f, 0.0f})};
        Figure f;
        f.Box({-0.4f, -0.4f, -0.4f}, {0.4f, 0.4f, 0.4f}, 0);
        ok = WriteModel(models, textures, "race_phys_bonus", bones, f, {{"default", 0xFFC09030u}}) && ok;
    }
    {
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("canopy", 0, {})};
        Figure f;
        // Canopy and cord are bound to bone 1, the one the clip turns; boxes on bone 0 would stay
        // still.
        f.Box({-1.5f, 3.0f, -1.5f}, {1.5f, 3.3f, 1.5f}, 1);
        f.Box({-0.05f, 0.4f, -0.05f}, {0.05f, 3.0f, 0.05f}, 1);
        ok = WriteModel(models, textures, "race_parachute", bones, f, {{"default", 0xFFF0F0F0u}},
                        {{"race_parachute_idle", "IDLE", Turn(1, 3.0f, 0.05f)}}) &&
             ok;
    }
    {
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("body", 0, {0.0f, 1.0f, 0.0f})};
        Figure f;
        f.Box({-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f}, 1);
        ok = WriteModel(models, textures, "race_artifact", bones, f, {{"default", 0xFF9040E0u}},
                        {{"race_artifact_idle", "IDLE", Turn(1, 4.0f, 1.0f)}}) &&
             ok;
    }
    return ok;
}

bool WriteFlagAndDriver(const fs::path& models, const fs::path& textures) {
    // Shared by both flags, so their skin names agree, though each flag saves textures and
    // materials under its own name.
    const std::vector<Skin> flagSkins = {{"red", 0xFFD02020u}, {"blue", 0xFF2040D0u}, {"green", 0xFF20B040u}};
    bool ok = true;
    {
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("cloth", 0, {0.0f, 2.4f, 0.0f})};
        Figure f;
        f.Box({-0.05f, 0.0f, -0.05f}, {0.05f, 3.0f, 0.05f}, 0);
        f.Box({0.05f, 2.0f, -0.02f}, {1.2f, 2.9f, 0.02f}, 1);
        ok = WriteModel(models, textures, "race_flag", bones, f, flagSkins,
                        {{"race_flag_idle", "IDLE", Turn(1, 1.5f, 0.15f)}}) &&
             ok;
    }
    {
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {})};
        Figure f;
        f.Box({-0.02f, 0.0f, -0.02f}, {0.02f, 0.8f, 0.02f}, 0);
        f.Box({0.02f, 0.5f, -0.01f}, {0.4f, 0.8f, 0.01f}, 0);
        ok = WriteModel(models, textures, "race_flag_onboard", bones, f, flagSkins) && ok;
    }
    {
        // The order fixes the indices: Head is bone 2, which both clips turn, and hangs on bone 1.
        const std::vector<w::Bone> bones = {MakeBone("root", -1, {}), MakeBone("body", 0, {0.0f, 0.6f, 0.0f}),
                                            MakeBone("Head", 1, {0.0f, 0.6f, 0.0f})};
        Figure f;
        f.Box({-0.25f, -0.2f, -0.2f}, {0.25f, 0.6f, 0.2f}, 1);
        f.Box({-0.12f, 0.0f, -0.12f}, {0.12f, 0.25f, 0.12f}, 2);
        ok = WriteModel(models, textures, "race_driver", bones, f, {{"default", 0xFF3060A0u}},
                        {{"race_driver_idle", "IDLE", Turn(2, 4.0f, 0.05f)},
                         {"race_driver_rot_left", "ROT_LEFT", Turn(2, 2.0f, 0.6f)}}) &&
             ok;
    }
    return ok;
}

}  // namespace

bool WriteRaceCourseModels(const fs::path& models, const fs::path& textures) {
    bool ok = WriteGate(models, textures);
    ok = WritePickups(models, textures) && ok;
    return WriteFlagAndDriver(models, textures) && ok;
}

}  // namespace vehicledata
