/*
 * Keeps the current links under a mutex and the plugins in a plain list searched from the front.
 */
#include "shell/plugin.hpp"

namespace tessaline::shell {

void DeepLinkState::set_current(std::vector<std::string> urls) {
  std::lock_guard lock(mutex_);
  urls_ = std::move(urls);
}

std::vector<std::string> DeepLinkState::current() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can use it while another thread replaces the
  // links.
  return urls_;
}

void PluginRegistry::add(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }

Plugin* PluginRegistry::find(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

std::vector<std::string_view> PluginRegistry::names() const {
  std::vector<std::string_view> out;
  for (const auto& p : plugins_) out.push_back(p->name());
  return out;
}

}  // namespace tessaline::shell
