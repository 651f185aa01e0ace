#pragma once
// Owning references to GObjects and GLib values.
#include <glib-object.h>

#include <memory>

namespace tessaline::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference.
template <class T>
std::shared_ptr<T> shared_ref(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), [](T* p) { g_object_unref(p); });
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

}  // namespace tessaline::shell::gtk
