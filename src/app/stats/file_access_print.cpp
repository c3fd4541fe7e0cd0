/*
 * Turns file-open printing on and off by handing the file server either one static printer or
 * null.
 */
#include "app/stats/file_access_print.h"

#include "core/console/cvar.h"
#include "core/files/file_server.h"
#include "core/kernel/logger.h"

namespace vk2 {

namespace {
// Static because the file server is given its address.
FileAccessPrinter g_printer;
}  // namespace

void FileAccessPrinter::OnFileOpen(const char* path, const char* flag)
{
    ConsolePrintf("[%s] %s", flag ? flag : "", path ? path : "");
}

// Asynchronous reads are deliberately silent; only opens are printed.
void FileAccessPrinter::OnAsyncRead(const char*, int, int) {}

bool OnFileLogAccessChanged(CVar* variable, uint32_t)
{
    if (variable && variable->GetBool())
        FileServer::SetFileAccessListener(&g_printer);
    else
        FileServer::SetFileAccessListener(nullptr);
    return true;
}

}  // namespace vk2
