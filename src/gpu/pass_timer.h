#pragma once
// Internal: timer queries around the passes a submit runs (Device::set_pass_timing).

#include <string>
#include <string_view>
#include <vector>

#include <epoxy/gl.h>

#include "gpu/types.h"

namespace vesk::gpu {

struct PassTimerState {
    struct Stretch {
        std::string pass;
        std::string pipeline;
        GLuint query = 0;
    };
    PassTiming mode = PassTiming::Off;
    std::vector<Stretch> ended;  // results not read yet, in run order
    std::vector<GLuint> spare;   // query objects whose results were read
    bool open = false;           // a query is running
};

// A pass begins: its first stretch starts (clears count to it).
void timer_pass_begin(PassTimerState& t, std::string_view pass);
// A pipeline is set: with per-pipeline timing the running stretch ends and the pipeline's begins.
void timer_pipeline(PassTimerState& t, std::string_view pass, std::string_view pipeline);
// The pass ends (after its resolves): the running stretch ends.
void timer_pass_end(PassTimerState& t);
// Reads every ended stretch (waiting for the device) and frees their queries.
std::vector<PassTime> timer_take(PassTimerState& t);
// Deletes the queries (the device is going; its context is current).
void timer_release(PassTimerState& t);

}  // namespace vesk::gpu
