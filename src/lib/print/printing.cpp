#include "lib/print/printing.hpp"

#include <gtk/gtkunixprint.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/files/database_guard.hpp"
#include "lib/files/dialogs.hpp"
#include "lib/files/fs_commands.hpp"
#include "lib/print/page_setup.hpp"
#include "lib/print/print_setup.hpp"
#include "lib/print/fonts/sheet_fonts.hpp"
#include "lib/print/sheet_print.hpp"

namespace stralo::shell {

namespace {

using nlohmann::json;

struct Printing {
  PrintingSetup setup;
  WebKitWebView* view = nullptr;
  // The page rule sent before the web view's own print.
  std::optional<PagePaper> paper;
  PageMargins margins;
  // What the last print of this run was printed with (printer, copies...).
  GtkPrintSettings* last_settings = nullptr;
  bool sheets_printing = false;
  // The web view's own print dialog is about to open.
  bool web_dialog_coming = false;
  // Automation: the file the next sheet print goes to, and who waits for it.
  std::optional<std::string> next_pdf;
  // ...and, when given, the dialog's choices (print settings keys) it is
  // printed with through the print system's file printer.
  std::optional<json> next_choices;
  std::function<void(Answer)> pdf_waiter;
};

Printing& printing() {
  static Printing p;
  return p;
}

void keep_settings(GtkPrintSettings* used) {
  Printing& p = printing();
  if (p.last_settings) g_object_unref(p.last_settings);
  p.last_settings = used;
}

// Tells the page whether a print is being made, for its status bar.
void tell_page_printing(bool running) {
  if (!printing().view) return;
  std::string script = std::string("window.dispatchEvent(new CustomEvent('stralo-print', {detail: {running: ") +
                       (running ? "true" : "false") + "}}));";
  webkit_web_view_evaluate_javascript(printing().view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

GtkWindow* parent_window() {
  GtkWidget* top = printing().view ? gtk_widget_get_toplevel(GTK_WIDGET(printing().view)) : nullptr;
  return top && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

// A failed print is reported to whoever waits for it: the test, or the user.
void report_failure(const std::string& error, std::function<void(Answer)>& waiter) {
  g_warning("print: %s", error.c_str());
  if (waiter) {
    auto w = std::move(waiter);
    waiter = nullptr;
    w(Answer::error(error));
    return;
  }
  show_message_box(parent_window(), "Stralo", "Listy se nepodařilo vytisknout: " + error, false, [](bool) {});
}

void print_sheets(const json& args, std::function<void(Answer)> answer) {
  Printing& p = printing();
  std::string error;
  auto size = optional_string_arg(args, "print_sheets", "size", &error);
  if (!size) return answer(Answer::error(error));
  auto pages_arg = args.find("pages");
  std::vector<std::string> pages;
  if (pages_arg == args.end() || !pages_arg->is_array())
    return answer(Answer::error("invalid args `pages` for command `print_sheets`: expected a list of strings"));
  for (const auto& page : *pages_arg) {
    if (!page.is_string())
      return answer(Answer::error("invalid args `pages` for command `print_sheets`: expected a list of strings"));
    pages.push_back(page.get<std::string>());
  }
  if (p.sheets_printing) {
    show_message_box(parent_window(), "Stralo", "Tisk ještě probíhá. Další lze spustit, až skončí.", false, [](bool) {});
    return answer(Answer::error("a print is already running"));
  }

  auto waiter = std::move(p.pdf_waiter);
  p.pdf_waiter = nullptr;
  SheetPrintJob job;
  job.pdf_path = std::move(p.next_pdf);
  p.next_pdf.reset();
  auto choices = std::move(p.next_choices);
  p.next_choices.reset();
  auto paper = parse_page_size(*size);
  if (!paper) {
    std::string text = "the page names no paper to print on (\"" + *size + "\")";
    report_failure(text, waiter);
    return answer(Answer::error(text));
  }
  job.paper = *paper;
  job.pages = std::move(pages);
  // What the page names the print by: the file name it proposes, the title.
  std::string stem = "output";
  for (auto [key, out] : {std::pair{"name", &stem}, std::pair{"title", &job.title}}) {
    auto it = args.find(key);
    if (it != args.end() && it->is_string() && !it->get<std::string>().empty()) *out = it->get<std::string>();
  }
  g_debug("print: paper %s %.1f x %.1f mm %s, %zu sheets", job.paper.name.empty() ? "(custom)" : job.paper.name.c_str(),
          job.paper.width_mm, job.paper.height_mm, job.paper.landscape ? "landscape" : "portrait", job.pages.size());

  register_bundled_fonts(p.setup.font_dir);

  GtkPrintSettings* settings = next_print_settings(p.last_settings, &job.paper);
  propose_output_file(settings, stem);
  if (choices && job.pdf_path) {
    // The dialog opens with "Print to File" into this file and these choices
    // made; the test presses Print.
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    if (gchar* uri = g_filename_to_uri(job.pdf_path->c_str(), nullptr, nullptr)) {
      gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
      g_free(uri);
    }
    for (const auto& [key, value] : choices->items())
      if (value.is_string()) gtk_print_settings_set(settings, key.c_str(), value.get<std::string>().c_str());
    job.pdf_path.reset();
  }
  auto shared_waiter = std::make_shared<std::function<void(Answer)>>(std::move(waiter));
  p.sheets_printing = true;
  tell_page_printing(true);
  auto refused = start_sheet_print(parent_window(), std::move(job), settings, [shared_waiter](SheetPrintEnd end) {
    Printing& p = printing();
    p.sheets_printing = false;
    tell_page_printing(false);
    switch (end.result) {
      case GTK_PRINT_OPERATION_RESULT_APPLY:
        keep_settings(end.settings);
        if (*shared_waiter) (*shared_waiter)(Answer::value(json{{"pages", end.pages}}.dump()));
        break;
      case GTK_PRINT_OPERATION_RESULT_CANCEL:
        if (*shared_waiter) (*shared_waiter)(Answer::error("the print was cancelled"));
        break;
      default:
        report_failure(end.error, *shared_waiter);
    }
  });
  g_object_unref(settings);
  if (refused) {
    p.sheets_printing = false;
    tell_page_printing(false);
    report_failure(*refused, *shared_waiter);
    return answer(Answer::error(*refused));
  }
  answer(Answer::value("null"));
}

// The web view's own print dialog: "Print" into a file that is the open
// database is stopped before the web view sees it, and the dialog stays
// open for another choice. (The overwrite question of the dialog itself
// comes first.)
void on_web_print_response(GtkDialog* dialog, gint response, gpointer) {
  if (response != GTK_RESPONSE_OK) return;
  GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(GTK_PRINT_UNIX_DIALOG(dialog));
  auto target = file_output_target(settings);
  if (settings) g_object_unref(settings);
  auto refused = target ? database_refusal(*target) : std::nullopt;
  if (!refused) return;
  g_signal_stop_emission_by_name(dialog, "response");
  show_message_box(GTK_WINDOW(dialog), "Stralo", "Stránku nelze vytisknout: " + *refused, false, [](bool) {});
}

// The web view runs its dialog itself; its response handler is connected
// once the dialog shows, so a handler connected here, as it shows, runs first.
gboolean on_widget_shown(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
  GObject* widget = G_OBJECT(g_value_get_object(&params[0]));
  Printing& p = printing();
  if (p.web_dialog_coming && GTK_IS_PRINT_UNIX_DIALOG(widget)) {
    p.web_dialog_coming = false;
    g_signal_connect(widget, "response", G_CALLBACK(on_web_print_response), nullptr);
  }
  return TRUE;  // stay installed
}

// The web view's own print, for a page without sheets.
void on_web_print_finished(WebKitPrintOperation* operation, gpointer) {
  if (GtkPrintSettings* used = webkit_print_operation_get_print_settings(operation))
    keep_settings(gtk_print_settings_copy(used));
}

gboolean on_web_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer) {
  Printing& p = printing();
  if (p.paper) {
    GtkPageSetup* setup = sheet_page_setup(*p.paper);
    gtk_page_setup_set_top_margin(setup, p.margins.top, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, p.margins.right, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, p.margins.bottom, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, p.margins.left, GTK_UNIT_MM);
    webkit_print_operation_set_page_setup(operation, setup);
    g_object_unref(setup);
  }
  GtkPrintSettings* settings = next_print_settings(p.last_settings, p.paper ? &*p.paper : nullptr);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_signal_connect(operation, "finished", G_CALLBACK(on_web_print_finished), nullptr);
  p.web_dialog_coming = true;
  return FALSE;  // WebKit's own handler opens the print dialog with this setup
}

}  // namespace

void attach_printing(WebKitWebView* view, PrintingSetup setup) {
  Printing& p = printing();
  p.setup = std::move(setup);
  p.view = view;
  g_signal_connect(view, "print", G_CALLBACK(on_web_print), nullptr);
  g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, on_widget_shown, nullptr, nullptr);
  // The program ends as its window goes, without running destructors: the
  // private font folder of this run goes with the view.
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { remove_private_font_dir(); }), nullptr);
}

