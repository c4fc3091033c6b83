#pragma once
// The world is the surface of one sphere: every stored position is a unit direction from the
// planet centre (+y is the polar axis), and lengths along the surface are angles (metres / R).

#include <cmath>
#include <optional>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "core/min_max.h"

namespace vesk {

using DVec3 = glm::dvec3;

// Planet radius in metres.
inline constexpr double R = 3'389'500.0;

// Angle units: 180 / pi and pi / 180, each rounded once.
inline constexpr double DEG_PER_RAD = 57.29577951308232;
inline constexpr double RAD_PER_DEG = 0.017453292519943295;
// The golden angle, pi (3 - sqrt 5) radians: successive multiples spread points evenly around
// a centre without two ever lining up.
inline constexpr double GOLDEN_ANGLE = 2.399963229728653;

// v / |v|; like a plain normalisation it gives NaN components for a zero vector. Inline: the
// step calls it for every unit several times a tick.
inline DVec3 normalize(const DVec3& v) { return v * (1.0 / glm::length(v)); }
// The unit vector along v, for a non-zero v whose |v|² is subnormal: there the square has lost
// its precision, so v is scaled up first.
DVec3 unit_of_tiny(const DVec3& v);

// |v| below which |v|² is subnormal: the square root of the smallest normal double, 2^-511.
inline constexpr double MIN_NORMAL_LENGTH = 0x1p-511;

// v / |v| when the inverse length is finite and non-zero, otherwise none (also when |v|²
// underflows to zero or overflows). Inline as well: the step's heading turns take two per unit.
inline std::optional<DVec3> try_normalize(const DVec3& v) {
    const double length = glm::length(v);
    if (length < MIN_NORMAL_LENGTH && length > 0.0) return unit_of_tiny(v);
    const double inv = 1.0 / length;
    if (!std::isfinite(inv) || inv == 0.0) return std::nullopt;
    return v * inv;
}

// The great-circle angle (radians) spanned by a chord of the unit sphere: 2·asin(min(chord / 2, 1)).
inline double arc_of_chord(double chord) { return 2.0 * std::asin(std::min(chord / 2.0, 1.0)); }

// Great-circle distance as an angle in radians: the arc of the chord |a − b|.
inline double ground_angle(const DVec3& a, const DVec3& b) { return arc_of_chord(glm::length(a - b)); }
// The same in metres.
inline double ground_distance_m(const DVec3& a, const DVec3& b) { return ground_angle(a, b) * R; }

// Never above ground_angle(a, b), and with no arcsine: the chord (an arc is never shorter than
// its chord), a hair shorter so that the arcsine's rounding cannot cross it.
inline double ground_angle_floor(const DVec3& a, const DVec3& b) { return glm::length(a - b) * (1.0 - 1e-12); }

// Exactly ground_angle(a, b) < limit. The arcsine is taken only when the chord cannot tell: up to
// a chord of 1 the arc lies below chord·(1 + chord²/4).
inline bool ground_angle_below(const DVec3& a, const DVec3& b, double limit) {
    const double chord = glm::length(a - b);
    if (chord <= 1.0) {
        if (chord * (1.0 - 1e-12) >= limit) return false;
        if (chord * (1.0 + chord * chord / 4.0) * (1.0 + 1e-12) < limit) return true;
    }
    return arc_of_chord(chord) < limit;
}

// Exactly std::min(cap, ground_angle(a, b)); the arcsine only when the chord is shorter than cap.
inline double ground_angle_up_to(const DVec3& a, const DVec3& b, double cap) {
    const double chord = glm::length(a - b);
    if (chord * (1.0 - 1e-12) >= cap) return cap;
    return std::min(cap, arc_of_chord(chord));
}

struct TangentBasis {
    DVec3 east;
    DVec3 north;
};

// Reference axis (1,0,0) when |n.y| > 0.92, else (0,1,0); east = r × n, north = n × east.
TangentBasis tangent_basis(const DVec3& n);

// The unit direction of longitude and latitude in degrees (+y north, longitude 0 along +z).
DVec3 direction_of_lonlat(double lon_deg, double lat_deg);
// Its inverse for a unit direction d, in degrees: longitude atan2(x, z), latitude asin(y).
double longitude_deg_of(const DVec3& d);
double latitude_deg_of(const DVec3& d);

// normalise(base + a·e1 + b·e2); a and b in planet radii.
DVec3 offset_on_sphere(const DVec3& base, const DVec3& e1, const DVec3& e2, double a, double b);

struct BuildingFrame {
    DVec3 up{0.0, 1.0, 0.0};
    DVec3 forward{0.0, 0.0, 1.0};
    double radius_m = 0.0;
};

struct EyePose {
    DVec3 eye;     // absolute metres from the planet centre
    DVec3 target;  // absolute point looked at
    DVec3 up;      // ground direction
    float fov_y = 0.0f;
};

// First-person camera 1.1 m (+ lift) above the ground at n, facing heading, pitched up by pitch.
EyePose avatar_eye_pose(const DVec3& n, const DVec3& heading, double ground_m, double lift_m, float pitch);

// Unit tangent at a pointing toward b; east of the tangent basis when b is (almost) a or −a.
inline DVec3 tangent_direction(const DVec3& a, const DVec3& b) {
    const DVec3 t = b - glm::dot(a, b) * a;
    if (glm::length(t) < 1e-12) return tangent_basis(a).east;
    return normalize(t);
}

// Heading h turned toward w about p by at most tau radians (both projected into the tangent plane);
// the result lies in the tangent plane, or is east of p when it has no finite tangent part.
DVec3 turn_heading_toward(const DVec3& p, const DVec3& h, const DVec3& w, double tau);

}  // namespace vesk
