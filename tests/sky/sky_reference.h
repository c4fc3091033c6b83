#pragma once
// The sky fragment evaluated on the CPU for a pixel whose stars weigh nothing (full day at
// the surface): ray, band, haze, sun and halo. Moons are left out (the checks hide them).

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include "sky/sky.h"

namespace vesk::sky::test {

inline float smooth(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

inline glm::vec3 mix3(const glm::vec3& a, const glm::vec3& b, float t) { return a + (b - a) * t; }

// The view ray through a point of the picture (normalised device coordinates).
inline glm::vec3 view_ray(const SkyBlock& s, glm::vec2 ndc) {
    glm::vec4 n = s.inv_view_proj * glm::vec4(ndc, 0.0f, 1.0f);
    glm::vec4 f = s.inv_view_proj * glm::vec4(ndc, 1.0f, 1.0f);
    return glm::normalize(glm::vec3(f) / f.w - glm::vec3(n) / n.w);
}

inline glm::vec3 day_sky_colour(const SkyBlock& s, glm::vec2 ndc) {
    glm::vec3 dir = view_ray(s, ndc);
    glm::vec3 up = glm::normalize(glm::vec3(s.focus_up));
    float atmo = s.focus_up.w;
    glm::vec3 L = glm::normalize(glm::vec3(s.sun_dir));
    float se = glm::dot(L, up);
    float ve = glm::dot(dir, up);

    glm::vec3 colour(0.004f, 0.006f, 0.012f);
    glm::vec3 band_n = glm::normalize(glm::vec3(0.35f, 0.55f, -0.75f));
    float b = smooth(0.75f, 1.0f, 1.0f - std::abs(glm::dot(dir, band_n)));
    colour += glm::vec3(0.06f, 0.07f, 0.12f) * (b * b);

    if (atmo > 0.001f) {
        float dip = s.params.y;
        float e = std::clamp((ve - dip) / std::max(1.0f - dip, 1e-3f), 0.0f, 1.0f);
        glm::vec3 sky = mix3({0.85f, 0.63f, 0.42f}, {0.38f, 0.29f, 0.27f}, e);
        float low = 1.0f - smooth(0.0f, 0.30f, se);
        float sg = std::pow(std::max(glm::dot(dir, L), 0.0f), 8.0f);
        sky = mix3(sky, {0.34f, 0.50f, 0.80f}, low * sg * 0.85f);
        sky = mix3(sky, {0.72f, 0.40f, 0.30f}, low * (1.0f - sg) * 0.35f);
        float bright = smooth(-0.18f, 0.10f, se);
        sky = sky * (0.03f + 0.97f * bright);
        float opacity = 0.12f + (1.0f - 0.12f) * bright;
        colour = mix3(colour, sky, atmo * opacity);
    }

    if (glm::dot(dir, L) <= 0.0f) return colour;  // the sun lights only the half facing it
    float a = glm::length(glm::cross(dir, L));
    float r = std::max(s.sun_dir.w, 1e-4f);
    float disc = 1.0f - smooth(0.85f * r, 1.15f * r, a);
    float halo = std::exp(-a / (3.0f * r)) * 0.5f + std::exp(-a / (14.0f * r)) * 0.16f;
    colour += glm::vec3(1.0f, 0.96f, 0.88f) * disc * 5.0f;
    float low2 = 1.0f - smooth(0.0f, 0.18f, se);
    colour += mix3({1.0f, 0.92f, 0.76f}, {0.48f, 0.60f, 0.95f}, low2 * 0.75f) * halo;
    return colour;
}

}  // namespace vesk::sky::test
