// GL error reporting, labels and the layer's default GL state.

#include <fmt/format.h>

#include "gpu/state.h"

namespace vesk::gpu {

// Turns OpenGL's error flags into the layer's Error values and holds the default GL state that
// passes start from and return to. check_gl runs the whole error path: take_gl_error empties the
// flags and takes the debug message kept in DeviceState, then gl_error builds the text. Flags and
// message are cleared in one step, so that an old message is not paired with a later error.
std::string quoted(const std::string& label) {
    return label.empty() ? std::string("(unlabelled)") : fmt::format("'{}'", label);
}

const char* gl_error_name(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
        case GL_STACK_OVERFLOW: return "GL_STACK_OVERFLOW";
        case GL_STACK_UNDERFLOW: return "GL_STACK_UNDERFLOW";
        default: return "GL error";
    }
}

std::optional<GlError> take_gl_error(DeviceState& s) {
    GLenum first = glGetError();
    if (first == GL_NO_ERROR) return std::nullopt;
    // Drain the remaining flags so the next check starts clean.
    while (glGetError() != GL_NO_ERROR) {
    }
    GlError e{first, std::move(s.last_debug_message), s.last_debug_command};
    // A moved-from string has no guaranteed value, so it is cleared explicitly. Being empty is
    // also what lets on_debug_message store the next message.
    s.last_debug_message.clear();
    s.last_debug_command.reset();
    return e;
}

Error gl_error(std::string_view what, const GlError& e) {
    if (e.detail.empty()) return Error{fmt::format("{}: {}", what, gl_error_name(e.code)), {}};
    return Error{fmt::format("{}: {}: {}", what, gl_error_name(e.code), e.detail), {}};
}

Result<void> check_gl(DeviceState& s, std::string_view what) {
    auto e = take_gl_error(s);
    if (!e) return {};
    return std::unexpected(gl_error(what, *e));
}

void set_label(DeviceState& s, GLenum identifier, GLuint name, const std::string& label) {
    // GL name 0 stands for no object, so labelling it would raise an error of its own.
    if (!s.has_debug || label.empty() || name == 0) return;
    glObjectLabel(identifier, name, GLsizei(label.size()), label.data());
}

GLenum gl_compare(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Undefined:
        case CompareFunction::Always: return GL_ALWAYS;
    }
    return GL_ALWAYS;
}

// The viewport, blend factors and cull side are not touched: PassRunner::begin sets the viewport,
// and set_pipeline writes the other two whenever it enables blending or culling.
void reset_gl_state() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glUseProgram(0);
    glBindVertexArray(0);
    // The call without an index covers every draw buffer, so it also undoes glEnablei from
    // set_pipeline; glColorMask below does the same for glColorMaski.
    glDisable(GL_BLEND);
    glBlendColor(0, 0, 0, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_DEPTH_CLAMP);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
    glPolygonOffset(0, 0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glDisable(GL_SAMPLE_MASK);
    glDisable(GL_PRIMITIVE_RESTART_FIXED_INDEX);
    glEnable(GL_MULTISAMPLE);
    // sRGB targets always encode, as in WebGPU; linear targets ignore the switch.
    glEnable(GL_FRAMEBUFFER_SRGB);
    glDepthRangef(0.0f, 1.0f);
}

}  // namespace vesk::gpu
