#pragma once
// The engine's file server changes to the executable's folder when it
// starts, so corpus folders, seed files and artifact paths given relative to
// the caller's folder would name the wrong place. Targets that start the
// engine call this first from LLVMFuzzerInitialize: it rewrites those
// arguments as absolute paths before libFuzzer reads them.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vk2::fuzz {

inline void MakePathArgumentsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> strings;
    static std::vector<char*> pointers;
    if (!argc || !argv || !*argv) return;
    // Flags whose value is a path; every other flag is kept as it is.
    static const char* const kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict=",
                                             "-merge_control_file=", "-features_dir=", "-seed_inputs="};
    auto absolute = [](const std::string& path) {
        if (path.empty()) return path;
        std::error_code error;
        std::filesystem::path p = std::filesystem::absolute(path, error);
        if (error) return path;
        std::string out = p.string();
        // A prefix that ends in a slash stays a folder prefix.
        if (path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
        return out;
    };
    strings.clear();
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i] ? (*argv)[i] : "";
        if (i > 0 && !arg.empty() && arg[0] != '-') {
            arg = absolute(arg);
        } else {
            for (const char* flag : kPathFlags) {
                const std::string name(flag);
                if (arg.compare(0, name.size(), name) != 0) continue;
                std::string value = arg.substr(name.size());
                if (name == "-seed_inputs=") {
                    // A comma-separated list, or "@file" naming a list.
                    std::string rebuilt;
                    size_t start = 0;
                    while (start <= value.size()) {
                        size_t comma = value.find(',', start);
                        std::string item = value.substr(start, comma == std::string::npos ? std::string::npos
                                                                                           : comma - start);
                        if (!item.empty() && item[0] == '@')
                            item = "@" + absolute(item.substr(1));
                        else
                            item = absolute(item);
                        rebuilt += (rebuilt.empty() && start == 0 ? "" : ",") + item;
                        if (comma == std::string::npos) break;
                        start = comma + 1;
                    }
                    value = rebuilt;
                } else {
                    value = absolute(value);
                }
                arg = name + value;
                break;
            }
        }
        strings.push_back(arg);
    }
    pointers.clear();
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

}  // namespace vk2::fuzz