bool handle_print_command(std::string_view cmd, const json& args, std::function<void(Answer)> answer) {
  Printing& p = printing();
  if (cmd == "print_sheets") {
    print_sheets(args, std::move(answer));
    return true;
  }
  if (cmd == "print_page_setup") {
    std::string error;
    auto size = optional_string_arg(args, cmd, "size", &error);
    auto margin = size ? optional_string_arg(args, cmd, "margin", &error) : std::nullopt;
    if (!margin) {
      answer(Answer::error(error));
      return true;
    }
    p.paper = parse_page_size(*size);
    p.margins = parse_page_margins(*margin);
    answer(Answer::value("null"));
    return true;
  }
  if (cmd == "test_print_to_file" && p.setup.automation) {
    auto it = args.find("path");
    if (it == args.end() || !it->is_string() || it->get<std::string>().empty()) {
      answer(Answer::error("invalid args `path` for command `test_print_to_file`: expected a path"));
      return true;
    }
    auto choices = args.find("choices");
    if (choices != args.end() && !choices->is_object()) {
      answer(Answer::error("invalid args `choices` for command `test_print_to_file`: expected an object"));
      return true;
    }
    if (p.pdf_waiter) p.pdf_waiter(Answer::error("replaced by a later test_print_to_file"));
    p.next_pdf = it->get<std::string>();
    if (choices != args.end()) p.next_choices = *choices;
    p.pdf_waiter = std::move(answer);
    return true;
  }
  return false;
}

}  // namespace stralo::shell
