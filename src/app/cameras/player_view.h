#pragma once
// The player view: what acts on what the player sees rather than on the
// world. Full-screen fades and flashes, camera shakes that the frame's
// camera step adds to the active camera, particle effects attached to the
// camera (the driving effects chosen by the ground under the player, the
// level's environment settings and the material under the wheels, and
// effects game code attaches), and screen blobs: short-lived textured
// overlays described in "scripts\ScreenBlobs.lua" that fade out over their
// lifetime, at most 8 at once.
//
// One global object; game code, cinematics and console commands reach it
// through the interface of 19 operations.
#include <cstdint>
#include <vector>

#include "app/cameras/view_world.h"
#include "core/math/matrix44.h"
#include "core/math/vec3.h"
#include "core/text/fixed_string.h"

namespace vk2::rend {
struct MaterialInstance;
struct Texture;
}  // namespace vk2::rend

namespace vk2 {

struct FadeColor {
    float r = 0, g = 0, b = 0, a = 0;
};

class PlayerViewInterface {
public:
    virtual ~PlayerViewInterface() = default;
    virtual void SaveRuntime(std::vector<uint8_t>* image) const = 0;
    virtual void LoadRuntime(const std::vector<uint8_t>& image, size_t* readPosition) = 0;
    virtual void FadeScreen(const FadeColor& colour, float time) = 0;
    virtual void FlashScreen(const FadeColor& colour, float time) = 0;
    virtual void AddShake(const Vec3& position, float radius, float amplitude, float frequency, float duration,
                          int32_t id) = 0;
    virtual void AddShakeIfIdle(const Vec3& position, float radius, float amplitude, float frequency,
                                float duration, int32_t id) = 0;
    // Takes four 32-bit values and does nothing; no caller is known.
    virtual void Unused(uint32_t, uint32_t, uint32_t, uint32_t) = 0;
    virtual void Reset() = 0;
    // Total offset and roll in radians.
    virtual void GetShake(Vec3* offset, float* roll) const = 0;
    virtual void Update(const Vec3& listener, float frameTime, const Matrix44& cameraWorld) = 0;
    virtual void Render() = 0;
    virtual void AttachCameraEffect(int index, EntityId entity) = 0;
    virtual void DetachCameraEffects() = 0;
    virtual void AttachScreenEffect(int index, EntityId entity) = 0;
    virtual void DetachScreenEffects() = 0;
    virtual void SetScreenEffectMaterial(int material) = 0;
    virtual void AddScreenBlob(const char* name, float delay, float scale) = 0;
    virtual void ClearScreenBlobs() = 0;
};

class PlayerView : public PlayerViewInterface {
public:
    static constexpr int kMaxShakes = 32;
    static constexpr int kEffectSlots = 4;
    static constexpr int kBlobSlots = 8;
    static constexpr int kMaxBlobTextures = 32;
    static constexpr int kBlobQueueSize = 8;
    static constexpr const char* kBlobScript = "scripts\\ScreenBlobs.lua";
    static constexpr const char* kOverlayPattern = "postEffects\\overlay";

    struct Shake {
        float start = 0, end = 0, duration = 0, nextJitter = 0;
        float amplitude = 0, frequency = 0;
        Vec3 position;
        float radius = 0;
        int32_t id = -1;
        Vec3 jitter;
        float jitterRoll = 0;
    };
    struct BlobTexture {
        FixedString<251> name;
        rend::Texture* texture = nullptr;
    };
    struct BlobSlot {
        rend::Texture* texture = nullptr;
        float uScale = 0, vScale = 0, end = 0, start = 0;
    };
    struct QueuedBlob {
        FixedString<35> name;
        float delay = 0, scale = 0;
    };

    PlayerView();
    ~PlayerView() override;
    PlayerView(const PlayerView&) = delete;
    PlayerView& operator=(const PlayerView&) = delete;

    // Creates the overlay material instance, runs the blob script and loads
    // the blob textures.
    void Init();
    // Reset, then releases the blob textures and the overlay instance.
    void Shutdown();
    void LoadBlobTextures();
    // Starts a blob at once (at most one every 0.15 s).
    void AddScreenBlob(const char* name, float scale);

    void SaveRuntime(std::vector<uint8_t>* image) const override;
    void LoadRuntime(const std::vector<uint8_t>& image, size_t* readPosition) override;
    void FadeScreen(const FadeColor& colour, float time) override;
    void FlashScreen(const FadeColor& colour, float time) override;
    void AddShake(const Vec3& position, float radius, float amplitude, float frequency, float duration,
                  int32_t id) override;
    void AddShakeIfIdle(const Vec3& position, float radius, float amplitude, float frequency, float duration,
                        int32_t id) override;
    void Unused(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void Reset() override;
    void GetShake(Vec3* offset, float* roll) const override;
    void Update(const Vec3& listener, float frameTime, const Matrix44& cameraWorld) override;
    void Render() override;
    void AttachCameraEffect(int index, EntityId entity) override;
    void DetachCameraEffects() override;
    void AttachScreenEffect(int index, EntityId entity) override;
    void DetachScreenEffects() override;
    void SetScreenEffectMaterial(int material) override { screenEffectMaterial = material; }
    void AddScreenBlob(const char* name, float delay, float scale) override;
    void ClearScreenBlobs() override;

    // State, in the order the save image and the tests read it.
    int shakeCount = 0;
    Shake shakes[kMaxShakes];
    Vec3 totalShakeOffset;
    float totalShakeRoll = 0;  // degrees
    float exclusiveShakeTimer = -1;
    FadeColor fadeCurrent, fadeTarget, fadeStart;
    float fadeRemaining = -1;
    float fadeInverseTime = 0;
    int32_t fadeFrames = 0;
    EntityId cameraEffects[kEffectSlots];
    EntityId surroundEffect = kNoEntityId;
    EntityId areaEffect = kNoEntityId;
    EntityId areaEffect2 = kNoEntityId;
    EntityId screenEffects[kEffectSlots];
    EntityId screenEffect = kNoEntityId;
    int32_t screenEffectMaterial = -1;

    BlobSlot blobs[kBlobSlots];
    float lastBlobTime = 0;
    rend::MaterialInstance* overlay = nullptr;
    int blobTextureCount = 0;
    BlobTexture blobTextures[kMaxBlobTextures];
    int blobQueueCount = 0;
    QueuedBlob blobQueue[kBlobQueueSize];

private:
    void DrawFade();
    void RunBlobQueue();
    void DrawBlobs();
    void UpdateEffects(const Matrix44& cameraWorld);
    rend::Texture* FindBlobTexture(const char* reducedName) const;
};

// The one player view of the program.
PlayerView& GetPlayerView();

}  // namespace vk2
