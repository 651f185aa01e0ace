// The commands end to end through tessaline-invoke --session: audio
// preparation then silence collapse, and a waveform build with its events
// followed by a binary window read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include "dubbing_export/dub_media.hpp"
#include "support/invoke_process.hpp"
#include "support/temp_dir.hpp"
#include "support/time_limit.hpp"
#include "vad/speech_audio.hpp"
#include "vad/wav_io.hpp"

namespace tessaline {
namespace {

namespace fs = std::filesystem;

// One temporary folder per test serves as both the place of the source and the program's data
// home, so the sessions of a test see each other's files. The counters are in samples at 16 kHz
// and stay zero until make_source has run.
class MediaSessionTest : public ::testing::Test {
 protected:
  // An M4A source: 4 s silence, speech, 12 s silence, speech, 16 s silence.
  fs::path make_source() {
    auto words = testing::spoken(dir_.path(), "Subtitles are made from the words that people say");
    std::vector<float> audio(64000, 0.0f);
    // Positions are noted as the buffer grows, before encoding. They are exact for the plain audio
    // only, so the tests compare decoded results with a tolerance.
    first_ = audio.size();
    audio.insert(audio.end(), words.begin(), words.end());
    audio.insert(audio.end(), 192000, 0.0f);
    second_ = audio.size();
    audio.insert(audio.end(), words.begin(), words.end());
    audio.insert(audio.end(), 256000, 0.0f);
    words_ = words.size();
    total_ = audio.size();
    const fs::path wav = dir_.path() / "plain.wav", source = dir_.path() / "talk.m4a";
    EXPECT_TRUE(vad::write_wav_16k_mono(wav, audio));
    testing::run_ffmpeg({"-y", "-i", wav.string(), "-c:a", "aac", "-b:a", "128k", source.string()});
    fs::remove(wav);
    return source;
  }
  // Points the child's data home into the temporary folder, away from the user's own data.
  std::map<std::string, std::string> env() const { return {{"XDG_DATA_HOME", dir_.path().string()}}; }

  testing::TempDir dir_;
  std::uint64_t first_ = 0, second_ = 0, words_ = 0, total_ = 0;
};

TEST_F(MediaSessionTest, PreparationThenCollapse) {
  const fs::path source = make_source();
  const Json ids{{"projectId", "p1"}, {"mediaId", "m1"}};
  // A session is a new process, so it has to set the user first; what carries over to the next
  // session is the files on disk. The first output line answers set_current_user, and the
  // command's reply is the second.
  auto run =
      testing::invoke_session({{{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}},
                               {{"cmd", "preprocess_subtitle_audio"},
                                {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", source.string()}}}}},
                              env());
  auto lines = run.lines();
  ASSERT_EQ(lines.size(), 2u) << run.out << run.err;
  ASSERT_TRUE(lines[1].contains("audioFilePath")) << lines[1].dump();
  const std::string wav = lines[1]["audioFilePath"];

  // Any other file than the media item's canonical WAV is refused before it is read.
  const fs::path other = dir_.path() / "other.wav";
  // The copy has the same bytes, so its path is the only ground for refusing it.
  fs::copy_file(wav, other);
  run = testing::invoke_session(
      {{{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}},
       {{"cmd", "vad_collapse_audio"}, {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"audioFilePath", wav}}}},
       {{"cmd", "vad_collapse_audio"}, {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"audioFilePath", wav}}}},
       {{"cmd", "vad_collapse_audio"},
        {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"audioFilePath", other.string()}}}},
       {{"cmd", "vad_collapse_audio"}, {"args", {{"projectId", "p.1"}, {"mediaId", "m1"}, {"audioFilePath", wav}}}},
       {{"cmd", "vad_collapse_audio"}, {"args", {{"projectId", "p1"}, {"mediaId", "m2"}, {"audioFilePath", wav}}}}},
      env());
  // Replies come in the order of the requests: the user, two equal collapses, the copied file, a
  // project id with a dot, and another media id given with the WAV of m1.
  lines = run.lines();
  ASSERT_EQ(lines.size(), 6u) << run.out << run.err;
  const Json& reply = lines[1];
  ASSERT_TRUE(reply.contains("segments")) << reply.dump();
  EXPECT_EQ(lines[2], reply) << "a second collapse gives the same reply";
  EXPECT_EQ(lines[3], (Json{{"error", "Audio path is not the media item's canonical audio"}}));
  // The WAV would not belong to project p.1 either, so this message shows that the id is checked
  // before the path.
  EXPECT_EQ(lines[4], (Json{{"error", "project_id contains unsupported characters"}}));
  EXPECT_EQ(lines[5], (Json{{"error", "Audio path is not the media item's canonical audio"}}));

  // AAC adds a few tens of milliseconds of priming and padding to the source.
  EXPECT_NEAR(reply["originalDurationMs"].get<double>(), static_cast<double>(total_ / 16), 100);
  const auto& segments = reply["segments"];
  ASSERT_EQ(segments.size(), 2u) << reply.dump();
  // Each kept piece holds its speech with the margin, within a window's tolerance.
  const std::uint64_t placed[] = {first_, second_};
  for (int i = 0; i < 2; ++i) {
    // The piece may start up to 800 ms before its speech but not after it, and may end at most 300
    // ms before the speech does. For the first, 64000 samples are 4000 ms, so it must start
    // between 3200 and 4000.
    const std::uint64_t start_ms = segments[i]["origStartMs"], duration_ms = segments[i]["durationMs"];
    EXPECT_LE(start_ms, placed[i] / 16);
    EXPECT_GE(start_ms + 800, placed[i] / 16);
    EXPECT_GE(start_ms + duration_ms, (placed[i] + words_) / 16 - 300);
  }
  EXPECT_EQ(segments[0]["collapsedStartMs"], 0);
  // The second piece follows the first after a pause of 400 ms, which is 6400 samples.
  EXPECT_EQ(segments[1]["collapsedStartMs"].get<std::uint64_t>(), segments[0]["durationMs"].get<std::uint64_t>() + 400);
  const fs::path collapsed = reply["audioFilePath"].get<std::string>();
  EXPECT_EQ(collapsed.filename(), "collapsed.wav");
  EXPECT_EQ(reply["sizeBytes"], fs::file_size(collapsed));
  EXPECT_EQ(reply["sha256"].get<std::string>().size(), 64u);
  auto copy = vad::read_wav_16k_mono(collapsed);
  ASSERT_TRUE(copy);
  // A 44-byte header and two bytes for each 16-bit sample.
  EXPECT_EQ(reply["sizeBytes"], 44 + 2 * copy->size());
}

