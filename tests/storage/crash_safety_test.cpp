// Records and preferences survive a writer killed at any moment, and the
// storage lock keeps concurrent commands from interleaving.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <random>
#include <set>

#include "storage/storage_lock.hpp"
#include "storage_fixture.hpp"

using namespace tessaline;
using namespace tessaline::storage;
using namespace tessaline::testing;

using storage_crash_safety = StorageTest;
using storage_concurrency = StorageTest;

namespace {

// Records and preferences checked after each kill; the writer has to create at least this many of
// both.
constexpr int kFiles = 4;

// Starts the writer and returns its pid once it reports that every file exists.
pid_t start_writer(long long first_generation) {
  int out[2];
  if (pipe(out) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // The pipe becomes the writer's standard output, which survives exec. The two original
    // descriptors are then closed so that no spare copy stays open in the writer.
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::string generation = std::to_string(first_generation);
    execl(STORAGE_CRASH_WRITER, STORAGE_CRASH_WRITER, generation.c_str(), static_cast<char*>(nullptr));
    // Reached when exec fails. _exit skips the exit handlers and buffered output that the child
    // copied from the test process.
    _exit(127);
  }
  // With the parent's write end closed, a writer that dies early gives end of file: poll wakes,
  // read returns 0 and the start counts as failed, without waiting out the 20 seconds.
  close(out[1]);
  pollfd wait_for{out[0], POLLIN, 0};
  // Zero-filled and read one byte short, so the text is always terminated.
  char buffer[16] = {};
  bool ready = poll(&wait_for, 1, 20000) == 1 && read(out[0], buffer, sizeof buffer - 1) > 0 &&
               std::string(buffer).starts_with("ready");
  // From here on nobody reads the pipe, so a writer that printed again would get SIGPIPE.
  close(out[0]);
  if (!ready) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

// The generation a stored value carries, after checking it is whole.
long long whole_generation(const Json& value, const std::string& where) {
  EXPECT_TRUE(value.is_object() && value.contains("generation") && value.contains("payload")) << where;
  long long generation = value.value("generation", -1LL);
  const std::string payload = value.value("payload", std::string());
  // A payload is one letter repeated, chosen by the generation: 27 % 26 is 1, so generation 27
  // holds just "b". A mix of two writes shows up as a foreign letter. The length is free, which is
  // why emptiness is checked separately.
  EXPECT_EQ(payload, std::string(payload.size(), static_cast<char>('a' + generation % 26))) << where;
  EXPECT_GT(payload.size(), 0u) << where;
  return generation;
}

}  // namespace

TEST_F(storage_crash_safety, KilledWritersLeaveEveryFileWholeAndPresent) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_us(0, 15000);
  // -1 lies below any generation written, so the first round's comparison passes.
  std::vector<long long> last_record(kFiles, -1);
  std::vector<long long> last_preference(kFiles, -1);
  // Gathers the distinct generations found in records. One per round would give at most 60, so
  // exceeding that proves that in some round the records stood at different generations, which
  // means that kills landed among the rewrites.
  std::set<long long> seen;
  constexpr int kKills = 60;
  for (int round = 0; round < kKills; ++round) {
    // Round 3 starts at 3000000, for example. The wide steps keep generations rising from one
    // writer to the next, as long as no writer makes a million rewrites in its short life.
    pid_t pid = start_writer(static_cast<long long>(round) * 1000000);
    ASSERT_GT(pid, 0) << "writer did not start";
    usleep(static_cast<useconds_t>(delay_us(random)));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    int status = 0;
    // Waiting for the process to end ensures that nothing is still writing when the files are
    // read. The status must show SIGKILL, as a writer that stopped by itself would prove nothing
    // about being interrupted.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own: " << status;

    const fs::path projects = user_dir() / "storage" / "projects";
    // Parsing is a check too: a file cut off midway throws here and fails the test.
    const Json preferences = Json::parse(read_text(base() / "preferences.json"));
    for (int k = 0; k < kFiles; ++k) {
      const std::string id = numbered("p", k);
      ASSERT_TRUE(fs::exists(projects / (id + ".json"))) << id << " missing after round " << round;
      const long long record = whole_generation(Json::parse(read_text(projects / (id + ".json"))), id);
      EXPECT_GE(record, last_record[k]) << id;  // the old content or newer, never older
      last_record[k] = record;
      seen.insert(record);

      ASSERT_TRUE(preferences.contains(id)) << id << " preference missing after round " << round;
      // A preference's value is JSON text stored inside a JSON string, so it is parsed a second
      // time.
      const long long preference = whole_generation(Json::parse(preferences[id].get<std::string>()), "pref " + id);
      EXPECT_GE(preference, last_preference[k]) << id;
      last_preference[k] = preference;
    }
  }
  // The kills fell at different moments, not always before the first rewrite.
  EXPECT_GT(seen.size(), static_cast<std::size_t>(kKills));
}

