// Running script files and writing the script interface description.
#include <cstring>

#include "core/files/file_server.h"
#include "core/files/read_buffers.h"
#include "core/registry/class_registry.h"
#include "core/kernel/logger.h"
#include "script/chunk_loaders.h"
#include "script/script_server.h"

namespace vk2 {

// Gate in front of ExecFile. A refused name only sets the last error: no file is read and no chunk
// runs. ExecFile makes no such check itself, so a name that comes from a script must enter here.
bool ScriptServer::ExecDataFile(const char* path) {
    if (!IsDataScriptName(path)) {
        SetLastError("cannot run '%s': only the names of data scripts may be run", path ? path : "");
        return false;
    }
    return ExecFile(path);
}

bool ScriptServer::ExecFile(const char* path) {
    if (!m_state) {
        SetLastError("script server is not running");
        return false;
    }
    void* buffer = nullptr;
    uint32_t size = 0;
    // A null path never reaches LoadFile; it shares the read error, printed as empty text because
    // %s cannot take null.
    if (!path || !FileServer::LoadFile(path, &buffer, &size)) {
        SetLastError("could not read file '%s'", path ? path : "");
        return false;
    }
    // Must come before the load, since luaL_loadbuffer takes bytecode as readily as text. This
    // branch returns early, so it releases the buffer itself.
    if (IsPrecompiledChunk(static_cast<const char*>(buffer), size)) {
        ReleaseTempBuffer(buffer);
        SetLastError("'%s': precompiled chunks are not accepted", path);
        VK2_ERROR("Script '%s' is precompiled: not run (only script text is accepted)", path);
        return false;
    }
    // The absolute path, without the mark that would flag it as a file name:
    // messages and stack traces show it in the bracketed string-chunk form.
    PathString fullPath;
    FileServer::GetFullPath(path, fullPath);
    // Taken before the load pushes the chunk or an error message, so that RunLoadedChunk can cut
    // the stack back to this height.
    const int top = lua_gettop(m_state);
    const int status =
        luaL_loadbuffer(m_state, static_cast<const char*>(buffer), size, fullPath.CStr());
    // Lua keeps its own compiled form or error message by now, so the file text can go before the
    // chunk runs.
    ReleaseTempBuffer(buffer);
    return RunLoadedChunk(fullPath.CStr(), status, top);
}

namespace {

// Only the first entry decides: no table, or a null or empty first name, counts as empty.
bool MethodTableEmpty(const ClassInfo* info) {
    return !info->methods || !info->methods[0].name || !info->methods[0].name[0];
}

}  // namespace

// Needs no open Lua state: classes come from the registry, and after Shutdown the native count is
// 0, which leaves that section with its heading alone.
bool ScriptServer::SaveExports(const char* fileName, bool listAncestors,
                               bool skipEmptyClasses) const {
    FileHandle file;
    FileServer::OpenFile(fileName, file, 1);
    if (!file.IsOpen()) return false;

    static const char kRule[] =
        "-==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==- -==-";
    file.Printf("%s\r\n", kRule);
    file.WriteString("-==\r\n");
    file.WriteString("-== Log category  : Generic export description\r\n");
    file.Printf("-== Type          : %s\r\n",
                skipEmptyClasses ? "Skipping those classes w/ empty export map" : "All");
    file.WriteString("-==\r\n");
    file.WriteString("-== Note, this is a run-time info, so some functions and classes might\r\n");
    file.WriteString("-== be unavailable if, for instance, AI is not started yet...\r\n");
    file.WriteString("-==\r\n");
    file.Printf("%s\r\n\r\n", kRule);
    file.WriteString("** Classes **\r\n\r\n");

    const int classes = ClassRegistryCount();
    for (int i = 0; i < classes; ++i) {
        const ClassInfo* info = ClassRegistryAt(i);
        if (!info) continue;
        const bool empty = MethodTableEmpty(info);
        // Judged by the class's own table. If B has no methods but its parent A has, B is left out
        // here; without the flag it gets the placeholder line and, with listAncestors, a heading
        // for A.
        if (skipEmptyClasses && empty) continue;
        file.Printf("class %s", info->name ? info->name : "");
        if (info->parent) file.Printf(" : public %s", info->parent->name ? info->parent->name : "");
        file.WriteString("\r\n{\r\n\t// own methods\r\n");
        if (empty) file.WriteString("\t[Empty export table so far]\r\n");
        if (listAncestors) {
            // Goes from the nearest parent up to the root, passing over ancestors with empty
            // tables.
            for (const ClassInfo* a = info->parent; a; a = a->parent) {
                if (!MethodTableEmpty(a))
                    file.Printf("\r\n\t// inherited from %s\r\n", a->name ? a->name : "");
            }
        }
        file.WriteString("}");
        file.WriteString("\r\n\r\n");
    }

    file.WriteString("\r\n\r\n\r\n");
    file.WriteString("** Global native functions **\r\n\r\n");
    for (int i = 0; i < m_nativeCount; ++i) {
        const ScriptNative& n = m_natives[i];
        // RegisterNative stores a missing signature as "", so the test for empty text is what
        // selects the fallback to the name.
        if (n.signature && n.signature[0])
            file.WriteString(n.signature);
        else if (n.name && n.name[0])
            file.Printf("??? %s(?]", n.name);
        else
            file.WriteString("???");
        if (n.description && n.description[0]) file.Printf("   /* %s */", n.description);
        file.WriteString("\r\n\r\n");
    }
    file.Close();
    return true;
}

}  // namespace vk2