TEST_F(MediaSessionTest, WaveformEventsThenABinaryWindow) {
  const fs::path source = make_source();
  const Json args{{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", source.string()}};
  // The same build is asked for twice with a window read between, so the last request meets a
  // finished file.
  auto run = testing::invoke_session(
      {{{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}},
       {{"cmd", "generate_waveform"}, {"args", args}},
       {{"cmd", "read_waveform_window"},
        {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"startTime", 1.0}, {"endTime", 2.0}}}},
       {{"cmd", "generate_waveform"}, {"args", args}}},
      env());
  auto lines = run.lines();
  std::vector<Json> generating, ready, replies;
  // Events and replies share standard output and are told apart by the event key. Their order is
  // kept within each list.
  for (const auto& l : lines) {
    if (l.contains("event")) {
      EXPECT_EQ(l["event"], "waveform_progress");
      (l["payload"]["status"] == "ready" ? ready : generating).push_back(l["payload"]);
    } else {
      replies.push_back(l);
    }
  }
  ASSERT_EQ(replies.size(), 4u) << run.out << run.err;
  // One event per whole second of audio, since the integer division drops the rest. The count
  // covers both requests, so a second build would double it.
  EXPECT_EQ(generating.size(), total_ / 16000);
  EXPECT_EQ(generating.front()["readyUntilSec"], 1.0);
  ASSERT_EQ(ready.size(), 2u) << "the second request reuses the file";
  // Dividing by 16 gives milliseconds and by 1000 seconds; the tolerance takes in what AAC adds.
  EXPECT_NEAR(ready[0]["readyUntilSec"].get<double>(), static_cast<double>(total_ / 16) / 1000.0, 0.1);
  const std::string path = replies[1];
  EXPECT_TRUE(path.ends_with("/p1/waveforms/m1.tlwv")) << path;
  ASSERT_TRUE(replies[2].contains("binary")) << replies[2].dump();
  // Base64 turns three bytes into four characters and fills up the last group: 20 bytes need seven
  // groups, hence 28.
  EXPECT_EQ(replies[2]["binary"].get<std::string>().size(), 28u) << "20 level bytes in Base64";
  EXPECT_EQ(replies[3], replies[1]);

  // A touched source is built again; an untouched one is not.
  fs::last_write_time(source, fs::file_time_type::clock::now() + std::chrono::seconds(5));
  // Five seconds is far enough for the new time to differ even where a file system stores times
  // coarsely.
  run = testing::invoke_session(
      {{{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}}, {{"cmd", "generate_waveform"}, {"args", args}}},
      env());
  std::size_t generating_again = 0;
  for (const auto& l : run.lines())
    if (l.contains("event") && l["payload"]["status"] == "generating") ++generating_again;
  // The full number of events means the whole file was built anew; a reused file reports only that
  // it is ready.
  EXPECT_EQ(generating_again, total_ / 16000) << run.out;
}

