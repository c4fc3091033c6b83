// The menu screens' presses. Like every press they arrive through the interface dispatcher.

#include "app/ui_actions_menus.h"

#include "core/log.h"
#include "settings/settings.h"

namespace vesk::app {

namespace {

spdlog::logger& lg() { return log::target("vesk"); }

void answer_storage_question(AppState& app, bool allowed) {
    settings::set_files_access(allowed);
    app.storage_question_open = false;
    // Storing the answer moves no save files.
    if (allowed) lg().info("СОХРАНЕНИЯ: доступ разрешён, перенесено слотов: {}", 0);
    else lg().info("СОХРАНЕНИЯ: игрок отказал — работаем во внутренней памяти игры");
}

}  // namespace

bool apply_menu_screen_action(AppState& app, UiButton id) {
    using K = UiButtonKind;
    switch (id.kind) {
        case K::FilesAllowYes: answer_storage_question(app, true); return true;
        case K::FilesAllowNo: answer_storage_question(app, false); return true;
        default: return false;
    }
}

}  // namespace vesk::app
