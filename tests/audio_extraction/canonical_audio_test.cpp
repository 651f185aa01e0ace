// Canonical audio: extraction, reuse, completeness, legacy codecs, clean-up,
// the per-file lock and the move into place, on media made by Debian's ffmpeg.
#include "audio_extraction/canonical_audio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "audio_extraction/audio_fixture.hpp"
#include "audio_extraction/canonical_audio_meta.hpp"
#include "audio_extraction/wav_duration.hpp"
#include "lib/file_io.hpp"
#include "media/lavfi_media.hpp"

namespace tessaline::media {
namespace {

namespace fs = std::filesystem;
using testing::AudioFixture;
using testing::set_mtime_from;
using testing::write_pcm_wav;

// Fixes user u1 and project p1, the same pair that audio_dir() is built from, so tests can look
// straight at the files that ensure produces.
class CanonicalAudio : public AudioFixture {
 protected:
  // Tests that need independent results pass their own media_id; the others share m1 and so meet
  // the files of their earlier calls.
  Result<fs::path> ensure(const fs::path& source, const std::string& media_id = "m1") {
    return ensure_canonical_audio("u1", "p1", media_id, source);
  }
  // A 16 kHz PCM source, so the WAV's length equals the source's to the
  // millisecond.
  fs::path pcm_source(const std::string& name, const std::string& seconds) {
    fs::path out = source_dir() / name;
    testing::make_media(
        {"-f", "lavfi", "-i", "sine=sample_rate=16000:duration=" + seconds, "-c:a", "pcm_s16le", out.string()});
    return out;
  }
  // Sorted because directory order is unspecified. The iterator throws when the folder is missing,
  // so an empty answer also shows that the audio folder exists.
  std::vector<std::string> audio_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(audio_dir())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// An unreadable file gives a marker text instead of ending the test, so the comparison fails with
// something to read.
std::string file_text(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  return bytes ? *bytes : std::string("<unreadable>");
}

TEST_F(CanonicalAudio, ExtractsAndWritesTheSidecar) {
  fs::path source = testing::make_tone_file(source_dir(), "clip.mp4", 2.0, true, 0.5, "alac");
  auto wav = ensure(source);
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_EQ(*wav, audio_dir() / "m1.wav");
  // The exact list also shows that no temporary or lock file stays in the audio folder.
  EXPECT_EQ(audio_files(), (std::vector<std::string>{"m1.wav", "m1.wav.meta.json"}));

  auto ms = wav_duration_ms(*wav);
  ASSERT_TRUE(ms.ok()) << ms.error();
  // The source is compressed, so its length is only near 2000 ms; the sidecar below must still
  // hold the WAV's measured length exactly.
  EXPECT_NEAR(static_cast<double>(*ms), 2000.0, 30.0);
  struct stat st {};
  ASSERT_EQ(::stat(source.c_str(), &st), 0);
  const long long mtime_ns = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // Compared as text, which fixes key order, indentation and the missing final newline. Source
  // size and time must equal what stat reports, to the nanosecond, as reuse compares them later.
  EXPECT_EQ(file_text(audio_dir() / "m1.wav.meta.json"),
            "{\n  \"durationMs\": " + std::to_string(*ms) +
                ",\n  \"syncOffsetMs\": 500.0,\n  \"sampleRate\": 16000,\n  "
                "\"channels\": 1,\n"
                "  \"sourceSizeBytes\": " +
                std::to_string(st.st_size) + ",\n  \"sourceMtimeNs\": " + std::to_string(mtime_ns) + "\n}");

  auto meta = read_canonical_audio_meta("u1", "p1", "m1");
  ASSERT_TRUE(meta.ok()) << meta.error();
  // The metadata answer leaves out the two source fields that the sidecar keeps for reuse.
  EXPECT_EQ(meta->to_json().dump(),
            R"({"durationMs":)" + std::to_string(*ms) + R"(,"syncOffsetMs":500.0,"sampleRate":16000,"channels":1})");
}

// Walks one media item through the reuse rules in turn. The run count carries over from step to
// step, so an unchanged number means reuse and one more means a new extraction.
TEST_F(CanonicalAudio, ReusesWhileCurrentAndExtractsWhenTheSourceChanged) {
  count_ffmpeg_runs();
  fs::path source = pcm_source("a.wav", "1");
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 1);
  const fs::path wav = audio_dir() / "m1.wav";
  const fs::path sidecar = audio_dir() / "m1.wav.meta.json";

