#pragma once
// Cameras that follow entities of the level. The track camera stands at a
// level camera entity and looks at the entity (or one joint of it) that the
// camera entity's aim property names, or along the camera entity's facing
// without one. The angle camera rides along with a tracked entity: its eye
// and target are offsets in the entity's frame, taken from an entry of the
// relative camera set ("cameras/relative_cams.xml").
#include <map>
#include <memory>
#include <string>

#include "app/cameras/view_world.h"
#include "render/camera/camera.h"

namespace vk2 {

// Offsets in the tracked entity's local frame.
struct RelativeCameraEntry {
    Vec3 dist;
    Vec3 focus;
};

class RelativeCameraContainer {
public:
    // Clears the container, then reads the file: root "RelativeCameras",
    // children "Camera" with the attributes Name, Dist and Focus. A repeated
    // name logs "Duplicated camera entry in %s" and keeps the first entry.
    void Load(const char* fileName);
    void Clear();
    const RelativeCameraEntry* Find(const char* name) const;
    size_t Count() const { return m_entries.size(); }

private:
    std::map<std::string, std::unique_ptr<RelativeCameraEntry>> m_entries;
};

class TrackCamera : public rend::Camera {
public:
    int Update() override;
    // Binds the camera to a level camera entity and its aim ("name" or
    // "name:joint"); kNoEntityId does nothing.
    static void SetCameraEntity(TrackCamera* camera, EntityId cameraEntity);
    static void TrackObject(EntityId entity, TrackCamera* camera);

    EntityId cameraEntity = kNoEntityId;
    EntityId trackedEntity = kNoEntityId;
    int boneIndex = 0;
};

class AngleCamera : public rend::Camera {
public:
    int Update() override;
    static void TrackObject(EntityId entity, AngleCamera* camera);

    EntityId trackedEntity = kNoEntityId;
    const RelativeCameraEntry* relative = nullptr;
    int boneIndex = 0;
};

}  // namespace vk2
