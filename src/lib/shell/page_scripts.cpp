/*
 * Builds the script that goes into every page before the page's own. It is one JavaScript function
 * taking an automation flag, and it replaces the page's alert, confirm and print. Each replacement
 * posts {cmd, args} as JSON text to the host's stralo handler and parses the host's JSON text
 * answer. For printing it first looks for SVG sheet pages; if there are any, they go with the CSS
 * page size to print_sheets. Otherwise the page rule goes to print_page_setup and WebKit's own
 * print runs. page_script fills in the flag by text replacement, so one constant serves both kinds
 * of run.
 */
#include "lib/shell/page_scripts.hpp"

namespace stralo::shell {

namespace {

// Without the stralo handler the script changes nothing. define keeps the replacements writable
// and configurable. In pageRule a later page rule overwrites size and margin separately, so a rule
// giving size A4 and margin 1cm followed by one giving only size landscape yields {size:
// 'landscape', margin: '1cm'}. Empty media text counts as print, and so does "screen, print",
// through includes. Sheets whose rules cannot be read throw and are skipped. Alert answers
// nothing, and a failed confirm answers false.
constexpr const char* kScript = R"JS(((AUTOMATION) => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.stralo;
  if (!handler) return;
  // The host answers with the JSON text of the value.
  const post = (cmd, args) => handler.postMessage(JSON.stringify({ cmd, args })).then((text) => JSON.parse(text));
  const text = (value) => (value === undefined ? '' : String(value));
  const define = (name, fn) =>
    Object.defineProperty(window, name, { value: fn, writable: true, configurable: true, enumerable: true });

  if (AUTOMATION) {
    const webkitConfirm = window.confirm.bind(window);
    define('confirm', (message) => Promise.resolve(webkitConfirm(text(message))));
  } else {
    define('alert', (message) => {
      post('dialog_message', { message: text(message), buttons: 'ok' }).catch(() => {});
    });
    define('confirm', (message) =>
      post('dialog_message', { message: text(message), buttons: 'okcancel' }).then((ok) => ok === true).catch(() => false));
  }

  // The last CSS page rule that applies to print, with its size and margin.
  const printMedia = (media) => {
    const t = (media && media.mediaText ? media.mediaText : '').toLowerCase();
    return t === '' || t.includes('print') || t.includes('all');
  };
  const pageRule = () => {
    const found = { size: '', margin: '' };
    const walk = (rules) => {
      for (const rule of Array.from(rules || [])) {
        if (typeof CSSPageRule !== 'undefined' && rule instanceof CSSPageRule) {
          const size = rule.style.getPropertyValue('size');
          const margin = rule.style.getPropertyValue('margin');
          if (size) found.size = size.trim();
          if (margin) found.margin = margin.trim();
        } else if (typeof CSSMediaRule !== 'undefined' && rule instanceof CSSMediaRule) {
          if (printMedia(rule.media)) walk(rule.cssRules);
        } else if (rule.cssRules) {
          walk(rule.cssRules);
        }
      }
    };
    for (const sheet of Array.from(document.styleSheets)) {
      if (sheet.disabled || !printMedia(sheet.media)) continue;
      try { walk(sheet.cssRules); } catch (e) { /* unreadable sheet */ }
    }
    return found;
  };
  // The sheets' page drawings as the SVG export copies them: without their
  // screen-only marks (class ui), and with the namespace declarations left to
  // the serializer, which would otherwise write them twice.
  const sheetPages = () => {
    const serializer = new XMLSerializer();
    return Array.from(document.querySelectorAll('.log-page'))
      .filter((page) => page.namespaceURI === 'http://www.w3.org/2000/svg')
      .map((page) => {
        const copy = page.cloneNode(true);
        for (const el of Array.from(copy.querySelectorAll('.ui'))) el.remove();
        for (const el of [copy, ...Array.from(copy.querySelectorAll('[xmlns]'))]) {
          for (const attr of Array.from(el.attributes)) {
            if (attr.namespaceURI === null && (attr.name === 'xmlns' || attr.name.startsWith('xmlns:'))) {
              el.removeAttributeNode(attr);
            }
          }
        }
        return serializer.serializeToString(copy);
      });
  };
  const webkitPrint = window.print.bind(window);
  // The page names what it prints ({name, title}), for the proposed file
  // name and the printed file's title.
  define('print', (job) => {
    let rule = { size: '', margin: '' };
    let pages = [];
    try { rule = pageRule(); } catch (e) { /* no page rule */ }
    try { pages = sheetPages(); } catch (e) { pages = []; }
    // Sheets print through the host, one page each at true size.
    if (pages.length > 0) {
      const named = job && typeof job === 'object' ? job : {};
      post('print_sheets', { size: rule.size, pages, name: text(named.name), title: text(named.title) }).catch(() => {});
      return;
    }
    // Anything else as the web view lays it out; the page rule is sent
    // before the print request, which reaches the host after it.
    try { post('print_page_setup', rule).catch(() => {}); } catch (e) { /* print anyway */ }
    webkitPrint();
  });
})(AUTOMATION_FLAG);)JS";

}  // namespace

// Works on a copy of the constant. rfind replaces the last occurrence of the flag, which is the
// call's argument at the script's end, so the returned text ends in, for example, "})(true);".
std::string page_script(bool automation) {
  std::string script = kScript;
  const std::string flag = "AUTOMATION_FLAG";
  script.replace(script.rfind(flag), flag.size(), automation ? "true" : "false");
  return script;
}

}  // namespace stralo::shell
