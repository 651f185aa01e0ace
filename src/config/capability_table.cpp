/*
 * Expands a compact table of plugin modules and their commands into the list of grants the
 * interface gets. resolved_capability joins each module and command into one full name, gives
 * every name the same grant for the main window, sorts the list, and adds the file system patterns
 * for the app's own folders. A command that is not in the table gets no entry, and the denied
 * lists stay empty.
 */
#include "config/capability_table.hpp"

#include <algorithm>
#include <utility>

namespace tessaline::config {
namespace {

// Holds bare pointers, which is fine for string literals because they last as long as the program.
struct ModuleCommands {
  const char* module;
  std::vector<const char*> commands;
};

const std::vector<ModuleCommands>& allowed_by_module() {
  // Built on the first call and kept from then on, so the returned reference stays valid. The
  // order within the table does not matter, as the result is sorted later.
  static const std::vector<ModuleCommands> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version", "shell_version"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs",
       {"copy_file",
        "create",
        "exists",
        "fstat",
        "ftruncate",
        "lstat",
        "mkdir",
        "open",
        "read",
        "read_dir",
        "read_file",
        "read_text_file",
        "read_text_file_lines",
        "read_text_file_lines_next",
        "remove",
        "rename",
        "seek",
        "size",
        "stat",
        "truncate",
        "unwatch",
        "watch",
        "write",
        "write_file",
        "write_text_file"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
        "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"available_monitors",
        "close",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "minimize",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "set_fullscreen",
        "start_dragging",
        "theme",
        "title",
        "toggle_maximize"}},
  };
  return table;
}

}  // namespace

Capability resolved_capability() {
  Capability cap;
  // Every command shares this one grant: local pages only, in the window labelled "main". That
  // label has to match the one build_app_config gives its window, or the grants apply to no window
  // of the app.
  const Grant main_window{true, {"main"}};
  // Module "app" and command "version" become "plugin:app|version". Names are not checked for
  // repeats, so listing a command twice would give two entries.
  for (const auto& module : allowed_by_module())
    for (const char* command : module.commands)
      cap.allowed.push_back({std::string("plugin:") + module.module + "|" + command, {main_window}});
  // Capability promises a list sorted by command, and the table does not provide that order: it
  // has "version" ahead of "shell_version" under "app". The comparison is by plain byte order.
  std::sort(cap.allowed.begin(), cap.allowed.end(),
            [](const CommandGrant& a, const CommandGrant& b) { return a.command < b.command; });
  for (const char* folder : {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}) {
    cap.fs_scope.allow.push_back(folder);
    cap.fs_scope.allow.push_back(std::string(folder) + "/*");
  }
  return cap;
}

}  // namespace tessaline::config
