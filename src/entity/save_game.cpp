// The save image, its header check and the script natives over it.
#include "entity/save_game.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kernel/logger.h"
#include "core/kernel/startup_services.h"
#include "core/text/path.h"
#include "core/text/murmur_hash.h"
#include "entity/base_entity.h"
#include "entity/entity_container.h"
#include "script/lua_api.h"
#include "script/native_args.h"
#include "script/script_server.h"

namespace vk2::ai {

namespace {

// Fifteen characters and the closing zero fill the 16 bytes exactly, and all 16 are written to the
// image.
const char kMagic[16] = "QUENOR_SAVEGAME";

// The images the script natives work on. Both are borrowed: setting one neither copies nor frees
// an image, so the owner has to set null before its image goes away.
SaveGame* g_writeImage = nullptr;
SaveGame* g_readImage = nullptr;

}  // namespace

// --- Writing.
void SaveGame::Write(const void* bytes, size_t count) {
    // Lets WriteCString pass a null text with length 0 without reaching memcpy.
    if (count == 0) return;
    const size_t at = m_data.size();
    // Grows to exactly the size needed, so the large reserve made in Begin is what spares most
    // writes a reallocation.
    if (at + count > m_data.capacity()) m_data.reserve(at + count);
    m_data.resize(at + count);
    std::memcpy(m_data.data() + at, bytes, count);
}

void SaveGame::WriteByte(uint8_t value) {
    // Doubles the capacity, so a long run of single bytes doesn't copy the image each time.
    if (m_data.size() == m_data.capacity()) m_data.reserve(m_data.capacity() ? m_data.capacity() * 2 : 1);
    m_data.push_back(value);
}

// Stored as a 32-bit length and then the characters, without a closing zero. Null is stored as
// length 0 and so reads back as an empty string.
void SaveGame::WriteCString(const char* text) {
    const uint32_t length = text ? static_cast<uint32_t>(std::strlen(text)) : 0;
    WriteUInt(length);
    Write(text, length);
}

void SaveGame::WriteStdString(const std::string& text) {
    WriteUInt(static_cast<uint32_t>(text.size()));
    Write(text.data(), text.size());
}

void SaveGame::WriteVec3(const Vec3& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void SaveGame::WriteQuat(const Quat& q) {
    WriteFloat(q.x);
    WriteFloat(q.y);
    WriteFloat(q.z);
    WriteFloat(q.w);
}

// Stores 12 floats, three per row. The fourth column is left out, and ReadMatrix sets it to 0, 0,
// 0, 1.
void SaveGame::WriteMatrix(const Matrix44& m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) WriteFloat(m.m[r][c]);
}

void SaveGame::WriteEntityRef(const BaseEntity* entity) {
    // A handle is stored because a pointer would mean nothing after loading; ReadEntityRef looks
    // the handle up again.
    WriteInt(entity ? entity->GetHandle() : kNoEntity);
}

bool SaveGame::Begin() {
    m_data.clear();
    // clear keeps the capacity, so an image that is used again normally skips this allocation.
    if (m_data.capacity() < kReserve) m_data.reserve(kReserve);
    m_readPos = kNoRead;
    m_summary.clear();
    Write(kMagic, sizeof(kMagic));
    WriteUInt(kBuildNumber);
    // Holds the place of the checksum, which is unknown until the body is complete. It sits at
    // byte 20, after 16 bytes of magic and 4 of build number.
    WriteUInt(0);
    return true;
}

// Call it after the last write: bytes added later are not in the checksum, and CheckHeader would
// then refuse the image.
bool SaveGame::Finish() {
    if (m_data.size() < kHeaderSize) return false;
    // Covers the body only, as the header contains the sum itself. CheckHeader has to hash the
    // same bytes with the same build number.
    const uint32_t sum = MurmurHash2(kBuildNumber, m_data.data() + kHeaderSize, m_data.size() - kHeaderSize);
    std::memcpy(m_data.data() + 20, &sum, 4);
    return true;
}

// --- Reading.
bool SaveGame::ReadBytes(void* out, size_t count) {
    // A read that doesn't fit changes neither the output nor the position.
    if (Remaining() < count) return false;
    if (count) std::memcpy(out, m_data.data() + m_readPos, count);
    m_readPos += count;
    return true;
}

bool SaveGame::ReadByte(uint8_t& out) { return ReadBytes(&out, 1); }

bool SaveGame::ReadBool(bool& out) {
    // Read as a byte first, since copying a value other than 0 or 1 into a bool is undefined.
    uint8_t b = 0;
    if (!ReadByte(b)) return false;
    out = b != 0;
    return true;
}

bool SaveGame::ReadInt(int32_t& out) { return ReadBytes(&out, 4); }
bool SaveGame::ReadUInt(uint32_t& out) { return ReadBytes(&out, 4); }
bool SaveGame::ReadFloat(float& out) { return ReadBytes(&out, 4); }

bool SaveGame::ReadVec3(Vec3& out) {
    // Reads all three floats in one step, so a truncated image leaves out unchanged instead of
    // half filled.
    float v[3];
    if (!ReadBytes(v, sizeof(v))) return false;
    out = Vec3{v[0], v[1], v[2]};
    return true;
}

bool SaveGame::ReadQuat(Quat& out) {
    float v[4];
    if (!ReadBytes(v, sizeof(v))) return false;
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    out.w = v[3];
    return true;
}

bool SaveGame::ReadMatrix(Matrix44& out) {
    bool all = true;
    // Goes row by row, so a failure at the third row leaves the first two already replaced. The
    // fourth column is set in either case.
    for (int r = 0; r < 4 && all; ++r) {
        float row[3];
        if (!ReadBytes(row, sizeof(row))) {
            all = false;
            break;
        }
        for (int c = 0; c < 3; ++c) out.m[r][c] = row[c];
    }
    out.m[0][3] = 0.0f;
    out.m[1][3] = 0.0f;
    out.m[2][3] = 0.0f;
    out.m[3][3] = 1.0f;
    return all;
}

bool SaveGame::ReadString(std::string& out) {
    const size_t start = m_readPos;
    uint32_t length = 0;
    if (!ReadUInt(length)) return false;
    // Checked before anything is allocated: a stored length cannot make the
    // string larger than the image.
    if (Remaining() < length) {
        // Leaves the position just past the length, with the characters unread; ReadChars goes
        // back to before the length instead.
        m_readPos = start + 4;
        return false;
    }
    // The explicit length keeps zero bytes inside the text.
    out.assign(reinterpret_cast<const char*>(m_data.data() + m_readPos), length);
    m_readPos += length;
    return true;
}

// Hands out a pointer into the image instead of a copy. The characters have no closing zero, so
// use kept as their length, and the pointer is good only until the image changes or is freed.
bool SaveGame::ReadChars(uint32_t capacity, const char*& chars, uint32_t& kept) {
    const size_t start = m_readPos;
    uint32_t length = 0;
    if (!ReadUInt(length)) return false;
    if (Remaining() < length) {
        m_readPos = start;
        return false;
    }
    chars = reinterpret_cast<const char*>(m_data.data() + m_readPos);
    // A stored length of 20 with capacity 16 gives kept = 16, yet the position moves on by 20, so
    // the next read starts at the right field.
    kept = length < capacity ? length : capacity;
    m_readPos += length;
    return true;
}

bool SaveGame::ReadEntityRef(BaseEntity*& out) {
    int32_t handle = kNoEntity;
    if (!ReadInt(handle)) return false;
    EntityContainer* container = GetEntityContainer();
    // An unresolved entity is not a read failure: with no container the result is null and the
    // function still returns true. False means only that the image ran out.
    out = handle == kNoEntity || !container ? nullptr : container->GetEntity(handle);
    return true;
}

// Checks magic, build and checksum in that order. On success the position is at byte 24, just past
// the checksum, ready for the first body read.
bool SaveGame::CheckHeader() {
    m_readPos = 0;
    m_refused = false;
    // Stays all zero for an image under 16 bytes, which then fails the comparison below.
    char magic[16] = {};
    if (m_data.size() >= 16) {
        std::memcpy(magic, m_data.data(), 16);
        m_readPos = 16;
    }
    if (std::strncmp(magic, kMagic, 16) != 0) {
        VK2_ERROR("Bad save header");
        return false;
    }
    uint32_t build = 0;
    ReadUInt(build);
    // Tested before the checksum, which is computed with the build number, so a save from another
    // build is reported as that and not as corrupted.
    if (build != kBuildNumber) {
        VK2_ERROR("Bad build save number (%d expected, but got %d)", static_cast<int32_t>(kBuildNumber),
                  static_cast<int32_t>(build));
        return false;
    }
    uint32_t stored = 0;
    ReadUInt(stored);
    // The sizes are unsigned, so subtracting the header from a shorter image would wrap to a huge
    // length.
    const size_t bodyLength = m_data.size() > kHeaderSize ? m_data.size() - kHeaderSize : 0;
    const uint32_t computed =
        MurmurHash2(kBuildNumber, bodyLength ? m_data.data() + kHeaderSize : nullptr, bodyLength);
    if (stored != computed) {
        VK2_ERROR("Save image corrupted (%x expected, but got %x)", stored, computed);
        return false;
    }
    return true;
}

void SaveGame::Assign(const void* bytes, size_t count) {
    m_data.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
    // No read position is set yet; CheckHeader moves it to the start of the image.
    m_readPos = kNoRead;
    m_refused = false;
}

void SaveGame::Free() {
    // Swapping with an empty vector gives the memory back, while clear would keep the capacity.
    std::vector<uint8_t>().swap(m_data);
    m_readPos = kNoRead;
}

// --- Files.
bool SaveGame::WriteFile(const char* path) const {
    if (!path || !*path) return false;
    // The data goes to a temporary file first, so an existing save keeps its old content until the
    // rename replaces it in one step.
    const std::string temp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        VK2_ERROR("SaveGame: cannot open '%s' for writing", temp.c_str());
        return false;
    }
    const bool written = std::fwrite(m_data.data(), 1, m_data.size(), f) == m_data.size();
    // fflush hands the buffered bytes to the system and fsync pushes them to the device. Both come
    // before the rename, so the final name is not given to data still waiting to be written.
    const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    // Closed on its own line so that it happens even after a failed write; an error reported only
    // at closing still stops the rename.
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed || std::rename(temp.c_str(), path) != 0) {
        VK2_ERROR("SaveGame: cannot write '%s'", path);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool SaveGame::ReadFile(const char* path) {
    if (!path || !*path) return false;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(f) : -1;
    ok = ok && length >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        // Read into a local buffer and swapped in only when complete, so a failed read leaves the
        // current image as it was. An empty file succeeds here and is refused later by
        // CheckHeader.
        bytes.resize(static_cast<size_t>(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!ok) return false;
    m_data.swap(bytes);
    m_readPos = kNoRead;
    return true;
}

std::string SaveSummaryPath(const char* savePath) {
    std::string path = savePath ? savePath : "";
    const size_t cut = path.find_last_of("/\\");
    // Keeps everything up to and including the last separator: "Saves/a/test.sav" gives
    // "Saves/a/summary.txt". Without a separator, or for null, the result is just "summary.txt".
    path.resize(cut == std::string::npos ? 0 : cut + 1);
    return path + "summary.txt";
}

bool WriteSaveSummary(const char* savePath, const std::string& text) {
    if (!savePath || !*savePath) return false;
    const std::string path = SaveSummaryPath(savePath);
    // An empty text deletes the file, so a summary from an earlier save can't remain beside the
    // new one.
    if (text.empty()) {
        std::remove(path.c_str());
        return true;
    }
    const std::string temp = path + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool ok = f != nullptr;
    if (f) {
        // The limit equals the buffer in ReadSaveSummary, so whatever is written can be read back
        // in full.
        const std::string kept = text.substr(0, kMaxSummary);
        ok = std::fwrite(kept.data(), 1, kept.size(), f) == kept.size();
        // fclose stands first in the condition, so the file is closed even when the write failed.
        ok = std::fclose(f) == 0 && ok;
        ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        VK2_ERROR("SaveGame: cannot write the summary '%s'", path.c_str());
        std::remove(temp.c_str());
        // The previous summary goes too: showing none is preferred to showing one that belongs to
        // an older save.
        std::remove(path.c_str());
    }
    return ok;
}

std::string ReadSaveSummary(const char* savePath) {
    std::string text;
    std::FILE* f = std::fopen(SaveSummaryPath(savePath).c_str(), "rb");
    if (!f) return text;
    char chunk[kMaxSummary];
    const size_t n = std::fread(chunk, 1, sizeof chunk, f);
    std::fclose(f);
    text.assign(chunk, n);
    // Control characters other than a newline become spaces, tabs included. The unsigned cast
    // keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being blanked.
    for (char& c : text)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) c = ' ';
    return text;
}

bool SaveFileIsWhole(const char* path) {
    // A separate image, so checking a file doesn't disturb the one the read natives are using.
    SaveGame image;
    if (!image.ReadFile(path)) {
        VK2_ERROR("SaveGame: cannot read '%s'", path ? path : "");
        return false;
    }
    return image.CheckHeader();
}

// --- Natives.
void SetSaveWriteImage(SaveGame* image) { g_writeImage = image; }
void SetSaveReadImage(SaveGame* image) { g_readImage = image; }
SaveGame* GetSaveWriteImage() { return g_writeImage; }
SaveGame* GetSaveReadImage() { return g_readImage; }

namespace {

int NoImage(NativeArgs* a, const char* which) {
    return a->Failf("No save image is open for %s", which);
}

int NativeWriteInt(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    // lua_isnumber also accepts numeric strings such as "12". BadType counts arguments from 0,
    // while the Lua stack counts from 1.
    if (!lua_isnumber(a->L, 1)) return a->BadType(0, "float");
    if (!g_writeImage) return NoImage(a, "writing");
    g_writeImage->WriteInt(static_cast<int32_t>(lua_tointeger(a->L, 1)));
    return 0;
}

int NativeWriteFloat(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    if (!lua_isnumber(a->L, 1)) return a->BadType(0, "float");
    if (!g_writeImage) return NoImage(a, "writing");
    g_writeImage->WriteFloat(static_cast<float>(lua_tonumber(a->L, 1)));
    return 0;
}

int NativeWriteString(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    if (lua_type(a->L, 1) != LUA_TSTRING) return a->BadType(0, "string");
    if (!g_writeImage) return NoImage(a, "writing");
    size_t length = 0;
    const char* text = lua_tolstring(a->L, 1, &length);
    // Writes the length Lua reports instead of calling WriteCString, which would stop at a zero
    // byte inside the string.
    g_writeImage->WriteUInt(static_cast<uint32_t>(length));
    g_writeImage->Write(text, length);
    return 0;
}

int NativeReadInt(NativeArgs* a) {
    if (!g_readImage) return NoImage(a, "reading");
    int32_t value = 0;
    // The image holds no type marks, so scripts must read values in the order and with the types
    // they were written. Once the image runs out, the script receives 0.
    g_readImage->ReadInt(value);
    a->PushInt(value);
    return 1;
}

int NativeReadFloat(NativeArgs* a) {
    if (!g_readImage) return NoImage(a, "reading");
    float value = 0.0f;
    g_readImage->ReadFloat(value);
    a->PushFloat(value);
    return 1;
}

int NativeReadString(NativeArgs* a) {
    if (!g_readImage) return NoImage(a, "reading");
    std::string text;
    // A length that does not fit consumes only the length and gives "".
    if (!g_readImage->ReadString(text)) text.clear();
    // Pushed with its length, so zero bytes inside the text survive the round trip.
    lua_pushlstring(a->L, text.data(), text.size());
    return 1;
}

int NativeWriteSummary(NativeArgs* a) {
    if (a->count < 1) return a->NotEnough(1);
    if (lua_type(a->L, 1) != LUA_TSTRING) return a->BadType(0, "string");
    if (!g_writeImage) return NoImage(a, "writing");
    size_t length = 0;
    const char* text = lua_tolstring(a->L, 1, &length);
    // Longer text is cut to kMaxSummary bytes. Begin clears the summary, so a script has to give
    // it after the image is begun.
    g_writeImage->SetSummary(std::string(text, length < kMaxSummary ? length : kMaxSummary));
    return 0;
}

// The state of one saved game by its folder name in the user folder's
// "Saves": "ok", "damaged" (its file does not read whole or fails its
// checksum) or "missing", and the summary kept beside it ("" when none).
int NativeSavedGameInfo(NativeArgs* a) {
    if (a->count != 1) return a->Failf("Wrong arguments count: 1 expected, but got %d", a->count);
    if (lua_type(a->L, 1) != LUA_TSTRING) return a->BadType(0, "string");
    size_t length = 0;
    // The length from Lua is compared with strlen below, so a name with a zero byte inside is
    // refused instead of being cut short at it.
    const char* name = lua_tolstring(a->L, 1, &length);
    // One folder of the save folder, never a path out of it.
    if (std::strlen(name) != length || !PathIsSafeName(name) || std::strpbrk(name, "/\\") ||
        std::strcmp(name, ".") == 0) {
        VK2_ERROR("GetSavedGameInfo: '%s' is not the name of a saved game", name);
        // From here on each path pushes two strings, state and summary, to match the returned 2.
        a->PushString("missing");
        a->PushString("");
        return 2;
    }
    std::string file = GetSystemFolders().userFolder.CStr();
    // Adds a separator only where the folder lacks one. An empty user folder stays empty, which
    // makes the path relative: "Saves/a/test.sav".
    if (!file.empty() && file.back() != '/' && file.back() != '\\') file += '/';
    file = file + "Saves/" + name + "/test.sav";
    struct stat st;
    // Tested before reading, so that an absent file is told apart from a damaged one. A directory
    // of that name also counts as missing.
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        a->PushString("missing");
        a->PushString("");
        return 2;
    }
    // Reads and hashes the entire file on each call, so the cost grows with the size of the save.
    const bool whole = SaveFileIsWhole(file.c_str());
    if (!whole) VK2_ERROR("GetSavedGameInfo: the saved game '%s' is damaged", name);
    a->PushString(whole ? "ok" : "damaged");
    // The temporary string lives until the end of this statement, long enough for PushString to
    // take its text. A damaged save gives no summary even if one exists.
    a->PushString(whole ? ReadSaveSummary(file.c_str()).c_str() : "");
    return 2;
}

}  // namespace

