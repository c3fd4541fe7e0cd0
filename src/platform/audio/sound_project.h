#pragma once
// The sound project file: a text of our own format, one statement a line.
//
//   vk2-sound-project 1            first statement: the format and version
//   project <name>                 once, before any group
//   category <path>                a category under "master"; "a/b" is b
//                                  below a, which must be declared first
//   group <name>                   starts a group of events
//   event <name>                   starts an event of the current group
//     file <path>                  a sound file (WAV or Ogg Vorbis); several
//                                  lines give variations, one picked per start
//     category <path>              its category (default "master")
//     volume <0..10>               default 1
//     pitch <0.01..8>              default 1
//     loop <0|1>                   default 0
//     mode <2d|3d>                 default 2d; 3d needs mono files
//     distance <min> <max>         3D distances, default 1 10000
//     stream <0|1>                 decode while playing (music); default 0
//
// Blank lines and text after "#" are ignored; a value holding blanks or "#"
// goes in double quotes. An event is addressed as "<project>/<group>/<event>".
// Any unknown statement, bad value or missing part fails the whole project,
// with the line named in the error text.
#include <cstddef>
#include <string>
#include <vector>

namespace vk2::plat::sound {

constexpr const char* kProjectMagic = "vk2-sound-project";
constexpr size_t kMaxProjectBytes = 1u << 20;
constexpr size_t kMaxProjectEvents = 4096;
constexpr size_t kMaxProjectName = 251;

struct ProjectEventDesc {
    std::string name;
    std::vector<std::string> files;
    std::string category;  // empty: master
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    bool is3d = false;
    bool stream = false;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
};

struct ProjectGroupDesc {
    std::string name;
    std::vector<ProjectEventDesc> events;
};

struct ProjectDesc {
    std::string name;
    std::vector<std::string> categories;  // paths in declaration order
    std::vector<ProjectGroupDesc> groups;
};

// Parses a project text; false with a reason ("line 3: ...") on any fault.
bool ParseProject(const char* text, size_t size, ProjectDesc& out, std::string& error);

}  // namespace vk2::plat::sound
