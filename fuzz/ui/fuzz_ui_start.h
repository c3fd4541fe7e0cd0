#pragma once
// Start-up shared by the UI fuzz targets: the engine services the font code
// reaches (console variables, logger, message bus, lexer pools) and a
// folder of the process's own, mounted as the only data source.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/console/cvar.h"
#include "core/console/cvar_table.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"
#include "core/kernel/message_bus.h"
#include "core/lexan/lexan.h"
#include "fuzz_paths.h"

namespace vk2::fuzz {

// Starts the services and returns the mounted folder "<temp>/<prefix><pid>".
inline std::filesystem::path StartUiFuzzEngine(const char* prefix) {
    if (!AreStaticCVarsRegistered()) RegisterStaticCVars();
    CreateLogger();
    CreateMessageBus();
    Lexan::InitPools();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "sources.txt") << dir.string() << "\n";
    FileServer::Init((dir / "sources.txt").c_str());
    return dir;
}

}  // namespace vk2::fuzz
