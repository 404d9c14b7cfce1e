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

// Each test gets a fresh JavaScript context in which the fake page and then the page script, not
// under automation, have already run. The page script therefore finds the throwing browser dialogs
// and the recording message handler already in place.
class PageScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fake page must run before the page script, because the fake page assigns window.confirm
    // and window.alert itself and running it afterwards would overwrite whatever the page script
    // put there.
    context = jsc_context_new();
    run(kFakePage);
    run(page_script(false));
  }
  // Releases the context that SetUp created, so each test owns exactly one.
  void TearDown() override { g_object_unref(context); }

  // Evaluates code and turns any exception into a non-fatal failure that shows the code. It clears
  // the exception so later calls in the same test still run. It returns the result as JSON text.
  std::string run(const std::string& code) {
    JSCValue* value = jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size()));
    if (JSCException* e = jsc_context_get_exception(context)) {
      ADD_FAILURE() << jsc_exception_report(e) << "\nin: " << code;
      jsc_context_clear_exception(context);
    }
    // Indent 0 gives compact JSON, so a string result comes back quoted: result 'pending' is
    // compared as "\"pending\"". A null from the conversion becomes the text undefined.
    char* text = jsc_value_to_json(value, 0);
    std::string out = text ? text : "undefined";
    g_free(text);
    // The returned std::string holds its own copy of the text, so both the text and the value can
    // be released here.
    g_object_unref(value);
    return out;
  }

  JSCContext* context = nullptr;
};

