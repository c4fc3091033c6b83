/*
 * A default-constructed state has `gates` filled at once; moves and destruction go member by
 * member.
 */
#include "app/state/gates.h"

#include "demo_gates/gate_records.h"

namespace vesk {

GateState::GateState() { gates.emplace(); }
GateState::GateState(GateState&&) noexcept = default;
GateState& GateState::operator=(GateState&&) noexcept = default;
GateState::~GateState() = default;

}  // namespace vesk
