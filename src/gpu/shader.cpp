// Shader modules: GLSL 4.50 text holding both stages; each stage is checked when the module is made.

#include "gpu/state.h"

namespace vesk::gpu {

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

}  // namespace

Result<GLuint> compile_stage(DeviceState& s, const ShaderModuleObj& module, GLenum stage,
                             const std::string& entry) {
    const bool vertex = stage == GL_VERTEX_SHADER;
    std::string header = vertex ? "#version 450 core\n#define VESK_VERTEX 1\n#line 1\n"
                                : "#version 450 core\n#define VESK_FRAGMENT 1\n#line 1\n";
    // The leading newline keeps main() out of a `//` comment or directive that ends the module
    // text without a line break.
    std::string footer = entry.empty() ? "\nvoid main() {}\n" : "\nvoid main() { " + entry + "(); }\n";
    const char* parts[] = {header.c_str(), module.code.c_str(), footer.c_str()};
    GLuint sh = glCreateShader(stage);
    glShaderSource(sh, 3, parts, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(sh, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(sh, len, nullptr, text.data());
        glDeleteShader(sh);
        // The failure is reported right here, so the debug text and error flags are emptied;
        // otherwise the next check_gl() would blame them on another object.
        s.last_debug_message.clear();
        while (glGetError() != GL_NO_ERROR) {
        }
        return failf("shader module {}: {} stage{} does not compile: {}", quoted(module.label),
                     vertex ? "vertex" : "fragment", entry.empty() ? "" : " (entry " + entry + ")",
                     trimmed(text));
    }
    return sh;
}

Result<ShaderModule> Device::create_shader_module(const ShaderModuleDesc& desc) const {
    DeviceState& s = use(state_);
    ShaderModuleObj m{desc.label, desc.code};
    bool has_vertex = desc.code.find("VESK_VERTEX") != std::string::npos;
    bool has_fragment = desc.code.find("VESK_FRAGMENT") != std::string::npos;
    // Text that mentions neither macro is taken to serve both stages, so it has to compile as
    // each.
    if (!has_vertex && !has_fragment) has_vertex = has_fragment = true;
    for (GLenum stage : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
        if (stage == GL_VERTEX_SHADER ? !has_vertex : !has_fragment) continue;
        auto sh = compile_stage(s, m, stage, "");
        if (!sh) return std::unexpected(sh.error());
        // This compile only checks the text; link() compiles the stage again with the pipeline's
        // real entry point.
        glDeleteShader(*sh);
    }
    return ShaderModule{s.shaders.add(std::move(m))};
}

}  // namespace vesk::gpu
