// The game's bundled sound project against the sounds the build synthesises:
// every event names files that exist and decode, positional events are
// mono, music streams, and no sound reaches full scale.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/sound_decoder.h"
#include "platform/audio/sound_project.h"

namespace vk2 {
namespace {

namespace fs = std::filesystem;
using namespace plat::sound;

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path kData = fs::path(VK2_FIXTURES_DIR) / ".." / ".." / "data";
const fs::path kGenerated = VK2_CHESS_DATA_DIR;

TEST(BundledSounds, EveryEventPlaysASynthesisedFileBelowFullScale)
{
    const std::string text = Slurp(kData / "sound" / "vd.fev");
    ProjectDesc project;
    std::string error;
    ASSERT_TRUE(ParseProject(text.data(), text.size(), project, error)) << error;
    int events = 0;
    for (const ProjectGroupDesc& g : project.groups) {
        for (const ProjectEventDesc& e : g.events) {
            const std::string name = g.name + "/" + e.name;
            ++events;
            for (const std::string& file : e.files) {
                const std::string bytes = Slurp(kGenerated / file);
                ASSERT_FALSE(bytes.empty()) << name << ": " << file;
                MemorySource source(bytes.data(), uint32_t(bytes.size()));
                std::unique_ptr<SoundDecoder> d = OpenSoundDecoder(source, error);
                ASSERT_TRUE(d) << file << ": " << error;
                if (e.is3d) EXPECT_EQ(d->Format().channels, 1) << name << " is positional";
                std::vector<int16_t> pcm(4096 * size_t(d->Format().channels));
                int peak = 0;
                uint64_t frames = 0;
                while (uint32_t n = d->Read(pcm.data(), 4096)) {
                    frames += n;
                    for (uint32_t i = 0; i < n * uint32_t(d->Format().channels); ++i)
                        peak = std::max(peak, std::abs(int(pcm[i])));
                }
                EXPECT_FALSE(d->Failed()) << file << ": " << d->Error();
                EXPECT_GT(peak, 1000) << file << " is silent";
                EXPECT_LT(peak, 32767) << file << " clips";
                if (g.name == "music") {
                    EXPECT_TRUE(e.stream) << name;
                    EXPECT_GE(double(frames) / d->Format().rate, 60.0) << name << " is a minute or more";
                }
            }
        }
    }
    ASSERT_GT(events, 0);
    // The interface, the board, battles, the grades, ambience and music.
    for (const char* group : {"ui", "board", "battle", "ui_sounds", "ambience", "music"}) {
        bool found = false;
        for (const ProjectGroupDesc& g : project.groups) found |= g.name == group;
        EXPECT_TRUE(found) << group;
    }
}

}  // namespace
}  // namespace vk2