  set_mtime_from(wav, source, 0);  // equal times: reused
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 1);

  set_mtime_from(wav, source, -1);  // older by a nanosecond: extracted again
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 2);

  // A relink to another, older file: the times alone would keep the old audio.
  fs::path other = pcm_source("b.wav", "1.5");
  // One second older than the WAV, so only the recorded size and time can tell that the source is
  // another file.
  set_mtime_from(other, wav, -1000000000L);
  ASSERT_TRUE(ensure(other).ok());
  EXPECT_EQ(ffmpeg_runs(), 3);
  // The new extraction must also record the new source, or the next call would compare against the
  // old one.
  EXPECT_NE(file_text(sidecar).find("\"sourceSizeBytes\": " + std::to_string(fs::file_size(other))), std::string::npos);

  // A sidecar without the recorded source keeps the rule of times alone.
  std::ofstream(sidecar, std::ios::trunc)
      << R"({"durationMs":1500,"syncOffsetMs":0.0,"sampleRate":16000,"channels":1})";
  // The WAV was made from b.wav, yet a.wav is accepted: without a recorded source, being older
  // than the WAV is enough.
  set_mtime_from(source, wav, -1000000000L);
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 3);

  // A missing sidecar of a reused WAV is written without running ffmpeg.
  fs::remove(sidecar);
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 3);
  EXPECT_TRUE(fs::exists(sidecar));
}

TEST_F(CanonicalAudio, JudgesCompletenessAgainstNinetySevenPercent) {
  EXPECT_EQ(completeness_threshold_ms(60000), 58200u);
  EXPECT_EQ(completeness_threshold_ms(0), 0u);
  fake_ffprobe(std::nullopt, "60.000000");
  count_ffmpeg_runs();

  fs::path short_source = pcm_source("short.wav", "58.199");
  auto refused = ensure(short_source);
  ASSERT_FALSE(refused.ok());
  // 58199 of 60000 is 96.998%, shown as 96: the percentage is cut, not rounded, so it never reads
  // 97 for a refused file.
  EXPECT_EQ(refused.error(),
            "Audio extraction was incomplete: got 58199 of 60000 ms (96% of "
            "expected). Source audio codec "
            "'pcm_s16le' may not be fully supported. Try re-encoding the "
            "source file (e.g. to MP4/AAC) before "
            "generating subtitles.");
  // A refused extraction leaves neither WAV nor temporary behind.
  EXPECT_TRUE(audio_files().empty());

  // Exactly 58200 ms passes, so the threshold itself counts as complete.
  fs::path source = pcm_source("full.wav", "58.2");
  ASSERT_TRUE(ensure(source).ok());
  // One run for the refused source and one for the accepted one.
  EXPECT_EQ(ffmpeg_runs(), 2);

  // An existing, fresh WAV is judged by the same line.
  const fs::path wav = audio_dir() / "m1.wav";
  // One millisecond short. The time set next makes the WAV newer than the source, and the sidecar
  // still matches, so its length is the only ground for extracting again.
  write_pcm_wav(wav, 58199);
  set_mtime_from(wav, source, 1);
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 3);
  // At the threshold the planted WAV is kept, and the count stays at 3.
  write_pcm_wav(wav, 58200);
  set_mtime_from(wav, source, 1);
  ASSERT_TRUE(ensure(source).ok());
  EXPECT_EQ(ffmpeg_runs(), 3);
}

