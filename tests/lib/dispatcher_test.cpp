/*
 * Sends named commands with JSON arguments through a dispatcher and compares the answers, from the
 * name lookup and argument checks to replies that come from worker jobs. Handlers are put in a
 * registry first, the registry is moved into the dispatcher, and the user and the subsystem states
 * live in the host handle, which can serve more than one dispatcher. Handlers that throw, a lock
 * whose holder failed, repeated replies and concurrent callers must each end in a defined answer.
 * Several tests register their own handler under a real command name, because the registry refuses
 * names outside its table.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "lib/command_table.hpp"
#include "support/dispatch_sync.hpp"

using namespace tessaline;
using tessaline::testing::call_json;

namespace {

// Has the shape in which call_json hands back an error reply, so successes and failures can both
// be compared as plain JSON.
Json err(const std::string& message) { return Json{{"error", message}}; }

class DispatcherTest : public ::testing::Test {
 protected:
  // Must stay above the dispatcher: members are built in declaration order and the dispatcher's
  // initializer uses this one. Destruction runs the other way, so the host outlives its
  // dispatcher.
  AppHandle app{nullptr};
  Dispatcher dispatcher{app};
};

}  // namespace

TEST_F(DispatcherTest, UnknownNamesAreRefusedExactlyAsSent) {
  // The name is matched byte for byte, with no trimming or change of case: "ping " with its space
  // is unknown and comes back in the message with that space.
  for (std::string name : {"Ping", "ping ", "", "plugin:fs|read"}) {
    EXPECT_EQ(call_json(dispatcher, name), err("Command " + name + " not found")) << "[" << name << "]";
  }
}

TEST_F(DispatcherTest, InlineCommands) {
  // An argument the command does not know is no error.
  EXPECT_EQ(call_json(dispatcher, "ping", {{"ignored", 1}}), "pong");
  EXPECT_EQ(call_json(dispatcher, "get_platform"), "linux");
  EXPECT_EQ(call_json(dispatcher, "clear_current_user"), nullptr) << "clearing with nobody signed in";
}

TEST_F(DispatcherTest, SetCurrentUserKeepsPreviousUserOnEveryFailure) {
  // Sets the user that each failing call below has to leave in place. The id also shows the
  // accepted kinds of character: letters of both cases, digits, a hyphen and an underscore.
  ASSERT_EQ(call_json(dispatcher, "set_current_user", {{"userId", "abc-DEF_123"}}), nullptr);
  const std::string unsupported = "user_id contains unsupported characters";
  struct Case {
    Json args;
    Json expected;
  } cases[] = {
      {{{"userId", "a.b"}}, err(unsupported)},
      {{{"userId", "."}}, err(unsupported)},
      {{{"userId", "a/b"}}, err(unsupported)},
      {{{"userId", "é"}}, err(unsupported)},
      {{{"userId", "a b"}}, err(unsupported)},
      {{{"userId", " "}}, err(unsupported)},
      {{{"userId", ""}}, err("user_id cannot be empty")},
      {Json::object(), err("invalid args `userId` for command `set_current_user`: command set_current_user missing "
                           "required key userId")},
      {{{"userId", 42}},
       err("invalid args `userId` for command `set_current_user`: invalid type: integer `42`, expected a string")},
      {{{"userId", nullptr}},
       err("invalid args `userId` for command `set_current_user`: invalid type: null, expected a string")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call_json(dispatcher, "set_current_user", c.args), c.expected) << c.args.dump();
    // Read again after each refusal, so a command that cleared or overwrote the user before
    // checking its argument would be caught at the row that did it.
    EXPECT_EQ(*require_current_user(app.user_state()), "abc-DEF_123") << c.args.dump();
  }
  ASSERT_EQ(call_json(dispatcher, "set_current_user", {{"userId", "second"}}), nullptr);
  EXPECT_EQ(*require_current_user(app.user_state()), "second");
  ASSERT_EQ(call_json(dispatcher, "clear_current_user"), nullptr);
  EXPECT_EQ(require_current_user(app.user_state()).error(), "No user is currently authenticated. Please log in.");
}

// The lock remembers that an exception passed through while it was held, and refuses later callers
// with the message instead of handing out state that may be half changed.
TEST(UserStateLock, RemembersAHolderThatFailed) {
  UserState state;
  try {
    auto guard = state.user_id.lock(kUserStateLockFailed);
    ASSERT_TRUE(guard.ok());
    // Thrown while the guard is alive, so the guard is destroyed by stack unwinding and not by a
    // normal end of scope.
    throw std::runtime_error("holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(require_current_user(state).error(), "Failed to acquire user state lock");
  AppHandle app(nullptr);
  {
    try {
      auto guard = app.user_state().user_id.lock(kUserStateLockFailed);
      // An int has no message and no std::exception base, so the lock has to notice the unwinding
      // itself, whatever type was thrown.
      throw 1;
    } catch (int) {
    }
  }
  // Built after the failure and still affected by it, because the user state belongs to the host
  // and not to the dispatcher.
  Dispatcher dispatcher(app);
  EXPECT_EQ(call_json(dispatcher, "set_current_user", {{"userId", "a"}}), err("Failed to acquire user state lock"));
  EXPECT_EQ(call_json(dispatcher, "clear_current_user"), err("Failed to acquire user state lock"));
}

TEST(Dispatcher, BlockingJobFailureIsLabelledAndTheRuntimeGoesOn) {
  AppHandle app(nullptr);
  CommandRegistry registry;
  register_inline_commands(registry);
  registry.add_task("get_media_duration", [](CommandContext& ctx) -> Outcome {
    // TL_TRY leaves the handler with the error when the argument does not read, so the job below
    // is not started.
    TL_TRY(auto path, ctx.args().required<std::string>("filePath"));
    // The path is captured by value, so the job does not depend on a local of the handler that
    // starts it.
    return ctx.run_blocking_job("Probe", [path]() -> Reply {
      if (path == "boom") throw std::runtime_error("probe exploded");
      // Carries no text, which gives the shorter form of the message, without "with message".
      if (path == "odd") throw 7;
      return Reply::value(1.5);
    });
  });
  registry.add_task("get_video_info", [](CommandContext&) -> Outcome { throw std::logic_error("task bug"); });
  Dispatcher dispatcher(app, std::move(registry));

  Json failed = call_json(dispatcher, "get_media_duration", {{"filePath", "boom"}});
  ASSERT_TRUE(failed.contains("error"));
  // The task number differs from run to run, so the pattern accepts any digits there and fixes the
  // rest.
  EXPECT_THAT(failed["error"].get<std::string>(),
              ::testing::MatchesRegex(R"(Probe task panicked: task [0-9]+ panicked with message "probe exploded")"));
  Json odd = call_json(dispatcher, "get_media_duration", {{"filePath", "odd"}});
  EXPECT_THAT(odd["error"].get<std::string>(), ::testing::MatchesRegex(R"(Probe task panicked: task [0-9]+ panicked)"));
  // Two jobs have thrown by now; a normal answer shows that the workers still take jobs.
  EXPECT_EQ(call_json(dispatcher, "get_media_duration", {{"filePath", "ok"}}), 1.5);
  // This handler throws in the task itself, outside a blocking job, and the caller still gets an
  // error reply.
  Json task_bug = call_json(dispatcher, "get_video_info");
  EXPECT_NE(task_bug["error"].get<std::string>().find("panicked with message \"task bug\""), std::string::npos);
  // The argument error comes back without the "Probe" label, since it arises before the job.
  EXPECT_EQ(
      call_json(dispatcher, "get_media_duration", {{"filePath", 3}}),
      err("invalid args `filePath` for command `get_media_duration`: invalid type: integer `3`, expected a string"));
}

TEST(Dispatcher, ThousandConcurrentCallsAreEachAnsweredOnce) {
  AppHandle app(nullptr);
  CommandRegistry registry;
  register_inline_commands(registry);
  registry.add_task("get_media_duration", [](CommandContext& ctx) -> Outcome {
    return ctx.run_blocking_job("Probe", [] { return Reply::value(2); });
  });
  Dispatcher dispatcher(app, std::move(registry));
  constexpr int kCalls = 1000;
  std::atomic<int> replies{0};
  std::atomic<int> wrong{0};
  std::promise<void> all_done;
  // Makes a responder for one expected JSON text. The pointer is copied because this parameter is
  // gone when the reply arrives, while the counters are shared by reference.
  auto on_reply = [&](const char* expected) {
    return Responder([&, expected](Reply r) {
      // Mismatches are counted before the reply is, so when the total is reached wrong already
      // covers all of those replies.
      if (r.json_text() != expected) ++wrong;
      // Four threads make 250 rounds of two calls, 2000 replies in all. The atomic increment
      // yields 2000 to a single caller, so the promise is set once even if extra replies follow.
      if (++replies == 2 * kCalls) all_done.set_value();
    });
  };
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&] {
      for (int i = 0; i < kCalls / 4; ++i) {
        dispatcher.invoke({"ping", "{}", on_reply("\"pong\"")});
        dispatcher.invoke({"get_media_duration", "{}", on_reply("2")});
      }
    });
  }
  for (auto& t : callers) t.join();
  // The bound turns a lost reply into a failure instead of an endless wait.
  ASSERT_EQ(all_done.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  // Leaves time for a surplus reply to arrive, which would push the count past 2000.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(replies.load(), 2 * kCalls);
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Dispatcher, GatedCommandsSeeTheUserWhenTheyRunNotWhenDispatched) {
  AppHandle app(nullptr);
  CommandRegistry registry;
  register_inline_commands(registry);
  registry.add_task("load_folders", [](CommandContext& ctx) -> Outcome {
    // The user is looked up inside the handler on each run, so one registration answers with an
    // error, then "u1", then the error again as the user changes.
    TL_TRY(auto user, require_current_user(ctx.app().user_state()));
    return Reply::value(user);
  });
  Dispatcher dispatcher(app, std::move(registry));
  EXPECT_EQ(call_json(dispatcher, "load_folders"), err("No user is currently authenticated. Please log in."));
  ASSERT_EQ(call_json(dispatcher, "set_current_user", {{"userId", "u1"}}), nullptr);
  EXPECT_EQ(call_json(dispatcher, "load_folders"), "u1");
  ASSERT_EQ(call_json(dispatcher, "clear_current_user"), nullptr);
  EXPECT_EQ(call_json(dispatcher, "load_folders"), err("No user is currently authenticated. Please log in."));
}

TEST(Responder, OnlyTheFirstReplyIsDelivered) {
  int delivered = 0;
  Responder responder([&](Reply) { ++delivered; });
  // Copies share the answered mark: a reply through the original makes the one sent through the
  // copy a no-op.
  Responder copy = responder;
  responder.send(Reply::null());
  copy.send(Reply::error("late"));
  EXPECT_EQ(delivered, 1);
  EXPECT_TRUE(copy.answered());
}

TEST(CommandRegistry, RefusesNamesOutsideTheTableAndDuplicates) {
  CommandRegistry registry;
  // The name is checked when the handler is added, so a misspelt command fails at registration and
  // not at its first call.
  EXPECT_THROW(registry.add_task("not_a_command", [](CommandContext&) -> Outcome { return Reply::null(); }),
               std::logic_error);
  register_inline_commands(registry);
  EXPECT_THROW(register_inline_commands(registry), std::logic_error);
  // The whole build's registrations are consistent.
  CommandRegistry all;
  EXPECT_NO_THROW(register_all_commands(all));
  // Unknown names and repeats both throw, so the registry cannot outgrow the table; it may hold
  // fewer commands.
  EXPECT_LE(all.size(), kCommandNames.size());
}

namespace {

// A subsystem's state that counts how many of it are alive.
struct CountedState {
  // Shared by all instances and atomic, since states may be made and used on different threads.
  static inline std::atomic<int> alive{0};
  CountedState() { ++alive; }
  ~CountedState() { --alive; }
  int calls = 0;
};

}  // namespace

TEST(SubsystemStates, RegisteredBesideCommandsMadeOnceAndReachedByTasks) {
  {
    AppHandle app(nullptr);
    EXPECT_THROW(app.state<CountedState>(), std::logic_error);  // no subsystem registered it
    CommandRegistry registry;
    registry.add_state<CountedState>();
    EXPECT_THROW(registry.add_state<CountedState>(), std::logic_error);
    registry.add_task("load_folders", [](CommandContext& ctx) -> Outcome {
      return Reply::value(++ctx.app().state<CountedState>().calls);
    });
    // Copied before the move below empties the registry, so the second dispatcher brings the same
    // state registration to the same host.
    CommandRegistry again = registry;
    Dispatcher dispatcher(app, std::move(registry));
    // No command has run yet, so the state is made while the dispatcher is constructed and not at
    // first use.
    EXPECT_EQ(CountedState::alive.load(), 1);
    EXPECT_EQ(call_json(dispatcher, "load_folders"), 1);
    // A second dispatcher over the same host keeps the state it has.
    Dispatcher second(app, std::move(again));
    EXPECT_EQ(CountedState::alive.load(), 1);
    // The counter goes on from 1 to 2; a fresh state would have answered 1 again.
    EXPECT_EQ(call_json(second, "load_folders"), 2);
  }
  // The host and both dispatchers ended with the block, and the state went with them.
  EXPECT_EQ(CountedState::alive.load(), 0);
  // The whole build registers each state once, and the host makes them all.
  AppHandle app(nullptr);
  Dispatcher dispatcher(app);
  CommandRegistry all;
  register_all_commands(all);
  EXPECT_FALSE(all.states().empty());
}
