/*
 * Turns unit status codes into display labels, tells which codes mean working in place, and
 * derives a code from a unit's columns.
 */
#include "simulation/status.h"

#include "world/units.h"

namespace vesk::status {

// Order is fixed by the codes: code n reads entry n - 1, so inserting a label shifts the text of
// every later code.
const std::array<std::string_view, LABEL_COUNT> LABELS = {
    "ИДЕТ РАСЧЕТ ТРАЕКТОРИИ",
    "ЖДУ РЕГОЛИТ",
    "ЦЕХ ПОЛОН",
    "СКЛАД ПОЛОН",
    "ИДУ К СТРОЙКЕ",
    "СТРОЮ",
    "ИДУ К ЗАЛЕЖИ",
    "КОПАЮ",
    "НЕСУ НА СКЛАД",
    "НЕСУ РЕГОЛИТ",
    "НЕСУ МЕТАЛЛ",
    "ИДУ ЗА ГРУЗОМ",
    "В ОЧЕРЕДИ",
    "РАЗВЕДКА",
    "ПУТЬ ПЕРЕКРЫТ",
    "СТОЮ В ОЧЕРЕДИ НА ЗАГРУЗКУ",
    "СТОЮ В ОЧЕРЕДИ НА РАЗГРУЗКУ",
    "ЗАГРУЖАЮСЬ",
    "РАЗГРУЖАЮСЬ",
    "ЖДУ КОМАНДЫ",
    "ВЫПОЛНЯЮ ПРИКАЗ",
    "АТАКУЮ",
    "РУЧНОЕ УПРАВЛЕНИЕ",
    "ОХРАНЯЮ",
    "БУКСИРУЮ ХОППЕР",
    "НЕСУ ТОПЛИВО",
    "ЖДУ ТОПЛИВО",
    "ВЫХОЖУ ИЗ ЗАЖИМА",
    "РЕЗЕРВ",
};

std::string_view label(uint8_t code) {
    if (code == NONE || code > LABEL_COUNT) return {};
    return LABELS[code - 1];
}

bool is_stationary_work(uint8_t code) {
    switch (code) {
        case WAIT_REGOLITH:
        case WORKSHOP_FULL:
        case STORE_FULL:
        case BUILDING:
        case DIGGING:
        case GIVING_WAY:
        case QUEUE_LOAD:
        case QUEUE_UNLOAD:
        case LOADING:
        case UNLOADING:
        case GUARDING:
        case WAIT_FUEL:
            return true;
        default:
            return false;
    }
}

// The first match wins, so a guarding unit that also has a move order reports ON_ORDER, and direct
// control hides everything else.
uint8_t default_code(const UnitColumns& u, size_t i) {
    if (u.avatar[i] != 0) return DIRECT_CONTROL;
    if (u.attack_unit[i] >= 0 || u.attack_building[i] >= 0) return ATTACKING;
    if (u.tow_hopper[i] >= 0) return TOWING;
    if (u.has_move[i] != 0) return ON_ORDER;
    if (u.guard[i] != 0) return GUARDING;
    // A load up to 0.001 counts as empty, the same threshold below which deliver_load does
    // nothing.
    if (u.workshop_shift[i] >= 0 && u.load[i] <= 0.001f) return RESERVE;
    return AWAITING_ORDERS;
}

}  // namespace vesk::status
