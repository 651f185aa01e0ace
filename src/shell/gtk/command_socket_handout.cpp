// Window "main"'s command socket: handed to its web process once per page
// load while the page is ours, closed as soon as the page goes. Commands read
// from it are routed on the socket's reader thread; plugin commands, which
// may touch windows and dialogs, still run on the main loop.
#include <gio/gunixfdlist.h>
#include <sys/socket.h>

#include <cstdio>

#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/reply_channel.hpp"

namespace tessaline::shell::gtk {

bool EventTarget::send_over_socket(const std::string& event, const Json& payload) {
  std::shared_ptr<CommandSocket> current;
  {
    std::lock_guard lock(socket_mutex);
    current = socket;
  }
  return current && current->send_event(event, payload);
}

void ShellApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<ShellApp*>(self);
  if (event == WEBKIT_LOAD_STARTED) {
    // Bodies nobody claimed and the socket belong to the page that is going away.
    shell->reply_bodies_->clear();
    shell->close_command_socket();
  } else if (event == WEBKIT_LOAD_COMMITTED) {
    shell->open_command_socket();
  }
}

void ShellApp::close_command_socket() {
  std::shared_ptr<CommandSocket> closing;
  {
    std::lock_guard lock(events_->socket_mutex);
    closing = std::move(events_->socket);
  }
  // Destroying our handle shuts the socket and joins its reader; a sender
  // still holding it only sees a failed write.
}

void ShellApp::open_command_socket() {
  close_command_socket();
  if (!main_window_ || main_window_->webview() == nullptr) return;
  WebKitWebView* view = main_window_->webview();
  if (origin_of(webkit_web_view_get_uri(view)) != kAppOrigin) return;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    std::perror("[shell] command socket");
    return;
  }
  UniqueFd ours(ends[0]);
  UniqueFd theirs(ends[1]);
  GObjectPtr<GUnixFDList> fds(g_unix_fd_list_new());
  // The list keeps its own copy; ours of the page's end closes on return.
  if (g_unix_fd_list_append(fds.get(), theirs.get(), nullptr) < 0) return;
  // Fixed for the socket's life: it is closed on the next navigation.
  Caller caller{main_window_->label(), main_window_->label(), kAppOrigin};
  auto socket =
      std::make_shared<CommandSocket>(std::move(ours), caller, [this](Invocation invocation, const Caller& from) {
        if (parse_plugin_command(invocation.name))
          run_on_main([this, invocation = std::move(invocation), from]() mutable {
            router_.route(std::move(invocation), from);
          });
        else
          router_.route(std::move(invocation), from);
      });
  {
    std::lock_guard lock(events_->socket_mutex);
    events_->socket = socket;
  }
  webkit_web_view_send_message_to_page(view, webkit_user_message_new_with_fd_list(kChannelMessage, nullptr, fds.get()),
                                       nullptr, nullptr, nullptr);
}

}  // namespace tessaline::shell::gtk