TEST_F(storage_concurrency, ConcurrentSavesOfOneProjectNeverInterleave) {
  sign_in();
  constexpr int kWriters = 24;
  std::vector<std::string> values;
  // Letter and length both differ: writer 0 has 200000 times "a", writer 23 has 223000 times "x".
  // Any blend of two saves therefore equals none of the values, and the size gives overlapping
  // writes time to collide.
  for (int i = 0; i < kWriters; ++i) values.push_back(std::string(200000 + i * 1000, static_cast<char>('a' + i)));

  std::vector<std::future<Reply>> replies;
  // Returns without waiting for the reply, so that many commands are under way at once; the
  // futures are collected later.
  auto invoke = [&](const std::string& name, const Json& args) {
    auto promise = std::make_shared<std::promise<Reply>>();
    replies.push_back(promise->get_future());
    dispatcher_.invoke({name, args.dump(), Responder([promise](Reply r) { promise->set_value(std::move(r)); })});
  };
  for (int i = 0; i < kWriters; ++i) {
    invoke("save_project_record", {{"projectId", "p1"}, {"project", {{"body", values[i]}}}});
    invoke("load_project_record", {{"projectId", "p1"}});
  }
  const std::set<std::string> expected(values.begin(), values.end());
  for (auto& future : replies) {
    Json reply = reply_json(future.get());
    if (reply.is_null()) continue;  // a save, or a load before the first save
    ASSERT_TRUE(reply.is_object() && reply.contains("body")) << reply.dump().substr(0, 200);
    // The order of saves is not fixed, so a load may return any writer's value, provided it is a
    // complete one.
    EXPECT_TRUE(expected.count(reply["body"].get<std::string>()) == 1);
  }
  Json last = call("load_project_record", {{"projectId", "p1"}});
  EXPECT_TRUE(expected.count(last["body"].get<std::string>()) == 1);
  // Nothing but the record may remain, so a temporary file left by one of the saves would fail
  // here.
  EXPECT_EQ(names_in(user_dir() / "storage" / "projects"), std::vector<std::string>{"p1.json"});
}

TEST_F(storage_concurrency, ABrokenStorageLockFailsEveryLaterCommandAndIsLeftFree) {
  // In a fresh child process: the broken mark lasts for the life of the process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exception escapes while the lock is held, which marks it as broken. The three loads must
  // then return the error and not block, which shows that the lock itself was released. The child
  // reports its verdict through the exit status, as its variables are not visible to the parent.
  EXPECT_EXIT(
      {
        sign_in();
        try {
          (void)with_storage_lock([]() -> Result<int> { throw std::runtime_error("fault while holding the lock"); });
        } catch (const std::runtime_error&) {
        }
        bool all_failed = true;
        for (int i = 0; i < 3; ++i) {
          all_failed = all_failed && call("load_folders") == error("Failed to acquire storage lock");
        }
        // Commands outside the storage lock still work.
        bool others_work =
            call("get_preference", {{"key", "k"}}) == Json() && call("ensure_filesystem_layout") == Json();
        std::exit(all_failed && others_work ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
