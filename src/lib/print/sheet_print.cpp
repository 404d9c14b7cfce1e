#include "lib/print/sheet_print.hpp"

#include <cairo-pdf.h>
#include <gtk/gtkunixprint.h>
#include <librsvg/rsvg.h>

#include <memory>

#include "lib/files/database_guard.hpp"
#include "lib/print/print_setup.hpp"

namespace stralo::shell {

namespace {

constexpr double kMmPerInch = 25.4;

// One running print; lives from the start of the operation to its end.
struct RunningPrint {
  SheetPrintJob job;
  std::vector<RsvgHandle*> pages;
  GtkPrintOperation* operation = nullptr;
  std::function<void(SheetPrintEnd)> done;
  bool reported = false;      // `done` was called
  bool titled = false;        // the file's title is set
  std::string failure;  // a sheet that failed to draw, or a refused output file

  ~RunningPrint() {
    for (RsvgHandle* page : pages) g_object_unref(page);
    if (operation) {
      g_signal_handlers_disconnect_by_data(operation, this);
      g_object_unref(operation);
    }
  }
};

void report(RunningPrint* run, GtkPrintOperationResult result, std::string error) {
  if (run->reported) return;
  run->reported = true;
  SheetPrintEnd end;
  end.result = result;
  end.error = std::move(error);
  end.pages = static_cast<int>(run->pages.size());
  if (result == GTK_PRINT_OPERATION_RESULT_APPLY) {
    if (GtkPrintSettings* used = gtk_print_operation_get_print_settings(run->operation))
      end.settings = gtk_print_settings_copy(used);
  }
  auto done = std::move(run->done);
  // Freed once GTK is through with the operation's signal.
  g_idle_add(
      [](gpointer data) -> gboolean {
        delete static_cast<RunningPrint*>(data);
        return G_SOURCE_REMOVE;
      },
      run);
  done(std::move(end));
}

// The settings are final once the dialog has closed and before anything is
// drawn or written: a file that is the open database is refused here.
void on_begin_print(GtkPrintOperation* operation, GtkPrintContext*, gpointer data) {
  auto* run = static_cast<RunningPrint*>(data);
  auto target = file_output_target(gtk_print_operation_get_print_settings(operation));
  if (!target) return;
  if (auto refused = database_refusal(*target)) {
    run->failure = *refused;
    gtk_print_operation_cancel(operation);
  }
}

void on_request_page_setup(GtkPrintOperation*, GtkPrintContext*, gint, GtkPageSetup* setup, gpointer data) {
  // Whatever the dialog offered, every sheet prints on its own paper.
  apply_sheet_paper(setup, static_cast<RunningPrint*>(data)->job.paper);
}

void on_draw_page(GtkPrintOperation* operation, GtkPrintContext* context, gint page_nr, gpointer data) {
  auto* run = static_cast<RunningPrint*>(data);
  if (page_nr < 0 || static_cast<std::size_t>(page_nr) >= run->pages.size()) return;
  // The context comes in the print system's own units with whatever the
  // dialog's choices (pages per side, scale) put on it; the sheet's
  // millimetres are scaled into those units on top of that transformation,
  // never instead of it. (Those choices are laid out in points whatever
  // unit the operation is given, so the operation keeps its default unit.)
  cairo_t* cr = gtk_print_context_get_cairo_context(context);
  cairo_surface_t* target = cairo_get_target(cr);
  if (!run->titled && !run->job.title.empty() && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF) {
    cairo_pdf_surface_set_metadata(target, CAIRO_PDF_METADATA_TITLE, run->job.title.c_str());
    run->titled = true;
  }
  cairo_save(cr);
  cairo_scale(cr, gtk_print_context_get_dpi_x(context) / kMmPerInch, gtk_print_context_get_dpi_y(context) / kMmPerInch);
  PaperBox box = oriented_size(run->job.paper);
  RsvgRectangle viewport{0, 0, box.width_mm, box.height_mm};
  GError* error = nullptr;
  if (!rsvg_handle_render_document(run->pages[static_cast<std::size_t>(page_nr)], cr, &viewport, &error)) {
    if (run->failure.empty())
      run->failure = "sheet " + std::to_string(page_nr + 1) + " could not be drawn: " + (error ? error->message : "");
    if (error) g_error_free(error);
    gtk_print_operation_cancel(operation);
  }
  cairo_restore(cr);
}

void on_done(GtkPrintOperation* operation, GtkPrintOperationResult result, gpointer data) {
  auto* run = static_cast<RunningPrint*>(data);
  if (!run->failure.empty()) return report(run, GTK_PRINT_OPERATION_RESULT_ERROR, run->failure);
  if (result == GTK_PRINT_OPERATION_RESULT_ERROR) {
    GError* error = nullptr;
    gtk_print_operation_get_error(operation, &error);
    std::string text = error ? error->message : "the print failed";
    if (error) g_error_free(error);
    return report(run, result, text);
  }
  report(run, result == GTK_PRINT_OPERATION_RESULT_CANCEL ? result : GTK_PRINT_OPERATION_RESULT_APPLY, "");
}

// "Print to File" offers PDF only: the print system's PostScript sets every
// letter as outlines without fonts, and its SVG of several pages is an SVG 1.2
// page set that viewers draw blank (the program has its own SVG export).
bool is_unfit_format_choice(GtkWidget* widget) {
  if (!GTK_IS_TOGGLE_BUTTON(widget) || !GTK_IS_BUTTON(widget)) return false;
  const gchar* label = gtk_button_get_label(GTK_BUTTON(widget));
  if (!label) return false;
  std::string plain;
  for (const char* c = label; *c; ++c)
    if (*c != '_') plain += static_cast<char>(g_ascii_tolower(*c));
  return plain == "postscript" || plain == "svg";
}

void hide_unfit_formats(GtkWidget* widget, gpointer) {
  if (is_unfit_format_choice(widget)) gtk_widget_hide(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), hide_unfit_formats, nullptr);
}

void on_printer_chosen(GObject* dialog, GParamSpec*, gpointer) {
  // The printer's options are laid out once it is chosen.
  g_idle_add(
      [](gpointer data) -> gboolean {
        hide_unfit_formats(GTK_WIDGET(data), nullptr);
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(dialog));
}

// The dialog that the operation just opened over `parent`.
GtkPrintUnixDialog* open_print_dialog(GtkWindow* parent) {
  GtkPrintUnixDialog* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_window_get_transient_for(GTK_WINDOW(w->data)) == parent)
      found = GTK_PRINT_UNIX_DIALOG(w->data);
  }
  g_list_free(windows);
  return found;
}

