/*
 * Checks both ways is_html_page decides. The first table varies the declared media type while the
 * text is a plain component source. The second varies the start of the text while the type is
 * either absent or a non-HTML one. Each table therefore tests one rule on its own.
 */
#include "commands/add/html_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace quarn {
namespace {

constexpr std::string_view kSource = "\"use client\";\nexport const Card = () => null;\n";

TEST(IsHtmlPage, ByMediaType) {
  struct Case {
    std::optional<std::string_view> content_type;
    bool page;
  };
  // Case and parameters never matter, but only the media type itself counts: "text/htmlx" does not
  // make a page, and neither does a parameter whose value is "text/html".
  const Case cases[] = {
      {"text/html", true},
      {"TEXT/HTML", true},
      {"text/html; charset=utf-8", true},
      {" Text/Html ;charset=\"x\"", true},
      {"application/xhtml+xml", true},
      {"Application/XHTML+XML; q=1", true},
      // Whatever else a file server says about a .tsx file, the source is taken.
      {"text/plain", false},
      {"text/plain; charset=utf-8", false},
      {"application/octet-stream", false},
      {"text/typescript", false},
      {"video/mp2t", false},
      {std::nullopt, false},
      {"", false},
      {"text/htmlx", false},
      {"text/html-sandboxed", false},
      {"text/plain; format=text/html", false},
      {"application/xml", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_html_page(kSource, c.content_type), c.page)
        << (c.content_type ? *c.content_type : "(no type)");
  }
}

TEST(IsHtmlPage, ByTheStartOfTheText) {
  struct Case {
    std::string_view text;
    bool page;
  };
  // "\f" counts as white space to skip, while the two non-ASCII bytes before "<html>" do not. A
  // bare "<html" at the end of the text is enough, since nothing follows the tag name.
  const Case cases[] = {
      {"<!DOCTYPE html><html><body>Oops</body></html>", true},
      {"<!doctype html>\n<html>", true},
      {"<!DoCtYpE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", true},
      {"\xEF\xBB\xBF \r\n\t<!doctype html>", true},
      {"\n\n  <html lang=\"en\">", true},
      {"<HTML>", true},
      {"<html\n  class=\"dark\">", true},
      {"<html/>", true},
      {"<html", true},
      {"\f<html>", true},
      // Not a page: another tag name, something before the tag, or not at the start.
      {"<htmlish>", false},
      {"<html-card>", false},
      {"<!doctype htmlx>", false},
      {"<!doctype xml>", false},
      {"<head><title>x</title></head>", false},
      {"<!-- portal --><html>", false},
      {"x<html>", false},
      {"\xC2\xA0<html>", false},
      {"// <!doctype html>\n", false},
      {"export const Page = () => <html></html>;\n", false},
      {kSource, false},
      {"", false},
      {"   \n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_html_page(c.text, std::nullopt), c.page) << c.text;
    // A text/plain type must not hide a page that the text itself shows.
    EXPECT_EQ(is_html_page(c.text, "text/plain; charset=utf-8"), c.page) << c.text;
  }
}

}  // namespace
}  // namespace quarn
