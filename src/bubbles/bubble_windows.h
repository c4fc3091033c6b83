#pragma once
// Status windows over busy units, built on the CPU: the label atlas of the 29 status texts,
// each unit's window timers (fade in, hold, fade out) and the frame's window instances.
// No GPU here.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "geo/sphere.h"
#include "simulation/snapshot.h"

namespace vesk::bubbles {

inline constexpr uint32_t ATLAS_WIDTH = 256;
inline constexpr uint32_t ATLAS_ROW = 8;
inline constexpr size_t CODE_COUNT = 30;  // codes 0..29; 0 has no text
inline constexpr uint32_t ATLAS_HEIGHT = ATLAS_ROW * CODE_COUNT;
inline constexpr size_t MAX_WINDOWS = 1500;
inline constexpr double MAX_CAMERA_DISTANCE_M = 80.0;

// One window, the 32-byte instance: misc = (atlas row = code, alpha, scroll phase, text width px).
struct BubbleInstance {
    glm::vec3 pos{0.0f};
    glm::vec4 misc{0.0f};
    float fac = 0.0f;
};
static_assert(sizeof(BubbleInstance) == 32);

// One unit's window: seconds since its status was set and since it cleared, the code shown.
struct BubbleState {
    float on_time = 0.0f;
    float off_time = 0.0f;
    uint8_t code = 0;
};

// The texts of codes 0..29 in the 5×7 font, one 8-pixel row band per code, and their widths.
struct LabelAtlas {
    std::vector<uint8_t> pixels;  // ATLAS_WIDTH × ATLAS_HEIGHT, one byte each
    std::array<float, CODE_COUNT> text_widths{};
};
LabelAtlas build_label_atlas();

// What one update reads of the snapshot and the frame.
struct BubbleInput {
    std::span<const uint8_t> status;  // its length is the unit count
    std::span<const uint8_t> life;    // 3 = dead
    std::span<const uint8_t> faction;
    std::span<const double> ground_height;
    std::span<const DVec3> positions;
    DVec3 eye{0.0};
    double camera_distance = 0.0;
    float dt = 0.0f;
};

struct BubbleScene {
    std::vector<BubbleState> unit_states;
    std::vector<BubbleInstance> instances;
    std::array<float, CODE_COUNT> text_widths{};
    bool hidden = false;

    // Timers for every unit, then windows only from 80 m or closer; nothing while hidden.
    void step(const BubbleInput& in);
};

// VESK_NOBUBBLES set to exactly "1".
bool hidden_from_env();

}  // namespace vesk::bubbles
