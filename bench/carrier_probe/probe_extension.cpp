// Web process side of the carrier probe: gives the page __take(token, callback),
// which asks the UI process for a body and hands back an ArrayBuffer read
// from the memory file it answers with.
#include <gio/gunixfdlist.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>

namespace {

struct Pending {
  JSCValue* callback;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  JSCContext* context = jsc_value_get_context(pending->callback);
  JSCValue* value = nullptr;
  if (reply) {
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    GVariant* params = webkit_user_message_get_parameters(reply);
    const gsize size = params ? g_variant_get_uint64(params) : 0;
    int fd = fds ? g_unix_fd_list_get(fds, 0, nullptr) : -1;
    if (fd >= 0) {
      // Memory from outside the JS heap is refused in the web process, so
      // the body is read into an array the engine allocates.
      JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
      gsize length = 0;
      auto* out = static_cast<char*>(jsc_value_typed_array_get_data(array, &length));
      gsize done = 0;
      while (done < size) {
        ssize_t n = pread(fd, out + done, size - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<gsize>(n);
      }
      close(fd);
      if (done == size) value = jsc_value_typed_array_get_buffer(array);
      g_object_unref(array);
    }
    g_object_unref(reply);
  }
  if (!value) value = jsc_value_new_null(context);
  JSCValue* r = jsc_value_function_call(pending->callback, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  if (r) g_object_unref(r);
  g_object_unref(value);
  g_object_unref(pending->callback);
  delete pending;
  if (error) g_error_free(error);
}

void take(const char* token, JSCValue* callback, gpointer page) {
  auto* pending = new Pending{JSC_VALUE(g_object_ref(callback))};
  webkit_web_page_send_message_to_view(
      WEBKIT_WEB_PAGE(page), webkit_user_message_new("take", g_variant_new_string(token)), nullptr, on_reply, pending);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* fn = jsc_value_new_function(context, "__take", G_CALLBACK(take), page, nullptr, G_TYPE_NONE, 2,
                                        G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* global = jsc_context_get_global_object(context);
  jsc_value_object_set_property(global, "__take", fn);
  g_object_unref(global);
  g_object_unref(fn);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
