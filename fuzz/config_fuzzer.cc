// Feeds arbitrary bytes to the quarn.json reader. Besides the sanitizers' findings, a crash
// is any record that does not survive being saved and read back, any difference that white
// space around the value makes, and a refusal whose reason could not stand in a terminal line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/quarn_config.h"
#include "text/utf8.h"

namespace {

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "config_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quarn::QuarnConfig;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<QuarnConfig> parsed = QuarnConfig::parse(text);
  const auto read = QuarnConfig::read(text);
  require(read.has_value() == parsed.has_value(), "read and parse disagree");
  if (!parsed) {
    // The reason goes into a terminal line: UTF-8 without control characters.
    const std::string& reason = read.error();
    require(!reason.empty() && quarn::is_valid_utf8(reason), "the reason is empty or not UTF-8");
    for (std::size_t i = 0; i < reason.size(); ++i) {
      const auto byte = static_cast<unsigned char>(reason[i]);
      const bool c1 = byte == 0xC2 && i + 1 < reason.size() &&
                      static_cast<unsigned char>(reason[i + 1]) <= 0x9F;
      require(byte >= 0x20 && byte != 0x7F && !c1, "the reason holds a control character");
    }
    return 0;
  }

  require(quarn::is_valid_utf8(parsed->style_dir) && quarn::is_valid_utf8(parsed->components_dir) &&
              quarn::is_valid_utf8(parsed->registry_url.value_or("")),
          "a field read from the text is not UTF-8");

  const std::string saved = parsed->serialize();
  require(quarn::is_valid_utf8(saved), "the saved text is not UTF-8");
  require(saved.starts_with("{\n  \"style_dir\": ") && saved.ends_with("\n}"),
          "the saved text does not have the file's layout");
  const std::optional<QuarnConfig> reread = QuarnConfig::parse(saved);
  require(reread.has_value(), "the saved text does not read back");
  require(*reread == *parsed, "the saved text reads back as another record");
  require(reread->serialize() == saved, "saving is not stable");

  const std::string padded = " \t\r\n" + std::string(text) + "\n \t";
  const std::optional<QuarnConfig> around = QuarnConfig::parse(padded);
  require(around.has_value() && *around == *parsed, "white space around the value matters");
  return 0;
}
