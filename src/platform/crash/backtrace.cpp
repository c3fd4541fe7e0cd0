#include "platform/crash/backtrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vk2::plat {

namespace {

void CopyText(char* out, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    size_t n = text ? strnlen(text, capacity - 1) : 0;
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

bool ReadAt(int fd, void* out, size_t size, uint64_t offset)
{
    auto* bytes = static_cast<char*>(out);
    size_t done = 0;
    while (done < size) {
        ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Searches the module file's full symbol table for the function holding
// the address (given relative to the module's load bias).
bool FindInSymbolTable(const char* path, uintptr_t relative, char* name, size_t capacity,
                       uintptr_t* displacement)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    Elf64_Ehdr header;
    if (ReadAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr)) {
        for (int i = 0; i < header.e_shnum && !found; ++i) {
            Elf64_Shdr section;
            if (!ReadAt(fd, &section, sizeof section, header.e_shoff + static_cast<uint64_t>(i) * sizeof section))
                break;
            if (section.sh_type != SHT_SYMTAB || section.sh_entsize != sizeof(Elf64_Sym))
                continue;
            Elf64_Shdr strings;
            if (section.sh_link >= header.e_shnum ||
                !ReadAt(fd, &strings, sizeof strings, header.e_shoff + static_cast<uint64_t>(section.sh_link) * sizeof strings))
                break;
            uint64_t count = section.sh_size / sizeof(Elf64_Sym);
            Elf64_Sym best{};
            bool have = false;
            Elf64_Sym chunk[128];
            for (uint64_t at = 0; at < count; at += 128) {
                uint64_t n = count - at < 128 ? count - at : 128;
                if (!ReadAt(fd, chunk, n * sizeof(Elf64_Sym), section.sh_offset + at * sizeof(Elf64_Sym)))
                    break;
                for (uint64_t k = 0; k < n; ++k) {
                    const Elf64_Sym& s = chunk[k];
                    if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_value == 0)
                        continue;
                    if (relative >= s.st_value && relative < s.st_value + (s.st_size ? s.st_size : 1)) {
                        best = s;
                        have = true;
                    }
                }
            }
            if (have && best.st_name < strings.sh_size) {
                char raw[1024];
                size_t room = sizeof raw - 1;
                if (strings.sh_size - best.st_name < room)
                    room = strings.sh_size - best.st_name;
                if (ReadAt(fd, raw, room, strings.sh_offset + best.st_name)) {
                    raw[room] = 0;
                    CopyText(name, capacity, raw);
                    *displacement = relative - best.st_value;
                    found = name[0] != 0;
                }
            }
        }
    }
    close(fd);
    return found;
}

void Demangle(char* name, size_t capacity)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled)
        CopyText(name, capacity, demangled);
    free(demangled);
}

}  // namespace

void PrepareBacktrace()
{
    void* frames[4];
    backtrace(frames, 4);
}

int CaptureStack(uintptr_t* frames, int maxFrames)
{
    if (maxFrames <= 0)
        return 0;
    void* raw[256];
    int n = backtrace(raw, maxFrames < 256 ? maxFrames : 256);
    for (int i = 0; i < n; ++i)
        frames[i] = reinterpret_cast<uintptr_t>(raw[i]);
    return n;
}

bool SymbolizeAddress(uintptr_t address, SymbolInfo* out)
{
    std::memset(out, 0, sizeof *out);
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(address), &info) || !info.dli_fname)
        return false;
    CopyText(out->modulePath, sizeof out->modulePath, info.dli_fname);
    const char* base = std::strrchr(info.dli_fname, '/');
    CopyText(out->module, sizeof out->module, base ? base + 1 : info.dli_fname);
    out->moduleBase = reinterpret_cast<uintptr_t>(info.dli_fbase);
    if (info.dli_sname && info.dli_saddr) {
        CopyText(out->function, sizeof out->function, info.dli_sname);
        out->displacement = address - reinterpret_cast<uintptr_t>(info.dli_saddr);
    } else {
        // The main program's own functions are not in the dynamic symbols:
        // read its symbol table. Position-independent modules are relative
        // to their load address.
        const char* path = info.dli_fname;
        char self[512];
        if (!path[0] || std::strcmp(path, "") == 0) {
            ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            if (n > 0) {
                self[n] = 0;
                path = self;
            }
        }
        Elf64_Ehdr header;
        uintptr_t bias = 0;
        int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            if (ReadAt(fd, &header, sizeof header, 0) && header.e_type == ET_DYN)
                bias = out->moduleBase;
            close(fd);
        }
        FindInSymbolTable(path, address - bias, out->function, sizeof out->function, &out->displacement);
    }
    if (out->function[0])
        Demangle(out->function, sizeof out->function);
    return true;
}

}  // namespace vk2::plat
