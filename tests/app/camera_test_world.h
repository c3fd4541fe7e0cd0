/*
 * Answers the camera code's world queries from plain public fields, so a test builds a scene by
 * assigning to them. Queries read those fields as they stand at the call, while the setters record
 * what they were given, as the last listener vectors with a call count or as text lines, for the
 * test to compare afterwards. The sphere sweep and the line trace share one plane test, Crossing,
 * and ignore their unnamed arguments.
 */
#pragma once
// The camera manager's test world: the entity basics of FakeViewWorld plus
// players, vehicles, a listener record, a wrap rectangle, pieces and walls
// (planes the sweeps and rays stop at), and a board.
#include <map>
#include <vector>

#include "app/cameras/camera_world.h"
#include "fake_view_world.h"

namespace vk2::test {

class TestCameraWorld : public CameraWorld {
public:
    // A wall: the plane x = wallX, hit by anything crossing it.
    bool hasWall = false;
    float wallX = 0;
    bool logic = true;
    EntityId players[2] = {kNoEntityId, kNoEntityId};
    std::map<EntityId, CameraVehicle> vehicles;
    std::vector<Vec3> characters;
    bool hasWrap = false;
    WrapRect wrap;
    Vec3 listenerPos, listenerForward;
    int listenerCalls = 0;
    std::vector<std::string> pieces;
    std::map<EntityId, Vec3> facings;

    bool HasGameLogic() const override { return logic; }
    // The index is not checked, so i must be 0 or 1.
    EntityId GetPlayerCharacter(int i) const override { return players[i]; }
    void GetCharacterPositions(std::vector<Vec3>* out) const override { *out = characters; }
    Vec3 GetFacing(EntityId id) const override {
        auto it = facings.find(id);
        return it == facings.end() ? Vec3{0, 0, 1} : it->second;
    }
    bool GetVehicle(EntityId id, CameraVehicle* out) const override {
        auto it = vehicles.find(id);
        if (it == vehicles.end()) return false;
        *out = it->second;
        return true;
    }
    bool Crossing(const Vec3& a, const Vec3& d, float* f) const {
        // Motion parallel to the wall counts as a miss, which also avoids a division by zero.
        if (!hasWall || d.x == 0) return false;
        float t = (wallX - a.x) / d.x;
        if (t < 0 || t > 1) return false;
        *f = t;
        return true;
    }
    bool SweepSphere(const Vec3& a, const Vec3& d, float r, int, uint32_t, EntityId, float* f) const override {
        // The sphere stops r before the wall.
        Vec3 lead = d.GetNormalized() * r;
        if (!Crossing(a, d + lead, f)) return false;
        *f = std::max(0.0f, (wallX - a.x - lead.x) / d.x);
        return true;
    }
    bool TraceLine(const Vec3& a, const Vec3& b, int, uint32_t, EntityId, Vec3* hit, float* dist) const override {
        float f;
        if (!Crossing(a, b - a, &f)) return false;
        *hit = a + (b - a) * f;
        *dist = (b - a).Length() * f;
        return true;
    }
    void SetListener(const Vec3& p, const Vec3& f, const Vec3&, const Vec3&) override {
        listenerPos = p;
        listenerForward = f;
        ++listenerCalls;
    }
    bool GetWrapRect(WrapRect* r) const override {
        *r = wrap;
        return hasWrap;
    }
    void SetBattlePieceInput(int player, float lx, float ly, float rx, float ry) override {
        pieces.push_back("battle " + std::to_string(player) + " " + Fmt(lx) + " " + Fmt(ly) + " " + Fmt(rx) + " " +
                         Fmt(ry));
    }
    void SetRunnerPieceInput(int player, float lx, float ly) override {
        pieces.push_back("runner " + std::to_string(player) + " " + Fmt(lx) + " " + Fmt(ly));
    }
    // Two decimals keep the recorded lines free of float noise: 0.5 reads "0.50".
    static std::string Fmt(float v) {
        char b[32];
        std::snprintf(b, sizeof(b), "%.2f", v);
        return b;
    }
};

}  // namespace vk2::test
