// Messages from the page: well-formed calls are taken apart; anything else is
// refused with a text (the promise rejects), never a crash.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <string>

#include "lib/bridge/bridge_message.hpp"
#include "lib/bridge/packed_answer.hpp"

namespace stralo::shell {
namespace {

// A packed answer as the page reads it: gzip inflated.
std::string unpacked(const std::optional<std::string>& packed) {
  // nullopt means the shelf held nothing under that path; the marker text makes a failed
  // comparison readable.
  if (!packed) return "(nothing waits)";
  z_stream z{};
  // Window bits 15 + 16 tell zlib to expect a gzip header with a 32 KiB window.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "(no inflater)";
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed->data()));
  z.avail_in = static_cast<uInt>(packed->size());
  std::string out;
  char buffer[16384];
  int status = Z_OK;
  // Inflates in 16 KiB chunks and appends whatever each call produced until inflate stops
  // returning Z_OK. Only Z_STREAM_END counts as a whole stream, so truncated or non-gzip input
  // gives "(not gzip)".
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return status == Z_STREAM_END ? out : "(not gzip)";
}

TEST(BridgeMessage, ReadsCommandAndArguments) {
  struct Case {
    const char* text;
    const char* cmd;
    const char* args;
  };
  // A missing or null `args` reads as an empty object, and key order and unknown keys do not
  // matter.
  const Case cases[] = {
      {R"({"cmd":"db_info"})", "db_info", "{}"},
      {R"({"cmd":"db_info","args":null})", "db_info", "{}"},
      {R"({"cmd":"db_get_setting","args":{"key":"options"}})", "db_get_setting", R"({"key":"options"})"},
      {R"({"args":{"path":"/x"},"cmd":"fs_exists","extra":1})", "fs_exists", R"({"path":"/x"})"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_bridge_message(c.text);
    ASSERT_TRUE(parsed.request.has_value()) << c.text << ": " << parsed.error;
    EXPECT_EQ(parsed.request->cmd, c.cmd);
    EXPECT_EQ(parsed.request->args, nlohmann::json::parse(c.args));
  }
}

TEST(BridgeMessage, RefusesMalformedMessagesWithAText) {
  struct Case {
    const char* text;
    const char* error_part;
  };
  // Each case only needs the error to contain its fragment, so the full wording may change around
  // it.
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
    EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << c.text << " -> " << parsed.error;
  }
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
    // Only input the parser accepts is checked for round-tripping; the ill-formed byte cases are
    // compared as text only.
    if (nlohmann::json::accept(c.json)) EXPECT_EQ(nlohmann::json::parse(ascii), nlohmann::json::parse(c.json)) << c.json;
  }
  AnswerShelf shelf;
  // kReplyLimit ASCII letters plus the brackets, quotes and two-byte á push the answer past the
  // limit, so it is shelved rather than returned.
  const std::string long_text = "[\"" + std::string(AnswerShelf::kReplyLimit, 'a') + "á\"]";
  const std::string long_ascii = "[\"" + std::string(AnswerShelf::kReplyLimit, 'a') + "\\u00e1\"]";
  // The reply is '@' followed by a path; substr(1) drops the '@', and take returns gzip of the
  // ASCII-escaped text.
  EXPECT_EQ(unpacked(shelf.take(shelf.reply_for(long_text).substr(1))), long_ascii);
  // Made sendable ahead (on another thread), a long answer is packed once
  // and waits the same.
  const std::string sendable = sendable_answer(long_text);
  EXPECT_TRUE(is_packed(sendable));
  EXPECT_EQ(unpacked(sendable), long_ascii);
  // An answer that is already packed is shelved as it is, so it is not packed twice.
  EXPECT_EQ(shelf.take(shelf.reply_for(sendable).substr(1)), sendable);
  EXPECT_EQ(pack_answer(sendable), sendable) << "packed bytes are not packed again";
  EXPECT_EQ(sendable_answer("[\"á\"]"), "[\"á\"]") << "a short answer is the reply as it is";
  EXPECT_EQ(unpacked(pack_answer("[\"á\"]")), R"(["\u00e1"])") << "the start-up load is packed however short";
  // Empty text, whitespace-led JSON and a lone first byte of the gzip magic are all not packed.
  for (const char* text : {"", "[]", " {}", "\x1f"}) EXPECT_FALSE(is_packed(text)) << text;
}

TEST(AnswerShelf, AVeryLongAnswerPackedInPartsInflatesAsOneStream) {
  // Several megabytes, so that it is packed in parts on threads of their
  // own; letters of two, three and four bytes wherever a part may be cut.
  std::string text = "[";
  // Each item mixes two-, three- and four-byte UTF-8 sequences; the loop stops once the text
  // passes 9,000,000 bytes.
  for (int i = 0; text.size() < 9'000'000; ++i) text += "\"jíl šedohnědý „" + std::to_string(i) + "“ \xF0\x9F\x98\x80\",";
  // The closing empty string follows the last item's comma, so the array stays valid JSON.
  text += "\"\"]";
  const std::string packed = pack_answer(text);
  EXPECT_TRUE(is_packed(packed));
  // The repeated items must compress to under a quarter of their size.
  EXPECT_LT(packed.size(), text.size() / 4);
  // Parts packed separately must inflate as one gzip stream that equals the whole text escaped to
  // ASCII.
  EXPECT_EQ(unpacked(packed), ascii_json(text));
}

TEST(AnswerShelf, ShortAnswersAreTheReplyAndLongOnesWaitToBeFetchedOnce) {
  AnswerShelf shelf;
  EXPECT_EQ(shelf.reply_for("null"), "null");
  const std::string at_limit(AnswerShelf::kReplyLimit, 'x');
  // A reply of exactly kReplyLimit characters is still returned directly, so the limit is
  // inclusive.
  EXPECT_EQ(shelf.reply_for(at_limit), at_limit);
  EXPECT_EQ(shelf.waiting(), 0u);

  // Each of these is kReplyLimit + 2 characters long, just over the limit.
  const std::string first = "[" + std::string(AnswerShelf::kReplyLimit, ' ') + "]";
  const std::string second = "[" + std::string(AnswerShelf::kReplyLimit, '\n') + "]";
  const std::string reply1 = shelf.reply_for(first);
  const std::string reply2 = shelf.reply_for(second);
  // A shelved reply is '@' followed by a path that starts with kPathPrefix.
  ASSERT_EQ(reply1.substr(0, 1 + AnswerShelf::kPathPrefix.size()), "@" + std::string(AnswerShelf::kPathPrefix));
  ASSERT_NE(reply1, reply2);
  EXPECT_EQ(shelf.waiting(), 2u);

  EXPECT_EQ(unpacked(shelf.take(reply2.substr(1))), second);
  // take removes the answer from the shelf, so a second fetch finds nothing.
  EXPECT_EQ(shelf.take(reply2.substr(1)), std::nullopt) << "an answer is handed over once";
  // A path the shelf never issued gives nullopt.
  EXPECT_EQ(shelf.take("/index.html"), std::nullopt);
  EXPECT_EQ(unpacked(shelf.take(reply1.substr(1))), first);
  EXPECT_EQ(shelf.waiting(), 0u) << "nothing stays in the host once fetched";
}

}  // namespace
}  // namespace stralo::shell
