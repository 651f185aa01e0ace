// Measures how fast a 1280x720 RGBA frame (3.7 MB) reaches the page over each
// channel WebKitGTK offers: a web process extension given a memory file, a
// loopback HTTP fetch, the custom scheme's answer and a Base64 script
// message. The channels take turns; prints p50/p95/min in ms per channel.
//   carrier_probe <folder of the probe's extension>
#include <gio/gunixfdlist.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// 3,686,408 bytes. The page receives the same number as FRAME and refuses a body of another
// length.
constexpr std::size_t kFrame = 8 + 1280 * 720 * 4;
// Filled once in main before the server thread starts, then only read. The scheme and HTTP answers
// point straight into this buffer without copying, so it must not be resized or freed while either
// can still be sending.
std::vector<unsigned char> g_frame;
// Zero until serve_http has its port. The page text is built with this value, so it has to be set
// before the page is loaded.
guint16 g_port = 0;

// Runs 40 rounds with one request per channel in each, so that a slow spell of the machine falls
// on all of them alike. The clock stops once the page holds an ArrayBuffer, so Base64 decoding is
// counted too. After sorting, p50 is element 20 and p95 element 38. The first failed request or
// bad body ends the run, and a single error entry is posted in place of the figures.
const char* kPage = R"(<!doctype html><meta charset=utf-8><body><script>
const N = 40;
const chans = {
  'extension-memfd': () => new Promise(res => window.__take('t', res)),
  'loopback-http': i => fetch('http://127.0.0.1:' + PORT + '/r/' + i, {cache: 'no-store'}).then(r => r.arrayBuffer()),
  'scheme': () => fetch('app://localhost/frame', {method: 'POST', body: '{}'}).then(r => r.arrayBuffer()),
  'script-message-base64': () => window.webkit.messageHandlers.probe.postMessage('frame').then(b64),
};
async function run() {
  const times = {};
  for (const k in chans) times[k] = [];
  for (let i = 0; i < N; i++) for (const k in chans) {
    const t0 = performance.now();
    const buf = await chans[k](i);
    const t1 = performance.now();
    if (buf.byteLength !== FRAME || new Uint8Array(buf)[FRAME - 1] !== 0x5a) throw new Error(k + ' bad body');
    times[k].push(t1 - t0);
  }
  return Object.entries(times).map(([name, t]) => { t.sort((a, b) => a - b); return { name, p50: t[Math.floor(N * 0.5)], p95: t[Math.floor(N * 0.95)], min: t[0] }; });
}
function b64(text) { return Uint8Array.fromBase64 ? Uint8Array.fromBase64(text).buffer : Uint8Array.from(atob(text), c => c.charCodeAt(0)).buffer; }
(async () => {
  let out;
  try { out = await run(); } catch (e) { out = [{ error: String(e) }]; }
  window.webkit.messageHandlers.done.postMessage(JSON.stringify(out));
})();
</script>)";

// The returned bytes borrow g_frame; the caller owns the reference and must release it.
GBytes* frame_bytes() { return g_bytes_new_static(g_frame.data(), g_frame.size()); }

