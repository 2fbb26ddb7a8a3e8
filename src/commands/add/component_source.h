#pragma once

#include <optional>
#include <string>

#include "config/quarn_config.h"
#include "utils/error.h"

namespace quarn::add {

// A component's source as the add command finds it: the registry first, then the copy built
// into quarn.
struct ComponentSource {
  // The text to write; nothing when neither place has the component.
  std::optional<std::string> text;
  bool built_in = false;
  // Why the registry gave nothing ("HTTP status 401"), when quarn.json names one of the
  // user's own: quarn's default registry, which is public and whose copies quarn carries,
  // fails without a word.
  std::optional<std::string> registry_problem;
  // The registry answered 404, or there is none: the name is simply not there.
  bool not_found = false;
};

// Asks the registry, and on any failure looks up the built-in copy; says in QUARN_DEBUG's
// lines what came of it. Fails only when a built-in copy is not valid UTF-8, which the
// shipped table never is.
Result<ComponentSource> find_component(const std::string& name, const QuarnConfig& config);

// Prints "⚠ {registry} could not be used ({problem}): {outcome}" in yellow, the registry as
// quarn.json names it without user and password.
void print_registry_problem(const QuarnConfig& config, const std::string& problem,
                            const std::string& outcome);

// The failure for `name` when `found` has no text: "Component '{name}' not found in registry
// or local cache." when the name is simply not there, else "Component '{name}' could not be
// fetched: {registry} could not be used ({problem})."
Error missing_component(const std::string& name, const QuarnConfig& config,
                        const ComponentSource& found);

}  // namespace quarn::add
