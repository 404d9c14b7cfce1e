#include "lib/shell/page_scripts.hpp"

namespace stralo::shell {

namespace {

constexpr const char* kScript = R"JS(((AUTOMATION) => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.stralo;
  if (!handler) return;
  const post = (cmd, args) => handler.postMessage(JSON.stringify({ cmd, args }));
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
      post('dialog_message', { message: text(message), buttons: 'okcancel' }).then((ok) => ok === true, () => false));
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
  const webkitPrint = window.print.bind(window);
  define('print', () => {
    // Sent before the print request, which reaches the host after it.
    try { post('print_page_setup', pageRule()).catch(() => {}); } catch (e) { /* print anyway */ }
    webkitPrint();
  });
})(AUTOMATION_FLAG);)JS";

}  // namespace

std::string page_script(bool automation) {
  std::string script = kScript;
  const std::string flag = "AUTOMATION_FLAG";
  script.replace(script.rfind(flag), flag.size(), automation ? "true" : "false");
  return script;
}

}  // namespace stralo::shell
