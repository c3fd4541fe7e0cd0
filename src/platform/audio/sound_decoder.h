#pragma once
// Sound file decoding into 16-bit interleaved PCM: WAV by our own reader
// (PCM 8, 16, 24 or 32 bits, 32-bit float, mono or stereo, plain or
// extensible), Ogg Vorbis through libvorbisfile. Both read a ByteSource,
// so the same code serves memory (tests, fuzzing) and the file callbacks.
#include <cstdint>
#include <memory>
#include <string>

namespace vk2::plat::sound {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint32_t Size() const = 0;
    // Reads at the position and advances it; fewer bytes at the end; a read
    // failure sets Failed().
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    virtual bool Seek(uint32_t position) = 0;
    virtual uint32_t Tell() const = 0;
    virtual bool Failed() const { return false; }
};

class MemorySource : public ByteSource {
public:
    MemorySource(const void* data, uint32_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
    uint32_t Size() const override { return size_; }
    uint32_t Read(void* buffer, uint32_t count) override;
    bool Seek(uint32_t position) override;
    uint32_t Tell() const override { return pos_; }

private:
    const uint8_t* data_;
    uint32_t size_;
    uint32_t pos_ = 0;
};

struct PcmFormat {
    int channels = 0;     // 1 or 2
    int rate = 0;         // frames per second
    uint64_t frames = 0;  // total frames; 0 when unknown
};

class SoundDecoder {
public:
    virtual ~SoundDecoder() = default;
    const PcmFormat& Format() const { return format_; }
    // Decodes up to `frames` frames into out (channels int16 each); returns
    // the frames written, 0 at the end or on an error (then Failed()).
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    virtual bool Rewind() = 0;
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }

protected:
    void Fail(const std::string& why)
    {
        failed_ = true;
        if (error_.empty())
            error_ = why;
    }
    PcmFormat format_;
    bool failed_ = false;
    std::string error_;
};

// The decoder for the source's content ("RIFF" WAV or "OggS"); null with a
// reason when the content is of neither kind or its header is damaged. The
// source must outlive the decoder.
std::unique_ptr<SoundDecoder> OpenSoundDecoder(ByteSource& source, std::string& error);
std::unique_ptr<SoundDecoder> OpenWavDecoder(ByteSource& source, std::string& error);
std::unique_ptr<SoundDecoder> OpenOggDecoder(ByteSource& source, std::string& error);

// Longest sound decoded whole (frames): one hour at 48 kHz.
constexpr uint64_t kMaxDecodedFrames = 48000ull * 3600;

}  // namespace vk2::plat::sound
