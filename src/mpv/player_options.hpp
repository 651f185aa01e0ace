#pragma once
// The libmpv options every player is created with, in the order they are set.
#include <string>
#include <vector>

namespace tessaline::mpv {

struct MpvOption {
  std::string name;
  std::string value;
};

// The options of the program's player: rendering off-screen, local files only.
const std::vector<MpvOption>& player_options();

// Options set after those; empty unless a test installs some (for
// example ao=null, or an option libmpv rejects). The program never calls this.
std::vector<MpvOption> extra_options_for_testing();
void set_extra_options_for_testing(std::vector<MpvOption> options);

}  // namespace tessaline::mpv
