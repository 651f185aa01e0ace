/*
 * Stores the event sink, starts the runtime with the given worker count and forwards events,
 * dropping them when the sink is empty.
 */
#include "lib/app_handle.hpp"

namespace tessaline {

AppHandle::AppHandle(EventSink sink, std::size_t workers) : sink_(std::move(sink)), runtime_(workers) {}

void AppHandle::emit(const std::string& event, const Json& payload) const {
  if (sink_) sink_(event, payload);
}

}  // namespace tessaline
