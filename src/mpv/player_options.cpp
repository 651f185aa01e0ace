#include "mpv/player_options.hpp"

#include <mutex>

namespace tessaline::mpv {
namespace {

struct ExtraOptions {
  std::mutex mutex;
  std::vector<MpvOption> options;
};

ExtraOptions& extra() {
  static ExtraOptions state;
  return state;
}

}  // namespace

const std::vector<MpvOption>& player_options() {
  // Off-screen rendering only: no window, no keys, no on-screen display.
  static const std::vector<MpvOption> options{
      {"vo", "libmpv"},
      {"hwdec", "auto-safe"},
      {"input-default-bindings", "no"},
      {"input-vo-keyboard", "no"},
      {"osc", "no"},
      {"osd-level", "0"},
      {"keep-open", "yes"},
      {"idle", "yes"},
      // The player opens the local file it is given and nothing that file
      // names: no playlist expansion or other references, no nested stream
      // over another protocol, no URL resolver.
      {"access-references", "no"},
      {"demuxer-lavf-o", "protocol_whitelist=file"},
      {"ytdl", "no"},
  };
  return options;
}

std::vector<MpvOption> extra_options_for_testing() {
  std::lock_guard lock(extra().mutex);
  return extra().options;
}

void set_extra_options_for_testing(std::vector<MpvOption> options) {
  std::lock_guard lock(extra().mutex);
  extra().options = std::move(options);
}

}  // namespace tessaline::mpv
