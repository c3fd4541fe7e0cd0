/*
 * Maps save names to small integers and back through one mutex-guarded table. Entry 0 is a
 * placeholder for no name; registering a known name returns its existing index, and entries are
 * not removed, so indices stay valid.
 */
#include "entity/save_names.h"

#include <mutex>
#include <string>
#include <vector>

namespace vk2 {

namespace {

std::mutex g_saveNamesLock;
std::vector<std::string> g_saveNames{""};

}  // namespace

int RegisterSaveName(const char* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> guard(g_saveNamesLock);
    for (size_t i = 1; i < g_saveNames.size(); ++i)
        if (g_saveNames[i] == name)
            return int(i);
    g_saveNames.emplace_back(name);
    return int(g_saveNames.size() - 1);
}

const char* SaveNameAt(int index)
{
    std::lock_guard<std::mutex> guard(g_saveNamesLock);
    if (index <= 0 || size_t(index) >= g_saveNames.size())
        return "";
    return g_saveNames[size_t(index)].c_str();
}

}  // namespace vk2
