// Which libmpv events and property changes become interface events.
#include "mpv/player_events.hpp"

#include <gtest/gtest.h>

using namespace tessaline;
using namespace tessaline::mpv;

namespace {

// Collects what was emitted, in order. The function from emit() points at this object, so the
// recorder has to stay in place while it is used.
struct Recorder {
  std::vector<std::pair<std::string, Json>> seen;
  EmitFn emit() {
    return [this](const std::string& name, const Json& payload) { seen.emplace_back(name, payload); };
  }
};

}  // namespace

TEST(PlayerEvents, EndReasons) {
  // In libmpv 3 is quit and 5 is redirect. Both are reported as "unknown", like the numbers that
  // stand for no reason at all.
  const std::pair<int, const char*> cases[] = {{0, "eof"},     {2, "stop"},    {4, "error"},   {3, "unknown"},
                                               {5, "unknown"}, {1, "unknown"}, {6, "unknown"}, {-1, "unknown"}};
  for (auto [reason, text] : cases) EXPECT_EQ(end_reason_text(reason), text) << reason;
}

TEST(PlayerEvents, PropertyChangesByReplyIdAndFormat) {
  double seconds = 12.25;
  int flag_on = 1, flag_off = 0;
  struct Case {
    std::uint64_t reply_id;
    const char* name;
    mpv_format format;
    // Untyped, so the format alone tells what it points to: a double for MPV_FORMAT_DOUBLE, an int
    // for MPV_FORMAT_FLAG. Reading it before checking the format would misread memory.
    void* data;
    std::vector<std::pair<std::string, Json>> expected;
  };
  // Each reply id goes with one event and one format. The flags are ints, but the payload must be
  // a JSON true or false and not 1 or 0.
  const std::vector<Case> cases = {
      {1, "time-pos", MPV_FORMAT_DOUBLE, &seconds, {{"mpv:time-pos", 12.25}}},
      {2, "pause", MPV_FORMAT_FLAG, &flag_on, {{"mpv:pause-changed", true}}},
      {2, "pause", MPV_FORMAT_FLAG, &flag_off, {{"mpv:pause-changed", false}}},
      {3, "duration", MPV_FORMAT_DOUBLE, &seconds, {{"mpv:duration", 12.25}}},
      // Unavailable (format none), a missing value, a wrong format, an unknown id: nothing.
      {1, "time-pos", MPV_FORMAT_NONE, nullptr, {}},
      {3, "duration", MPV_FORMAT_DOUBLE, nullptr, {}},
      {2, "pause", MPV_FORMAT_DOUBLE, &seconds, {}},
      {4, "time-pos", MPV_FORMAT_DOUBLE, &seconds, {}},
      // The name is not looked at: the reply id decides.
      {3, "time-pos", MPV_FORMAT_DOUBLE, &seconds, {{"mpv:duration", 12.25}}},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so an event from one can't hide a missing event in the next.
    Recorder recorder;
    mpv_event_property property{c.name, c.format, c.data};
    forward_property_change(c.reply_id, property, recorder.emit());
    EXPECT_EQ(recorder.seen, c.expected) << c.reply_id << " " << c.name;
  }
}

TEST(PlayerEvents, EventsAndTheirRecords) {
  mpv_event_end_file quit{};
  quit.reason = MPV_END_FILE_REASON_QUIT;
  mpv_event_end_file stop{};
  stop.reason = MPV_END_FILE_REASON_STOP;
  double seconds = 4;
  mpv_event_property duration{"duration", MPV_FORMAT_DOUBLE, &seconds};
  mpv_event_property gone{"duration", MPV_FORMAT_NONE, nullptr};

  Recorder recorder;
  // The fields are event id, error, reply id and data; the 3 is the reply id for the duration.
  // Some end-file and property events carry a null record, which must be passed over and not
  // dereferenced.
  const mpv_event events[] = {
      {MPV_EVENT_FILE_LOADED, 0, 0, nullptr},   {MPV_EVENT_PLAYBACK_RESTART, 0, 0, nullptr},
      {MPV_EVENT_END_FILE, 0, 0, &quit},        {MPV_EVENT_END_FILE, 0, 0, &stop},
      {MPV_EVENT_END_FILE, 0, 0, nullptr},      {MPV_EVENT_PROPERTY_CHANGE, 0, 3, &duration},
      {MPV_EVENT_PROPERTY_CHANGE, 0, 3, &gone}, {MPV_EVENT_PROPERTY_CHANGE, 0, 3, nullptr},
      {MPV_EVENT_NONE, 0, 0, nullptr},          {MPV_EVENT_SEEK, 0, 0, nullptr},
  };
  // True comes back for ignored events too, so it says nothing about whether something was
  // emitted.
  for (const mpv_event& event : events) EXPECT_TRUE(forward_event(event, recorder.emit()));
  // Ten events leave five entries: the null records, the property without a value, and the none
  // and seek events add nothing.
  const std::vector<std::pair<std::string, Json>> expected = {
      {"mpv:file-loaded", nullptr}, {"mpv:playback-restart", nullptr},
      {"mpv:end-file", "unknown"},  {"mpv:end-file", "stop"},
      {"mpv:duration", 4.0},
  };
  EXPECT_EQ(recorder.seen, expected);

  const mpv_event shutdown{MPV_EVENT_SHUTDOWN, 0, 0, nullptr};
  // Shutdown is the one event here that returns false, which lets a caller end its event loop, and
  // it emits nothing itself.
  EXPECT_FALSE(forward_event(shutdown, recorder.emit()));
  EXPECT_EQ(recorder.seen.size(), expected.size());
}
