#include "commands/add/decode.h"
namespace quarn {
std::string decode_body(std::string_view body, std::optional<std::string_view>) { return std::string(body); }
}  // namespace quarn
