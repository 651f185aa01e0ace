// decode_audio_window: the audio of a file as float PCM at the caller's rate,
// whole or in windows that join, and as the ffmpeg program decodes it.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "lib/command_registry.hpp"
#include "lib/dispatcher.hpp"
#include "media/interface_files.hpp"
#include "media/lavfi_media.hpp"
#include "media/sidecar.hpp"
#include "support/dispatch_sync.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::media {
void register_media_commands(CommandRegistry& registry);

namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A binary reply taken apart. A frame holds one sample for each channel, so samples has frames *
// channels entries, interleaved.
struct Decoded {
  std::uint32_t rate = 0, channels = 0, frames = 0;
  bool ended = false;
  double first_frame = 0;
  std::vector<float> samples;
  // Needs a nonzero rate. For a reply too short to parse this is 0/0, NaN, which no EXPECT_NEAR
  // accepts.
  double seconds() const { return static_cast<double>(frames) / rate; }
  // Largest absolute sample over all channels; 0 when there are no samples.
  float peak() const {
    float p = 0;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
  }
};

// Sends every request through a dispatcher with the real media commands registered, so argument
// checks and the reply format are tested along with the decoding.
class DecodeAudioWindow : public ::testing::Test {
 protected:
  DecodeAudioWindow() {
    CommandRegistry registry;
    register_media_commands(registry);
    dispatcher_ = std::make_unique<Dispatcher>(app_, std::move(registry));
  }
  // The opener is set through a free function and would outlive the fixture, so it is cleared
  // here, before the next test can meet it.
  ~DecodeAudioWindow() override { set_interface_file_opener(nullptr); }

  Json error(const Json& args) { return testing::call_json(*dispatcher_, "decode_audio_window", args)["error"]; }

  // Reads the reply's 24-byte header: rate at offset 0, channels at 4, frames at 8, flags at 12
  // and the first frame's number as a double at 16. Float samples follow from offset 24. One
  // second of mono at 44,100 Hz is thus 24 + 44,100 * 4 = 176,424 bytes. memcpy is used because
  // the body promises no alignment for these types.
  Decoded decode(const Json& args) {
    Reply reply = testing::call(*dispatcher_, "decode_audio_window", args);
    EXPECT_EQ(reply.kind(), Reply::Kind::Binary) << reply.error_text();
    Decoded d;
    const Bytes& body = reply.binary_body();
    // Without a whole header nothing can be read, so the defaults go back and the caller's own
    // checks fail.
    if (body.size() < 24) return d;
    std::uint32_t flags = 0;
    std::memcpy(&d.rate, body.data(), 4);
    std::memcpy(&d.channels, body.data() + 4, 4);
    std::memcpy(&d.frames, body.data() + 8, 4);
    std::memcpy(&flags, body.data() + 12, 4);
    std::memcpy(&d.first_frame, body.data() + 16, 8);
    // Only bit 0 is looked at: it says the window reached the end of the audio.
    d.ended = (flags & 1) != 0;
    EXPECT_EQ(body.size(), 24 + std::size_t{d.frames} * d.channels * 4);
    d.samples.resize((body.size() - 24) / 4);
    // An empty vector may give a null data pointer, which memcpy must not be handed even for zero
    // bytes.
    if (!d.samples.empty()) std::memcpy(d.samples.data(), body.data() + 24, d.samples.size() * 4);
    return d;
  }

  // A 2 s 660 Hz tone at 44.1 kHz stereo in the container the name gives, with `codec`.
  fs::path tone(const std::string& name, const std::string& codec) {
    fs::path out = dir_.path() / name;
    testing::make_media({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=44100:duration=2", "-ac", "2", "-c:a",
                         codec, out.string()});
    return out;
  }

  TempDir dir_;
  // Declared before dispatcher_, which is built from it, so it is also destroyed after it. The
  // callback ignores what it is given.
  AppHandle app_{[](const std::string&, const Json&) {}};
  std::unique_ptr<Dispatcher> dispatcher_;
};

