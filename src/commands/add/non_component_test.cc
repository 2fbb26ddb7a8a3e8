#include "commands/add/non_component.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quarn {
namespace {

constexpr std::string_view kComponentSource = "export const Card = () => null;\n";

TEST(NonComponentFailure, BlankBodies) {
  const std::string_view blanks[] = {
      "", " ", "\r\n", " \t\n\f\r ", "\xEF\xBB\xBF", "\xEF\xBB\xBF \n"};
  for (std::string_view text : blanks) {
    for (std::optional<std::string_view> type :
         {std::optional<std::string_view>(), std::optional<std::string_view>("text/plain")}) {
      EXPECT_EQ(non_component_failure(text, type), kEmptyBodyFailure) << '"' << text << '"';
    }
  }
  // Anything visible is content, even one character or white space Unicode has beyond ASCII.
  for (std::string_view text : {";", "\n;\n", "\xC2\xA0", "\xEF\xBB\xBF;"}) {
    EXPECT_EQ(non_component_failure(text, std::nullopt), std::nullopt) << text;
  }
}

TEST(NonComponentFailure, JsonMediaTypes) {
  struct Case {
    std::string_view content_type;
    bool json;
  };
  const Case cases[] = {
      {"application/json", true},
      {"Application/JSON", true},
      {"application/json; charset=utf-8", true},
      {" application/json ;x=y", true},
      {"application/problem+json", true},
      {"application/vnd.api+json", true},
      {"text/x-thing+JSON", true},
      // A source served with another type, even one that mentions JSON, is taken.
      {"text/plain", false},
      {"text/plain; format=application/json", false},
      {"application/javascript", false},
      {"application/jsonx", false},
      {"application/json-seq", false},
      {"application/+json", false},
      {"+json", false},
      {"/x+json", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(non_component_failure(kComponentSource, c.content_type),
              c.json ? std::optional<std::string_view>(kJsonBodyFailure) : std::nullopt)
        << c.content_type;
  }
  // An empty answer is empty whatever its type says.
  EXPECT_EQ(non_component_failure("", "application/json"), kEmptyBodyFailure);
}

}  // namespace
}  // namespace quarn
