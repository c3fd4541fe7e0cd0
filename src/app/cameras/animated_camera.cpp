/*
 * Plays recorded camera moves and supplies an orthographic camera. LoadFromChunk checks a whole
 * record into locals and only then fills the camera, so a refused record leaves it as it was.
 * Update reads the four key tracks at one shared fraction of the duration, writes position,
 * target, up and field of view, and marks the camera dirty; it does not advance the time itself.
 * The orthographic camera has its own projection and frustum and stores its width and height
 * behind the base camera's saved data.
 */
#include "app/cameras/animated_camera.h"

#include <cmath>
#include <cstring>

#include "core/kernel/logger.h"
#include "render/camera/camera_math.h"
#include "render/commands/global_params.h"

namespace vk2 {

namespace {

constexpr float kRecordedAspect = 1.3333334f;

void PutFloat(std::vector<uint8_t>* image, float f) {
    const auto* p = reinterpret_cast<const uint8_t*>(&f);
    image->insert(image->end(), p, p + 4);
}

// On a short image the value and the position stay untouched, so OrthoCamera::Load, which ignores
// the result, keeps its old size. Comparing the sizes first stops the unsigned subtraction from
// wrapping.
bool TakeFloat(const std::vector<uint8_t>& image, size_t* pos, float* out) {
    if (image.size() < *pos || image.size() - *pos < 4) return false;
    std::memcpy(out, image.data() + *pos, 4);
    *pos += 4;
    return true;
}

// A bounded reader over one record.
struct RecordReader {
    const uint8_t* data;
    uint64_t size;
    uint64_t pos = 0;

    bool U32(uint32_t* out) {
        if (size - pos < 4 || pos > size) return false;
        std::memcpy(out, data + pos, 4);
        pos += 4;
        return true;
    }
    bool Floats(float* out, uint64_t count) {
        // Dividing what is left by 4, rather than multiplying count, keeps a huge count from
        // overflowing.
        if (pos > size || (size - pos) / 4 < count) return false;
        std::memcpy(out, data + pos, count * 4);
        pos += count * 4;
        return true;
    }
};

bool AllFinite(const float* f, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(f[i])) return false;
    return true;
}

// A block: its size word must be count x keyBytes, and the keys must lie
// inside the record and be finite.
template <typename Key>
bool ReadBlock(RecordReader& reader, uint32_t count, std::vector<Key>* out) {
    constexpr uint64_t keyBytes = sizeof(Key);
    uint32_t size = 0;
    // The product is taken in 64 bits: with 16-byte keys a count of 0x10000001 would wrap to 16 in
    // 32 bits and match a small block.
    if (!reader.U32(&size) || uint64_t(size) != uint64_t(count) * keyBytes) return false;
    // Checked before the resize, so a false count cannot cause a huge allocation.
    if (reader.pos > reader.size || reader.size - reader.pos < uint64_t(size)) return false;
    out->resize(count);
    if (count && !reader.Floats(reinterpret_cast<float*>(out->data()), uint64_t(count) * (keyBytes / 4)))
        return false;
    return AllFinite(reinterpret_cast<const float*>(out->data()), size_t(count) * (keyBytes / 4));
}

// The track's value at e: along the segment of the first key at or after
// e (scanning from key 1), extrapolating before the first key; the rest
// value past the last key or with fewer than two keys. A segment of equal
// times gives its later key.
template <typename Key, int N>
void EvaluateTrack(const std::vector<Key>& keys, float e, const float rest[N], float out[N]) {
    for (int c = 0; c < N; ++c) out[c] = rest[c];
    if (keys.size() < 2) return;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (!(keys[i].time >= e)) continue;
        // The values are read as floats lying directly behind time, so a key type must keep its N
        // values there.
        const float* a = &keys[i - 1].time + 1;
        const float* b = &keys[i].time + 1;
        const float span = keys[i].time - keys[i - 1].time;
        // Reached only for the first two keys: a later segment is picked when its earlier key lies
        // before e and its later one does not, so those times differ.
        if (span == 0.0f) {
            for (int c = 0; c < N; ++c) out[c] = b[c];
            return;
        }
        // Before the first key k is negative: with keys at 0.2 and 0.6 holding 10 and 30, e = 0
        // gives k = -0.5 and the value 0.
        const float k = (e - keys[i - 1].time) / span;
        for (int c = 0; c < N; ++c) out[c] = a[c] + (b[c] - a[c]) * k;
        return;
    }
}

}  // namespace

// --- OrthoCamera ------------------------------------------------------------------

void OrthoCamera::Apply() {
    Camera::Apply();
    rend::GlobalFarPlane() = 1.0f;
}

void OrthoCamera::Save(std::vector<uint8_t>* image) const {
    Camera::Save(image);
    PutFloat(image, width);
    PutFloat(image, height);
}

void OrthoCamera::Load(const std::vector<uint8_t>& image, size_t* pos) {
    Camera::Load(image, pos);
    TakeFloat(image, pos, &width);
    TakeFloat(image, pos, &height);
}

