/*
 * Tests QuarnConfig end to end: the built-in defaults, parsing of JSON text, serialising back to
 * text, and loading and saving the file quarn.json in the working directory. Parsing is driven by
 * two parameterised tables. One holds texts that must give an exact record, the other texts that
 * must be refused with an exact reason from read(), line and column included. Serialisation is
 * checked byte for byte and by a parse round trip. The file tests run in a fixture that moves into
 * a fresh temporary directory, since every load and save uses the same relative file name.
 */
#include "config/quarn_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "utils/fifo_testing.h"
#include "utils/unprivileged_testing.h"

namespace quarn {
namespace {

using namespace std::string_literals;  // for texts holding NUL bytes

// Builds an expected record from three values in field order. Passing {} as registry_url gives an
// absent URL, while "" gives a present but empty one; the accepted cases depend on telling these
// apart.
QuarnConfig record(std::string style_dir, std::string components_dir,
                   std::optional<std::string> registry_url) {
  return {std::move(style_dir), std::move(components_dir), std::move(registry_url)};
}

// Checks the shape of the default registry URL rather than its exact text: an https scheme, a
// fixed path suffix, and a host part between them with no further slash.
TEST(QuarnConfigDefaults, NameTheHelperTheComponentsDirectoryAndAnHttpsRegistry) {
  const QuarnConfig config = QuarnConfig::defaults();
  EXPECT_EQ(config.style_dir, "lib/utils.ts");
  EXPECT_EQ(config.components_dir, "components/quarn");
  ASSERT_TRUE(config.registry_url.has_value());
  const std::string& url = *config.registry_url;
  const std::string scheme = "https://";
  const std::string path = "/quarn/registry/main";
  // Strictly greater, so the host slice below has at least one character and substr never runs
  // past the end.
  ASSERT_GT(url.size(), scheme.size() + path.size());
  EXPECT_EQ(url.substr(0, scheme.size()), scheme);
  EXPECT_EQ(url.substr(url.size() - path.size()), path);
  const std::string host = url.substr(scheme.size(), url.size() - scheme.size() - path.size());
  EXPECT_EQ(host.find('/'), std::string::npos) << url;
}

// One accepted input and the exact record it must produce. name becomes the test name through the
// generator lambda at the end of the instantiation, so each must be unique and usable as a test
// name.
struct AcceptedCase {
  const char* name;
  std::string text;
  QuarnConfig expected;
};
// Found by argument-dependent lookup, so a failing case is reported by its short name instead of a
// dump of its bytes, some of which are control characters or very long.
void PrintTo(const AcceptedCase& c, std::ostream* out) {
  *out << c.name;
}

class QuarnConfigParseAccepts : public testing::TestWithParam<AcceptedCase> {};

// Both optional checks are needed: the ASSERT stops the test before an empty optional is
// dereferenced, and the EXPECT then compares the whole record, absence of registry_url included.
TEST_P(QuarnConfigParseAccepts, YieldsTheRecord) {
  const std::optional<QuarnConfig> parsed = QuarnConfig::parse(GetParam().text);
  ASSERT_TRUE(parsed.has_value()) << GetParam().text;
  EXPECT_EQ(*parsed, GetParam().expected);
}

// Gives depth opening brackets followed by as many closing ones; depth 3 gives "[[[]]]". The
// accepted table uses depth 100000 to require that a skipped value nested that deep still lets the
// record parse.
std::string deeply_nested_array(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// The final lambda names each instance after its case's name field, for example
// Cases/QuarnConfigParseAccepts.YieldsTheRecord/EscapesAreDecoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuarnConfigParseAccepts,
    testing::Values(
        AcceptedCase{"AllThreeKeys",
                     R"({"style_dir": "src/lib/cn.ts", "components_dir": "ui",
                         "registry_url": "http://127.0.0.1:8000/reg"})",
                     record("src/lib/cn.ts", "ui", "http://127.0.0.1:8000/reg")},
        AcceptedCase{"KeysInAnyOrder",
                     R"({"registry_url": "u", "components_dir": "c", "style_dir": "s"})",
                     record("s", "c", "u")},
        AcceptedCase{"MissingRegistryUrlIsAbsentNotDefault",
                     R"({"style_dir": "a", "components_dir": "b"})", record("a", "b", {})},
        AcceptedCase{"NullRegistryUrlIsAbsent",
                     R"({"style_dir": "a", "components_dir": "b", "registry_url": null})",
                     record("a", "b", {})},
        AcceptedCase{"EmptyTextsAreKept",
                     R"({"style_dir": "", "components_dir": "", "registry_url": ""})",
                     record("", "", "")},
        AcceptedCase{"UnknownKeysOfEveryTypeAreSkipped",
                     R"({"extra": {"deep": [1, {"x": [true, null]}], "n": -0.5e-3},
                         "style_dir": "a", "t": true, "f": false, "z": null,
                         "num": 12, "s": "str", "components_dir": "b", "e": [], "o": {}})",
                     record("a", "b", {})},
        AcceptedCase{"KnownNamesInsideSkippedValuesDoNotCount",
                     R"({"style_dir": "a", "components_dir": "b",
                         "nested": {"style_dir": 1, "registry_url": {}}})",
                     record("a", "b", {})},
        // Only the outermost keys are checked for repeats; nested values are skipped unread.
        AcceptedCase{"RepeatedKeysInsideSkippedValues",
                     R"({"style_dir": "a", "components_dir": "b", "x": {"k": 1, "k": 2}})",
                     record("a", "b", {})},
        AcceptedCase{"NumbersBeyondDoubleInSkippedValues",
                     R"({"big": 1e400, "style_dir": "a", "more": [-1E+999, 2e308, 5],
                         "components_dir": "b", "int": 123456789012345678901234567890})",
                     record("a", "b", {})},
        AcceptedCase{"DeeplyNestedSkippedValue",
                     R"({"style_dir": "a", "components_dir": "b", "deep": )" +
                         deeply_nested_array(100000) + "}",
                     record("a", "b", {})},
        AcceptedCase{"JsonWhiteSpaceAroundTheValue",
                     " \t\r\n{\"style_dir\":\"a\",\"components_dir\":\"b\"}\n\n \t\r\n",
                     record("a", "b", {})},
        AcceptedCase{"EscapesAreDecoded",
                     R"({"style_dir": "q\"b\\s\/t\tn\nu\u00e9\ud83d\ude80\u0000",
                         "components_dir": "\b\f\r", "registry_url": "\u0041"})",
                     record("q\"b\\s/t\tn\nu\u00e9\U0001F680\0"s, "\b\f\r", "A")},
        AcceptedCase{"EscapedKeyNamesMatch", R"({"style\u005fdir": "a", "components_dir": "b"})",
                     record("a", "b", {})},
        AcceptedCase{
            "RawNonAsciiText",
            "{\"style_dir\": \"lib/\xC3\xBCtils.ts\", \"components_dir\": \"\xE2\x9C\xA8\"}",
            record("lib/\xC3\xBCtils.ts", "\xE2\x9C\xA8", {})},
        AcceptedCase{"ArrayWithNullRegistryUrl", R"(["lib/u.ts", "comp", null])",
                     record("lib/u.ts", "comp", {})},
        AcceptedCase{"ArrayWithRegistryUrl", R"( [ "a" , "b" , "c" ] )", record("a", "b", "c")}),
    [](const testing::TestParamInfo<AcceptedCase>& info) { return info.param.name; });

