#pragma once
// The camera as the game moves it for a machine under test: the camera commands pushed in one
// frame reach the camera with the next frame's executor, before the machine's next step, and
// every picture request notes the view it was asked in.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <glm/geometric.hpp>

#include "fake_port.h"

namespace vesk::demo_gates::testing {

// The camera's answer over a direction, in the degrees the bus answers with.
inline reply::Camera camera_over(const DVec3& direction, double altitude_m) {
    const DVec3 n = glm::normalize(direction);
    const double deg = 180.0 / std::numbers::pi;
    return {std::atan2(n.x, n.z) * deg, std::asin(n.y) * deg, altitude_m};
}

struct CameraFrames {
    FakePort& port;
    size_t applied = 0;
    std::vector<reply::Camera> shown;  // the camera at each picture request, in order
    double lowest_m = 0.0;             // the view's floor: a lower height asked for stops there

    explicit CameraFrames(FakePort& p) : port(p) {
        port.answer = [this](const Query& q) -> std::optional<Reply> {
            if (std::holds_alternative<query::Screenshot>(q)) shown.push_back(port.camera);
            return std::nullopt;
        };
    }
    CameraFrames(const CameraFrames&) = delete;
    CameraFrames& operator=(const CameraFrames&) = delete;

    // The frame's executor: every camera command pushed so far reaches the camera.
    void execute() {
        for (; applied < port.pushed.size(); ++applied) {
            const Command& c = port.pushed[applied].command;
            if (const auto* f = std::get_if<cmd::CameraFocus>(&c))
                port.camera = camera_over(f->normal, port.camera.altitude_m);
            else if (const auto* a = std::get_if<cmd::CameraSetAltitude>(&c))
                port.camera.altitude_m = std::max(a->meters, lowest_m);
        }
    }
};

}  // namespace vesk::demo_gates::testing
