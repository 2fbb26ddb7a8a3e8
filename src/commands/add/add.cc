#include "commands/add/add.h"

#include <optional>

#include "commands/add/add_run.h"
#include "commands/add/component_name.h"
#include "commands/add/registry.h"
#include "commands/config_warning.h"
#include "commands/helper_file.h"
#include "config/import_paths.h"
#include "config/quarn_config.h"
#include "terminal/style.h"
#include "utils/fs.h"

namespace quarn::add {

std::string target_path(const std::string& components_dir, const std::string& component) {
  std::string file_name = component + ".tsx";
  if (components_dir.empty() || is_path_separator(file_name.front())) return file_name;
  if (is_path_separator(components_dir.back())) return components_dir + file_name;
  return components_dir + "/" + file_name;
}

Status handle(std::string component, bool overwrite) {
  if (Status valid = check_component_name(component); !valid) return valid;
  const QuarnConfig config = load_config_or_warn();
  warn_about_certificate_variables(config);
  if (auto notice = unimportable_helper_notice(config.style_dir)) {
    print_line(paint(colored(*notice, Color::kYellow)));
  }
  AddRun run(config, read_import_paths("."));
  if (Status added = run.add(component, overwrite); !added) return added;
  return run.finish();
}

}  // namespace quarn::add
