/*
 * Turns RIFF WAVE and Ogg Vorbis content into 16-bit interleaved PCM, pulling bytes from a
 * ByteSource the caller owns. OpenSoundDecoder picks a decoder by the first four bytes; that
 * decoder's Open checks the headers, fills format_ and leaves the source ready for Read. Read
 * continues where the last call stopped, and Rewind goes back to the first frame. Failures while
 * opening fill the caller's error string and give a null decoder; later ones go through Fail,
 * after which Read returns 0. A decoder moves the source's own position, so one source serves one
 * decoder at a time.
 */
#include "platform/audio/sound_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vk2::plat::sound {

uint32_t MemorySource::Read(void* buffer, uint32_t count)
{
    // The subtraction cannot wrap: Seek refuses positions past size_ and this clamp stops at it.
    // With 10 bytes, position 8 and count 4, n is 2.
    const uint32_t n = std::min(count, size_ - pos_);
    // An empty read skips memcpy, which must not be given a null pointer even for zero bytes.
    if (n)
        std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n;
}

bool MemorySource::Seek(uint32_t position)
{
    // The position just past the last byte is allowed; a Read from there returns 0.
    if (position > size_)
        return false;
    pos_ = position;
    return true;
}

namespace {

// The top byte is widened first, since shifting a promoted int by 24 would run into the sign bit
// for bytes of 0x80 and up.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

enum class WavSample { U8, S16, S24, S32, F32 };

// Walks the RIFF chunks up to the data chunk, then converts the samples block by block. Open must
// succeed before Read or Rewind, since blockAlign_ and dataStart_ come from it.
class WavDecoder : public SoundDecoder {
public:
    explicit WavDecoder(ByteSource& source) : source_(source) {}

    bool Open(std::string& error)
    {
        uint8_t head[12];
        const uint32_t fileSize = source_.Size();
        if (!source_.Seek(0) || source_.Read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) ||
            std::memcmp(head + 8, "WAVE", 4)) {
            error = "not a RIFF WAVE file";
            return false;
        }
        bool haveFmt = false;
        uint32_t pos = 12;
        // pos stands on a chunk header on each pass; fewer than 8 bytes left end the search.
        while (pos + 8 <= fileSize) {
            uint8_t chunk[8];
            if (!source_.Seek(pos) || source_.Read(chunk, 8) != 8) {
                error = "cannot read a chunk header";
                return false;
            }
            const uint32_t size = Le32(chunk + 4);
            // 64 bits keep body + size from wrapping when a damaged header claims a size near 4
            // GB.
            const uint64_t body = uint64_t(pos) + 8;
            if (body + size > fileSize) {
                error = "chunk size past the end of the file";
                return false;
            }
            if (!std::memcmp(chunk, "fmt ", 4)) {
                if (!ReadFormat(size, error))
                    return false;
                haveFmt = true;
            } else if (!std::memcmp(chunk, "data", 4)) {
                // The data cannot be measured or converted before the format chunk has set
                // blockAlign_ and sample_.
                if (!haveFmt) {
                    error = "data chunk before the format chunk";
                    return false;
                }
                dataStart_ = static_cast<uint32_t>(body);
                // blockAlign_ is not zero here, as ReadFormat compared it with the channels and
                // bits. A cut last frame is dropped: 10 bytes at 4 per frame give 2 frames.
                format_.frames = size / blockAlign_;
                if (format_.frames > kMaxDecodedFrames) {
                    error = "sound too long";
                    return false;
                }
                if (!Rewind()) {
                    error = "cannot seek to the data";
                    return false;
                }
                return true;
            }
            // Chunks are padded to an even length that their size does not count. A chunk at 12
            // with size 5 has its body at 20, so the next header is at 20 + 5 + 1 = 26.
            pos = static_cast<uint32_t>(body + size + (size & 1));
        }
        error = haveFmt ? "no data chunk" : "no format chunk";
        return false;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        if (failed_)
            return 0;
        // Limits the read to the data chunk, so that chunks after it are not played as sound.
        const uint64_t left = format_.frames - framePos_;
        frames = static_cast<uint32_t>(std::min<uint64_t>(frames, left));
        if (frames == 0)
            return 0;
        uint8_t raw[4096];
        // Whole frames only: for 24-bit stereo, 4096 / 6 gives 682 frames, or 4092 bytes.
        const uint32_t perRead = sizeof(raw) / blockAlign_;
        uint32_t done = 0;
        while (done < frames) {
            const uint32_t n = std::min(perRead, frames - done);
            const uint32_t bytes = n * blockAlign_;
            // A short block is dropped whole; the frames converted before it are still returned,
            // and failed_ makes the next call return 0.
            if (source_.Read(raw, bytes) != bytes) {
                Fail("WAV data ends early");
                return done;
            }
            Convert(raw, out + size_t(done) * format_.channels, n * format_.channels);
            done += n;
        }
        framePos_ += done;
        return done;
    }

