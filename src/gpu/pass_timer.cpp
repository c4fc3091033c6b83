/*
 * Times GPU work in stretches, one GL_TIME_ELAPSED query apiece, and reports them in run order. A
 * new stretch first closes the running one, since GL allows one active query per target. Query
 * objects move from spare to ended and back once read.
 */
#include "gpu/pass_timer.h"

namespace vesk::gpu {

namespace {

void start(PassTimerState& t, std::string_view pass, std::string_view pipeline) {
    GLuint q = 0;
    if (!t.spare.empty()) {
        q = t.spare.back();
        t.spare.pop_back();
    } else {
        glCreateQueries(GL_TIME_ELAPSED, 1, &q);
    }
    glBeginQuery(GL_TIME_ELAPSED, q);
    // Recorded at the start, so while open is set the last entry is the stretch still running,
    // which timer_pipeline relies on.
    t.ended.push_back({std::string(pass), std::string(pipeline), q});
    t.open = true;
}

void stop(PassTimerState& t) {
    if (!t.open) return;
    glEndQuery(GL_TIME_ELAPSED);
    t.open = false;
}

}  // namespace

void timer_pass_begin(PassTimerState& t, std::string_view pass) {
    if (t.mode == PassTiming::Off) return;
    stop(t);
    start(t, pass, "");
}

void timer_pipeline(PassTimerState& t, std::string_view pass, std::string_view pipeline) {
    if (t.mode != PassTiming::Pipelines || !t.open || t.ended.back().pipeline == pipeline) return;
    stop(t);
    // A deferring driver would otherwise run this stretch's tiles interleaved with the next's.
    glFlush();
    start(t, pass, pipeline);
}

void timer_pass_end(PassTimerState& t) {
    if (t.mode == PassTiming::Pipelines && t.open) glFlush();
    stop(t);
}

std::vector<PassTime> timer_take(PassTimerState& t) {
    // A running query has no result to read, so it must end first.
    stop(t);
    std::vector<PassTime> out;
    out.reserve(t.ended.size());
    for (const PassTimerState::Stretch& s : t.ended) {
        GLuint64 ns = 0;
        glGetQueryObjectui64v(s.query, GL_QUERY_RESULT, &ns);
        // Nanoseconds to milliseconds: 2500000 becomes 2.5.
        out.push_back({s.pass, s.pipeline, double(ns) / 1e6});
        t.spare.push_back(s.query);
    }
    t.ended.clear();
    return out;
}

void timer_release(PassTimerState& t) {
    stop(t);
    // Unread queries join the spares so one delete covers both.
    for (const PassTimerState::Stretch& s : t.ended) t.spare.push_back(s.query);
    t.ended.clear();
    if (!t.spare.empty()) glDeleteQueries(GLsizei(t.spare.size()), t.spare.data());
    t.spare.clear();
}

}  // namespace vesk::gpu
