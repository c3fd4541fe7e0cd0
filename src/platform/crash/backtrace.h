#pragma once
// Call stacks and symbol names for crash reports. Everything here works on
// stack storage (no engine heap), so it can run inside a fault handler.
#include <cstddef>
#include <cstdint>

namespace vk2::plat {

// Loads what backtrace(3) needs, so that the first capture inside a fault
// handler does not have to.
void PrepareBacktrace();

// The return addresses of the calling thread, innermost first.
int CaptureStack(uintptr_t* frames, int maxFrames);

struct SymbolInfo {
    char module[256];     // file name of the module (no directory)
    char modulePath[512]; // full path of the module
    char function[1024];  // demangled where possible; empty when unknown
    uintptr_t displacement;  // from the start of the function
    uintptr_t moduleBase;
};

// Looks the address up: the module from the dynamic loader, the function
// from the dynamic symbols or, failing those, the module's own symbol table.
// False when not even the module is known.
bool SymbolizeAddress(uintptr_t address, SymbolInfo* out);

}  // namespace vk2::plat