// Two runs mean the audio first went to an AAC intermediate and then to the WAV; one run means
// direct extraction. The codec name is faked, so the PCM source itself stays decodable.
TEST_F(CanonicalAudio, LegacyCodecsGoThroughAacFirst) {
  struct Case {
    const char* codec;
    int runs;
  };
  // QDM2 in capitals takes the direct way: the codec name is matched with its case.
  for (const Case& c : {Case{"qdm2", 2}, Case{"QDM2", 1}, Case{"wmavoice", 2}}) {
    SCOPED_TRACE(c.codec);
    fake_ffprobe(std::string(c.codec), std::nullopt);
    count_ffmpeg_runs();
    // The record of runs survives the rewritten script, so each case counts from here.
    const int before = ffmpeg_runs();
    fs::path source = pcm_source(std::string(c.codec) + ".wav", "1");
    // An own media item for each codec keeps a WAV of an earlier case from being reused.
    const std::string media_id = std::string("m_") + c.codec;
    auto wav = ensure(source, media_id);
    ASSERT_TRUE(wav.ok()) << wav.error();
    EXPECT_EQ(ffmpeg_runs() - before, c.runs);
    // TMPDIR points to this folder, where an intermediate left behind would show; the text is
    // printed only on failure.
    EXPECT_TRUE(fs::is_empty(temp_dir())) << "the AAC intermediate stays behind";
    auto ms = wav_duration_ms(*wav);
    ASSERT_TRUE(ms.ok());
    // AAC codes whole frames with padding, so the length may drift further than in a direct
    // extraction.
    EXPECT_NEAR(static_cast<double>(*ms), 1000.0, 60.0);
  }
}

// The faked codec sends a plain text file down the legacy way, so the first of the two steps
// fails. The error has to name that step and the codec.
TEST_F(CanonicalAudio, AFailingLegacyReencodeLeavesNothing) {
  fake_ffprobe(std::string("qdm2"), std::nullopt);
  fs::path text = source_dir() / "notes.txt";
  std::ofstream(text) << "not audio\n";
  auto wav = ensure(text);
  ASSERT_FALSE(wav.ok());
  // Only the start is compared, since the rest is not fixed by this test.
  EXPECT_EQ(wav.error().rfind("Legacy audio re-encode failed (codec qdm2): ", 0), 0u) << wav.error();
  EXPECT_TRUE(fs::is_empty(temp_dir()));
  EXPECT_TRUE(audio_files().empty());
}

TEST_F(CanonicalAudio, RemovesStaleTemporariesOfThatMediaItemOnly) {
  fs::path source = pcm_source("a.wav", "0.5");
  ASSERT_TRUE(ensure(source).ok());
  // An empty suffix counts as a temporary too. m10 begins with the same letters as m1, so matching
  // on the bare identifier would wrongly remove its file.
  for (const char* name : {"m1.wav.tmp.0f6c", "m1.wav.tmp.", "m10.wav.tmp.0f6c", "m2.wav.tmp.0f6c"}) {
    std::ofstream(audio_dir() / name) << "left over";
  }
  ASSERT_TRUE(ensure(source).ok());  // reused, and still cleans up
  EXPECT_EQ(audio_files(),
            (std::vector<std::string>{"m1.wav", "m1.wav.meta.json", "m10.wav.tmp.0f6c", "m2.wav.tmp.0f6c"}));
}

// Two threads ask for the same item. The call that comes second has to wait and then reuse the
// finished WAV, which shows as a single run.
TEST_F(CanonicalAudio, ConcurrentCallsForOneItemRunFfmpegOnce) {
  // The delay keeps the first extraction open long enough for the calls to overlap.
  count_ffmpeg_runs(0.3);
  fs::path source = pcm_source("a.wav", "1");
  // Starting as failures, the results cannot pass unless each thread really stored its own. They
  // are read only after both joins.
  Result<fs::path> first = fail("not run");
  Result<fs::path> second = fail("not run");
  std::thread a([&] { first = ensure(source); });
  std::thread b([&] { second = ensure(source); });
  a.join();
  b.join();
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(ffmpeg_runs(), 1);
}

