#pragma once
// The base class of every camera: projection parameters, eye, target and up
// vector; it builds the view and projection matrices in the left-handed,
// row-vector convention of the render system, loads them into the render
// state, keeps a cached view volume for culling and writes itself into save
// images.
#include <cstdint>
#include <vector>

#include "core/math/frustum.h"
#include "core/math/matrix44.h"
#include "core/math/quat.h"
#include "core/math/vec3.h"

namespace vk2::rend {

// Bytes of the view volume in a camera's save image.
constexpr uint32_t kCameraFrustumImageBytes = 244;
// Bytes of the whole base image: 4 floats, 3 vectors, the frustum, skipPortals.
constexpr uint32_t kCameraImageBytes = 16 + 36 + kCameraFrustumImageBytes + 1;

class Camera {
public:
    Camera() = default;
    virtual ~Camera() = default;

    // Copies the projection, then the view matrix over the tops of the render
    // state's stacks (depths unchanged) and stores the far plane.
    virtual void Apply();
    virtual int Update() { return 0; }
    // The save image is a growable byte buffer with a read position; the
    // game's save image joins here when it exists.
    virtual void Save(std::vector<uint8_t>* image) const;
    // Reads each field only while the image holds enough bytes for it; dirty := 1.
    virtual void Load(const std::vector<uint8_t>& image, size_t* readPosition);
    virtual Matrix44* GetViewMatrix(Matrix44* out) const;
    virtual Matrix44* GetInverseViewMatrix(Matrix44* out) const;
    virtual Matrix44* GetProjectionMatrix(Matrix44* out) const;
    virtual void UpdateFrustum();

    // Copies every base field of the other camera (projection, eye, target,
    // up, the two flag bytes and the view volume), not its class.
    void CopyFrom(const Camera& other);
    void SetUpVector(const Vec3& v);
    void SetHorizontalFov(float horizontal);
    void Transform(const Matrix44& m);
    Vec3 GetViewDirection() const;
    Matrix44* GetOrientation(Matrix44* out) const;
    void MoveLocal(const Vec3& v);
    void MoveEye(const Vec3& v);
    void TurnLocal(const Vec3& axis, float angle);
    void TurnWorld(const Vec3& axis, float angle);
    void OrbitLocal(const Vec3& axis, float angle);
    void OrbitWorld(const Vec3& axis, float angle);
    void OrbitQuat(const Quat& q);

    float aspect = 1.3333334f;
    float fov = 0.7853982f;
    float nearZ = 1.0f;
    float farZ = 2000.0f;
    Vec3 position{0, 0, 0};
    Vec3 target{1, 0, 0};
    Vec3 up{0, 1, 0};
    uint8_t skipPortals = 0;
    uint8_t dirty = 1;
    Frustum frustum;

private:
    void OrbitWith(const Matrix44& r);
};

}  // namespace vk2::rend
