// The program's dialogs: GTK's native file chooser (the desktop portal where
// there is one) and GTK message dialogs.
#include <gtk/gtk.h>

#include <filesystem>

#include "shell/plugins/dialog_backend.hpp"

namespace tessaline::shell {
namespace {

// "*.[mM][pP]4": GTK 3 matches patterns with case.
std::string any_case_pattern(const std::string& ext) {
  // A lone star stays "*", which also matches names without a dot; "*.*" would leave those out.
  if (ext == "*") return "*";
  std::string p = "*.";
  // Bytes are read as unsigned char because isalpha is undefined for negative values. Only letters
  // get brackets, so "tar.gz" becomes "*.[tT][aA][rR].[gG][zZ]".
  for (unsigned char c : ext) {
    if (std::isalpha(c)) {
      p += '[';
      p += static_cast<char>(std::tolower(c));
      p += static_cast<char>(std::toupper(c));
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

// The result has the same order as `filters`, so an index into one is valid for the other, which
// on_save_response relies on. The chooser owns the returned objects; the pointers are good only
// while it lives.
std::vector<GtkFileFilter*> add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  std::vector<GtkFileFilter*> out;
  for (const auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the floating reference
    out.push_back(filter);
  }
  return out;
}

// An existing directory becomes the starting folder. Otherwise "/home/u/a.txt" starts in
// "/home/u", and a save also suggests the name "a.txt". A relative path sets no folder, but a save
// still takes its last part as the name.
void apply_default_path(GtkFileChooser* chooser, const std::optional<std::string>& default_path, bool saving) {
  if (!default_path || default_path->empty()) return;
  std::filesystem::path p(*default_path);
  // With an error code, a path that cannot be examined counts as not a directory instead of
  // throwing.
  std::error_code ec;
  if (p.is_absolute() && std::filesystem::is_directory(p, ec)) {
    gtk_file_chooser_set_current_folder(chooser, p.c_str());
    return;
  }
  if (p.is_absolute() && p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
  if (saving && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

// Lives on the heap from the showing of the dialog until its response, because choose_open returns
// before the user answers.
struct PendingOpen {
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Also keeps the filter objects, so the one selected at the end can be turned back into its index.
struct PendingSave {
  std::function<void(std::optional<SaveChoice>)> done;
  std::vector<GtkFileFilter*> filters;
};

// Takes ownership of `data`, so the callback is freed when this handler ends. A response other
// than accept passes on an empty optional, which callers can tell apart from a list of paths.
void on_open_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingOpen> pending(static_cast<PendingOpen*>(data));
  std::optional<std::vector<std::string>> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    paths.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      paths->emplace_back(static_cast<char*>(it->data));
      // GTK hands over both the strings and the list, so each name is freed once copied and the
      // list nodes afterwards.
      g_free(it->data);
    }
    g_slist_free(files);
  }
  // Drops the reference that gtk_file_chooser_native_new gave us; nothing below may touch the
  // dialog.
  g_object_unref(dialog);
  pending->done(std::move(paths));
}

void on_save_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
  std::optional<SaveChoice> choice;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      choice.emplace();
      choice->path = name;
      g_free(name);
      GtkFileFilter* chosen = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
      // Compares object identity, not names, so two filters with the same name stay distinct. This
      // must come before the unref, while the chooser still holds the filters.
      for (std::size_t i = 0; i < pending->filters.size(); ++i)
        if (pending->filters[i] == chosen) choice->filter = i;
    }
  }
  g_object_unref(dialog);
  pending->done(std::move(choice));
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::function<void(bool)>> done(static_cast<std::function<void(bool)>*>(data));
  // The dialog is gone before the callback runs. Closing the window gives a response other than
  // OK, so it counts as not accepted.
  gtk_widget_destroy(GTK_WIDGET(dialog));
  (*done)(response == GTK_RESPONSE_OK);
}

// Each method builds a dialog, shows it and returns at once; the answer arrives later from the
// main loop through the matching response handler. The options are read only during the call, so
// the references need not outlive it.
class GtkDialogBackend : public DialogBackend {
 public:
  void choose_open(void* parent, const OpenOptions& options,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* title = options.title ? options.title->c_str() : (options.directory ? "Open Folder" : "Open File");
    auto* dialog = gtk_file_chooser_native_new(title, GTK_WINDOW(parent), action, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options.multiple);
    add_filters(chooser, options.filters);
    apply_default_path(chooser, options.default_path, false);
    g_signal_connect(dialog, "response", G_CALLBACK(on_open_response), new PendingOpen{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void choose_save(void* parent, const SaveOptions& options,
                   std::function<void(std::optional<SaveChoice>)> done) override {
    const char* title = options.title ? options.title->c_str() : "Save File";
    auto* dialog =
        gtk_file_chooser_native_new(title, GTK_WINDOW(parent), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    // The filters are added here, before the signal is connected, because the pending state needs
    // their pointers.
    auto* pending = new PendingSave{std::move(done), add_filters(chooser, options.filters)};
    apply_default_path(chooser, options.default_path, true);
    g_signal_connect(dialog, "response", G_CALLBACK(on_save_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  void show_message(void* parent, const MessageOptions& options, std::function<void(bool)> done) override {
    // Indexed by the numeric value of MessageKind, so the order must follow that enum.
    static const GtkMessageType types[] = {GTK_MESSAGE_INFO, GTK_MESSAGE_WARNING, GTK_MESSAGE_ERROR};
    auto flags = GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT);
    // The message goes through "%s" so that a percent sign in it is shown as text and not read as
    // a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(parent), flags, types[static_cast<int>(options.kind)],
                                               GTK_BUTTONS_NONE, "%s", options.message.c_str());
    if (options.title) gtk_window_set_title(GTK_WINDOW(dialog), options.title->c_str());
    // An empty cancel label means a dialog with the OK button alone.
    if (!options.cancel_label.empty())
      gtk_dialog_add_button(GTK_DIALOG(dialog), options.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.c_str(), GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    // The copied callback is owned by on_message_response, which deletes it after the call.
    g_signal_connect(dialog, "response", G_CALLBACK(on_message_response),
                     new std::function<void(bool)>(std::move(done)));
    gtk_widget_show(dialog);
  }
};

}  // namespace

std::unique_ptr<DialogBackend> make_gtk_dialog_backend() { return std::make_unique<GtkDialogBackend>(); }

}  // namespace tessaline::shell