// Passes its own rename function, so a blocked target can be played through without one. Five
// refusals must be retried, and the target must be removed before the sixth, successful call.
TEST_F(CanonicalAudio, MoveIntoPlaceRetriesThenReplacesTheTarget) {
  const fs::path tmp = temp_dir() / "x.wav.tmp.1";
  const fs::path target = temp_dir() / "x.wav";
  std::ofstream(tmp) << "new";
  std::ofstream(target) << "old";
  int calls = 0;
  bool target_gone_before_last = false;
  auto blocked_five_times = [&](const fs::path& from, const fs::path& to) -> std::error_code {
    if (++calls <= 5) return std::make_error_code(std::errc::permission_denied);
    // rename would replace an existing file here anyway, so the removal is visible only by looking
    // just before the call.
    target_gone_before_last = !fs::exists(to);
    fs::rename(from, to);
    return {};
  };
  auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(move_into_place(tmp, target, blocked_five_times).ok());
  // The waits between attempts must add up to at least 320 ms; a loop that retries at once would
  // fail here.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(320));
  EXPECT_EQ(calls, 6);
  EXPECT_TRUE(target_gone_before_last);
  EXPECT_EQ(file_text(target), "new");
}

// A file cannot be renamed onto a folder, and the nested folder keeps a plain remove from clearing
// the way, so both the retries and the last attempt fail.
TEST_F(CanonicalAudio, AFolderAtTheWavPathFailsTheMoveAndLeavesNoTemporary) {
  fs::path source = pcm_source("a.wav", "0.5");
  fs::create_directories(audio_dir() / "m1.wav" / "inside");
  auto wav = ensure(source);
  ASSERT_FALSE(wav.ok());
  // The message carries two errors, that of the earlier attempts and that of the final one; here
  // they are the same.
  EXPECT_EQ(wav.error(),
            "Failed to move canonical audio into place (prior "
            "error: Is a directory): Is a directory");
  // What remains is the folder planted above; the extracted temporary must be gone.
  EXPECT_EQ(audio_files(), (std::vector<std::string>{"m1.wav"}));
}

// A non-empty folder sits where the sidecar belongs. The WAV is the result that counts, so the
// call succeeds without its sidecar, and the loss shows only when the metadata is read.
TEST_F(CanonicalAudio, AFailingSidecarWriteStillSucceeds) {
  fs::path source = pcm_source("a.wav", "0.5");
  fs::create_directories(audio_dir() / "m1.wav.meta.json" / "inside");
  auto wav = ensure(source);
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_TRUE(fs::is_regular_file(*wav));
  auto meta = read_canonical_audio_meta("u1", "p1", "m1");
  ASSERT_FALSE(meta.ok());
  // This differs from the "not found" error, because something does exist at the sidecar's path.
  EXPECT_EQ(meta.error().rfind("Failed to read canonical audio sidecar: ", 0), 0u) << meta.error();
}

// Without a faked codec the text file goes to the direct extraction, so the error starts
// differently from that of the legacy way.
TEST_F(CanonicalAudio, AFfmpegFailureIsReportedAndCleanedUp) {
  fs::path text = source_dir() / "notes.txt";
  std::ofstream(text) << "not audio\n";
  auto wav = ensure(text);
  ASSERT_FALSE(wav.ok());
  EXPECT_EQ(wav.error().rfind("ffmpeg exited with error: ", 0), 0u) << wav.error();
  EXPECT_TRUE(audio_files().empty());
}

}  // namespace
}  // namespace tessaline::media
