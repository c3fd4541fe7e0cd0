/*
 * Captures the calling thread's stack as plain addresses and turns an address into module,
 * function and displacement. SymbolizeAddress asks the loader for the module, makes the address
 * relative to that module's load bias and has the symbol tables in the module's file searched for
 * it. The file is read in small pieces into stack buffers, because the code has to work in a fault
 * handler, where the heap may be unusable. The two halves share no state, so addresses can be
 * captured first and named later.
 */
#include "platform/crash/backtrace.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstring>

namespace vk2::plat {

namespace {

// Cuts text that is too long and still ends it with a zero: a capacity of 256 keeps 255
// characters. A null text gives an empty string.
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
        // pread may return fewer bytes than asked, so the loop goes on from where it stopped. End
        // of file before size bytes counts as failure, so a caller never uses a half-filled
        // structure.
        ssize_t n = pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Searches one kind of symbol table (the full one or the dynamic one) of
// the module file for the function holding the address (given relative to
// the module's load bias).
bool FindInSymbols(int fd, const Elf64_Ehdr& header, uint32_t tableType, uintptr_t relative, char* name,
                   size_t capacity, uintptr_t* displacement)
{
    for (int i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!ReadAt(fd, &section, sizeof section, header.e_shoff + static_cast<uint64_t>(i) * sizeof section))
            return false;
        if (section.sh_type != tableType || section.sh_entsize != sizeof(Elf64_Sym))
            continue;
        Elf64_Shdr strings;
        // sh_link of a symbol table is the index of the section holding its names; it is checked
        // against the section count before it is used to compute an offset.
        if (section.sh_link >= header.e_shnum ||
            !ReadAt(fd, &strings, sizeof strings,
                    header.e_shoff + static_cast<uint64_t>(section.sh_link) * sizeof strings))
            return false;
        uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        Elf64_Sym best{};
        bool have = false;
        Elf64_Sym chunk[128];
        // The table is walked 128 symbols at a time, which bounds the stack used whatever its
        // size. If a read fails midway, a match found so far is still used.
        for (uint64_t at = 0; at < count; at += 128) {
            uint64_t n = count - at < 128 ? count - at : 128;
            if (!ReadAt(fd, chunk, n * sizeof(Elf64_Sym), section.sh_offset + at * sizeof(Elf64_Sym)))
                break;
            for (uint64_t k = 0; k < n; ++k) {
                const Elf64_Sym& sym = chunk[k];
                if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0)
                    continue;
                // A symbol without a size covers just its first byte. With st_value 0x1200 and
                // st_size 0x40, relative 0x1210 matches and gives displacement 0x10. If several
                // symbols match, the last one wins.
                if (relative >= sym.st_value && relative < sym.st_value + (sym.st_size ? sym.st_size : 1)) {
                    best = sym;
                    have = true;
                }
            }
        }
        if (have && best.st_name < strings.sh_size) {
            char raw[1024];
            // Reads up to 1023 bytes but not past the end of the string table; the name ends at
            // its own zero within them.
            size_t room = sizeof raw - 1;
            if (strings.sh_size - best.st_name < room)
                room = strings.sh_size - best.st_name;
            if (ReadAt(fd, raw, room, strings.sh_offset + best.st_name)) {
                raw[room] = 0;
                CopyText(name, capacity, raw);
                *displacement = relative - best.st_value;
                return name[0] != 0;
            }
        }
    }
    return false;
}

// The function of the module file holding the address: from the full
// symbol table, or from the dynamic symbols of a stripped library.
bool FindInSymbolTable(const char* path, uintptr_t relative, char* name, size_t capacity,
                       uintptr_t* displacement)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    Elf64_Ehdr header;
    // The structures used are the 64-bit ones, so other ELF classes and other section header sizes
    // are turned down before any section is read.
    if (ReadAt(fd, &header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr))
        found = FindInSymbols(fd, header, SHT_SYMTAB, relative, name, capacity, displacement) ||
                FindInSymbols(fd, header, SHT_DYNSYM, relative, name, capacity, displacement);
    close(fd);
    return found;
}

}  // namespace

void PrepareBacktrace()
{
    void* frames[4];
    backtrace(frames, 4);
}

int CaptureStack(uintptr_t* frames, int maxFrames)
{
    // The result never exceeds 256 frames, however large maxFrames is.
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
    // The loader's lock-free lookup (dladdr may take the loader's lock).
    dl_find_object found;
    if (_dl_find_object(reinterpret_cast<void*>(address), &found) != 0 || !found.dlfo_link_map)
        return false;
    const link_map* map = found.dlfo_link_map;
    // The main program has no name in the loader's list.
    const char* path = map->l_name && map->l_name[0] ? map->l_name : "/proc/self/exe";
    // Comparing pointers is enough, as path is either l_name itself or the literal. For the main
    // program readlink supplies the real path for the report, and since it writes no final zero,
    // one byte is kept free for it.
    if (path == map->l_name) {
        CopyText(out->modulePath, sizeof out->modulePath, path);
    } else {
        ssize_t n = readlink(path, out->modulePath, sizeof out->modulePath - 1);
        out->modulePath[n > 0 ? n : 0] = 0;
    }
    const char* base = std::strrchr(out->modulePath, '/');
    CopyText(out->module, sizeof out->module, base ? base + 1 : out->modulePath);
    out->moduleBase = reinterpret_cast<uintptr_t>(found.dlfo_map_start);
    // Symbol values are relative to the module's load bias (0 for a program
    // that is not position-independent).
    FindInSymbolTable(path, address - map->l_addr, out->function, sizeof out->function, &out->displacement);
    return true;
}

}  // namespace vk2::plat
