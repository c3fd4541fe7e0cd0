#pragma once
// The save image: one flat little-endian byte buffer written front to back
// while a game is saved and consumed front to back while it is loaded. It
// opens with a 24-byte header (magic, build number, checksum of the rest).
// Every reader checks that the whole value lies inside the image first and
// leaves its target and the read position alone when it does not.
// Main thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"

namespace vk2::ai {

class BaseEntity;

class SaveGame {
public:
    static constexpr uint32_t kBuildNumber = 0xF000005Du;
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kReserve = 2u * 1024u * 1024u;
    static constexpr uint32_t kNoRead = 0xFFFFFFFFu;

    // --- Writing (appends at the end).
    void Write(const void* bytes, size_t count);
    void WriteByte(uint8_t value);
    void WriteInt(int32_t value) { Write(&value, 4); }
    void WriteUInt(uint32_t value) { Write(&value, 4); }
    void WriteFloat(float value) { Write(&value, 4); }
    void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
    void WriteCString(const char* text);
    void WriteStdString(const std::string& text);
    void WriteVec3(const Vec3& v);
    void WriteQuat(const Quat& q);
    // Rows 0-2 without their fourth element, then the translation row.
    void WriteMatrix(const Matrix44& m);
    // The entity's handle, -1 for none.
    void WriteEntityRef(const BaseEntity* entity);
    // Starts an image: reserves 2 MB, writes magic, build number and a zero
    // checksum.
    bool Begin();
    // Stores the checksum of everything after the header.
    bool Finish();

    // --- Reading (false when the whole value is not there).
    bool ReadBytes(void* out, size_t count);
    bool ReadByte(uint8_t& out);
    bool ReadBool(bool& out);
    bool ReadInt(int32_t& out);
    bool ReadUInt(uint32_t& out);
    bool ReadFloat(float& out);
    bool ReadVec3(Vec3& out);
    bool ReadQuat(Quat& out);
    // Each row only when its 12 bytes are there; the fourth column becomes
    // (0, 0, 0, 1) in any case.
    bool ReadMatrix(Matrix44& out);
    // The length, then the characters; a length longer than what remains
    // changes neither the string nor the position past the length.
    bool ReadString(std::string& out);
    // Keeps the first N characters; the position moves past the whole
    // stored text.
    template <uint32_t N>
    bool ReadFixedString(FixedString<N>& out) {
        const char* chars = nullptr;
        uint32_t kept = 0;
        if (!ReadChars(N, chars, kept)) return false;
        out.AssignRange(chars, chars + kept);
        return true;
    }
    // Null for -1 and for a handle that no longer names its slot's entity.
    bool ReadEntityRef(BaseEntity*& out);
    bool ReadHandle(int32_t& out) { return ReadInt(out); }
    bool CheckHeader();
    // A reader that met a value outside its range refuses the image (after
    // logging why): the load then fails. Cleared when an image is assigned
    // and when a header check starts reading it.
    void Refuse() { m_refused = true; }
    bool Refused() const { return m_refused; }

    // --- The buffer.
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }
    uint32_t Remaining() const {
        return m_readPos == kNoRead || m_readPos >= m_data.size() ? 0 : Size() - m_readPos;
    }
    uint32_t ReadPos() const { return static_cast<uint32_t>(m_readPos); }
    void SetReadPos(uint32_t pos) { m_readPos = pos; }
    std::vector<uint8_t>& Bytes() { return m_data; }
    const std::vector<uint8_t>& Bytes() const { return m_data; }
    // The read position in the form the render side and the cameras take.
    size_t* ReadPosition() { return &m_readPos; }
    void Assign(const void* bytes, size_t count);
    void Free();

    // A short text of the game (its players, its move) the scripts give
    // while saving, kept beside the save file for the list of saved games;
    // Begin clears it.
    void SetSummary(std::string text) { m_summary = std::move(text); }
    const std::string& Summary() const { return m_summary; }

    // --- Files: the write goes to "<path>.tmp", renamed over the path.
    bool WriteFile(const char* path) const;
    // The whole file or false.
    bool ReadFile(const char* path);

private:
    // A stored text: its first characters (at most capacity) and the
    // position moved past all of it.
    bool ReadChars(uint32_t capacity, const char*& chars, uint32_t& kept);

    std::vector<uint8_t> m_data;
    size_t m_readPos = kNoRead;
    bool m_refused = false;
    std::string m_summary;
};

// The summary file beside a save file: "summary.txt" in its folder.
std::string SaveSummaryPath(const char* savePath);
// Writes the summary beside the save file (through a temporary file), or
// removes an old one when the text is empty, so that a summary never
// describes another game. False (logged) when it cannot be written.
bool WriteSaveSummary(const char* savePath, const std::string& text);
// The summary beside a save file, at most kMaxSummary characters, control
// characters other than line ends as spaces; empty when there is none.
constexpr size_t kMaxSummary = 1024;
std::string ReadSaveSummary(const char* savePath);
// Whether a save file reads whole with a sound header and checksum (the
// reason is logged when not).
bool SaveFileIsWhole(const char* path);

// The images the six script natives use; null when none is set.
void SetSaveWriteImage(SaveGame* image);
void SetSaveReadImage(SaveGame* image);
SaveGame* GetSaveWriteImage();
SaveGame* GetSaveReadImage();
// Registers SaveGame_WriteInt ... SaveGame_ReadString with the script server.
void RegisterSaveGameNatives();

}  // namespace vk2::ai