// Registering needs no image: the read and write natives report an error until one is set, and
// GetSavedGameInfo works from the files alone.
void RegisterSaveGameNatives() {
    g_scriptServer.RegisterNative("GetSavedGameInfo", "string, string GetSavedGameInfo( string dirName )",
                                  "Return the state of a saved game (\"ok\", \"damaged\" or \"missing\") and its "
                                  "summary text",
                                  NativeSavedGameInfo);
    g_scriptServer.RegisterNative("SaveGame_WriteSummary", "void  SaveGame_WriteSummary( strValue )",
                                  "Give the saved game a short text for the list of saved games", NativeWriteSummary);
    g_scriptServer.RegisterNative("SaveGame_WriteInt", "void  SaveGame_WriteInt( intValue )",
                                  "Save integer value to save file", NativeWriteInt);
    g_scriptServer.RegisterNative("SaveGame_WriteFloat", "void  SaveGame_WriteFloat( floatValue )",
                                  "Save float value to save file", NativeWriteFloat);
    g_scriptServer.RegisterNative("SaveGame_WriteString", "void  SaveGame_WriteString( strValue )",
                                  "Save string value to save file", NativeWriteString);
    g_scriptServer.RegisterNative("SaveGame_ReadInt", "int   SaveGame_ReadInt()", "Read integer value from save file",
                                  NativeReadInt);
    g_scriptServer.RegisterNative("SaveGame_ReadFloat", "float SaveGame_ReadFloat()",
                                  "Read float value from save file", NativeReadFloat);
    g_scriptServer.RegisterNative("SaveGame_ReadString", "string SaveGame_ReadString()",
                                  "Read string value from save file", NativeReadString);
}

}  // namespace vk2::ai
