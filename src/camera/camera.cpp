/*
 * Moves a camera that orbits a point on a planet, builds its matrices and turns pointer drags into
 * motion. The matrices are relative to the eye, so eye() has to be added to get positions on the
 * planet. A drag runs as pan_begin, pan_drag, pan_end: the first stores the ground point under the
 * pointer, the second solves for the focus that puts that point back under the pointer, and the
 * last turns recent samples into a fling. update() then plays the fling out, frame by frame.
 */
#include "camera/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

#include "core/env.h"
#include "core/numeric.h"
#include "core/number_text.h"

namespace vesk {
namespace {

// Serves twice: pan samples older than this are dropped, and a pointer that rested longer than
// this before release gives no fling.
constexpr double SAMPLE_WINDOW_S = 0.15;
constexpr double MAX_PAN_STEP_RAD = 0.15;

double seconds_between(Instant a, Instant b) { return std::chrono::duration<double>(b - a).count(); }

// The helper axis switches to x near the y poles, where a cross product with y would shrink
// towards zero and could not be normalized. For a focus of (0, 0, 1) the east is (1, 0, 0) and the
// north (0, 1, 0).
DVec3 local_north(const DVec3& focus) {
    DVec3 a = std::abs(focus.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
    DVec3 east = normalize(glm::cross(a, focus));
    return normalize(glm::cross(focus, east));
}

std::string debug_pair(const std::optional<std::pair<float, float>>& p) {
    if (!p) return "None";
    return fmt::format("Some(({}, {}))", shortest(p->first), shortest(p->second));
}

}  // namespace

namespace camera {

// The far plane reaches the horizon, sqrt((2R + h)h) away, with a quarter to spare. Near grows
// with height to keep depth precision: 1000 m gives 120 m, while 1 m gives the floor of 0.25 m and
// a far plane of at least 12.5 m.
std::pair<double, double> clip_planes(double h) {
    double hh = std::max(h, 0.5);
    double near = std::max(0.12 * hh, 0.25);
    double far = std::max(1.25 * std::sqrt((2.0 * R + hh) * hh), 50.0 * near);
    return {near, far};
}

// Maps the near plane to depth 0 and the far plane to depth 1; ground_under() relies on this when
// it unprojects those two depths.
glm::mat4 perspective(float fov_y, float aspect, double near, double far) {
    float c = 1.0f / std::tan(fov_y / 2.0f);
    float n = static_cast<float>(near);
    float r = static_cast<float>(far / (near - far));
    glm::mat4 m(0.0f);
    m[0][0] = c / aspect;
    m[1][1] = c;
    m[2][2] = r;
    m[2][3] = -1.0f;
    m[3][2] = r * n;
    return m;
}

// Rotation only, with the eye at the origin. The up vector must not be parallel to forward, or the
// side vector has no length to normalize.
glm::mat4 look_along(const DVec3& forward, const DVec3& up) {
    glm::vec3 f = glm::normalize(glm::vec3(forward));
    glm::vec3 s = glm::normalize(glm::cross(f, glm::vec3(up)));
    glm::vec3 u = glm::cross(s, f);
    glm::mat4 m(1.0f);
    m[0][0] = s.x;
    m[1][0] = s.y;
    m[2][0] = s.z;
    m[0][1] = u.x;
    m[1][1] = u.y;
    m[2][1] = u.z;
    m[0][2] = -f.x;
    m[1][2] = -f.y;
    m[2][2] = -f.z;
    return m;
}

// Rodrigues' rotation formula; the axis a must have unit length, or the result is scaled as well
// as turned.
DVec3 rotate_about(const DVec3& v, const DVec3& a, double angle) {
    double c = std::cos(angle);
    double s = std::sin(angle);
    return v * c + glm::cross(a, v) * s + a * (glm::dot(a, v) * (1.0 - c));
}

}  // namespace camera

void PanGrab::retain_recent(Instant now) {
    std::erase_if(samples, [&](const PanSample& s) { return seconds_between(s.at, now) > SAMPLE_WINDOW_S; });
}

Camera Camera::create() {
    Camera cam;
    // A field of view outside (0°, 180°) cannot be projected: treat it as not set.
    if (auto deg = number_text::env_f64("VESK_FOV"); deg && *deg > 0.0 && *deg < 180.0)
        cam.fov = static_cast<float>(*deg * 0.017453292);
    return cam;
}

DVec3 Camera::eye() const {
    if (auto* pose = std::get_if<PoseMode>(&mode)) return pose->eye;
    return focus * (R + ground + distance);
}

// Narrows the view to at most 26° (0.4537856 rad) up to a distance of 18 km and eases back to the
// full angle at 50 km. At 34 km x and s are both 0.5, so a fov of 45° gives 35.5°.
float Camera::effective_fov() const {
    float m = std::min(fov, 0.4537856f);
    float x = static_cast<float>(std::clamp((distance - 18'000.0) / 32'000.0, 0.0, 1.0));
    float s = x * x * (3.0f - 2.0f * x);
    return m + (fov - m) * s;
}

// The orbit camera looks straight down at the planet's centre, hence the negated focus.
glm::mat4 Camera::orbit_view_proj(const DVec3& focus, double distance, float fov, float aspect, const DVec3& up) {
    auto [near, far] = camera::clip_planes(distance);
    return camera::perspective(fov, aspect, near, far) * camera::look_along(-focus, up);
}

glm::mat4 Camera::view_proj(float aspect) const {
    if (auto* pose = std::get_if<PoseMode>(&mode)) {
        // If the target coincides with the eye there is no direction to normalize, and the view
        // falls back to looking at the planet's centre.
        DVec3 forward = pose->target - pose->eye;
        auto dir = try_normalize(forward);
        DVec3 f = dir && std::isfinite(dir->x) && std::isfinite(dir->y) && std::isfinite(dir->z)
                      ? *dir
                      : -pose->eye / glm::length(pose->eye);
        auto [near, far] = camera::clip_planes(glm::length(pose->eye) - R - ground);
        return camera::perspective(pose->pose_fov, aspect, near, far) * camera::look_along(f, pose->pose_up);
    }
    return orbit_view_proj(focus, distance, effective_fov(), aspect, up_reference(focus));
}

// The stored up vector serves unless it is almost parallel to f, where it would give look_along()
// no side vector; local north takes over there.
DVec3 Camera::up_reference(const DVec3& f) const {
    if (up) {
        DVec3 w = glm::cross(*up, f);
        if (glm::dot(w, w) > 1e-10) return *up;
    }
    return local_north(f);
}

void Camera::stop_fling() {
    fling_axis.reset();
    fling_speed = 0.0;
}

void Camera::update(float dt) {
    double dtd = static_cast<double>(dt);
    // The exponential makes the glide independent of frame rate: after 0.1 s about 41% of the gap
    // is left, whether in one step or ten.
    distance += (target_distance - distance) * (1.0 - std::exp(-9.0 * dtd));
    if (!fling_axis) return;
    double eps = std::clamp(std::max(distance, 0.0) * 0.02 / R, 1e-9, 1e-5);
    if (std::abs(fling_speed) < eps) {
        stop_fling();
        return;
    }
    // Inertia is scaled by pan_inertia_near up to 300 m and is full from 5000 m. At 2650 m e is
    // 0.5, so a near setting of 0 gives half speed.
    double e = distance <= 300.0 ? 0.0 : distance >= 5'000.0 ? 1.0 : (distance - 300.0) / 4'700.0;
    double k = (1.0 - e) * std::clamp(pan_inertia_near, 0.0, 1.0) + e;
    double theta = k * fling_speed * dtd;
    if (std::abs(theta) > 1e-12) set_focus(normalize(camera::rotate_about(focus, *fling_axis, theta)));
    // Halves the speed every 0.4 s, again independent of the frame rate.
    fling_speed *= std::exp2(-dtd / 0.4);
    if (std::abs(fling_speed) < eps) stop_fling();
}

// Scales the target only and leaves update() to glide there. The current distance is clamped too,
// as set_altitude() works with an upper limit of its own.
void Camera::zoom(double factor) {
    target_distance *= factor;
    distance = std::clamp(distance, CAMERA_MIN_DISTANCE_M, CAMERA_MAX_DISTANCE_M);
    target_distance = std::clamp(target_distance, CAMERA_MIN_DISTANCE_M, CAMERA_MAX_DISTANCE_M);
    focus = normalize(focus);
}

// Sets both values, so the camera jumps and update() has no gap to close.
void Camera::set_altitude(double meters) {
    distance = target_distance = std::clamp(meters, CAMERA_MIN_DISTANCE_M, CAMERA_MAX_ALTITUDE_M);
}

// Turns the stored up vector by the same rotation that carries the old focus to the new one, so
// the picture does not roll as the camera moves. Assign the focus through here while up is set.
void Camera::set_focus(const DVec3& d) {
    DVec3 n = normalize(d);
    if (up) {
        DVec3 old = normalize(focus);
        double c = std::clamp(glm::dot(old, n), -1.0, 1.0);
        DVec3 w = glm::cross(old, n);
        double wl = glm::length(w);
        if (wl >= 1e-12) {
            up = normalize(camera::rotate_about(*up, w / wl, std::acos(c)));
        } else if (c <= 0.0) {
            // Old and new focus are opposite, so their cross product gives no axis; a half turn
            // about an axis perpendicular to the old focus stands in.
            DVec3 a = std::abs(old.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
            DVec3 axis = normalize(glm::cross(a, old));
            up = normalize(camera::rotate_about(*up, axis, std::numbers::pi));
        }
    }
    focus = n;
}

// Returns the unit direction of the terrain point under x, y, given in normalized device
// coordinates, or nothing when the ray misses.
std::optional<DVec3> Camera::ground_under(float aspect, float x, float y, const Terrain& terrain) const {
    glm::dmat4 inv = glm::inverse(glm::dmat4(view_proj(aspect)));
    glm::dvec4 a = inv * glm::dvec4(x, y, 0.0, 1.0);
    glm::dvec4 b = inv * glm::dvec4(x, y, 1.0, 1.0);
    DVec3 p0 = DVec3(a) / a.w;
    DVec3 p1 = DVec3(b) / b.w;
    DVec3 d = normalize(p1 - p0);
    DVec3 e = eye();
    DVec3 o = e + p0;

    // The search starts where the ray enters a sphere at least 500 m below the ground level under
    // the camera, within the clamp limits. A ray that misses this sphere has no result, even if it
    // grazes higher terrain.
    double r0 = std::clamp(std::min(glm::length(e) - 1'000.0, R + ground - 500.0), 1'000.0, 3'380'500.0);
    double bq = 2.0 * glm::dot(o, d);
    double disc = bq * bq - 4.0 * (glm::dot(o, o) - r0 * r0);
    // The negated test also turns away a NaN.
    if (!(disc >= 0.0)) return std::nullopt;
    double sq = std::sqrt(disc);
    double t = (-bq - sq) / 2.0;
    if (t < 0.0) t = (sq - bq) / 2.0;
    if (t < 0.0) return std::nullopt;

    // Newton search along the ray for the terrain surface.
    DVec3 p = o + t * d;
    double s_prev = 0.0;
    for (int it = 0; it < 16; ++it) {
        p = o + t * d;
        double rho = glm::length(p);
        if (rho < 1.0) break;
        DVec3 n = p / rho;
        double h = terrain.height_at(n);
        // Height of the ray point above the terrain, negative below it.
        double g = rho - (R + h);
        if (std::abs(g) < 0.3) break;
        double q = std::clamp(rho * 1e-5, 20.0, 1'000.0);
        double h2 = terrain.height_at(normalize(o + (t + q) * d));
        // Change of that height per metre along the ray: the radial part less the terrain's slope,
        // probed q metres ahead. Looking straight down on flat ground it is -1, so a point 500 m
        // too deep gives a step of -500 m, back towards the eye.
        double sigma = glm::dot(n, d) - (h2 - h) / q;
        if (std::abs(sigma) < 0.001) sigma = sigma < 0.0 ? -0.001 : 0.001;
        double s = std::clamp(-g / sigma, -50'000.0, 50'000.0);
        // A change of sign means the last step overshot; half a step damps the swing between two
        // sides of a ridge.
        if (s_prev != 0.0 && s * s_prev < 0.0) s *= 0.5;
        t += s;
        s_prev = s;
        if (std::abs(s) < 0.05 || it == 15) {
            // t has just moved, so p is computed again before leaving the loop.
            p = o + t * d;
            break;
        }
    }
    DVec3 n = p / glm::length(p);
    // Accepts only hits on the half of the planet that faces the camera's focus.
    if (glm::dot(n, focus) > 0.0) return n;
    return std::nullopt;
}

std::optional<std::pair<float, float>> Camera::project_for_focus(const DVec3& c, float aspect, const DVec3& point,
                                                                 const Terrain& terrain) const {
    double h = terrain.height_at(point);
    glm::mat4 v = orbit_view_proj(c, distance, effective_fov(), aspect, up_reference(c));
    // The eye is subtracted in double precision before narrowing to float; floats near three
    // million lie 0.25 apart, which would make the projected point jitter.
    DVec3 q = point * (R + h) - c * (R + ground + distance);
    glm::vec4 clip = v * glm::vec4(glm::vec3(q), 1.0f);
    if (std::abs(clip.w) < 1e-6f) return std::nullopt;
    return std::pair{clip.x / clip.w, clip.y / clip.w};
}

void Camera::pan_begin(PanGrab& pan, float aspect, float x, float y, const Terrain& terrain, Instant now) {
    stop_fling();
    // Fixes the up vector for the drag. From here set_focus() carries it along, so the view does
    // not snap when local_north() changes its helper axis.
    if (!up) up = local_north(focus);
    pan.grab = ground_under(aspect, x, y, terrain);
    pan.samples.clear();
    // Without a grabbed point the samples stay empty, so pan_drag() returns at once and pan_end()
    // starts no fling.
    if (pan.grab) pan.samples.push_back({now, focus});
}

void Camera::pan_drag(PanGrab& pan, float aspect, float x, float y, const Terrain& terrain, Instant now) {
    if (!pan.grab) return;
    const DVec3 grab = *pan.grab;
    const float fovy = effective_fov();

    // Drop pointer positions off the globe's disc: they have no ground to hold.
    double rho_e = R + ground + distance;
    if (rho_e > R) {
        double alpha = std::asin(std::min(1.0, R / rho_e));
        double half = static_cast<double>(fovy) / 2.0;
        if (half > 1e-6) {
            // Half size of the globe's disc on screen, less a 2% margin. A disc angle of 45° and a
            // fov of 90° give ky 0.98, and an aspect of 2 makes kx 0.49.
            double ky = 0.98 * std::tan(alpha) / std::tan(half);
            double kx = ky / std::max(static_cast<double>(aspect), 1e-6);
            if (std::isfinite(kx) && std::isfinite(ky) && kx > 0.0 && ky > 0.0) {
                double ex = x / kx;
                double ey = y / ky;
                if (ex * ex + ey * ey > 1.0 + 1e-6) return;
            }
        }
    }

    double eps = std::max(0.001 * std::acos(std::clamp(R / (R + distance), -1.0, 1.0)), 1e-4);
    const DVec3 old = focus;
    DVec3 c = focus;
    // Newton's method in two dimensions: shift the trial focus by eps along two tangents, measure
    // how the grabbed point moves on screen, then solve for the shift that cancels the error. Each
    // early break keeps the best focus reached so far.
    for (int it = 0; it < 8; ++it) {
        auto p = project_for_focus(c, aspect, grab, terrain);
        if (!p) break;
        double errx = p->first - x;
        double erry = p->second - y;
        if (std::hypot(errx, erry) < 1e-4) break;
        DVec3 a = std::abs(c.y) > 0.92 ? DVec3(1.0, 0.0, 0.0) : DVec3(0.0, 1.0, 0.0);
        DVec3 t1 = normalize(glm::cross(a, c));
        DVec3 t2 = normalize(glm::cross(c, t1));
        auto p1 = project_for_focus(normalize(c + eps * t1), aspect, grab, terrain);
        auto p2 = project_for_focus(normalize(c + eps * t2), aspect, grab, terrain);
        if (!p1 || !p2) break;
        double j1x = (p1->first - p->first) / eps, j1y = (p1->second - p->second) / eps;
        double j2x = (p2->first - p->first) / eps, j2y = (p2->second - p->second) / eps;
        double det = j1x * j2y - j1y * j2x;
        if (std::abs(det) < 1e-12) break;
        // Cramer's rule for the 2 by 2 system; the clamps below keep a nearly singular one from
        // throwing the focus far away.
        double u = (-errx * j2y + erry * j2x) / det;
        double v = (-erry * j1x + errx * j1y) / det;
        u = std::clamp(u, -0.35, 0.35);
        v = std::clamp(v, -0.35, 0.35);
        c = normalize(c + u * t1 + v * t2);
    }

    double phi = std::acos(std::clamp(glm::dot(c, old), -1.0, 1.0));
    if (phi > MAX_PAN_STEP_RAD) {
        double sin_phi = std::sin(phi);
        if (std::abs(sin_phi) < 1e-9) {
            c = old;
        } else {
            // Moves along the great circle for just the allowed part of the way: for phi 0.6 f is
            // 0.25, a step of 0.15 rad. Opposite points have no single such path, so the focus
            // stays put above.
            double f = MAX_PAN_STEP_RAD / phi;
            c = normalize(old * (std::sin((1.0 - f) * phi) / sin_phi) + c * (std::sin(f * phi) / sin_phi));
        }
    }

    double step_m = std::acos(std::clamp(glm::dot(c, old), -1.0, 1.0)) * R;
    if (step_m > 2'000.0 && env::flag("VESK_PANDBG")) {
        auto before = project_for_focus(old, aspect, grab, terrain);
        auto after = project_for_focus(c, aspect, grab, terrain);
        std::string line = fmt::format(
            "PANDBG: шаг {:.0f} м; ndc цель ({:.3f},{:.3f}); err старт {} финал {};                      "
            "grabbed·focus {:.6f}; ground {:.1f} alt {:.1f} fovy {:.1f}°\n",
            step_m, x, y, debug_pair(before), debug_pair(after), glm::dot(grab, c), ground, distance,
            fovy * 57.29578f);
        std::fputs(line.c_str(), stderr);
    }

    set_focus(c);
    // Records the focus after the step limit, so a fling follows the camera's motion and not the
    // pointer's.
    pan.samples.push_back({now, focus});
    pan.retain_recent(now);
}

void Camera::pan_end(PanGrab& pan, Instant now) {
    pan.grab.reset();
    stop_fling();
    if (pan.samples.size() >= 2 && seconds_between(pan.samples.back().at, now) <= SAMPLE_WINDOW_S) {
        const PanSample& last = pan.samples.back();
        // Measures speed over the last 80 ms of the drag. With samples at 0, 40, 100 and 120 ms
        // the cutoff is 40, so dt is 80 ms, and an angle of 0.008 rad gives 0.1 rad/s.
        Instant cutoff = last.at - std::chrono::milliseconds(80);
        const PanSample* first = &pan.samples.front();
        for (const PanSample& s : pan.samples) {
            if (s.at >= cutoff) {
                first = &s;
                break;
            }
        }
        double dt = seconds_between(first->at, last.at);
        if (dt >= 1e-4) {
            double angle = std::acos(std::clamp(glm::dot(first->focus, last.focus), -1.0, 1.0));
            DVec3 w = glm::cross(first->focus, last.focus);
            double wl = glm::length(w);
            // Too small a movement gives no reliable axis, and dividing by a tiny wl would blow
            // up.
            if (angle >= 1e-7 && wl >= 1e-12) {
                fling_axis = w / wl;
                fling_speed = std::min(angle / dt, FLING_MAX_SPEED);
            }
        }
    }
    pan.samples.clear();
}

}  // namespace vesk
