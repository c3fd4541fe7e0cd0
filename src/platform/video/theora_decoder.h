#pragma once
// Ogg Theora video through libogg and libtheora: the headers of the first
// Theora stream of an Ogg file read through callbacks, then its frames one
// by one converted from Y'CbCr (4:2:0, 4:2:2 or 4:4:4, the picture region
// only) to 32-bit BGRA rows, bottom row first. Other streams are passed
// over (a Vorbis stream is noted). One thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vk2::plat {

struct VideoSource {
    void* user = nullptr;
    // Bytes read into the buffer, 0 at the end, negative on a read error.
    int (*read)(void* user, void* buffer, int bytes) = nullptr;
};

class TheoraDecoder {
public:
    enum class OpenResult { kOk, kReadFailed, kNoTheora, kBadHeaders };

    TheoraDecoder();
    ~TheoraDecoder();
    TheoraDecoder(const TheoraDecoder&) = delete;
    TheoraDecoder& operator=(const TheoraDecoder&) = delete;

    OpenResult Open(const VideoSource& source);
    // The picture region's size.
    int Width() const;
    int Height() const;
    // Seconds per frame (1/25 when the stream does not say).
    double FrameDuration() const;
    bool HasVorbis() const;

    // The next frame into `bgra` (exactly Width() x Height() x 4 bytes are
    // written; a smaller buffer is refused). False at the end of the stream
    // or at damage that ends it.
    bool NextFrame(uint8_t* bgra, size_t bytes);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The conversion alone, for one plane set (for tests and the decoder).
struct YCbCrPlanes {
    const uint8_t* y;
    int yStride;
    const uint8_t* cb;
    const uint8_t* cr;
    int cStride;
    int xShift, yShift;  // 1 for a halved chroma axis
};
void ConvertYCbCrToBgra(const YCbCrPlanes& planes, int picX, int picY, int width, int height, uint8_t* bgra);

}  // namespace vk2::plat
