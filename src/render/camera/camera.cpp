/*
 * Derives view, projection and orientation matrices from a camera's position, target, up vector
 * and lens values, and moves the camera by changing those fields. Matrices are computed afresh on
 * each request, and Apply writes them to the render stacks. The moving and turning methods set
 * dirty but leave the stored frustum as it was; UpdateFrustum rebuilds it from the current fields.
 * Save and Load must keep the same field order.
 */
#include "render/camera/camera.h"

#include <cmath>
#include <cstring>

#include "render/camera/camera_math.h"
#include "render/commands/global_params.h"
#include "render/commands/tracked_states.h"

namespace vk2::rend {

namespace {

void Put(std::vector<uint8_t>* image, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    image->insert(image->end(), p, p + n);
}

bool Take(const std::vector<uint8_t>& image, size_t* pos, void* out, size_t n) {
    // Compares by subtraction so that a large n cannot overflow the sum. With 10 bytes, position 8
    // and n = 4, only 2 remain, so it fails and changes neither out nor the position.
    if (image.size() < *pos || image.size() - *pos < n) return false;
    std::memcpy(out, image.data() + *pos, n);
    *pos += n;
    return true;
}

// The view volume as 244 bytes: planes, corner bytes, corners, apex, plane
// mask, zero padding.
void FrustumToBytes(const Frustum& f, uint8_t out[kCameraFrustumImageBytes]) {
    // Clearing first gives the unused tail fixed bytes, so equal frustums give equal images.
    std::memset(out, 0, kCameraFrustumImageBytes);
    size_t o = 0;
    for (const Plane& p : f.planes) {
        std::memcpy(out + o, &p, sizeof(float) * 4);
        o += 16;
    }
    std::memcpy(out + o, f.cornerBytes, sizeof(f.cornerBytes));
    o += sizeof(f.cornerBytes);
    for (const Vec3& c : f.corners) {
        std::memcpy(out + o, &c, 12);
        o += 12;
    }
    std::memcpy(out + o, &f.apex, 12);
    o += 12;
    std::memcpy(out + o, &f.planeMask, 4);
}

void FrustumFromBytes(const uint8_t in[kCameraFrustumImageBytes], Frustum* f) {
    size_t o = 0;
    for (Plane& p : f->planes) {
        std::memcpy(&p, in + o, sizeof(float) * 4);
        o += 16;
    }
    std::memcpy(f->cornerBytes, in + o, sizeof(f->cornerBytes));
    o += sizeof(f->cornerBytes);
    for (Vec3& c : f->corners) {
        std::memcpy(&c, in + o, 12);
        o += 12;
    }
    std::memcpy(&f->apex, in + o, 12);
    o += 12;
    std::memcpy(&f->planeMask, in + o, 4);
}

Matrix44 AxisRotation(const Vec3& axis, float angle) {
    Matrix44 r;
    r.SetRotationAxis(axis, angle);
    return r;
}

}  // namespace

// The frustum image copies planes as raw 16-byte blocks, which padding or another member would
// break.
static_assert(sizeof(Plane) == 16, "a plane is four floats");

void Camera::Apply() {
    Matrix44 m;
    GetProjectionMatrix(&m);
    // Replaces the top of the stack without pushing, so a caller who needs the previous matrix has
    // to save it beforehand.
    ProjStack().Top() = m;
    MarkGlobalParamsDirty((1u << 1) | (1u << 4) | (1u << 9));
    GetViewMatrix(&m);
    ViewStack().Top() = m;
    MarkGlobalParamsDirty((1u << 0) | (1u << 1) | (1u << 2));
    GlobalFarPlane() = farZ;
}

// Appends 297 bytes: 16 for the four lens values, 36 for three vectors, 244 for the frustum and 1
// for the flag. The dirty mark is not stored.
void Camera::Save(std::vector<uint8_t>* image) const {
    Put(image, &aspect, 4);
    Put(image, &fov, 4);
    Put(image, &nearZ, 4);
    Put(image, &farZ, 4);
    for (const Vec3* v : {&position, &target, &up}) {
        const float xyz[3] = {v->x, v->y, v->z};
        Put(image, xyz, 12);
    }
    uint8_t f[kCameraFrustumImageBytes];
    FrustumToBytes(frustum, f);
    Put(image, f, sizeof(f));
    Put(image, &skipPortals, 1);
}

// A field that does not fit in the remaining bytes keeps its old value, and no failure is
// reported. The camera is marked dirty either way.
void Camera::Load(const std::vector<uint8_t>& image, size_t* pos) {
    Take(image, pos, &aspect, 4);
    Take(image, pos, &fov, 4);
    Take(image, pos, &nearZ, 4);
    Take(image, pos, &farZ, 4);
    for (Vec3* v : {&position, &target, &up}) {
        float xyz[3];
        if (Take(image, pos, xyz, 12)) *v = {xyz[0], xyz[1], xyz[2]};
    }
    uint8_t f[kCameraFrustumImageBytes];
    if (Take(image, pos, f, sizeof(f))) FrustumFromBytes(f, &frustum);
    Take(image, pos, &skipPortals, 1);
    dirty = 1;
}

Matrix44* Camera::GetViewMatrix(Matrix44* out) const { return MatrixLookAt(position, up, target, out); }

Matrix44* Camera::GetInverseViewMatrix(Matrix44* out) const {
    Matrix44 view;
    GetViewMatrix(&view);
    return MatrixInverse(view, out);
}

Matrix44* Camera::GetProjectionMatrix(Matrix44* out) const {
    return MatrixPerspective(out, fov, aspect, nearZ, farZ);
}

void Camera::UpdateFrustum() {
    Matrix44 view;
    GetViewMatrix(&view);
    frustum.SetPerspective(position, view, fov, aspect, nearZ, farZ);
}

// Takes over the frustum together with the dirty mark, so the copy is exactly as up to date as its
// source.
void Camera::CopyFrom(const Camera& other) {
    aspect = other.aspect;
    fov = other.fov;
    nearZ = other.nearZ;
    farZ = other.farZ;
    position = other.position;
    target = other.target;
    up = other.up;
    skipPortals = other.skipPortals;
    dirty = other.dirty;
    frustum = other.frustum;
}

void Camera::SetUpVector(const Vec3& v) {
    up = v.GetNormalized();
    dirty = 1;
}

void Camera::SetHorizontalFov(float horizontal) {
    // The stored angle is vertical, in radians. For 90 degrees across at aspect 4/3, tan(45) /
    // 1.333 = 0.75, which gives about 73.7 degrees. Aspect must be set first; changing it later
    // does not adjust fov.
    fov = 2.0f * std::atan(std::tan(horizontal / 2.0f) / aspect);
    dirty = 1;
}

void Camera::Transform(const Matrix44& m) {
    position = m.TransformPoint(position);
    target = m.TransformPoint(target);
    // Up is a direction, so it takes no translation, and normalising removes any scale in the
    // matrix.
    up = m.TransformVector(up).GetNormalized();
    dirty = 1;
}

Vec3 Camera::GetViewDirection() const { return (target - position).GetNormalized(); }

Matrix44* Camera::GetOrientation(Matrix44* out) const {
    Vec3 d = (target - position).GetNormalized();
    // Up need not be perpendicular to the view, as the second cross product corrects it, but it
    // must not be parallel: the first product would then be zero and give no right axis.
    Vec3 right = up.Cross(d).GetNormalized();
    Vec3 u = d.Cross(right);
    *out = Matrix44{};
    out->SetRow(0, right, 0.0f);
    out->SetRow(1, u, 0.0f);
    out->SetRow(2, d, 0.0f);
    out->SetRow(3, Vec3{0, 0, 0}, 1.0f);
    return out;
}

void Camera::MoveLocal(const Vec3& v) {
    Matrix44 o;
    GetOrientation(&o);
    Vec3 step = o.TransformVector(v);
    position += step;
    // Eye and target take the same step, so direction and distance stay unchanged.
    target += step;
    dirty = 1;
}

// Refuses a step longer than the distance that would remain. At distance 10, a step of 4 straight
// ahead leaves 6 and is taken; a step of 6 leaves 4 and changes nothing.
void Camera::MoveEye(const Vec3& v) {
    Matrix44 o;
    GetOrientation(&o);
    Vec3 step = o.TransformVector(v);
    Vec3 moved = position + step;
    // The eye never passes the target.
    if (step.LengthSq() > (moved - target).LengthSq()) return;
    position = moved;
    dirty = 1;
}

// The eye stays and the target swings around it at the same distance. Up is replaced by the
// rotated orientation's own, perpendicular one.
void Camera::TurnLocal(const Vec3& axis, float angle) {
    Matrix44 o;
    GetOrientation(&o);
    float d = (target - position).Length();
    Matrix44 m = Matrix44::Multiply(AxisRotation(axis, angle), o);
    up = m.GetRow(1);
    target = position + m.GetRow(2) * d;
    dirty = 1;
}

void Camera::TurnWorld(const Vec3& axis, float angle) {
    Matrix44 r = AxisRotation(axis, angle);
    up = r.TransformVector(up);
    // Only the offset from the eye is rotated, so the eye stays where it is.
    target = position + r.TransformVector(target - position);
    dirty = 1;
}

void Camera::OrbitLocal(const Vec3& axis, float angle) {
    Matrix44 o;
    GetOrientation(&o);
    float d = (target - position).Length();
    Matrix44 m = Matrix44::Multiply(AxisRotation(axis, angle), o);
    up = m.GetRow(1);
    // Row 2 points from eye to target, hence the minus: with the target at the origin, distance 5
    // and direction (0, 0, 1), the eye lands at (0, 0, -5).
    position = target - m.GetRow(2) * d;
    dirty = 1;
}

// Shared by OrbitWorld and OrbitQuat. The matrix must be a pure rotation, since any scale would
// change the distance to the target.
void Camera::OrbitWith(const Matrix44& r) {
    up = r.TransformVector(up);
    position = target - r.TransformVector(target - position);
    dirty = 1;
}

void Camera::OrbitWorld(const Vec3& axis, float angle) { OrbitWith(AxisRotation(axis, angle)); }

void Camera::OrbitQuat(const Quat& q) { OrbitWith(Matrix44::FromQuat(q)); }

}  // namespace vk2::rend
