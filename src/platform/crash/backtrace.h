#pragma once
// Call stacks and symbol names for crash reports. After PrepareBacktrace,
// everything here is async-signal-safe: stack storage, plain system calls and
// the loader's lock-free address lookup, so it runs inside a fault handler.
// Names stay mangled (demangling allocates); "c++filt" turns a report's
// names into C++ text afterwards.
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
    char function[1024];  // the mangled symbol name; empty when unknown
    uintptr_t displacement;  // from the start of the function
    uintptr_t moduleBase;
};

// Looks the address up: the module from the dynamic loader, the function
// from the module file's symbol table or, in a stripped library, its dynamic
// symbols. False when not even the module is known.
bool SymbolizeAddress(uintptr_t address, SymbolInfo* out);

}  // namespace vk2::plat