Matrix44* OrthoCamera::GetProjectionMatrix(Matrix44* out) const {
    std::memset(out->m, 0, sizeof(out->m));
    out->m[0][0] = 2.0f / width;
    out->m[1][1] = 2.0f / height;
    // Depth runs from 0 at nearZ to 1 at farZ: with 1 and 101 the two terms are 0.01 and -0.01.
    // The planes must differ.
    out->m[2][2] = 1.0f / (farZ - nearZ);
    out->m[3][2] = nearZ / (nearZ - farZ);
    out->m[3][3] = 1.0f;
    return out;
}

void OrthoCamera::UpdateFrustum() {
    Matrix44 view;
    GetViewMatrix(&view);
    frustum.SetOrthographic(position, view, width, height, nearZ, farZ);
}

// --- AnimatedCamera ---------------------------------------------------------------

bool AnimatedCamera::LoadFromChunk(const void* record, const char* fileName, AnimatedCamera* camera,
                                   uint32_t entrySize) {
    const char* shownName = fileName ? fileName : "";
    auto corrupted = [&] {
        VK2_ERROR("Camera '%s' animations chunk corrupted", shownName);
        return false;
    };
    if (!record || !camera || entrySize < kCameraRecordHeaderBytes) return corrupted();
    const auto* bytes = static_cast<const uint8_t*>(record);
    RecordReader reader{bytes, entrySize};

    char nameBytes[32];
    std::memcpy(nameBytes, bytes, 32);
    nameBytes[31] = 0;  // a name without its terminator is cut at 31
    float header[10];  // duration, rest position, target, up, fov, aspect
    std::memcpy(header, bytes + 32, sizeof(header));
    uint32_t counts[4];
    std::memcpy(counts, bytes + 80, sizeof(counts));
    const float duration = header[0];
    if (!std::isfinite(duration) || duration < 0.0f || !AllFinite(header + 1, 9)) return corrupted();

    reader.pos = kCameraRecordHeaderBytes;
    std::vector<CameraKey> position, target, up;
    std::vector<CameraFovKey> fov;
    // The blocks are read in their stored order, and bytes left over after the last one also fail
    // the record.
    if (!ReadBlock(reader, counts[0], &position) || !ReadBlock(reader, counts[1], &target) ||
        !ReadBlock(reader, counts[2], &up) || !ReadBlock(reader, counts[3], &fov) || reader.pos != reader.size)
        return corrupted();

    camera->name.Assign(nameBytes);
    camera->duration = duration;
    camera->restPosition = {header[1], header[2], header[3]};
    camera->restTarget = {header[4], header[5], header[6]};
    camera->restUp = {header[7], header[8], header[9]};
    camera->positionKeys = std::move(position);
    camera->targetKeys = std::move(target);
    camera->upKeys = std::move(up);
    camera->fovKeys = std::move(fov);
    camera->position = camera->restPosition;
    camera->target = camera->restTarget;
    camera->SetUpVector(camera->restUp);
    camera->SetHorizontalFov(2.0f * std::atan(std::tan(camera->restFov / 2.0f) * kRecordedAspect));
    return true;
}

int AnimatedCamera::Update() {
    // The loader accepts a duration of 0. With a time of 0 or more the quotient is then NaN or
    // infinite, no key time reaches it, and the tracks give their rest values, as they do when not
    // playing.
    const float e = playing ? time / duration : 0.0f;
    static const std::vector<CameraKey> kNoKeys;
    static const std::vector<CameraFovKey> kNoFovKeys;
    const float restP[3] = {restPosition.x, restPosition.y, restPosition.z};
    const float restT[3] = {restTarget.x, restTarget.y, restTarget.z};
    const float restU[3] = {restUp.x, restUp.y, restUp.z};
    float p[3], t[3], u[3], f[1];
    EvaluateTrack<CameraKey, 3>(playing ? positionKeys : kNoKeys, e, restP, p);
    EvaluateTrack<CameraKey, 3>(playing ? targetKeys : kNoKeys, e, restT, t);
    EvaluateTrack<CameraKey, 3>(playing ? upKeys : kNoKeys, e, restU, u);
    EvaluateTrack<CameraFovKey, 1>(playing ? fovKeys : kNoFovKeys, e, &restFov, f);
    position = {p[0], p[1], p[2]};
    target = {t[0], t[1], t[2]};
    up = Vec3{u[0], u[1], u[2]}.GetNormalized();
    // Treats the track's angle as vertical at 4:3 and keeps the horizontal view on other aspects:
    // 60 degrees has a horizontal half-angle tangent of about 0.770, which at 16:9 gives about
    // 46.8 degrees. At 4:3 it stays 60.
    fov = 2.0f * std::atan(std::tan(f[0] / 2.0f) * kRecordedAspect / aspect);
    dirty = 1;
    return 0;
}

}  // namespace vk2
