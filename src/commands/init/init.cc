#include "commands/init/init.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset.h"
#include "commands/config_warning.h"
#include "commands/helper_file.h"
#include "commands/init/helper_exports.h"
#include "commands/init/helper_packages.h"
#include "config/layout.h"
#include "config/project.h"
#include "config/quarn_config.h"
#include "terminal/style.h"
#include "text/utf8.h"
#include "utils/display_path.h"
#include "utils/fs.h"

namespace quarn::init {
namespace {

constexpr const char* kStyleSheet = "app/globals.css";

void print_created(std::string_view rest) {
  print_line(paint(colored("✔ Created", Color::kGreen)) + std::string(rest));
}

// The embedded template `key` as text, nothing when the store lacks it.
Result<std::optional<std::string_view>> template_text(std::string_view key) {
  std::optional<std::string_view> content = Asset::get(key);
  if (content && !is_valid_utf8(*content)) return fail(kInvalidUtf8Message);
  return content;
}

Status write_with_directories(const std::string& target, std::string_view content) {
  if (Status made = create_directories(parent_directory(target)); !made) return made;
  return write_file_atomically(target, content);
}

// Writes `config`, the record chosen for this project, unless a quarn.json is there. The
// record created, if any.
Result<std::optional<QuarnConfig>> ensure_config(QuarnConfig config) {
  if (path_exists(kConfigFileName)) {
    print_line(paint(colored("ℹ Quarn is already initialized.", Color::kYellow)));
    return std::nullopt;
  }
  if (Status saved = config.save(); !saved) return fail(std::move(saved.error()));
  print_created(std::string(" ") + kConfigFileName);
  return config;
}

// The helper imports packages that a fresh project lacks; installing them stays the user's
// business, but without them the first build fails, so say what to run.
void report_missing_packages(const std::string& style_dir) {
  std::optional<std::vector<std::string>> declared = declared_packages(".");
  if (!declared) return;
  if (auto notice =
          missing_helper_packages(display_path(style_dir), *declared, find_package_manager("."))) {
    print_line(paint(colored(*notice, Color::kYellow)));
  }
}

// What stands at a path, symbolic links followed; what cannot be examined counts as nothing,
// and writing there then fails with the system's reason.
enum class Occupant { kNothing, kFile, kDirectory, kOther };

Occupant occupant_of(const std::string& path) {
  std::error_code error;
  // UTF-8 in: std::string alone means the ANSI code page on Windows.
  const auto type = std::filesystem::status(std::u8string(path.begin(), path.end()), error).type();
  switch (type) {
    case std::filesystem::file_type::regular:
      return Occupant::kFile;
    case std::filesystem::file_type::directory:
      return Occupant::kDirectory;
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::unknown:
      return Occupant::kNothing;
    default:
      return Occupant::kOther;  // a FIFO, socket or device: reading it could wait forever
  }
}

// A file at the helper's path that is not quarn's own helper holds the project's code: it is
// never replaced. One line says so, and what to do when the components' `cn` is not in it.
// A file that cannot be read cannot be shown to export it.
void report_existing_helper(const std::string& style_dir, const Result<std::string>& existing) {
  if (existing && exports_cn(*existing)) {
    print_line(
        paint(colored("ℹ " + display_path(style_dir) + " already exists and was left untouched.",
                      Color::kYellow)));
    return;
  }
  print_line(paint(colored("ℹ " + display_path(style_dir) +
                               " already exists and was left untouched: add quarn's cn helper to "
                               "it (see the README).",
                           Color::kYellow)));
  report_missing_packages(style_dir);
}

Status write_helper(const QuarnConfig& config) {
  auto helper = template_text(helper_template_key(config.style_dir));
  if (!helper) return fail(std::move(helper.error()));
  if (!*helper) return {};
  const std::string& target = config.style_dir;
  switch (occupant_of(target)) {
    case Occupant::kFile: {
      Result<std::string> existing = read_file(target);
      if (existing && *existing == **helper) break;  // quarn's own: nothing to change
      report_existing_helper(target, existing);
      return {};
    }
    case Occupant::kOther:
      return fail(display_path(target) + " is not a regular file");
    case Occupant::kNothing:
    case Occupant::kDirectory:  // the write fails with the system's reason
      if (Status written = write_with_directories(target, **helper); !written) return written;
  }
  print_created(" " + display_path(target));
  report_missing_packages(target);
  return {};
}

// The project's own sheet stays untouched, but without quarn's tokens every component
// renders without its borders, shadows and colours: say so rather than report a complete
// set-up. A sheet that cannot be read cannot be shown to hold them, so it gets the notice.
void report_existing_sheet(const std::string& target) {
  Result<std::string> existing = read_file(target);
  if (existing && holds_design_tokens(*existing)) return;
  print_line(paint(colored("ℹ " + display_path(target) +
                               " already exists and was left untouched: merge Quarn's design "
                               "tokens into it (see the README).",
                           Color::kYellow)));
}

Status write_style_sheet(const std::string& target) {
  auto sheet = template_text("base/globals.css");
  if (!sheet) return fail(std::move(sheet.error()));
  if (!*sheet) return {};
  if (path_exists(target)) {
    report_existing_sheet(target);
    return {};
  }
  if (Status written = write_with_directories(target, **sheet); !written) return written;
  print_created(" " + display_path(target) + " (Quarn Design Tokens)");
  return {};
}

// Run below a project's root, init would set up a folder of its own inside the project: say
// where the project is.
void report_project_above() {
  if (std::optional<std::string> above = project_above(".")) {
    print_line(paint(colored("ℹ No package.json here: " + display_path(*above) +
                                 " has one. Run quarn there to set up that project.",
                             Color::kYellow)));
  }
}

}  // namespace

Status handle() {
  report_project_above();
  QuarnConfig config = load_config_or_warn();
  print_line(paint(colored("🚀 Initializing Quarn...", Color::kBrightCyan)));
  // Decided before anything is written: a helper configured under app/ must not turn a
  // src-layout project into a root-layout one halfway through.
  const std::string source_root = uses_src_layout(".") ? "src/" : "";
  auto created = ensure_config(initial_config("."));
  if (!created) return fail(std::move(created.error()));
  if (*created) config = std::move(**created);
  if (Status helper = write_helper(config); !helper) return helper;
  if (auto notice = unimportable_helper_notice(config.style_dir)) {
    print_line(paint(colored(*notice, Color::kYellow)));
  }
  if (Status sheet = write_style_sheet(source_root + kStyleSheet); !sheet) return sheet;
  print_line("\n" + paint(colored("✨ Quarn initialized successfully!", Color::kBrightGreen)));
  return {};
}

}  // namespace quarn::init
