#pragma once
// The rectangle shader of the interface canvas and the HUD digits: one instance per rectangle,
// the corner from the vertex index, the colour passed through unchanged.

namespace vesk {

inline constexpr const char* RECT_SHADER = R"(// Solid interface rectangles, one instance each.
#ifdef VESK_VERTEX
layout(location = 0) in vec4 rect;   // NDC left, bottom, right, top
layout(location = 1) in vec4 color;  // straight alpha
layout(location = 0) out vec4 v_color;
void vs_main() {
    const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                    vec2(0.0, 1.0), vec2(1.0, 0.0), vec2(1.0, 1.0));
    vec2 p = mix(rect.xy, rect.zw, corners[gl_VertexID]);
    gl_Position = vec4(p, 0.0, 1.0);
    v_color = color;
}
#endif
#ifdef VESK_FRAGMENT
layout(location = 0) in vec4 v_color;
layout(location = 0) out vec4 out_color;
void fs_main() {
    out_color = v_color;
}
#endif
)";

}  // namespace vesk
