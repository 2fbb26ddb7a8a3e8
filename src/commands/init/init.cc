#include "commands/init/init.h"

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset.h"
#include "config/quarn_config.h"
#include "main/style.h"
#include "utils/fs.h"
#include "utils/utf8.h"

namespace quarn::init {
namespace {

constexpr const char* kConfigFile = "quarn.json";
constexpr const char* kStyleSheetTarget = "app/globals.css";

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

Status ensure_config() {
  if (path_exists(kConfigFile)) {
    print_line(paint(colored("ℹ Quarn is already initialized.", Color::kYellow)));
    return {};
  }
  if (Status saved = QuarnConfig::defaults().save(); !saved) return saved;
  print_created(" quarn.json");
  return {};
}

Status write_helper(const QuarnConfig& config) {
  auto helper = template_text("base/utils.ts");
  if (!helper) return fail(std::move(helper.error()));
  if (!*helper) return {};
  if (Status written = write_with_directories(config.style_dir, **helper); !written) {
    return written;
  }
  print_created(" " + config.style_dir);
  return {};
}

Status write_style_sheet() {
  auto sheet = template_text("base/globals.css");
  if (!sheet) return fail(std::move(sheet.error()));
  if (!*sheet || path_exists(kStyleSheetTarget)) return {};
  if (Status written = write_with_directories(kStyleSheetTarget, **sheet); !written) {
    return written;
  }
  print_created(" app/globals.css (Quarn Design Tokens)");
  return {};
}

}  // namespace

Status handle() {
  print_line(paint(colored("🚀 Initializing Quarn...", Color::kBrightCyan)));
  if (Status ready = ensure_config(); !ready) return ready;
  const QuarnConfig config = QuarnConfig::load();
  if (Status helper = write_helper(config); !helper) return helper;
  if (Status sheet = write_style_sheet(); !sheet) return sheet;
  print_line("\n" + paint(colored("✨ Quarn initialized successfully!", Color::kBrightGreen)));
  return {};
}

}  // namespace quarn::init
