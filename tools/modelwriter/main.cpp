// modelwriter: writes the files of a model from simple inputs.
//
//   modelwriter box    <out> [--half X Y Z] [--pattern NAME]
//   modelwriter square <out> [--edge E] [--pattern NAME]
//   modelwriter piece  <out> [--segments N] [--profile R H R H ...] [--pattern NAME]
//       a mesh file "<out>.mdl" of one mesh and its skin file "<out>.mdf"
//       naming one material of the pattern (default "defaultmaterial");
//       piece turns the (radius, height) profile about the y axis.
//   modelwriter anim <out.anim> [--length L] [--bones N] {--track BONE TYPE KEY...}
//       an animation file; type 0 keys are "t x y z qx qy qz qw", type 1
//       "t x y z", type 2 "t qx qy qz qw" (t from 0 to 1 along the animation,
//       in order); --bones is the skeleton's bone count the tracks must fit.
//   modelwriter rig <out> {--bone NAME PARENT X Y Z}
//       a skinned mesh file "<out>.mdl" of a small box on every bone and its
//       skin file; PARENT is an earlier bone's name, "-" for the first bone,
//       X Y Z the bone's place relative to its parent.
//   modelwriter skins <out.skins> NAME FILE [NAME FILE ...]
//   modelwriter model <out.model> MESH {--skin NAME FILE [ID ...]}
//                     {--anim NAME FILE [ACTIVITY [WEIGHT]]}
//       a skin list, or a model description with its mesh, skins (optional
//       materialsID numbers) and one-line animations.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/model/model_writer.h"
#include "rig_check.h"

namespace w = vk2::rend::writer;

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: modelwriter box|square|piece <out> [options]\n"
                 "       modelwriter anim <out.anim> [--length L] [--bones N] {--track BONE TYPE KEY...}\n"
                 "       modelwriter rig <out> {--bone NAME PARENT X Y Z}\n"
                 "       modelwriter skins <out.skins> NAME FILE ...\n"
                 "       modelwriter model <out.model> MESH {--skin NAME FILE [ID...]} {--anim NAME FILE [ACT [W]]}\n");
    return 2;
}

bool IsOption(const char* s) { return std::strncmp(s, "--", 2) == 0; }

// A number argument, or false (with a message) when it is not one.
bool Number(const char* text, float* out) {
    char* end = nullptr;
    *out = std::strtof(text, &end);
    if (!end || end == text || *end) {
        std::fprintf(stderr, "modelwriter: '%s' is not a number\n", text);
        return false;
    }
    return true;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (w::WriteFile(path, bytes)) return true;
    std::fprintf(stderr, "modelwriter: cannot write '%s'\n", path.c_str());
    return false;
}
bool Save(const std::string& path, const std::string& text) {
    if (w::WriteFile(path, text)) return true;
    std::fprintf(stderr, "modelwriter: cannot write '%s'\n", path.c_str());
    return false;
}

int Mesh(const std::string& kind, const std::string& out, int argc, char** argv) {
    vk2::Vec3 half(0.5f, 0.5f, 0.5f);
    float edge = 1.0f, segments = 16.0f;
    std::string pattern = "defaultmaterial";
    std::vector<std::pair<float, float>> profile = {{0.0f, 0.0f},  {0.4f, 0.0f}, {0.4f, 0.1f}, {0.25f, 0.2f},
                                                    {0.15f, 0.5f}, {0.25f, 0.6f}, {0.2f, 0.8f}, {0.0f, 0.85f}};
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--half" && i + 3 < argc) {
            if (!Number(argv[i + 1], &half.x) || !Number(argv[i + 2], &half.y) || !Number(argv[i + 3], &half.z))
                return 2;
            i += 3;
        } else if (a == "--edge" && i + 1 < argc) {
            if (!Number(argv[++i], &edge)) return 2;
        } else if (a == "--segments" && i + 1 < argc) {
            if (!Number(argv[++i], &segments)) return 2;
        } else if (a == "--pattern" && i + 1 < argc) {
            pattern = argv[++i];
        } else if (a == "--profile") {
            profile.clear();
            while (i + 2 < argc && !IsOption(argv[i + 1])) {
                float r = 0, h = 0;
                if (!Number(argv[i + 1], &r) || !Number(argv[i + 2], &h)) return 2;
                profile.push_back({r, h});
                i += 2;
            }
            if (profile.size() < 2) {
                std::fprintf(stderr, "modelwriter: a profile needs two points or more\n");
                return 2;
            }
        } else {
            return Usage();
        }
    }
    w::Model model;
    if (kind == "box")
        model.meshes.push_back(w::MakeBoxMesh(half));
    else if (kind == "square")
        model.meshes.push_back(w::MakeSquareMesh(edge));
    else
        model.meshes.push_back(w::MakeLatheMesh(profile, int(segments)));
    if (!Save(out + ".mdl", w::BuildModelFile(model))) return 1;
    if (!Save(out + ".mdf", w::BuildSkinFile({pattern}))) return 1;
    return 0;
}