// One refused input. reason must equal read()'s error text exactly, so a change in wording or in
// line and column counting breaks these cases.
struct RejectedCase {
  const char* name;
  std::string text;
  std::string reason;  // as the warning names it
};
void PrintTo(const RejectedCase& c, std::ostream* out) {
  *out << c.name;
}

class QuarnConfigParseRejects : public testing::TestWithParam<RejectedCase> {};

// Both entry points are checked on the same text: parse must give nullopt, and read must fail with
// the stated reason, so the two cannot disagree about what is refused.
TEST_P(QuarnConfigParseRejects, YieldsNothingAndNamesTheRuleBroken) {
  EXPECT_EQ(QuarnConfig::parse(GetParam().text), std::nullopt) << GetParam().text;
  auto read = QuarnConfig::read(GetParam().text);
  ASSERT_FALSE(read.has_value()) << GetParam().text;
  EXPECT_EQ(read.error(), GetParam().reason) << GetParam().text;
}

// A minimal valid object 41 characters long. Cases that append to it expect errors just past its
// end; for example, with " x" appended the space is column 42 and the x column 43, which is the
// reported column.
constexpr const char* kValid = R"({"style_dir": "a", "components_dir": "b"})";

// Every reason below is compared verbatim; the column numbers assume kValid's length and counting
// from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuarnConfigParseRejects,
    testing::Values(
        RejectedCase{"Empty", "", "empty file"},
        RejectedCase{"WhiteSpaceOnly", " \n\t\r\n", "empty file"},
        RejectedCase{"EmptyObject", "{}", "missing key style_dir"},
        RejectedCase{"OnlyComponentsDir", R"({"components_dir": "b"})", "missing key style_dir"},
        RejectedCase{"OnlyStyleDir", R"({"style_dir": "a", "registry_url": "u"})",
                     "missing key components_dir"},
        RejectedCase{"KeysDifferInCase", R"({"Style_dir": "a", "components_dir": "b"})",
                     "key \"Style_dir\" should read style_dir"},
        RejectedCase{"ComponentsDirDiffersInCase",
                     R"({"style_dir": "a", "COMPONENTS_DIR": "b", "components_Dir": "b"})",
                     "key \"COMPONENTS_DIR\" should read components_dir"},
        RejectedCase{"RepeatedKeyIsShownEscaped",
                     "{\"a\\u001b[2Jb\": 1, \"style_dir\": \"a\", \"a\\u001b[2Jb\": 2}",
                     "duplicate key \"a\\u001b[2Jb\""},
        RejectedCase{"RepeatedKeyWithDeleteAndC1ControlIsShownEscaped",
                     "{\"a\x7f\xc2\x9b\xc2\xa0\": 1, \"a\x7f\xc2\x9b\xc2\xa0\": 2}",
                     "duplicate key \"a\\u007f\\u009b\xc2\xa0\""},
        RejectedCase{"TrailingCommaOnTheLastLine",
                     "{\n  \"style_dir\": \"\xC3\xBC\",\n  \"components_dir\": \"b\",\n}\n",
                     "JSON syntax error at line 4, column 1"},
        RejectedCase{"ColumnsCountCharactersNotBytes",
                     "{\"style_dir\": \"\xE2\x9C\xA8\xF0\x9F\x9A\x80\" \"components_dir\": \"b\"}",
                     "JSON syntax error at line 1, column 35"},
        RejectedCase{"InvalidUtf8OnTheSecondLine",
                     "{\"style_dir\": \"\xC3\xBC\",\n \"components_dir\": \"\xC3\xBC\xC3\"}",
                     "invalid UTF-8 at line 2, column 22"},
        RejectedCase{"RepeatedStyleDir",
                     R"({"style_dir": "a", "components_dir": "b", "style_dir": "a"})",
                     "duplicate key \"style_dir\""},
        RejectedCase{"RepeatedRegistryUrl",
                     R"({"style_dir": "a", "components_dir": "b",
                         "registry_url": null, "registry_url": "u"})",
                     "duplicate key \"registry_url\""},
        RejectedCase{"RepeatedUnknownKey",
                     R"({"x": 1, "style_dir": "a", "components_dir": "b", "x": 1})",
                     "duplicate key \"x\""},
        RejectedCase{"TrailingCommaInObject", R"({"style_dir": "a", "components_dir": "b",})",
                     "JSON syntax error at line 1, column 42"},
        RejectedCase{"TrailingCommaInArray", R"(["a", "b", null,])",
                     "JSON syntax error at line 1, column 17"},
        RejectedCase{"TextAfterTheObject", std::string(kValid) + " x",
                     "JSON syntax error at line 1, column 43"},
        RejectedCase{"SecondValueAfterTheObject", std::string(kValid) + "\n{}",
                     "JSON syntax error at line 2, column 1"},
        RejectedCase{"NulByteAfterTheObject", std::string(kValid) + "\0"s,
                     "NUL character at line 1, column 42"},
        RejectedCase{"NulByteAndTextAfterTheObject", std::string(kValid) + "\0garbage"s,
                     "NUL character at line 1, column 42"},
        RejectedCase{"FormFeedIsNotWhiteSpace", std::string(kValid) + "\f",
                     "JSON syntax error at line 1, column 42"},
        RejectedCase{"NoBreakSpaceIsNotWhiteSpace", "\xC2\xA0" + std::string(kValid),
                     "JSON syntax error at line 1, column 1"},
        RejectedCase{"ByteOrderMark", "\xEF\xBB\xBF" + std::string(kValid),
                     "byte-order mark at the start"},
        RejectedCase{"Unterminated", R"({"style_dir": "a", "components_dir": "b")",
                     "JSON syntax error at line 1, column 41"},
        RejectedCase{"NumberForStyleDir", R"({"style_dir": 1, "components_dir": "b"})",
                     "style_dir must be a string"},
        RejectedCase{"NullForStyleDir", R"({"style_dir": null, "components_dir": "b"})",
                     "style_dir must be a string"},
        RejectedCase{"NullForComponentsDir", R"({"style_dir": "a", "components_dir": null})",
                     "components_dir must be a string"},
        RejectedCase{"ArrayForStyleDir", R"({"style_dir": ["a"], "components_dir": "b"})",
                     "style_dir must be a string"},
        RejectedCase{"ObjectForComponentsDir", R"({"style_dir": "a", "components_dir": {}})",
                     "components_dir must be a string"},
        RejectedCase{"BooleanForRegistryUrl",
                     R"({"style_dir": "a", "components_dir": "b", "registry_url": false})",
                     "registry_url must be a string or null"},
        RejectedCase{"HugeNumberForRegistryUrl",
                     R"({"style_dir": "a", "components_dir": "b", "registry_url": 1e999})",
                     "registry_url must be a string or null"},
        RejectedCase{"ObjectForRegistryUrl",
                     R"({"style_dir": "a", "components_dir": "b", "registry_url": {}})",
                     "registry_url must be a string or null"},
        RejectedCase{"ArrayOfTwo", R"(["a", "b"])", "an array must hold exactly 3 values"},
        RejectedCase{"ArrayOfFour", R"(["a", "b", null, "d"])",
                     "an array must hold exactly 3 values"},
        RejectedCase{"EmptyArray", "[]", "an array must hold exactly 3 values"},
        RejectedCase{"ArrayWithNullPath", R"([null, "b", null])", "style_dir must be a string"},
        RejectedCase{"ArrayWithNumberUrl", R"(["a", "b", 3])",
                     "registry_url must be a string or null"},
        RejectedCase{"ArrayWithNestedArray", R"(["a", ["b"], null])",
                     "components_dir must be a string"},
        RejectedCase{"String", R"("lib/utils.ts")", "not a JSON object"},
        RejectedCase{"Number", "3", "not a JSON object"},
        RejectedCase{"Null", "null", "not a JSON object"},
        RejectedCase{"True", "true", "not a JSON object"},
        RejectedCase{"LineComment", "// settings\n" + std::string(kValid),
                     "JSON syntax error at line 1, column 1"},
        RejectedCase{"BlockComment", "/* settings */" + std::string(kValid),
                     "JSON syntax error at line 1, column 1"},
        RejectedCase{"SingleQuotes", R"({'style_dir': 'a', 'components_dir': 'b'})",
                     "JSON syntax error at line 1, column 2"},
        RejectedCase{"RawTabInString", "{\"style_dir\": \"a\tb\", \"components_dir\": \"b\"}",
                     "JSON syntax error at line 1, column 17"},
        RejectedCase{"UnknownEscape", R"({"style_dir": "a\x", "components_dir": "b"})",
                     "JSON syntax error at line 1, column 18"},
        // An escaped lone surrogate has no UTF-8 form.
        RejectedCase{"LoneSurrogateEscape", R"({"style_dir": "\ud800", "components_dir": "b"})",
                     "JSON syntax error at line 1, column 22"},
        RejectedCase{"InvalidUtf8InString", "{\"style_dir\": \"\xFF\", \"components_dir\": \"b\"}",
                     "invalid UTF-8 at line 1, column 16"},
        RejectedCase{"OverlongUtf8InSkippedValue",
                     "{\"style_dir\": \"a\", \"components_dir\": \"b\", \"x\": \"\xC0\xAF\"}",
                     "invalid UTF-8 at line 1, column 49"},
        RejectedCase{"NaNInSkippedValue", R"({"style_dir": "a", "components_dir": "b", "x": NaN})",
                     "JSON syntax error at line 1, column 48"},
        RejectedCase{"LeadingZeroInSkippedValue",
                     R"({"style_dir": "a", "components_dir": "b", "x": 01})",
                     "JSON syntax error at line 1, column 49"},
        RejectedCase{"BadNumberAfterHugeOne",
                     R"({"style_dir": "a", "components_dir": "b", "x": [1e999, 1.]})",
                     "JSON syntax error at line 1, column 58"}),
    [](const testing::TestParamInfo<RejectedCase>& info) { return info.param.name; });