TEST_F(DecodeAudioWindow, EveryClipFormatDecodesToItsLengthWithSound) {
  const std::pair<const char*, const char*> formats[] = {
      {"tone.wav", "pcm_s16le"}, {"tone.mp3", "libmp3lame"}, {"tone.m4a", "aac"},
      {"tone.opus", "libopus"},  {"tone.flac", "flac"},      {"tone.ogg", "libvorbis"},
  };
  for (const auto& [name, codec] : formats) {
    SCOPED_TRACE(name);
    Decoded d = decode({{"filePath", tone(name, codec).string()}, {"sampleRate", 48000}});
    EXPECT_EQ(d.rate, 48000u);
    EXPECT_EQ(d.channels, 2u);
    EXPECT_EQ(d.first_frame, 0);
    EXPECT_TRUE(d.ended);
    // Lossy codecs work in blocks, and padding can change the length a little: one AAC block of
    // 1024 samples at 44.1 kHz is about 23 ms, within the 30 ms allowed.
    EXPECT_NEAR(d.seconds(), 2.0, 0.03);
    EXPECT_GT(d.peak(), 0.05);  // the tone is 1/8 full scale, -3 dB per channel
    EXPECT_LE(d.peak(), 1.01);
  }
}

TEST_F(DecodeAudioWindow, WholeFileMatchesTheFfmpegProgram) {
  for (const char* name : {"tone.m4a", "tone.wav"}) {
    SCOPED_TRACE(name);
    fs::path file = tone(name, std::string(name).ends_with(".wav") ? "pcm_s16le" : "aac");
    Decoded d = decode({{"filePath", file.string()}, {"sampleRate", 48000}});
    // The reference is raw 32-bit float PCM on standard output, at the same rate and channel
    // count, so it compares sample by sample with the reply.
    auto reference = run_sidecar("ffmpeg", "ffmpeg",
                                 {"-v", "error", "-i", file.string(), "-ar", "48000", "-ac", "2", "-f", "f32le", "-"});
    ASSERT_TRUE(reference.ok()) << reference.error();
    std::vector<float> expected(reference->size() / 4);
    std::memcpy(expected.data(), reference->data(), expected.size() * 4);
    // Stops the test on a mismatch, as the loop below indexes both vectors by the same count.
    ASSERT_EQ(d.samples.size(), expected.size());
    float worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::fabs(d.samples[i] - expected[i]));
    // About three steps of 16-bit audio, each 1/32768 or roughly 3e-5.
    EXPECT_LT(worst, 1e-4);
  }
}

TEST_F(DecodeAudioWindow, WindowsJoinIntoTheWholeDecode) {
  // AAC builds on the packet before, and 44.1 kHz to 48 kHz needs the resampler's history.
  for (const char* name : {"tone.m4a", "tone.mp3", "tone.opus"}) {
    SCOPED_TRACE(name);
    fs::path file = tone(name, std::string(name).ends_with(".m4a")   ? "aac"
                               : std::string(name).ends_with(".mp3") ? "libmp3lame"
                                                                     : "libopus");
    Decoded whole = decode({{"filePath", file.string()}, {"sampleRate", 48000}});
    std::vector<float> joined;
    double at = 0.3;  // starts mid-file, as playback from a seek does
    for (;;) {
      // Windows start at 0.3, 0.65, 1.0 and so on, each where the last one stopped. For exactly 2
      // s of audio the fifth, 1.70 to 2.05, passes the end and closes the loop.
      Decoded w =
          decode({{"filePath", file.string()}, {"sampleRate", 48000}, {"startTime", at}, {"endTime", at + 0.35}});
      // A window must start on the exact frame asked for: 0.3 s is frame 14,400 and 0.65 s is
      // frame 31,200. Rounding absorbs the error that builds up in the repeated addition.
      EXPECT_EQ(w.first_frame, std::llround(at * 48000));
      joined.insert(joined.end(), w.samples.begin(), w.samples.end());
      if (w.ended) break;
      // 0.35 s * 48,000. Checked only after the break, because the last window may be shorter.
      EXPECT_EQ(w.frames, 16800u);
      at += 0.35;
    }
    // Counted in floats, not frames: 14,400 stereo frames make 28,800 samples.
    const std::size_t skip = 0.3 * 48000 * 2;
    // Equal counts mean that no frame is lost or repeated where windows meet; this also keeps the
    // index below within the whole decode.
    ASSERT_EQ(joined.size() + skip, whole.samples.size());
    float worst = 0;
    for (std::size_t i = 0; i < joined.size(); ++i)
      worst = std::max(worst, std::fabs(joined[i] - whole.samples[skip + i]));
    EXPECT_LT(worst, 2e-3);
  }
}

