// The program's half of the binary reply path: the web process extension
// claims a held body by its token and receives it as a sealed memory file.
#include <gio/gunixfdlist.h>

#include <cstring>
#include <filesystem>

#include "shell/carrier_trace.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/reply_channel.hpp"
#include "shell/sealed_memory_file.hpp"

namespace tessaline::shell::gtk {
namespace {

void refuse_claim(WebKitUserMessage* message, const std::string& reason) {
  webkit_user_message_send_reply(message,
                                 webkit_user_message_new(kNoBodyMessage, g_variant_new_string(reason.c_str())));
}

}  // namespace

std::string web_extension_folder() {
  // Beside the program, so the module loaded is the one built and installed with it.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return (program.parent_path() / kWebExtensionFolder).string();
}

gboolean ShellApp::on_body_claim(WebKitWebView* view, WebKitUserMessage* message, gpointer self) {
  if (std::strcmp(webkit_user_message_get_name(message), kClaimBodyMessage) != 0) return FALSE;
  carrier_trace("claim-received");
  auto* shell = static_cast<ShellApp*>(self);
  GVariant* token = webkit_user_message_get_parameters(message);
  // Bodies go only to window "main" while it shows our own page.
  const bool ours =
      shell->main_window_ && view == shell->main_window_->webview() && shell->main_window_->shows_local_page();
  if (!ours || token == nullptr || !g_variant_is_of_type(token, G_VARIANT_TYPE_STRING)) {
    refuse_claim(message, kNoSuchBody);
    return TRUE;
  }
  auto body = shell->reply_bodies_->claim(g_variant_get_string(token, nullptr));
  if (!body) {
    refuse_claim(message, kNoSuchBody);
    return TRUE;
  }
  auto file = sealed_memory_file(*body);
  carrier_trace("memfd-written");
  if (!file) {
    refuse_claim(message, file.error());
    return TRUE;
  }
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  GError* error = nullptr;
  // The list holds its own copy of the descriptor; ours closes with `file`.
  if (g_unix_fd_list_append(fds.get(), (*file)->get(), &error) < 0) {
    refuse_claim(message, std::string("memory file: ") + error->message);
    g_error_free(error);
    return TRUE;
  }
  webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(kBodyMessage, nullptr, fds.get()));
  return TRUE;
}

}  // namespace tessaline::shell::gtk