// The default record serialises as five lines with two-space indentation and no final line feed.
// The URL is taken from defaults() so this test does not repeat the host.
TEST(QuarnConfigSerialize, WritesTheDefaultRecordAsFiveLinesWithoutFinalLineFeed) {
  const QuarnConfig config = QuarnConfig::defaults();
  EXPECT_EQ(config.serialize(),
            "{\n"
            "  \"style_dir\": \"lib/utils.ts\",\n"
            "  \"components_dir\": \"components/quarn\",\n"
            "  \"registry_url\": \"" +
                *config.registry_url +
                "\"\n"
                "}");
}

// An absent registry_url is written as the JSON literal null, never as an empty string.
TEST(QuarnConfigSerialize, WritesAnAbsentRegistryUrlAsNull) {
  EXPECT_EQ(
      record("a", "b", {}).serialize(),
      "{\n  \"style_dir\": \"a\",\n  \"components_dir\": \"b\",\n  \"registry_url\": null\n}");
}

TEST(QuarnConfigSerialize, EscapesQuotesBackslashesAndControlCharactersOnly) {
  // The s suffix makes a std::string literal, so the embedded NUL and the "end" after it are kept
  // in components_dir.
  const QuarnConfig config =
      record("q\"b\\t\t\xC3\xA9", "\b\f\n\r\x01\x1f\x7f/ok\0end"s, "\xF0\x9F\x9A\x80 \x1b");
  EXPECT_EQ(config.serialize(),
            "{\n"
            "  \"style_dir\": \"q\\\"b\\\\t\\t\xC3\xA9\",\n"
            "  \"components_dir\": \"\\b\\f\\n\\r\\u0001\\u001f\x7f/ok\\u0000end\",\n"
            "  \"registry_url\": \"\xF0\x9F\x9A\x80 \\u001b\"\n"
            "}");
}

