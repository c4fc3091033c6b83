#pragma once
// The flow field of group moves, offered to the frame for its rally-route previews.

#include "simulation/movement/flow_field.h"
