/*
 * Joins a base address and a path.
 */
#include "backend/backend_url.hpp"

namespace tessaline::backend {

Result<std::string> backend_url(std::string_view base, std::string_view path) {
  if (path.empty() || path.front() != '/') return fail(std::string(kPathMustBeAbsolute));
  auto end = base.find_last_not_of('/');
  // A base of slashes alone becomes empty; "b//" and "/v1" give "b/v1".
  std::string url(end == std::string_view::npos ? std::string_view() : base.substr(0, end + 1));
  url += path;
  return url;
}

}  // namespace tessaline::backend
