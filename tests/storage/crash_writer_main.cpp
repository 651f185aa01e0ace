// Saves project records and preferences in a tight loop until killed. Each
// value carries its generation and a payload made of one letter derived from
// it, so a torn or mixed write shows. Prints "ready" once every file exists.
//   storage_crash_writer FIRST_GENERATION
#include <cstdio>
#include <string>

#include "lib/dispatcher.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;

namespace {

constexpr int kFiles = 4;
constexpr std::size_t kPayload = 48 * 1024;

Json record(long long generation) {
  return {{"generation", generation}, {"payload", std::string(kPayload, static_cast<char>('a' + generation % 26))}};
}

bool ok(const Reply& reply) { return !reply.is_error(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  long long generation = std::stoll(argv[1]);
  AppHandle app(nullptr, 2);
  Dispatcher dispatcher(app);
  if (!ok(tessaline::testing::call(dispatcher, "set_current_user", {{"userId", "u1"}}))) return 3;
  for (bool announced = false;; ++generation) {
    for (int k = 0; k < kFiles; ++k) {
      std::string id(1, 'p');
      id += std::to_string(k);
      if (!ok(tessaline::testing::call(dispatcher, "save_project_record",
                                       {{"projectId", id}, {"project", record(generation)}})))
        return 4;
      if (!ok(tessaline::testing::call(dispatcher, "set_preference",
                                       {{"key", id}, {"value", record(generation).dump()}})))
        return 5;
    }
    if (!announced) {
      std::fputs("ready\n", stdout);
      std::fflush(stdout);
      announced = true;
    }
  }
}
