/*
 * Decides on each update whether the installed cap still suits the camera and replaces it when it
 * does not. A finished worker's cap is installed first, then the staleness test compares the
 * camera with the values that cap was built for. At most one receiver is held at a time, so a
 * moving camera does not pile up requests.
 */
#include "globe/cap_keeper.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "core/log.h"

namespace vesk::globe {

ViewPose view_pose(const Camera& camera) {
    if (const auto* pose = std::get_if<PoseMode>(&camera.mode))
        return {pose->eye, std::max(glm::length(pose->eye) - R - camera.ground, 1000.0), pose->pose_fov};
    const double l = camera.distance;
    return {(R + camera.ground + l) * camera.focus, l, camera.effective_fov()};
}

void CapKeeper::install(GlobeCap cap, double altitude, double ground) {
    origin_ = cap.origin;
    focus_ = cap.focus;
    altitude_ = altitude;
    ground_ = ground;
    cap_ = std::move(cap);
    ++installs_;
}

bool CapKeeper::stale(const DVec3& focus, double altitude, double ground, double view_angle) const {
    // The focus may drift by half the view angle. Altitude tolerance grows with the cap's own
    // altitude: built for 10,000 m, it goes stale beyond a change of 3,001 m.
    const double threshold = std::max(0.5 * view_angle, 2e-9);
    if (glm::length(focus - focus_) > threshold) return true;
    if (std::abs(altitude - altitude_) > 0.3 * std::abs(altitude_) + 1.0) return true;
    return std::abs(ground - ground_) > 40.0;
}

const GlobeCap* CapKeeper::update(const TerrainRef& terrain, const Camera& camera, float aspect) {
    const ViewPose view = view_pose(camera);
    const DVec3 f = camera.focus;
    const double g = camera.ground;
    const CapRequest request{f, view.altitude_m, g, aspect, view.fov_y};

    // The first build blocks the caller, and an exception from the builder passes through, leaving
    // no cap installed.
    if (!cap_) {
        install(builder_(*terrain, request), view.altitude_m, g);
        return &*cap_;
    }

    const double a = cap_angle(view.altitude_m);
    // Half the view's diagonal on the ground, widened by a quarter, as an angle. At 10,000 m with
    // a 90° field of view and aspect 1 that is about 17,678 m, or 0.0052 rad.
    const double v = std::tan(double(view.fov_y) / 2.0) * view.altitude_m *
                     std::sqrt(double(aspect) * double(aspect) + 1.0) * 1.25 / R;
    const double view_angle = std::min(a, std::max(v, 1e-7));

    const GlobeCap* installed = nullptr;
    if (pending_) {
        std::optional<GlobeCapResult> result;
        switch (pending_->try_receive(result)) {
        case CapReceiver::Poll::Ready:
            // Recorded with the altitude and ground of the request, not of the current camera, so
            // movement during the build counts as drift in the test below.
            install(std::move(result->cap), result->altitude_m, result->ground_m);
            installed = &*cap_;
            pending_.reset();
            break;
        case CapReceiver::Poll::SenderGone:
            pending_.reset();  // the worker ended without a cap: the next stale test starts another
            break;
        case CapReceiver::Poll::Empty:
            break;
        }
    }
    if (!pending_ && stale(f, view.altitude_m, g, view_angle)) {
        auto worker = start_cap_worker(terrain, request, builder_, start_);
        if (worker) {
            pending_ = std::move(*worker);
            start_failing_ = false;
        } else if (!start_failing_) {
            start_failing_ = true;
            log::target("vesk::globe").warn("{} — остаётся прежняя шапка", worker.error().to_string());
        }
    }
    return installed;
}

}  // namespace vesk::globe