// The host never settles the posted promise, so alert must come back without waiting. String()
// turns its undefined result into the string "undefined", whose JSON is "\"undefined\"".
TEST_F(PageScript, AlertPostsItsBoxAndReturnsAtOnce) {
  // The host never answers here: alert must not wait for the box to close.
  EXPECT_EQ(run("String(alert('Importováno lokalit: 1.'))"), "\"undefined\"");
  // Each posted entry keeps the JSON the script sent, parsed. For alert that is the dialog_message
  // command with buttons ok.
  EXPECT_EQ(run("JSON.stringify(posted.map((p) => p.message))"),
            R"("[{\"cmd\":\"dialog_message\",\"args\":{\"message\":\"Importováno lokalit: 1.\",\"buttons\":\"ok\"}}]")");
  // A failing box is nobody's business on the page.
  run("posted[0].reject(new Error('no window'))");
}

// Only a host answer of exactly the JSON text true gives true. The quoted string "true", 1, null,
// text that is not JSON and a rejection all give false.
TEST_F(PageScript, ConfirmResolvesTrueExactlyForOk) {
  struct Case {
    const char* answer;  // how the host settles the call
    const char* result;
  };
  // Each answer is a JavaScript expression that is called on posted[0]: "resolve('1')" becomes
  // posted[0].resolve('1').
  const Case cases[] = {
      {"resolve('true')", "true"},
      {"resolve('false')", "false"},
      {"resolve('\"true\"')", "false"},
      {"resolve('1')", "false"},
      {"resolve('null')", "false"},
      {"resolve('not JSON text')", "false"},
      {"reject(new Error('the box could not be shown'))", "false"},
  };
  for (const auto& c : cases) {
    // Each round resets posted and result, so posted[0] is always this round's message. answer
    // keeps the promise that confirm returned.
    run("posted = []; window.result = 'pending'; window.answer = confirm('Smazat vrt V-1?');"
        "answer.then((v) => { result = v; });");
    EXPECT_EQ(run("answer instanceof Promise"), "true");
    // confirm posts the same command as alert, but with buttons okcancel.
    EXPECT_EQ(run("JSON.stringify(posted.map((p) => p.message))"),
              R"("[{\"cmd\":\"dialog_message\",\"args\":{\"message\":\"Smazat vrt V-1?\",\"buttons\":\"okcancel\"}}]")");
    // Before the host settles the call, result must still be 'pending': confirm may not decide on
    // its own.
    EXPECT_EQ(run("result"), "\"pending\"") << "confirm answered before the box did";
    // The host's answer is delivered in its own evaluation, and the next run reads what the then
    // callback stored.
    run(std::string("posted[0].") + c.answer);
    EXPECT_EQ(run("result"), c.result) << c.answer;
  }
}

// A page of sheets: two page drawings (each with a screen-only mark, the
// namespace declaration that the page's framework sets as a plain attribute,
// and a hatch: a tile of ink alone, and a shape it fills over a plain
// background shape), a
// box that only shares the class, and the page rule.
constexpr const char* kSheetsPage = R"JS(
  const SVG = 'http://www.w3.org/2000/svg';
  class Node {
    constructor(name, ns, attrs, children = []) {
      this.name = name;
      this.namespaceURI = ns;
      this.attributes = Object.entries(attrs).map(([name, value]) => ({ name, value, namespaceURI: null }));
      this.children = children;
      children.forEach((c) => (c.parent = this));
    }
    cloneNode(deep = true) {
      return new Node(this.name, this.namespaceURI, Object.fromEntries(this.attributes.map((a) => [a.name, a.value])),
                      deep ? this.children.map((c) => c.cloneNode()) : []);
    }
    get localName() { return this.name; }
    get parentNode() { return this.parent; }
    get firstElementChild() { return this.children[0] ?? null; }
    getAttribute(name) { return this.attributes.find((a) => a.name === name)?.value ?? null; }
    setAttribute(name, value) {
      const a = this.attributes.find((x) => x.name === name);
      if (a) a.value = String(value); else this.attributes.push({ name, value: String(value), namespaceURI: null });
    }
    removeAttribute(name) { this.attributes = this.attributes.filter((a) => a.name !== name); }
    closest(name) { return this.name === name ? this : this.parent?.closest?.(name) ?? null; }
    insertBefore(node, before) {
      node.parent = this;
      this.children.splice(this.children.indexOf(before), 0, node);
    }
    descendants() { return this.children.flatMap((c) => [c, ...c.descendants()]); }
    querySelectorAll(selector) {
      const cls = selector.startsWith('.') ? selector.slice(1) : null;
      const attr = /^\[(.+)\]$/.exec(selector)?.[1];
      return this.descendants().filter((n) =>
        cls ? (n.getAttribute('class') ?? '').split(' ').includes(cls) : attr ? n.getAttribute(attr) !== null : n.name === selector);
    }
    remove() { this.parent.children = this.parent.children.filter((c) => c !== this); }
    removeAttributeNode(attr) { this.attributes = this.attributes.filter((a) => a !== attr); }
  }
  const page = (n) => new Node('svg', SVG, { xmlns: SVG, class: 'log-page', viewBox: '0 0 297 210' }, [
    new Node('defs', SVG, {}, [new Node('pattern', SVG, { id: `p${n}-CL`, width: '4', height: '2' }, [
      new Node('path', SVG, { d: 'M0 1H4', fill: 'none', stroke: '#111' }),
    ])]),
    new Node('rect', SVG, { x: '20', width: '10', fill: '#c8e0a0', stroke: 'none' }),
    new Node('rect', SVG, { id: 'li', x: '20', width: '10', fill: `url(#p${n}-CL)`, stroke: '#111' }),
    new Node('text', SVG, { x: '12' }),
    new Node('g', SVG, { class: 'ui' }, [new Node('rect', SVG, { class: 'hit' })]),
    new Node('text', SVG, { 'data-page': String(n) }),
  ]);
  const body = new Node('body', 'http://www.w3.org/1999/xhtml', {}, [
    page(1), page(2), new Node('div', 'http://www.w3.org/1999/xhtml', { class: 'log-page' }),
  ]);
  window.CSSPageRule = class { constructor(size) { this.style = { getPropertyValue: (p) => (p === 'size' ? size : p === 'margin' ? '0' : '') }; } };
  window.CSSMediaRule = class {};
  window.document = {
    styleSheets: [{ disabled: false, media: { mediaText: '' }, cssRules: [new CSSPageRule('A3 landscape')] }],
    querySelectorAll: (selector) => body.querySelectorAll(selector),
  };
  window.XMLSerializer = class {
    serializeToString(node) {
      const attrs = node.attributes.map((a) => ` ${a.name}="${a.value}"`).join('');
      return `<${node.name}${attrs}>${node.children.map((c) => this.serializeToString(c)).join('')}</${node.name}>`;
    }
  };
  window.printed = 0;
  window.print = () => { printed++; };
)JS";

// Two sheets are serialized and posted as print_sheets with the size from the page rule and the
// name and title from the call. The web view's own print is not called, so printed stays 0.
TEST(PageScriptPrint, SheetsGoToTheHostWithThePaperOfThePageRule) {
  JSCContext* context = jsc_context_new();
  // The fake page, the sheet page and the page script run as one piece of code, ending with a
  // print call whose name and title must come back unchanged in the message.
  std::string code = std::string(kFakePage) + kSheetsPage + page_script(false) + ";print({name: '2026-900_T-6', title: 'T-6 – Most'});";
  // The result of the evaluation is released at once; only an exception matters, and the next line
  // checks for one.
  g_object_unref(jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size())));
  ASSERT_EQ(jsc_context_get_exception(context), nullptr) << jsc_exception_report(jsc_context_get_exception(context));
  // A length of -1 tells JavaScriptCore that the code is a NUL-terminated string.
  JSCValue* result = jsc_context_evaluate(context, "JSON.stringify([printed, posted.map((p) => p.message)])", -1);
  // jsc_value_to_string returns newly allocated text, which is released with g_free below.
  char* text = jsc_value_to_string(result);
  // Without the screen-only marks and without the plain namespace attribute,
  // the hatch as the sheet drew it; the web view's own print is not used.
  const std::string sheet = R"(<svg class=\"log-page\" viewBox=\"0 0 297 210\"><defs><pattern id=\"pN-CL\" width=\"4\" height=\"2\">)"
                            R"(<path d=\"M0 1H4\" fill=\"none\" stroke=\"#111\"></path></pattern></defs>)"
                            R"(<rect x=\"20\" width=\"10\" fill=\"#c8e0a0\" stroke=\"none\"></rect>)"
                            R"(<rect id=\"li\" x=\"20\" width=\"10\" fill=\"url(#pN-CL)\" stroke=\"#111\"></rect>)"
                            R"(<text x=\"12\"></text><text data-page=\"N\"></text></svg>)";
  // Puts the page number in place of the placeholder N, but only where N follows 'p' (the pattern
  // id and its url reference) or a quote (the data-page value). For '2', id=\"pN-CL\" becomes
  // id=\"p2-CL\".
  auto numbered = [&](char n) {
    std::string s = sheet;
    for (auto at = s.find('N'); at != std::string::npos; at = s.find('N', at + 1))
      if (s[at - 1] == 'p' || s[at - 1] == '"') s[at] = n;
    return s;
  };
  // The div that only shares the class is not among the pages, and the two sheets come in document
  // order.
  EXPECT_EQ(std::string(text), R"([0,[{"cmd":"print_sheets","args":{"size":"A3 landscape","pages":[")" + numbered('1') +
                                   R"(",")" + numbered('2') + R"("],"name":"2026-900_T-6","title":"T-6 – Most"}}]])");
  g_free(text);
  g_object_unref(result);
  g_object_unref(context);
}

