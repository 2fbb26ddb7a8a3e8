#include "commands/add/fetch.h"
namespace quarn {
Result<std::string> fetch_component_content(const std::string&, const QuarnConfig&) { return fail("not written yet"); }
}  // namespace quarn