int Anim(const std::string& out, int argc, char** argv) {
    w::Animation anim;
    float bones = 256.0f;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--length" && i + 1 < argc) {
            if (!Number(argv[++i], &anim.length)) return 2;
        } else if (a == "--bones" && i + 1 < argc) {
            if (!Number(argv[++i], &bones)) return 2;
            if (bones < 1 || bones > 256) {
                std::fprintf(stderr, "modelwriter: a skeleton has 1 to 256 bones\n");
                return 2;
            }
        } else if (a == "--track" && i + 2 < argc) {
            float bone = 0, type = 0;
            if (!Number(argv[i + 1], &bone) || !Number(argv[i + 2], &type)) return 2;
            if (bone < 0 || bone > 255 || type < 0 || type > 2) {
                std::fprintf(stderr, "modelwriter: a track needs a bone 0..255 and a type 0..2\n");
                return 2;
            }
            i += 2;
            w::Track track;
            track.bone = uint32_t(bone);
            track.keyType = uint32_t(type);
            const int per = track.keyType == 0 ? 8 : (track.keyType == 1 ? 4 : 5);
            std::vector<float> numbers;
            while (i + 1 < argc && !IsOption(argv[i + 1])) {
                float v = 0;
                if (!Number(argv[++i], &v)) return 2;
                numbers.push_back(v);
            }
            if (numbers.empty() || numbers.size() % size_t(per)) {
                std::fprintf(stderr, "modelwriter: keys of type %u have %d numbers each\n", track.keyType, per);
                return 2;
            }
            for (size_t k = 0; k < numbers.size(); k += size_t(per)) {
                const float* n = &numbers[k];
                w::Key key;
                key.time = n[0];
                if (track.keyType != 2) key.position = {n[1], n[2], n[3]};
                const float* q = track.keyType == 0 ? n + 4 : n + 1;
                if (track.keyType != 1) key.rotation = {q[0], q[1], q[2], q[3]};
                track.keys.push_back(key);
            }
            anim.tracks.push_back(track);
        } else {
            return Usage();
        }
    }
    const std::string fault = vk2::tools::CheckAnimation(anim, size_t(bones), out);
    if (!fault.empty()) {
        std::fprintf(stderr, "modelwriter: %s\n", fault.c_str());
        return 2;
    }
    return Save(out, w::BuildAnimationFile(anim)) ? 0 : 1;
}

// A skeleton of named bones, a small box skinned to each so that the rig
// shows when drawn.
int Rig(const std::string& out, int argc, char** argv) {
    w::Model model;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a != "--bone" || i + 5 >= argc) return Usage();
        w::Bone bone;
        bone.name = argv[i + 1];
        const std::string parent = argv[i + 2];
        if (parent != "-") {
            bone.parent = -2;  // a name that is no earlier bone stays a fault
            for (size_t b = 0; b < model.bones.size(); ++b)
                if (model.bones[b].name == parent) bone.parent = int32_t(b);
        }
        if (!Number(argv[i + 3], &bone.position.x) || !Number(argv[i + 4], &bone.position.y) ||
            !Number(argv[i + 5], &bone.position.z))
            return 2;
        model.bones.push_back(bone);
        i += 5;
    }
    if (model.bones.empty() || model.bones.size() > 256) {
        std::fprintf(stderr, "modelwriter: a rig needs 1 to 256 bones\n");
        return 2;
    }
    const std::string fault = vk2::tools::CheckSkeleton(model.bones);
    if (!fault.empty()) {
        std::fprintf(stderr, "modelwriter: %s\n", fault.c_str());
        return 2;
    }
    std::vector<vk2::Vec3> at(model.bones.size());
    for (size_t b = 0; b < model.bones.size(); ++b) {
        at[b] = model.bones[b].position;
        if (model.bones[b].parent >= 0) at[b] = at[b] + at[size_t(model.bones[b].parent)];
        model.meshes.push_back(w::MakeSkinnedBoxMesh({0.05f, 0.05f, 0.05f}, at[b], uint8_t(b)));
    }
    if (!Save(out + ".mdl", w::BuildModelFile(model))) return 1;
    return Save(out + ".mdf", w::BuildSkinFile({"defaultmaterial"})) ? 0 : 1;
}

int Text(const std::string& kind, const std::string& out, int argc, char** argv) {
    if (kind == "skins") {
        if (argc < 2 || argc % 2) return Usage();
        std::string text;
        for (int i = 0; i < argc; i += 2) text += std::string("skin ") + argv[i] + " " + argv[i + 1] + "\n";
        return Save(out, text) ? 0 : 1;
    }
    if (argc < 1) return Usage();
    std::vector<w::SkinLine> skins;
    std::vector<w::AnimLine> anims;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::vector<std::string> rest;
        while (i + 1 < argc && !IsOption(argv[i + 1])) rest.push_back(argv[++i]);
        if (a == "--skin" && rest.size() >= 2) {
            w::SkinLine s{rest[0], rest[1], {}};
            for (size_t k = 2; k < rest.size(); ++k) s.materialsId.push_back(std::atoi(rest[k].c_str()));
            skins.push_back(s);
        } else if (a == "--anim" && rest.size() >= 2 && rest.size() <= 4) {
            w::AnimLine l{rest[0], rest[1], rest.size() > 2 ? rest[2] : "", rest.size() > 3 ? std::atoi(rest[3].c_str()) : 0};
            anims.push_back(l);
        } else {
            return Usage();
        }
    }
    return Save(out, w::BuildModelDescription(argv[0], skins, anims)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string kind = argv[1], out = argv[2];
    if (kind == "box" || kind == "square" || kind == "piece") return Mesh(kind, out, argc - 3, argv + 3);
    if (kind == "anim") return Anim(out, argc - 3, argv + 3);
    if (kind == "rig") return Rig(out, argc - 3, argv + 3);
    if (kind == "skins" || kind == "model") return Text(kind, out, argc - 3, argv + 3);
    return Usage();
}
