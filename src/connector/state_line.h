#pragma once
// The CONNECT/1 state line (game to module). Modules parse it by position and key order, so
// the writer builds the text itself: no spaces, fixed keys, fixed number formats.

#include <string>

#include "connector/connector_state.h"

namespace vesk::connector {

// The state line without its line end.
std::string write_state(const ConnectorState& s);

}  // namespace vesk::connector