    bool Rewind() override
    {
        framePos_ = 0;
        return source_.Seek(dataStart_);
    }

private:
    bool ReadFormat(uint32_t size, std::string& error)
    {
        // Sized for the extensible layout. A plain 16-byte chunk fills only the front, and bytes
        // past 40 are not read.
        uint8_t f[40] = {};
        if (size < 16) {
            error = "format chunk too short";
            return false;
        }
        const uint32_t n = std::min<uint32_t>(size, sizeof(f));
        if (source_.Read(f, n) != n) {
            error = "cannot read the format chunk";
            return false;
        }
        uint16_t tag = Le16(f);
        const int channels = Le16(f + 2);
        const uint32_t rate = Le32(f + 4);
        blockAlign_ = Le16(f + 12);
        const int bits = Le16(f + 14);
        // The extensible header keeps the real tag in the first two bytes of its sub-format, at
        // offset 24. The 14 bytes after it must match the fixed suffix for that tag to count.
        if (tag == 0xFFFE) {
            static const uint8_t kSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            if (size < 40 || std::memcmp(f + 26, kSuffix, 14) != 0) {
                error = "unknown extensible sub-format";
                return false;
            }
            tag = Le16(f + 24);
        }
        if (channels < 1 || channels > 2) {
            error = "unsupported channel count " + std::to_string(channels);
            return false;
        }
        if (rate < 1000 || rate > 384000) {
            error = "unsupported sample rate";
            return false;
        }
        if (tag == 1 && bits == 8)
            sample_ = WavSample::U8;
        else if (tag == 1 && bits == 16)
            sample_ = WavSample::S16;
        else if (tag == 1 && bits == 24)
            sample_ = WavSample::S24;
        else if (tag == 1 && bits == 32)
            sample_ = WavSample::S32;
        else if (tag == 3 && bits == 32)
            sample_ = WavSample::F32;
        else {
            error = "unsupported sample format (tag " + std::to_string(tag) + ", " +
                    std::to_string(bits) + " bits)";
            return false;
        }
        // Convert steps by the sample width and Read by blockAlign_, so the two must agree. Stereo
        // at 16 bits needs 2 * 2 = 4.
        if (blockAlign_ != static_cast<uint32_t>(channels * (bits / 8))) {
            error = "block alignment does not match the format";
            return false;
        }
        format_.channels = channels;
        format_.rate = static_cast<int>(rate);
        return true;
    }

    // samples counts single values, not frames. The wider integer formats keep their top 16 bits,
    // without rounding or dither.
    void Convert(const uint8_t* raw, int16_t* out, uint32_t samples) const
    {
        for (uint32_t i = 0; i < samples; ++i) {
            switch (sample_) {
            // Unsigned bytes are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            case WavSample::U8: out[i] = static_cast<int16_t>((raw[i] - 128) << 8); break;
            case WavSample::S16: out[i] = static_cast<int16_t>(Le16(raw + 2 * i)); break;
            // Skips the lowest byte of the three; the 32-bit case skips two in the same way.
            case WavSample::S24: out[i] = static_cast<int16_t>(Le16(raw + 3 * i + 1)); break;
            case WavSample::S32: out[i] = static_cast<int16_t>(Le16(raw + 4 * i + 2)); break;
            case WavSample::F32: {
                float v;
                const uint32_t bitsValue = Le32(raw + 4 * i);
                std::memcpy(&v, &bitsValue, 4);
                // Only NaN differs from itself. It must go before the clamp, which would let it
                // through to an integer conversion with no defined result.
                if (!(v == v))
                    v = 0;
                // Values beyond full scale are cut, not wrapped: 1.5 gives 32767 and -1.5 gives
                // -32767.
                v = std::clamp(v, -1.0f, 1.0f);
                out[i] = static_cast<int16_t>(v * 32767.0f);
                break;
            }
            }
        }
    }

    ByteSource& source_;
    WavSample sample_ = WavSample::S16;
    uint32_t blockAlign_ = 0;
    uint32_t dataStart_ = 0;
    uint64_t framePos_ = 0;
};

// Ogg Vorbis through libvorbisfile's callback interface.
size_t OggRead(void* ptr, size_t size, size_t count, void* ds)
{
    auto* source = static_cast<ByteSource*>(ds);
    const size_t bytes = size * count;
    // A zero size stops here, before the division below. The result counts items, as fread's does,
    // not bytes.
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return 0;
    return source->Read(ptr, static_cast<uint32_t>(bytes)) / size;
}

