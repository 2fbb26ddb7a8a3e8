#include "config/quarn_config.h"
namespace quarn {
QuarnConfig QuarnConfig::defaults() { return {"lib/utils.ts", "components/quarn", std::nullopt}; }
QuarnConfig QuarnConfig::load() { return defaults(); }
Status QuarnConfig::save() const { return fail("not written yet"); }
std::optional<QuarnConfig> QuarnConfig::parse(std::string_view) { return std::nullopt; }
std::string QuarnConfig::serialize() const { return ""; }
}  // namespace quarn