// Answers "/frame" with the frame and any other path with the page. The stream keeps its own
// reference to the body, the response one to the stream and the request one to the response, so
// each local reference is dropped after it is handed on.
void on_app(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  GBytes* body;
  const char* type;
  std::string page;
  if (std::strcmp(path, "/frame") == 0) {
    body = frame_bytes();
    type = "application/octet-stream";
  } else {
    page = kPage;
    // The 8 is the length of "<script>": the constants land at the very start of the script, ahead
    // of the code that reads FRAME and PORT.
    page.replace(page.find("<script>") + 8, 0,
                 "const FRAME=" + std::to_string(kFrame) + ",PORT=" + std::to_string(g_port) + ";");
    // Copies the text, because page is a local string and the body may be read after this function
    // returns.
    body = g_bytes_new(page.data(), page.size());
    type = "text/html";
  }
  const gsize size = g_bytes_get_size(body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  g_bytes_unref(body);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Runs on a thread of its own and does not return. The new context becomes the thread's default
// before the server is created, so that requests are handled here and not on the GTK loop, where
// they would wait behind the other channels' work.
void serve_http() {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(
      server, "/r/",
      [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
        SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
        soup_message_headers_replace(h, "Access-Control-Allow-Origin", "app://localhost");
        soup_message_headers_replace(h, "Cache-Control", "no-store");
        soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_STATIC,
                                         reinterpret_cast<const char*>(g_frame.data()), g_frame.size());
        soup_server_message_set_status(msg, 200, nullptr);
      },
      nullptr, nullptr);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  // Port 0 lets the system pick a free one; the number it chose is read back from the server's URI
  // below.
  GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
  GError* error = nullptr;
  if (!soup_server_listen(server, address, static_cast<SoupServerListenOptions>(0), &error)) {
    std::fprintf(stderr, "listen: %s\n", error->message);
    std::exit(1);
  }
  GSList* uris = soup_server_get_uris(server);
  g_port = static_cast<guint16>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  g_main_loop_run(loop);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  // Has to come before the server thread starts, since that thread serves this buffer. Every byte
  // is 0x5a, the value the page looks for in the last one.
  g_frame.assign(kFrame, 0x5a);
  std::thread(serve_http).detach();
  while (g_port == 0) g_usleep(1000);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  // Set before the view exists, because extensions are loaded when a web process starts. Without
  // an argument the current folder is searched.
  webkit_web_context_set_web_extensions_directory(context, argc > 1 ? argv[1] : ".");
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "app");
  webkit_web_context_register_uri_scheme(context, "app", on_app, nullptr, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "probe", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::probe",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply* reply, gpointer) {
                     // Encoded anew for each request, so the encoding counts in this channel's
                     // time. The 3,686,408 bytes become 4,915,212 characters, four for every three
                     // bytes begun.
                     gchar* text = g_base64_encode(g_frame.data(), g_frame.size());
                     JSCValue* value = jsc_value_new_string(jsc_value_get_context(v), text);
                     g_free(text);
                     webkit_script_message_reply_return_value(reply, value);
                     g_object_unref(value);
                     return TRUE;
                   }),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "done", nullptr);
  // The page posts its result here once, as JSON; printing it and leaving the GTK loop ends the
  // program. The page does not wait for an answer to this message.
  g_signal_connect(content, "script-message-with-reply-received::done",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* v, WebKitScriptMessageReply*, gpointer) {
                     gchar* text = jsc_value_to_string(v);
                     std::printf("%s\n", text);
                     g_free(text);
                     gtk_main_quit();
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  // Answers the extension's request with a new memory file each time, so creating and filling it
  // is part of the measured time. The length travels beside the descriptor as the uint64 that the
  // extension unpacks. Writing leaves the file offset at the end, which is why the extension reads
  // with pread from offset 0.
  g_signal_connect(view, "user-message-received", G_CALLBACK(+[](WebKitWebView*, WebKitUserMessage* message, gpointer) {
                     int fd = memfd_create("reply-body", MFD_CLOEXEC | MFD_ALLOW_SEALING);
                     if (write(fd, g_frame.data(), g_frame.size()) != static_cast<ssize_t>(g_frame.size()))
                       return gboolean(FALSE);
                     // The list takes ownership of fd, so there is no close here; the message
                     // holds its own reference to the list, and the one made here is dropped after
                     // sending.
                     GUnixFDList* fds = g_unix_fd_list_new_from_array(&fd, 1);
                     webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(
                                                                 "body", g_variant_new_uint64(g_frame.size()), fds));
                     g_object_unref(fds);
                     return gboolean(TRUE);
                   }),
                   nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  // Loading the page starts the measurement, since its script runs by itself; gtk_main then serves
  // the channels until the "done" handler quits it.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_main();
  return 0;
}