// A page with no sheets first asks the host for its page setup, with an empty size and margin, and
// then calls window.print once.
TEST(PageScriptPrint, APageWithoutSheetsGoesToTheWebViewsOwnPrintAfterItsPaper) {
  // The fake page has neither a document nor sheets.
  JSCContext* context = jsc_context_new();
  // Replaces the fake page's no-op print with a counter, so the test can see that the web view's
  // print ran.
  std::string code = std::string(kFakePage) + "window.printed = 0; window.print = () => { printed++; };" +
                     page_script(false) + ";print();";
  g_object_unref(jsc_context_evaluate(context, code.c_str(), static_cast<gssize>(code.size())));
  ASSERT_EQ(jsc_context_get_exception(context), nullptr) << jsc_exception_report(jsc_context_get_exception(context));
  JSCValue* result = jsc_context_evaluate(context, "JSON.stringify([printed, posted.map((p) => p.message)])", -1);
  char* text = jsc_value_to_string(result);
  EXPECT_STREQ(text, R"([1,[{"cmd":"print_page_setup","args":{"size":"","margin":""}}]])");
  g_free(text);
  g_object_unref(result);
  g_object_unref(context);
}

// Under automation, confirm calls the browser dialog and wraps its boolean answer in a promise,
// and nothing is posted to the host.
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
  // Both messages reached the dialog in call order. The promises resolved to true and then false,
  // and posted stays empty.
  EXPECT_STREQ(text, R"([["OK?","Cancel?"],[true,false],0])");
  g_free(text);
  g_object_unref(result);
  g_object_unref(context);
}

}  // namespace
}  // namespace stralo::shell