// What stands at the artifacts' names when a command meets them: links
// planted to files outside, and FIFOs that a blocking open would wait on.
TEST_F(MediaSessionTest, HostileFilesAtTheArtifactsNames) {
  const fs::path source = make_source();
  const Json user{{"cmd", "set_current_user"}, {"args", {{"userId", "u1"}}}};
  const Json prepare{{"cmd", "preprocess_subtitle_audio"},
                     {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", source.string()}}}};
  // A command stuck on a FIFO would keep its output open, and reading that output has no limit of
  // its own. The wrapper ends the test process instead of letting it wait.
  auto session = [&](const char* what, const std::vector<Json>& requests) {
    return testing::within_time_limit(what, [&] { return testing::invoke_session(requests, env()).lines(); });
  };
  auto lines = session("preparation", {user, prepare});
  ASSERT_EQ(lines.size(), 2u);
  const fs::path wav = lines[1]["audioFilePath"].get<std::string>();
  // Going up past the file name and one folder gives the project's folder, from which the other
  // artifacts' paths are built before any command has made those files.
  const fs::path artifacts = wav.parent_path().parent_path();
  const fs::path collapsed = artifacts / "subtitles" / "m1" / "collapsed.wav";
  const fs::path waveform = artifacts / "waveforms" / "m1.tlwv";
  const fs::path outside = dir_.path() / "outside";
  const Json collapse{{"cmd", "vad_collapse_audio"},
                      {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"audioFilePath", wav.string()}}}};
  const Json generate{{"cmd", "generate_waveform"},
                      {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"filePath", source.string()}}}};
  const Json window{{"cmd", "read_waveform_window"},
                    {"args", {{"projectId", "p1"}, {"mediaId", "m1"}, {"startTime", 0}, {"endTime", 1}}}};
  // Removing the old entry first is needed because neither a FIFO nor a link can be created over
  // an existing name. fs::remove takes away a link itself, not its target, and does not mind a
  // missing file.
  auto replace_with = [](const fs::path& at, const std::function<void()>& plant) {
    fs::create_directories(at.parent_path());
    fs::remove(at);
    plant();
  };
  // Opening a FIFO for reading blocks until a writer comes, and here none does.
  auto fifo_at = [](const fs::path& at) { return [at] { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }; };
  // The returned function runs later, from replace_with, so it keeps its own copy of the path. The
  // outside path can be held by reference because it lives as long as the test.
  auto link_at = [&](const fs::path& at) {
    return [at, &outside] {
      // The temporary stream closes at the end of this statement, so the text is in the file
      // before the link points to it.
      std::ofstream(outside) << "untouched";
      fs::create_symlink(outside, at);
    };
  };
  // Each written file is replaced whole, never written through; the outside file stays as it was.
  for (const auto& [name, at, plant, request] :
       std::vector<std::tuple<std::string, fs::path, std::function<void()>, Json>>{
           {"link at collapsed.wav", collapsed, link_at(collapsed), collapse},
           {"FIFO at collapsed.wav", collapsed, fifo_at(collapsed), collapse},
           {"link at the waveform", waveform, link_at(waveform), generate},
           {"FIFO at the waveform", waveform, fifo_at(waveform), generate},
       }) {
    replace_with(at, plant);
    lines = session(name.c_str(), {user, request});
    // A waveform build also prints events, so the number of lines is only a lower bound and the
    // reply is taken from the end.
    ASSERT_GE(lines.size(), 2u) << name;
    EXPECT_FALSE(lines.back().contains("error")) << name << ": " << lines.back().dump();
    // symlink_status does not follow links: a link left in place would fail here even though its
    // target is a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at))) << name;
    // Only the link cases create the outside file. It is removed after the check, so that the FIFO
    // case after it does not find a leftover.
    if (fs::exists(outside)) {
      std::ifstream in(outside);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "untouched") << name;
      fs::remove(outside);
    }
  }
  // Each read file is refused, or made afresh, at once.
  replace_with(waveform, fifo_at(waveform));
  lines = session("window of a FIFO", {user, window});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Json{{"error", "Failed to open waveform file: not a regular file"}}));
  // The path is still the canonical one, so it passes the path check and the refusal comes from
  // the kind of file found there.
  replace_with(wav, fifo_at(wav));
  lines = session("collapse of a FIFO", {user, collapse});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Json{{"error", "Failed to read WAV file: not a regular file"}}));
  // The FIFO from the step before still stands at this name. Preparation writes the file instead
  // of reading it, so it has to put a regular file there and succeed.
  lines = session("preparation over a FIFO", {user, prepare});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[1].contains("audioFilePath")) << lines[1].dump();
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(wav)));
}

}  // namespace
}  // namespace tessaline
