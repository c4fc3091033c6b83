/*
 * Walks the menus to start a game against a language model and prints whether it began.
 * llm_test_step does at most one step per call, and its changes of step go through llm_go, which
 * restarts the clock that both the pacing and the timeouts read. Steps 2 to 5 handle one side's
 * model; LLM against LLM goes through them again for the second side. A result, good or bad,
 * clears enabled and stops the driver.
 */
#include "demo_gates/llm_test.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "core/env.h"

namespace vesk::demo_gates {
namespace {

constexpr float PACE_S = 1.2f;
constexpr float CATALOGUE_WAIT_S = 40.0f;
constexpr float START_WAIT_S = 90.0f;

// The white space beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 18> WIDE_SPACES = {
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
};
constexpr std::string_view IDEOGRAPHIC_SPACE = "\u3000";

size_t space_prefix(std::string_view s) {
    if (s.empty()) return 0;
    const char c = s.front();
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // The length of the whole UTF-8 sequence is returned, two bytes for U+0085 or three for
    // U+2003, so trimming does not cut a character in half.
    for (std::string_view w : WIDE_SPACES)
        if (s.starts_with(w)) return w.size();
    return s.starts_with(IDEOGRAPHIC_SPACE) ? IDEOGRAPHIC_SPACE.size() : 0;
}

size_t space_suffix(std::string_view s) {
    if (s.empty()) return 0;
    // Testing the last byte alone is enough for the ASCII cases, as the bytes of longer UTF-8
    // characters are all 0x80 or above.
    const char c = s.back();
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (std::string_view w : WIDE_SPACES)
        if (s.ends_with(w)) return w.size();
    return s.ends_with(IDEOGRAPHIC_SPACE) ? IDEOGRAPHIC_SPACE.size() : 0;
}

UiButton mode_button(uint8_t mode) {
    if (mode == 2) return UiButton::ModeLlmVsAi;
    if (mode == 3) return UiButton::ModePlayerVsLlm;
    return UiButton::ModeLlmVsLlm;
}

void llm_go(LlmTestDriver& d, uint32_t step) {
    d.step = step;
    // Without the reset the next step would find its 1.2 s already served and run on the following
    // frame.
    d.elapsed = 0.0f;
}

void press(GatePort& port, UiButton id) { port.push(cmd::UiPress{id}, CommandOrigin::system()); }

}  // namespace

std::string trim_unicode_space(std::string_view text) {
    // Each pass removes one character and measures again, so mixed runs go too: a space, U+00A0
    // and a tab take three passes. Text of white space alone ends empty, where both helpers return
    // 0.
    for (size_t n = space_prefix(text); n > 0; n = space_prefix(text)) text.remove_prefix(n);
    for (size_t n = space_suffix(text); n > 0; n = space_suffix(text)) text.remove_suffix(n);
    return std::string(text);
}

std::string read_llm_key(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return trim_unicode_space(text.str());
}

std::string llm_test_model() { return env::get("VESK_LLMMODEL").value_or(std::string(LLMTEST_DEFAULT_MODEL)); }

bool llm_test_after_start(const LlmTestDriver& d) { return d.step == LLMTEST_CHOOSE_NEXT || d.step >= 6; }

void llm_test_step(LlmTestDriver& d, GatePort& port, const LlmTestView& view, float dt) {
    if (!d.enabled) return;
    d.elapsed += dt;
    if (d.elapsed < PACE_S) return;
    switch (d.step) {
        case 0:
            press(port, UiButton::MenuModes);
            return llm_go(d, 1);
        case 1:
            press(port, mode_button(d.mode));
            return llm_go(d, 2);
        case 2:
            port.push(cmd::LlmInput{0, view.key}, CommandOrigin::system());
            return llm_go(d, 3);
        case 3:
            if (view.catalogue == CatalogueStatus::Loaded) {
                port.push(cmd::LlmInput{2, view.model}, CommandOrigin::system());
                return llm_go(d, 4);
            }
            // Counted from the entry to this step. Any status but Loaded keeps waiting until the
            // 40 s are over.
            if (d.elapsed > CATALOGUE_WAIT_S) {
                port.print_err("LLMTEST_RESULT FAIL: каталог не загрузился за 40 с");
                d.enabled = false;
            }
            return;
        case 4:
            press(port, UiButton::LlmRow0);
            return llm_go(d, 5);
        case 5:
            press(port, UiButton::LlmStart);
            return llm_go(d, LLMTEST_CHOOSE_NEXT);
        case LLMTEST_CHOOSE_NEXT:
            // LLM against LLM: the picker now asks for the second side's model.
            if (d.mode == 4 && view.picker_open && view.picker_side == 1) return llm_go(d, 2);
            return llm_go(d, 6);
        // Entered as step 6 with the clock restarted, so the 90 s run from there. Playing is
        // tested first, so a late start seen before the timeout is reported still counts.
        default:
            if (port.screen().playing) {
                port.print_err(fmt::format("LLMTEST_RESULT OK: режим {} стартовал (llm={}, llm2={})", d.mode,
                                           view.side_models[0], view.side_models[1]));
                d.enabled = false;
            } else if (d.elapsed > START_WAIT_S) {
                port.print_err("LLMTEST_RESULT FAIL: игра не стартовала");
                d.enabled = false;
            }
            return;
    }
}

}  // namespace vesk::demo_gates
