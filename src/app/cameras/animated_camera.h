#pragma once
// Cameras of the camera manager around the camera base: the orthographic
// camera (a width and a height in place of the field of view) and the
// animated camera, which replays a recorded path (key tracks of eye,
// target, up vector and field of view) read from a camera file (".cam", a
// chunk file of type "CAMERAS" whose entries of type 3 hold one camera
// record each).
#include <cstdint>
#include <vector>

#include "core/text/fixed_string.h"
#include "render/camera/camera.h"

namespace vk2 {

// Chunk entry type of a camera record.
constexpr uint32_t kCameraChunkType = 3;
// Bytes of the record header before the position block's size word.
constexpr uint32_t kCameraRecordHeaderBytes = 112;

class OrthoCamera : public rend::Camera {
public:
    // As the base, but the far-plane value for the shaders is 1.
    void Apply() override;
    // The base image followed by width and height.
    void Save(std::vector<uint8_t>* image) const override;
    void Load(const std::vector<uint8_t>& image, size_t* readPosition) override;
    // Left-handed orthographic: m00 2/w, m11 2/h, m22 1/(far - near),
    // m32 near/(near - far), m33 1.
    Matrix44* GetProjectionMatrix(Matrix44* out) const override;
    void UpdateFrustum() override;

    float width = 800.0f;
    float height = 600.0f;
};

struct CameraKey {
    float time, x, y, z;
};
struct CameraFovKey {
    float time, fov;
};

class AnimatedCamera : public rend::Camera {
public:
    // Evaluates the tracks at time / duration (rest values while not playing).
    int Update() override;
    // An animated camera is not stored in save games.
    void Save(std::vector<uint8_t>*) const override {}
    void Load(const std::vector<uint8_t>&, size_t*) override {}

    // Fills a freshly constructed camera from one record of entrySize bytes.
    // A record whose block sizes, bounds or values do not hold logs "Camera
    // '%s' animations chunk corrupted" (the file name) and leaves the camera
    // with its defaults.
    static bool LoadFromChunk(const void* record, const char* fileName, AnimatedCamera* camera,
                              uint32_t entrySize);

    uint8_t playing = 0;
    float time = 0.0f;
    float duration = 0.0f;
    float speed = 1.0f;
    uint8_t loop = 0;
    FixedString<35> name;
    Vec3 restPosition{0, 0, 10};
    Vec3 restTarget{0, 0, 0};
    Vec3 restUp{0, 1, 0};
    float restFov = 0.7853982f;
    std::vector<CameraKey> positionKeys;
    std::vector<CameraKey> targetKeys;
    std::vector<CameraKey> upKeys;
    std::vector<CameraFovKey> fovKeys;
};

}  // namespace vk2