// Offers in the dialog only what prints right: no preview (the print system
// previews through a viewer that is not there, leaving its file behind), and
// PDF as the one file format.
void offer_fit_choices(GtkPrintUnixDialog* dialog) {
  GtkPrintCapabilities capabilities = gtk_print_unix_dialog_get_manual_capabilities(dialog);
  gtk_print_unix_dialog_set_manual_capabilities(
      dialog, static_cast<GtkPrintCapabilities>(capabilities & ~GTK_PRINT_CAPABILITY_PREVIEW));
  g_signal_connect(dialog, "notify::selected-printer", G_CALLBACK(on_printer_chosen), nullptr);
  on_printer_chosen(G_OBJECT(dialog), nullptr, nullptr);
}

}  // namespace

std::optional<std::string> start_sheet_print(GtkWindow* parent, SheetPrintJob job, GtkPrintSettings* settings,
                                             std::function<void(SheetPrintEnd)> done) {
  if (job.pages.empty()) return "there is no sheet to print";
  // Printing straight into a file opens it at once.
  if (job.pdf_path) {
    if (auto refused = database_refusal(*job.pdf_path)) return refused;
  }
  auto run = std::make_unique<RunningPrint>();
  for (std::size_t i = 0; i < job.pages.size(); ++i) {
    const std::string& markup = job.pages[i];
    GError* error = nullptr;
    RsvgHandle* page =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(markup.data()), markup.size(), &error);
    if (!page) {
      std::string text = "sheet " + std::to_string(i + 1) + " cannot be read: " + (error ? error->message : "");
      if (error) g_error_free(error);
      return text;
    }
    run->pages.push_back(page);
  }
  run->job = std::move(job);
  run->done = std::move(done);

  GtkPrintOperation* operation = gtk_print_operation_new();
  run->operation = operation;
  if (!run->job.title.empty()) gtk_print_operation_set_job_name(operation, run->job.title.c_str());
  gtk_print_operation_set_n_pages(operation, static_cast<gint>(run->pages.size()));
  gtk_print_operation_set_use_full_page(operation, TRUE);
  gtk_print_operation_set_allow_async(operation, TRUE);
  gtk_print_operation_set_embed_page_setup(operation, FALSE);
  GtkPageSetup* setup = sheet_page_setup(run->job.paper);
  gtk_print_operation_set_default_page_setup(operation, setup);
  g_object_unref(setup);
  gtk_print_operation_set_print_settings(operation, settings);
  // Without the dialog the operation writes the PDF itself, with the same
  // pages, page setups and drawing as a print to a file from the dialog.
  if (run->job.pdf_path) gtk_print_operation_set_export_filename(operation, run->job.pdf_path->c_str());

  RunningPrint* raw = run.release();
  g_signal_connect(operation, "begin-print", G_CALLBACK(on_begin_print), raw);
  g_signal_connect(operation, "request-page-setup", G_CALLBACK(on_request_page_setup), raw);
  g_signal_connect(operation, "draw-page", G_CALLBACK(on_draw_page), raw);
  g_signal_connect(operation, "done", G_CALLBACK(on_done), raw);

  GError* error = nullptr;
  GtkPrintOperationResult result = gtk_print_operation_run(
      operation, raw->job.pdf_path ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG,
      parent, &error);
  if (result == GTK_PRINT_OPERATION_RESULT_IN_PROGRESS && !raw->job.pdf_path) {
    if (GtkPrintUnixDialog* dialog = open_print_dialog(parent)) offer_fit_choices(dialog);
  }
  // A run that ended at once may not have said so through `done`.
  if (result != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS && !raw->reported) {
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR)
      report(raw, result, error ? error->message : "the print could not start");
    else
      on_done(operation, result, raw);
  }
  if (error) g_error_free(error);
  return std::nullopt;
}

}  // namespace stralo::shell