int OggSeek(void* ds, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<ByteSource*>(ds);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->Tell();
    else if (whence == SEEK_END)
        base = source->Size();
    // Worked out in 64 bits, so that a negative target or one past the end is refused before it is
    // narrowed. The end itself is a legal target.
    const int64_t to = base + offset;
    if (to < 0 || to > source->Size())
        return -1;
    return source->Seek(static_cast<uint32_t>(to)) ? 0 : -1;
}

long OggTell(void* ds) { return static_cast<ByteSource*>(ds)->Tell(); }

// Wraps an OggVorbis_File whose callbacks read source_, so the source must stay alive until the
// destructor has run.
class OggDecoder : public SoundDecoder {
public:
    explicit OggDecoder(ByteSource& source) : source_(source) {}
    ~OggDecoder() override
    {
        // ov_clear is for a file that opened; ov_open_callbacks cleans up after its own failure.
        if (open_)
            ov_clear(&file_);
    }

    bool Open(std::string& error)
    {
        // With no close callback, ov_clear leaves the source to its owner.
        ov_callbacks cb = {OggRead, OggSeek, nullptr, OggTell};
        if (!source_.Seek(0) || ov_open_callbacks(&source_, &file_, nullptr, 0, cb) != 0) {
            error = "not a readable Ogg Vorbis stream";
            return false;
        }
        // Set before the checks below, so that a stream they reject is still cleared by the
        // destructor.
        open_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels < 1 || info->channels > 2) {
            error = "unsupported Ogg Vorbis channel count";
            return false;
        }
        if (info->rate < 1000 || info->rate > 384000) {
            error = "unsupported sample rate";
            return false;
        }
        format_.channels = info->channels;
        format_.rate = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&file_, -1);
        // ov_pcm_total gives a negative code when it cannot tell the length, which becomes 0, the
        // format's mark for unknown.
        format_.frames = total > 0 ? static_cast<uint64_t>(total) : 0;
        if (format_.frames > kMaxDecodedFrames) {
            error = "sound too long";
            return false;
        }
        return true;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        if (failed_ || ended_)
            return 0;
        const int bytesPerFrame = 2 * format_.channels;
        char* dst = reinterpret_cast<char*>(out);
        uint32_t done = 0;
        int holes = 0;
        while (done < frames) {
            int link = 0;
            const int want = static_cast<int>(std::min<uint32_t>(frames - done, 4096) * bytesPerFrame);
            // Asks for little-endian, signed 16-bit samples. One call may give less than wanted,
            // so the loop goes on until the request is filled or the stream ends.
            const long got = ov_read(&file_, dst + size_t(done) * bytesPerFrame, want, 0, 2, 1, &link);
            // A hole is a gap in the data that decoding can step over. Up to 63 are skipped in one
            // call; the 64th falls through and fails the stream.
            if (got == OV_HOLE && ++holes < 64)
                continue;
            if (got < 0) {
                Fail("damaged Ogg Vorbis stream");
                break;
            }
            if (got == 0) {
                ended_ = true;
                break;
            }
            // Chained streams may change format at a link. Frames of another channel count would
            // break the caller's interleaving, so they are not added to done.
            const vorbis_info* info = ov_info(&file_, link);
            if (!info || info->channels != format_.channels) {
                Fail("Ogg Vorbis stream changes its channel count");
                break;
            }
            done += static_cast<uint32_t>(got / bytesPerFrame);
        }
        return done;
    }

    bool Rewind() override
    {
        // Clears only the end mark; a decoder that has failed refuses to rewind.
        ended_ = false;
        return !failed_ && ov_raw_seek(&file_, 0) == 0;
    }

private:
    ByteSource& source_;
    OggVorbis_File file_{};
    bool open_ = false;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<SoundDecoder> OpenWavDecoder(ByteSource& source, std::string& error)
{
    auto d = std::make_unique<WavDecoder>(source);
    if (!d->Open(error))
        return nullptr;
    return d;
}

std::unique_ptr<SoundDecoder> OpenOggDecoder(ByteSource& source, std::string& error)
{
    auto d = std::make_unique<OggDecoder>(source);
    if (!d->Open(error))
        return nullptr;
    return d;
}

std::unique_ptr<SoundDecoder> OpenSoundDecoder(ByteSource& source, std::string& error)
{
    // Only peeks at the content: both Open methods seek back to 0 before they parse.
    char magic[4] = {};
    if (!source.Seek(0) || source.Read(magic, 4) != 4) {
        error = "file too short";
        return nullptr;
    }
    if (!std::memcmp(magic, "RIFF", 4))
        return OpenWavDecoder(source, error);
    if (!std::memcmp(magic, "OggS", 4))
        return OpenOggDecoder(source, error);
    error = "unknown sound file format";
    return nullptr;
}

}  // namespace vk2::plat::sound
