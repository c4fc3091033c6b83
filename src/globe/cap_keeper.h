#pragma once
// Keeps the globe's cap current for the camera: the first cap is built in place, later ones
// on a worker when the focus, altitude or ground under the focus has moved far enough. When no
// worker thread can be started the installed cap stays and the next update tries again.

#include <cstdint>
#include <optional>

#include "camera/camera.h"
#include "globe/cap_worker.h"

namespace vesk::globe {

// Eye, altitude and field of view the cap is built for.
struct ViewPose {
    DVec3 eye{0.0};
    double altitude_m = 0.0;
    float fov_y = 0.0f;
};

// Orbit: the orbit distance; pose: height above the ground, at least 1,000 m.
ViewPose view_pose(const Camera& camera);

class CapKeeper {
public:
    explicit CapKeeper(CapBuilder builder = standard_cap_builder(), ThreadStart start = start_thread)
        : builder_(std::move(builder)), start_(std::move(start)) {}

    // Returns the newly installed cap when one was installed (its vertices go to the GPU).
    const GlobeCap* update(const TerrainRef& terrain, const Camera& camera, float aspect);

    const std::optional<GlobeCap>& cap() const { return cap_; }
    bool worker_pending() const { return pending_.has_value(); }
    const DVec3& origin() const { return origin_; }
    // Caps installed so far: a new value means new cap vertices.
    uint64_t installs() const { return installs_; }
    double altitude_m() const { return altitude_; }
    double ground_m() const { return ground_; }

private:
    void install(GlobeCap cap, double altitude, double ground);
    bool stale(const DVec3& focus, double altitude, double ground, double view_angle) const;

    CapBuilder builder_;
    ThreadStart start_;
    // A worker that could not be started was reported; the next report waits for a start
    // that succeeds, so a frame-by-frame retry does not repeat the warning.
    bool start_failing_ = false;
    std::optional<GlobeCap> cap_;
    std::optional<CapReceiver> pending_;
    DVec3 origin_{0.0, 0.0, 1.0};
    DVec3 focus_{0.0, 0.0, 1.0};
    double altitude_ = -1.0;
    double ground_ = 0.0;
    uint64_t installs_ = 0;
};

}  // namespace vesk::globe
