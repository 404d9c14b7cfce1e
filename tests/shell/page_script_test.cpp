// The script put into every page, run in a bare JavaScript context with a
// stand-in for the host's message handler: alert posts its box and returns at
// once, confirm returns a promise of true exactly when the host answers true.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <string>

#include "lib/shell/page_scripts.hpp"

namespace stralo::shell {
namespace {

// A page without a document: `window` is the global object and the handler
// keeps every message and the resolve/reject of its answer for the test.
constexpr const char* kFakePage = R"JS(
  var window = globalThis;
  window.posted = [];
  window.confirm = () => { throw new Error('the browser dialog must not be used'); };
  window.alert = window.confirm;
  window.print = () => {};
  window.webkit = { messageHandlers: { stralo: { postMessage(text) {
    return new Promise((resolve, reject) => window.posted.push({ message: JSON.parse(text), resolve, reject }));
  } } } };
)JS";

class PageScript : public ::testing::Test {
 protected:
  void SetUp() override {
    context = jsc_context_new();
    run(kFakePage);
    run(page_script(false));
  }
  void TearDown() override { g_object_unref(context); }

  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* e = jsc_context_get_exception(context)) {
      ADD_FAILURE() << jsc_exception_report(e) << "\nin: " << code;
      jsc_context_clear_exception(context);
    }
    char* text = jsc_value_to_json(value, 0);
    std::string out = text ? text : "undefined";
    g_free(text);
    g_object_unref(value);
    return out;
  }

  JSCContext* context = nullptr;
};

TEST_F(PageScript, AlertPostsItsBoxAndReturnsAtOnce) {
  // The host never answers here: alert must not wait for the box to close.
  EXPECT_EQ(run("String(alert('Importováno lokalit: 1.'))"), "\"undefined\"");
  EXPECT_EQ(run("JSON.stringify(posted.map((p) => p.message))"),
            R"("[{\"cmd\":\"dialog_message\",\"args\":{\"message\":\"Importováno lokalit: 1.\",\"buttons\":\"ok\"}}]")");
  // A failing box is nobody's business on the page.
  run("posted[0].reject(new Error('no window'))");
}

TEST_F(PageScript, ConfirmResolvesTrueExactlyForOk) {
  struct Case {
    const char* answer;  // how the host settles the call
    const char* result;
  };
  const Case cases[] = {
      {"resolve(true)", "true"},
      {"resolve(false)", "false"},
      {"resolve('true')", "false"},
      {"resolve(1)", "false"},
      {"resolve(null)", "false"},
      {"reject(new Error('the box could not be shown'))", "false"},
  };
  for (const auto& c : cases) {
    run("posted = []; window.result = 'pending'; window.answer = confirm('Smazat vrt V-1?');"
        "answer.then((v) => { result = v; });");
    EXPECT_EQ(run("answer instanceof Promise"), "true");
    EXPECT_EQ(run("JSON.stringify(posted.map((p) => p.message))"),
              R"("[{\"cmd\":\"dialog_message\",\"args\":{\"message\":\"Smazat vrt V-1?\",\"buttons\":\"okcancel\"}}]")");
    EXPECT_EQ(run("result"), "\"pending\"") << "confirm answered before the box did";
    run(std::string("posted[0].") + c.answer);
    EXPECT_EQ(run("result"), c.result) << c.answer;
  }
}

TEST(PageScriptUnderAutomation, ConfirmKeepsTheBrowserDialogButAnswersWithAPromise) {
  JSCContext* context = jsc_context_new();
  std::string code = std::string(kFakePage) +
                     "window.asked = []; window.confirm = (m) => { asked.push(m); return m === 'OK?'; };" +
                     page_script(true) +
                     ";window.r = []; confirm('OK?').then((v) => r.push(v)); confirm('Cancel?').then((v) => r.push(v));";
  g_object_unref(jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size())));
  ASSERT_EQ(jsc_context_get_exception(context), nullptr) << jsc_exception_report(jsc_context_get_exception(context));
  JSCValue* result = jsc_context_evaluate(context, "JSON.stringify([asked, r, posted.length])", -1);
  char* text = jsc_value_to_string(result);
  EXPECT_STREQ(text, R"([["OK?","Cancel?"],[true,false],0])");
  g_free(text);
  g_object_unref(result);
  g_object_unref(context);
}

}  // namespace
}  // namespace stralo::shell