TEST_F(DecodeAudioWindow, MonoStaysMonoAndSilenceIsSilent) {
  fs::path file = dir_.path() / "quiet.flac";
  testing::make_media({"-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "1", "-c:a", "flac", file.string()});
  Decoded d = decode({{"filePath", file.string()}, {"sampleRate", 44100}});
  EXPECT_EQ(d.channels, 1u);
  // One second at 22,050 Hz becomes exactly 44,100 frames at twice the rate, with no resampler
  // tail missing or added.
  EXPECT_EQ(d.frames, 44100u);
  EXPECT_EQ(d.peak(), 0.0f);
  // A window past the end holds nothing and says so.
  Decoded past = decode({{"filePath", file.string()}, {"sampleRate", 44100}, {"startTime", 5}, {"endTime", 6}});
  EXPECT_EQ(past.frames, 0u);
  EXPECT_TRUE(past.ended);
}

TEST_F(DecodeAudioWindow, InterfaceFilesAreReadThroughTheHostsOpener) {
  fs::path sound = tone("sound.mp3", "libmp3lame");
  set_interface_file_opener([sound](std::string_view path) -> Result<UniqueFd> {
    // Answers for a single path. The failure text for any other comes back behind the command's
    // own prefix, as the last check shows.
    if (path != "/finish_sound.mp3") return fail("No such interface file: " + std::string(path));
    // As the program hands them over: a memory file, just written.
    UniqueFd fd(::memfd_create("asset", MFD_CLOEXEC));
    std::ifstream in(sound, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return fail("write");
    // The file offset stands at the end of the data after the write, so decoding must not rely on
    // being handed a descriptor at offset 0.
    return fd;
  });
  Decoded d = decode({{"assetPath", "/finish_sound.mp3"}, {"sampleRate", 48000}});
  EXPECT_NEAR(d.seconds(), 2.0, 0.03);
  EXPECT_GT(d.peak(), 0.05);  // the tone is 1/8 full scale, -3 dB per channel
  EXPECT_EQ(error({{"assetPath", "/nope.mp3"}, {"sampleRate", 48000}}),
            "Failed to open media file: No such interface file: /nope.mp3");
}

TEST_F(DecodeAudioWindow, RefusesWhatItCannotDecode) {
  fs::path video = dir_.path() / "silent.mp4";
  testing::make_media({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg4", video.string()});
  // The name looks like media, so the refusal has to come from the contents.
  fs::path text = dir_.path() / "notes.m4a";
  std::ofstream(text) << "not a media file";
  fs::path fifo = dir_.path() / "pipe.wav";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A file that decodes, so the cases using it can fail only through their other arguments.
  const std::string file = tone("tone.wav", "pcm_s16le").string();
  const std::pair<Json, std::string> cases[] = {
      {{{"filePath", video.string()}, {"sampleRate", 48000}}, "No audio stream in media file"},
      {{{"filePath", text.string()}, {"sampleRate", 48000}},
       "Failed to open media file: Invalid data found when processing input"},
      // A FIFO never reaches the decoder, so no writer can hold it.
      {{{"filePath", fifo.string()}, {"sampleRate", 48000}}, "Source path must point to a file"},
      {{{"filePath", "relative.wav"}, {"sampleRate", 48000}}, "Source path must be absolute"},
      {{{"sampleRate", 48000}}, "Exactly one of filePath and assetPath is required"},
      {{{"filePath", file}, {"assetPath", "/a.mp3"}, {"sampleRate", 48000}},
       "Exactly one of filePath and assetPath is required"},
      {{{"filePath", file}, {"sampleRate", 1000}}, "Invalid sample rate: 1000"},
      {{{"filePath", file}, {"sampleRate", 48000}, {"startTime", -1}}, "Invalid time range"},
      {{{"filePath", file}, {"sampleRate", 48000}, {"startTime", 2}, {"endTime", 1}}, "Invalid time range"},
  };
  for (const auto& [args, message] : cases) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(error(args), message);
  }
}

}  // namespace
}  // namespace tessaline::media
