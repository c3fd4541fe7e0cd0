// pakwriter: builds a ".pak" file.
//
//   pakwriter [-b <bytes>] [-stored] <output.pak> <input>...
//
// An input directory adds every file below it, named by its path relative
// to the directory; "name=path" adds one file under that name; a plain file
// path adds the file under its file name. With -b, files larger than the
// given size are stored as blocks of that size, each raw-deflated unless
// -stored is given or deflating does not make it smaller. Names are stored
// in the normal key form; one that is empty, absolute, has a drive prefix
// or an empty, "." or ".." component is refused and nothing is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files/pack_writer.h"
#include "platform/fs/file_io.h"
#include "platform/fs/file_system.h"

namespace {

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out)
{
    vk2::plat::FileError error;
    int fd = vk2::plat::FileOpen(path.c_str(), vk2::plat::kFileRead, &error);
    if (fd < 0)
        return false;
    int64_t size = vk2::plat::FileSize(fd);
    bool ok = size >= 0 && size <= 0x7FFFFFFF;
    if (ok) {
        out->resize(static_cast<size_t>(size));
        ok = vk2::plat::FileRead(fd, out->data(), out->size(), &error) == size;
    }
    vk2::plat::FileClose(fd);
    return ok;
}

struct Options {
    uint32_t blockSize = 0;
    bool stored = false;
    vk2::PackWriter writer;
    int errors = 0;
};

bool AddOne(Options& options, const std::string& name, const std::string& path)
{
    if (!vk2::PackWriter::IsAcceptedName(name.c_str())) {
        std::fprintf(stderr,
                     "pakwriter: refusing the entry name '%s' (empty, absolute, a drive prefix, "
                     "or an empty, '.' or '..' component)\n",
                     name.c_str());
        ++options.errors;
        return false;
    }
    std::vector<uint8_t> data;
    if (!ReadWhole(path, &data)) {
        std::fprintf(stderr, "pakwriter: cannot read '%s'\n", path.c_str());
        ++options.errors;
        return false;
    }
    bool ok;
    if (options.blockSize > 0 && data.size() > options.blockSize)
        ok = options.writer.AddBlockEntry(name.c_str(), data.data(), static_cast<uint32_t>(data.size()),
                                          options.blockSize,
                                          options.stored ? vk2::PackWriter::BlockMode::kStored
                                                         : vk2::PackWriter::BlockMode::kAuto);
    else
        ok = options.writer.AddEntry(name.c_str(), data.data(), static_cast<uint32_t>(data.size()));
    if (!ok) {
        std::fprintf(stderr, "pakwriter: cannot add '%s' (a duplicate name or too many blocks)\n", name.c_str());
        ++options.errors;
    }
    return ok;
}

struct DirectoryWalk {
    Options* options;
    std::string root;
};

bool OnEntry(void* user, const char* name, bool isDirectory)
{
    auto* walk = static_cast<DirectoryWalk*>(user);
    if (!isDirectory)
        AddOne(*walk->options, name, walk->root + "/" + name);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: pakwriter [-b <bytes>] [-stored] <output.pak> <input>...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "-b") == 0 && i + 1 < argc) {
            char* end = nullptr;
            long size = std::strtol(argv[++i], &end, 10);
            if (size <= 0 || size > 0x7FFFFFFF || *end != 0)
                return Usage();
            options.blockSize = static_cast<uint32_t>(size);
        } else if (std::strcmp(argv[i], "-stored") == 0) {
            options.stored = true;
        } else {
            return Usage();
        }
    }
    if (argc - i < 2)
        return Usage();
    const char* output = argv[i++];
    for (; i < argc; ++i) {
        std::string input = argv[i];
        size_t equals = input.find('=');
        if (equals != std::string::npos) {
            AddOne(options, input.substr(0, equals), input.substr(equals + 1));
        } else if (vk2::plat::GetPathKind(input.c_str()) == vk2::plat::PathKind::kDirectory) {
            DirectoryWalk walk{&options, input};
            vk2::plat::ListDirectory(input.c_str(), "*", true, OnEntry, &walk);
        } else {
            size_t slash = input.find_last_of("/\\");
            AddOne(options, slash == std::string::npos ? input : input.substr(slash + 1), input);
        }
    }
    if (options.errors > 0)
        return 1;
    if (!options.writer.Save(output)) {
        std::fprintf(stderr, "pakwriter: cannot write '%s'\n", output);
        return 1;
    }
    std::printf("pakwriter: %d entries written to %s\n", options.writer.GetEntryCount(), output);
    return 0;
}
