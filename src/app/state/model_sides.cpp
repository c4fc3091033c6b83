/*
 * Creates the catalogue jobs with the state; the two boxed side records are not filled here.
 */
#include "app/state/model_sides.h"

#include "llm_link/catalog.h"
#include "llm_link/commander.h"

namespace vesk {

ModelSides::ModelSides() { llm_catalog.emplace(); }
ModelSides::ModelSides(ModelSides&&) noexcept = default;
ModelSides& ModelSides::operator=(ModelSides&&) noexcept = default;
ModelSides::~ModelSides() = default;

}  // namespace vesk