// Serialising and then parsing must give back an equal record. This covers the defaults, all-empty
// paths with an absent URL, and a path holding every escapable byte.
TEST(QuarnConfigSerialize, ParsesBackToTheSameRecord) {
  std::string every_byte_below_space;
  // Collects bytes 1 through 0x1f. NUL is left out here because appending a zero char to a
  // std::string works but would end the loop's range early if started at 0; it is added separately
  // through "\0z"s.
  for (char c = 1; c < 0x20; ++c) every_byte_below_space += c;
  const std::vector<QuarnConfig> records = {
      QuarnConfig::defaults(),
      record("", "", {}),
      record("x\"\\/" + every_byte_below_space + "\x7f\0z"s, "\xE2\x9C\xA8 dir", "\t"),
  };
  for (const QuarnConfig& config : records) {
    // On failure the serialised text is printed, showing which escaping went wrong.
    EXPECT_EQ(QuarnConfig::parse(config.serialize()), config) << config.serialize();
  }
}

// Runs each test inside a fresh temporary directory, since the file name is fixed.
class QuarnConfigFileTest : public testing::Test {
 protected:
  // Saves the current directory, creates a uniquely named directory under the system temporary
  // directory, and enters it. A failed ASSERT here aborts the test before its body runs.
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    original_dir_ = cwd;
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer;
    // afterwards it holds the actual directory name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarn-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    temp_dir_ = pattern;
    ASSERT_EQ(chdir(temp_dir_.c_str()), 0);
  }

  // Restores owner permissions first, because one test leaves the directory read-only, and
  // remove_all could then fail to delete its entries. It also returns to the saved directory
  // before removing the temporary one. Removal errors are ignored.
  void TearDown() override {
    chmod(temp_dir_.c_str(), 0700);
    EXPECT_EQ(chdir(original_dir_.c_str()), 0);
    std::error_code ignored;
    std::filesystem::remove_all(temp_dir_, ignored);
  }

  // Binary mode writes the bytes exactly as given, and the stream truncates any earlier content.
  // The relative name resolves inside the temporary directory.
  static void write(const std::string& text) {
    std::ofstream("quarn.json", std::ios::binary) << text;
  }

  // Reads the whole file back as raw bytes, with no line-ending translation, so it can be compared
  // exactly with serialize().
  static std::string read() {
    std::ifstream in("quarn.json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string original_dir_;
  std::string temp_dir_;
};

// Run in an empty temporary directory, load must fall back to the defaults.
TEST_F(QuarnConfigFileTest, LoadWithoutFileYieldsDefaults) {
  EXPECT_EQ(QuarnConfig::load(), QuarnConfig::defaults());
}

// A valid file with a trailing line feed is used, and the missing registry_url stays absent rather
// than taking the default URL.
TEST_F(QuarnConfigFileTest, LoadReadsTheFileInTheWorkingDirectory) {
  write("{\"style_dir\": \"src/cn.ts\", \"components_dir\": \"src/ui\"}\n");
  EXPECT_EQ(QuarnConfig::load(), record("src/cn.ts", "src/ui", {}));
}

// A file missing style_dir is rejected as a whole: the valid components_dir and registry_url in it
// are not merged into the defaults.
TEST_F(QuarnConfigFileTest, LoadDefaultsWholeRecordWhenAnyRuleFails) {
  write(R"({"components_dir": "mine", "registry_url": "http://127.0.0.1:1"})");
  EXPECT_EQ(QuarnConfig::load(), QuarnConfig::defaults());
}

// The single high byte makes the text invalid UTF-8, and load treats that like any other parse
// failure.
TEST_F(QuarnConfigFileTest, LoadDefaultsWhenTheFileIsNotUtf8) {
  write("{\"style_dir\": \"caf\xE9\", \"components_dir\": \"b\"}");
  EXPECT_EQ(QuarnConfig::load(), QuarnConfig::defaults());
}

// A directory at the file's path must not be read; load yields the defaults.
TEST_F(QuarnConfigFileTest, LoadDefaultsWhenQuarnJsonIsADirectory) {
  ASSERT_EQ(mkdir("quarn.json", 0755), 0);
  EXPECT_EQ(QuarnConfig::load(), QuarnConfig::defaults());
}

// The file's mode is cleared to 0, so opening it for reading fails inside run_unprivileged, and
// load must still return the defaults instead of failing.
TEST_F(QuarnConfigFileTest, LoadDefaultsWhenTheFileCannotBeRead) {
  testing_support::run_unprivileged(temp_dir_, [] {
    write(R"({"style_dir": "a", "components_dir": "b"})");
    ASSERT_EQ(chmod("quarn.json", 0), 0);
    EXPECT_EQ(QuarnConfig::load(), QuarnConfig::defaults());
  });
}

// Each row creates one kind of thing at quarn.json and states the problem load_checked must
// report. No file and a dangling link give no problem, the same as a valid file.
TEST_F(QuarnConfigFileTest, LoadCheckedNamesWhyAnExistingFileIsNotUsed) {
  struct Case {
    const char* name;
    void (*make)();
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"no file", [] {}, std::nullopt},
      {"a dangling link", [] { ASSERT_EQ(symlink("gone.json", "quarn.json"), 0); }, std::nullopt},
      {"a valid file", [] { write(R"({"style_dir": "a", "components_dir": "b"})"); }, std::nullopt},
      {"a trailing comma", [] { write(R"({"style_dir": "a", "components_dir": "b",})"); },
       "JSON syntax error at line 1, column 42"},
      {"a directory", [] { ASSERT_EQ(mkdir("quarn.json", 0755), 0); }, "not a regular file"},
      // Reading a FIFO would wait for a writer that never comes.
      {"a FIFO", [] { ASSERT_EQ(mkfifo("quarn.json", 0644), 0); }, "not a regular file"},
  };
  // The rows share one directory, so each iteration first clears whatever the previous row
  // created.
  for (const Case& c : cases) {
    std::error_code ignored;
    // remove_all deletes a link itself, not its target, and works the same on a file, directory or
    // FIFO.
    std::filesystem::remove_all("quarn.json", ignored);
    c.make();
    std::optional<testing_support::FifoWatchdog> watchdog;
    // is_fifo follows the path, so the watchdog is created only in the FIFO row. It lives just
    // around the load_checked call and is destroyed straight after by reset.
    if (std::filesystem::is_fifo("quarn.json")) watchdog.emplace("quarn.json");
    const LoadedConfig loaded = QuarnConfig::load_checked();
    watchdog.reset();
    EXPECT_EQ(loaded.problem, c.problem) << c.name;
    // The record is checked only when a problem is expected; in the valid-file row its content is
    // covered by the other load tests.
    if (c.problem) {
      EXPECT_EQ(loaded.config, QuarnConfig::defaults()) << c.name;
    }
  }
}

// With the file's mode cleared, the problem is the operating system's message followed by the
// error number, and the record falls back to the defaults.
TEST_F(QuarnConfigFileTest, LoadCheckedGivesTheOsErrorOfAnUnreadableFile) {
  testing_support::run_unprivileged(temp_dir_, [] {
    write(R"({"style_dir": "a", "components_dir": "b"})");
    ASSERT_EQ(chmod("quarn.json", 0), 0);
    const LoadedConfig loaded = QuarnConfig::load_checked();
    EXPECT_EQ(loaded.problem, "Permission denied (os error 13)");
    EXPECT_EQ(loaded.config, QuarnConfig::defaults());
  });
}

// A path with quotes and non-ASCII bytes must be written as exactly the serialize() text and read
// back by load as an equal record.
TEST_F(QuarnConfigFileTest, SaveWritesTheSerialisedTextThatLoadReadsBack) {
  const QuarnConfig config = record("lib/\"odd\".ts", "c\xC3\xB6mponents", {});
  ASSERT_TRUE(config.save().has_value());
  EXPECT_EQ(read(), config.serialize());
  EXPECT_EQ(QuarnConfig::load(), config);
}

// The old content is over 4096 bytes, much longer than the new text, so byte equality proves that
// save truncates rather than overwrites in place.
TEST_F(QuarnConfigFileTest, SaveReplacesTheWholeOldContent) {
  write(std::string(4096, ' ') + "{\"style_dir\": \"old\", \"components_dir\": \"old\"}");
  const QuarnConfig config = QuarnConfig::defaults();
  ASSERT_TRUE(config.save().has_value());
  EXPECT_EQ(read(), config.serialize());
}

// save must create the file with mode 0666 minus the process's umask; with a mask of 022 that
// gives 0644.
TEST_F(QuarnConfigFileTest, SaveCreatesTheFileReadableAndWritableForAllLessTheMask) {
  // The mask can only be read by setting it; the process's own mask is put straight back.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(QuarnConfig::defaults().save().has_value());
  struct stat info {};
  ASSERT_EQ(stat("quarn.json", &info), 0);
  // Masking with 07777 drops the file-type bits from st_mode, so only the permission and special
  // bits are compared.
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
}

// With the directory made read-only (0500), the file cannot be created. save must fail with only
// the operating system's message, attach no cause chain, and leave no file behind.
TEST_F(QuarnConfigFileTest, SaveInReadOnlyDirectoryYieldsTheBareOsError) {
  testing_support::run_unprivileged(temp_dir_, [this] {
    ASSERT_EQ(chmod(temp_dir_.c_str(), 0500), 0);
    const Status saved = QuarnConfig::defaults().save();
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().message, "Permission denied (os error 13)");
    EXPECT_TRUE(saved.error().causes.empty());
    EXPECT_FALSE(std::filesystem::exists("quarn.json"));
  });
}

}  // namespace
}  // namespace quarn
