#pragma once
// Who sent an invocation: the window and webview it came from and the origin
// of the page that was showing when it was sent.
#include <string>

namespace tessaline::shell {

struct Caller {
  std::string window;   // window label, "main"
  std::string webview;  // webview label
  std::string origin;   // "app://localhost" for our own pages; anything else is remote
};

// The origin our embedded pages are served from.
inline constexpr const char* kAppScheme = "app";
inline constexpr const char* kAppOrigin = "app://localhost";

inline bool is_local_origin(const std::string& origin) { return origin == kAppOrigin; }

}  // namespace tessaline::shell
