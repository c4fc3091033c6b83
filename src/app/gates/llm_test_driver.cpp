/*
 * Drives the LLM-start test from two places in the frame that share one record and one gathering
 * routine. The menu step runs whenever the test is enabled, while the playing step also waits
 * until the machine reports that it is past the start. Key, model and catalogue status are read
 * anew on each run.
 */
#include "app/gates/llm_test_driver.h"

#include "app/gates/app_gate_port.h"
#include "app/app_state.h"
#include "demo_gates/llm_test.h"
#include "llm_link/catalog.h"
#include "llm_link/commander.h"

namespace vesk::app {
namespace {

// No fetch yet and a fetch that holds neither a list nor a failure both count as Pending, so the
// machine sees an outcome only once there is one.
demo_gates::CatalogueStatus catalogue_status(const AppState& s) {
    const llm_link::CatalogFetch* fetch = s.llm_catalog->current();
    if (!fetch) return demo_gates::CatalogueStatus::Pending;
    const llm_link::CatalogState state = fetch->catalog()->get();
    if (std::holds_alternative<std::vector<llm_link::ModelEntry>>(state)) return demo_gates::CatalogueStatus::Loaded;
    if (std::holds_alternative<llm_link::CatalogFailed>(state)) return demo_gates::CatalogueStatus::Failed;
    return demo_gates::CatalogueStatus::Pending;
}

void run(AppState& s, float dt) {
    demo_gates::LlmTestView view;
    view.key = demo_gates::read_llm_key(std::string(demo_gates::LLMTEST_KEY_FILE));
    view.model = demo_gates::llm_test_model();
    view.catalogue = catalogue_status(s);
    view.picker_open = s.llm_picker_open;
    view.picker_side = s.llm_picker.side;
    // Side 0 fills slot 0 and any other side fills slot 1; an empty record leaves its slot at the
    // default.
    for (const auto& side : s.llm_side_records)
        if (side) view.side_models[side->side != 0 ? 1 : 0] = side->model_id;
    AppGatePort port{s};
    demo_gates::llm_test_step(s.gates->llm_test, port, view, dt);
}

}  // namespace

void llm_test_menu_step(AppState& s, float dt) {
    if (s.gates->llm_test.enabled) run(s, dt);
}

void llm_test_playing_step(AppState& s, float dt) {
    if (s.gates->llm_test.enabled && demo_gates::llm_test_after_start(s.gates->llm_test)) run(s, dt);
}

}  // namespace vesk::app
