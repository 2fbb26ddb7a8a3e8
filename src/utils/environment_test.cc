/*
 * Tests the four value rules, the variable table, and process_environment against the real
 * environment. The rule cases use a lookup that returns one value for any name, so they touch no
 * variable of the process. Only the fixture sets a real variable, and its TearDown unsets it after
 * each case.
 */
#include "utils/environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace quarn {
namespace {

// A lookup that finds `value` for every name (nothing: unset).
EnvironmentLookup always(std::optional<std::string> value) {
  // The lambda captures value by copy, so the lookup stays valid after this function returns.
  return [value](const char*) { return value; };
}

TEST(EnvironmentRules, UnsetEmptyZeroAndOtherValues) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> text;
    bool switched_on;
    bool present;
    std::optional<bool> zero_off;
  };
  const std::nullopt_t unset = std::nullopt;
  // Each row traces one value through the four rules. "" is unset for environment_text and off for
  // environment_switch, yet present and on for zero_off. Only the exact text "0" turns the switch
  // and zero_off off, so "00", " 0" and "false" stay on.
  const Case cases[] = {
      {unset, unset, false, false, unset},  {"", unset, false, true, true},
      {"0", "0", false, true, false},       {"1", "1", true, true, true},
      {"00", "00", true, true, true},       {" 0", " 0", true, true, true},
      {"false", "false", true, true, true}, {"/etc/ssl/certs", "/etc/ssl/certs", true, true, true},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup lookup = always(c.value);
    // Labels each failure with the quoted value under test, or "unset", since every lookup uses
    // the name X.
    const std::string shown = c.value ? "\"" + *c.value + "\"" : "unset";
    EXPECT_EQ(environment_text("X", lookup), c.text) << shown;
    EXPECT_EQ(environment_switch("X", lookup), c.switched_on) << shown;
    EXPECT_EQ(environment_present("X", lookup), c.present) << shown;
    EXPECT_EQ(environment_zero_off("X", lookup), c.zero_off) << shown;
  }
}

TEST(EnvironmentRules, EachVariableIsListedOnceWithItsConventionsRule) {
  std::set<std::string_view> seen;
  for (const EnvironmentVariable& variable : known_environment_variables()) {
    // insert's second is false when the name is already in the set, which marks a duplicate row.
    EXPECT_TRUE(seen.insert(variable.name).second) << variable.name << " listed twice";
  }
  auto rule_of = [](std::string_view name) -> std::optional<EnvironmentRule> {
    for (const EnvironmentVariable& variable : known_environment_variables()) {
      if (variable.name == name) return variable.rule;
    }
    return std::nullopt;
  };
  EXPECT_EQ(rule_of("NO_COLOR"), EnvironmentRule::kPresence);
  EXPECT_EQ(rule_of("CLICOLOR_FORCE"), EnvironmentRule::kZeroOff);
  EXPECT_EQ(rule_of("QUARN_DEBUG"), EnvironmentRule::kSwitch);
  EXPECT_EQ(rule_of("no_proxy"), EnvironmentRule::kText);
  EXPECT_EQ(rule_of("HTTP_PROXY"), std::nullopt);  // a CGI program gets it from a request
}

// Sets a variable of the real environment for one test and restores it after.
class ProcessEnvironment : public testing::Test {
 protected:
  static constexpr const char* kName = "QUARN_ENVIRONMENT_TEST";
  void TearDown() override { set(std::nullopt); }
  static void set(const std::optional<std::string>& value) {
#ifdef _WIN32
    // _putenv would drop an empty value: the system's call keeps it.
    ::SetEnvironmentVariableA(kName, value ? value->c_str() : nullptr);
#else
    // setenv's last argument 1 overwrites any value left by an earlier step.
    if (value) {
      ::setenv(kName, value->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
#endif
  }
};

TEST_F(ProcessEnvironment, TellsUnsetFromEmpty) {
  set(std::nullopt);
  EXPECT_EQ(process_environment(kName), std::nullopt);
  set("");
  // An empty value stays apart from unset: present sees it, while environment_text treats it as
  // unset.
  EXPECT_EQ(process_environment(kName), "");
  EXPECT_TRUE(environment_present(kName));
  EXPECT_EQ(environment_text(kName), std::nullopt);
  set("1");
  EXPECT_EQ(process_environment(kName), "1");
  EXPECT_TRUE(environment_switch(kName));
}

#ifdef _WIN32
TEST_F(ProcessEnvironment, ReadsTheWideValueAsUtf8) {
  // A path outside any code page, as a user profile may be named.
  ::SetEnvironmentVariableW(L"QUARN_ENVIRONMENT_TEST", L"C:\\Users\\J\u00f6rg\u4e2d\\.netrc");
  EXPECT_EQ(process_environment(kName), "C:\\Users\\J\xc3\xb6rg\xe4\xb8\xad\\.netrc");
}
#endif

}  // namespace
}  // namespace quarn
