// Where the add command takes a component's source from, and what it tells of a registry
// that failed.
#include "commands/add/component_source.h"

#include <string_view>
#include <utility>

#include "assets/asset.h"
#include "commands/add/registry.h"
#include "config/default_registry.h"
#include "net/credential_policy.h"
#include "terminal/debug_log.h"
#include "terminal/style.h"
#include "text/utf8.h"
#include "utils/ascii.h"

namespace quarn::add {
namespace {

// A failure on one line: its message, then each cause after ": ".
std::string on_one_line(const Error& failure) {
  std::string line = failure.message;
  for (const std::string& cause : failure.causes) line += ": " + cause;
  return line;
}

// For QUARN_DEBUG, one line per registry attempt: the URL, what came of it and which copy
// is written.
void debug_registry_attempt(const std::string& component, const QuarnConfig& config,
                            const Result<std::string>& fetched, bool built_in) {
  if (!debug_enabled()) return;
  std::string line = "registry";
  if (config.registry_url) {
    line += " " + without_user_info(component_url(*config.registry_url, component));
  }
  line += ": ";
  if (fetched) {
    line +=
        std::to_string(fetched->size()) + " bytes of text received; the registry's copy is used";
  } else {
    line += on_one_line(fetched.error());
    line += built_in ? "; the built-in copy is used" : "; no built-in copy";
  }
  debug_line(line);
}

// A failed fetch in a few words: the status alone for a status, else the whole failure.
std::string problem_of(const Error& failure) {
  if (failure.message == kStatusFailure && failure.causes.size() == 1) {
    return failure.causes.front();
  }
  return on_one_line(failure);
}

std::string shown_registry(const QuarnConfig& config) {
  return with_controls_escaped(without_user_info(config.registry_url.value_or("")));
}

}  // namespace

Result<ComponentSource> find_component(const std::string& name, const QuarnConfig& config) {
  Result<std::string> fetched = fetch_component_content(name, config);
  std::optional<std::string_view> embedded;
  if (!fetched) embedded = Asset::get("ui/" + name + ".tsx");
  debug_registry_attempt(name, config, fetched, embedded.has_value());
  ComponentSource found;
  if (fetched) {
    found.text = std::move(*fetched);
    return found;
  }
  found.not_found = !config.registry_url || is_not_found(fetched.error());
  if (config.registry_url && !is_default_registry(*config.registry_url)) {
    found.registry_problem = problem_of(fetched.error());
  }
  if (embedded) {
    if (!is_valid_utf8(*embedded)) return fail(kInvalidUtf8Message);
    found.text = std::string(*embedded);
    found.built_in = true;
  }
  return found;
}

void print_registry_problem(const QuarnConfig& config, const std::string& problem,
                            const std::string& outcome) {
  print_line(paint(colored("⚠ " + shown_registry(config) + " could not be used (" +
                               with_controls_escaped(problem) + "): " + outcome,
                           Color::kYellow)));
}

Error missing_component(const std::string& name, const QuarnConfig& config,
                        const ComponentSource& found) {
  const std::string shown = with_controls_escaped(name);
  if (found.not_found || !found.registry_problem) {
    return Error("Component '" + shown + "' not found in registry or local cache.");
  }
  return Error("Component '" + shown + "' could not be fetched: " + shown_registry(config) +
               " could not be used (" + with_controls_escaped(*found.registry_problem) + ").");
}

}  // namespace quarn::add
