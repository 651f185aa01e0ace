// One of several processes changing the same files at once: saves one
// project record whole, adds its own entries to one media map and to the
// preferences. Each record carries its writer and round and a payload of one
// letter, so a torn or mixed read shows. Exits non-zero at the first error.
//   storage_shared_writer WRITER ROUNDS
#include <cstdio>
#include <string>

#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using tessaline::testing::call;

namespace {

bool ok(const Reply& reply, const char* what) {
  if (!reply.is_error()) return true;
  std::fprintf(stderr, "%s: %s\n", what, reply.error_json().dump().c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const int writer = std::stoi(argv[1]);
  const int rounds = std::stoi(argv[2]);
  AppHandle app(nullptr, 2);
  Dispatcher dispatcher(app);
  if (!ok(call(dispatcher, "set_current_user", {{"userId", "u1"}}), "sign in")) return 3;
  const std::string payload(20000, static_cast<char>('a' + writer));
  for (int round = 0; round < rounds; ++round) {
    std::string entry = std::to_string(writer);  // "w<writer>-<round>"
    entry.insert(0, 1, 'w');
    entry += '-';
    entry += std::to_string(round);
    Json record{{"writer", writer}, {"round", round}, {"payload", payload}};
    if (!ok(call(dispatcher, "save_project_record", {{"projectId", "p1"}, {"project", record}}), "record")) return 4;
    if (!ok(call(dispatcher, "save_media_metadata", {{"projectId", "p1"}, {"mediaId", entry}, {"metadata", record}}),
            "media map"))
      return 5;
    if (!ok(call(dispatcher, "set_preference", {{"key", entry}, {"value", std::to_string(round)}}), "preference"))
      return 6;
  }
  return 0;
}
