// Messages from the page: well-formed calls are taken apart; anything else is
// refused with a text (the promise rejects), never a crash.
#include <gtest/gtest.h>

#include "lib/shell/bridge_message.hpp"
#include "lib/shell/dialogs.hpp"

namespace stralo::shell {
namespace {

// Each case runs through parse_bridge_message and must give a request with the expected cmd and
// args. The cases show that a missing or null `args` becomes an empty object, that key order does
// not matter, and that an unknown key such as `extra` does not stop the parse.
TEST(BridgeMessage, ReadsCommandAndArguments) {
  struct Case {
    const char* text;
    const char* cmd;
    const char* args;
  };
  // The args column is parsed with nlohmann::json before it is compared, so the check is on JSON
  // values, not on spacing or the order of keys in the text.
  const Case cases[] = {
      {R"({"cmd":"db_info"})", "db_info", "{}"},
      {R"({"cmd":"db_info","args":null})", "db_info", "{}"},
      {R"({"cmd":"db_get_setting","args":{"key":"options"}})", "db_get_setting", R"({"key":"options"})"},
      {R"({"args":{"path":"/x"},"cmd":"fs_exists","extra":1})", "fs_exists", R"({"path":"/x"})"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bridge_message(c.text);
    // ASSERT stops at the first case without a request, because the next lines dereference
    // parsed.request; the streamed text names the message and the parser's reason.
    ASSERT_TRUE(parsed.request.has_value()) << c.text << ": " << parsed.error;
    EXPECT_EQ(parsed.request->cmd, c.cmd);
    EXPECT_EQ(parsed.request->args, nlohmann::json::parse(c.args));
  }
}

// Every malformed message must leave request empty and put a known fragment into error. Unparsable
// text gives "not JSON", and a top level that is not an object gives "expected an object". A
// missing, empty or non-string cmd names `cmd`. Args that are an array, a string or a number give
// "must be a JSON object", while a null args is accepted, as the previous test shows.
TEST(BridgeMessage, RefusesMalformedMessagesWithAText) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  const Case cases[] = {
      {"", "not JSON"},
      {"{cmd: 'db_info'}", "not JSON"},
      {R"("db_info")", "expected an object"},
      {R"([1,2])", "expected an object"},
      {R"({})", "`cmd`"},
      {R"({"cmd":""})", "`cmd`"},
      {R"({"cmd":5})", "`cmd`"},
      {R"({"cmd":"db_info","args":[1]})", "must be a JSON object"},
      {R"({"cmd":"db_info","args":"x"})", "must be a JSON object"},
      {R"({"cmd":"db_info","args":7})", "must be a JSON object"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bridge_message(c.text);
    EXPECT_FALSE(parsed.request.has_value()) << c.text;
    // Only a fragment of the error is matched, so the full wording can change while each kind of
    // refusal stays checked.
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << c.text << " -> " << parsed.error;
  }
}

// read_file_filters accepts a list of objects, each with a name and a list of string extensions;
// an empty list of extensions is allowed. It gives no value for a non-list, an entry without
// extensions, a non-string extension or an entry that is not an object.
TEST(FileDialogFilters, ReadsFiltersAndMatchesExtensionsInAnyCase) {
  std::string error;
  auto filters = read_file_filters(
      nlohmann::json::parse(R"([{"name":"Stralo JSON","extensions":["stralo.json","json"]},{"name":"SVG","extensions":[]}])"),
      &error);
  ASSERT_TRUE(filters.has_value()) << error;
  ASSERT_EQ(filters->size(), 2u);
  EXPECT_EQ((*filters)[0].extensions.size(), 2u);
  // A default-constructed nlohmann::json is null. .value() throws on an empty optional, so this
  // line also proves that null is read as "no filters" rather than refused.
  EXPECT_TRUE(read_file_filters(nlohmann::json(), &error).value().empty());
  for (const char* bad : {R"({"name":"x"})", R"([{"name":"x"}])", R"([{"name":"x","extensions":[1]}])", R"([5])"}) {
    EXPECT_FALSE(read_file_filters(nlohmann::json::parse(bad), &error).has_value()) << bad;
  }

  struct GlobCase {
    const char* ext;
    const char* glob;
  };
  // extension_glob writes each letter as a bracket of its lower and upper case, so a
  // case-sensitive glob matches either. It drops a leading dot and keeps digits and inner dots as
  // they are: "7z" becomes "*.7[zZ]". "*" and "" both become "*", which matches every file.
  const GlobCase globs[] = {
      {"json", "*.[jJ][sS][oO][nN]"},
      {".svg", "*.[sS][vV][gG]"},
      {"stralo.json", "*.[sS][tT][rR][aA][lL][oO].[jJ][sS][oO][nN]"},
      {"7z", "*.7[zZ]"},
      {"*", "*"},
      {"", "*"},
  };
  for (const auto& g : globs) EXPECT_EQ(extension_glob(g.ext), g.glob) << g.ext;
}

TEST(AnswerShelf, LongAnswersWaitInAsciiWithEveryOtherCharacterEscaped) {
  struct Case {
    std::string json;
    std::string ascii;
  };
  const Case cases[] = {
      {R"({"a":"plain \" text"})", R"({"a":"plain \" text"})"},
      {"[\"jíl šedohnědý\"]", R"(["j\u00edl \u0161edohn\u011bd\u00fd"])"},
      {"[\"„Bečva“ €\"]", R"(["\u201eBe\u010dva\u201c \u20ac"])"},
      {"[\"\xF0\x9F\x98\x80\"]", R"(["\ud83d\ude00"])"},
      {"[\"\xC3\"]", "[\"\xC3\"]"},            // cut sequence: copied
      {"[\"\xE0\x80\x80\"]", "[\"\xE0\x80\x80\"]"},  // overlong: copied
      // Runs of ASCII longer than a machine word around and between letters.
      {"[\"jíl prachovitý, tuhý\",\"štěrk\"]", R"(["j\u00edl prachovit\u00fd, tuh\u00fd","\u0161t\u011brk"])"},
      {"[\"0123456789abcdefgh\"]", "[\"0123456789abcdefgh\"]"},
  };
  for (const auto& c : cases) {
    const std::string ascii = ascii_json(c.json);
    EXPECT_EQ(ascii, c.ascii) << c.json;
    // Only input that nlohmann accepts as JSON is reparsed. For those cases both texts must give
    // the same value, so escaping never changes what the page reads. The cut and overlong byte
    // cases are not valid JSON and skip this check.
    if (nlohmann::json::accept(c.json)) EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(c.json)) << c.json;
  }
  AnswerShelf shelf;
  // kReplyLimit 'a's plus "á", brackets and quotes exceed the limit, so reply_for shelves the
  // answer and replies "@" and a path. substr(1) drops the "@" before take hands the escaped text
  // back.
  const std::string long_text = "[\"" + std::string(AnswerShelf::kReplyLimit, 'a') + "á\"]";
  const std::string long_ascii = "[\"" + std::string(AnswerShelf::kReplyLimit, 'a') + "\\u00e1\"]";
  EXPECT_EQ(shelf.take(shelf.reply_for(long_text).substr(1)), long_ascii);
  // Made sendable ahead (on another thread), a long answer waits the same.
  EXPECT_EQ(sendable_json(long_text), long_ascii);
  EXPECT_EQ(shelf.take(shelf.reply_for(sendable_json(long_text)).substr(1)), long_ascii);
  // A short answer is returned unchanged, its non-ASCII bytes included; only shelved answers are
  // escaped.
  EXPECT_EQ(sendable_json("[\"á\"]"), "[\"á\"]") << "a short answer is the reply as it is";
}

// reply_for returns a text of at most kReplyLimit bytes as the reply itself. A longer text is
// stored under a fresh path and the reply becomes "@" followed by that path. take hands each
// stored answer out once and then drops it.
TEST(AnswerShelf, ShortAnswersAreTheReplyAndLongOnesWaitToBeFetchedOnce) {
  AnswerShelf shelf;
  EXPECT_EQ(shelf.reply_for("null"), "null");
  const std::string at_limit(AnswerShelf::kReplyLimit, 'x');
  // A text of exactly kReplyLimit bytes still counts as short, so the limit is inclusive.
  EXPECT_EQ(shelf.reply_for(at_limit), at_limit);
  EXPECT_EQ(shelf.waiting(), 0u);

  // Both texts are kReplyLimit + 2 bytes and differ in content. This shows that take returns the
  // answer stored under that exact path, not just any waiting one.
  const std::string first = "[" + std::string(AnswerShelf::kReplyLimit, ' ') + "]";
  const std::string second = "[" + std::string(AnswerShelf::kReplyLimit, '\n') + "]";
  const std::string reply1 = shelf.reply_for(first);
  const std::string reply2 = shelf.reply_for(second);
  ASSERT_EQ(reply1.substr(0, 1 + AnswerShelf::kPathPrefix.size()), "@" + std::string(AnswerShelf::kPathPrefix));
  // Two shelved answers get different paths, so both can wait at the same time.
  ASSERT_NE(reply1, reply2);
  EXPECT_EQ(shelf.waiting(), 2u);

  // The answers are taken in the reverse order of shelving, which shows that lookup is by path and
  // not by queue order.
  EXPECT_EQ(shelf.take(reply2.substr(1)), second);
  EXPECT_EQ(shelf.take(reply2.substr(1)), std::nullopt) << "an answer is handed over once";
  // A path that was never shelved, such as a page file, gives nullopt.
  EXPECT_EQ(shelf.take("/index.html"), std::nullopt);
  EXPECT_EQ(shelf.take(reply1.substr(1)), first);
  EXPECT_EQ(shelf.waiting(), 0u) << "nothing stays in the host once fetched";
}

}  // namespace
}  // namespace stralo::shell
