/*
 * Checks that asking for a frame by time returns the right picture, whichever route delivers it.
 * The clips show each frame's number as black and white bars, so index_at can tell which frame
 * arrived. Pictures come from a cache, from a native session that steps forward or seeks, or from
 * the ffmpeg program, and the tests tell these apart by shared pointers, session position and
 * error text. The rest covers key rules, refused input, program arguments and conversion to packed
 * RGBA.
 */
#include "renderer/decoder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "media_fixtures.hpp"
#include "renderer/av_util.hpp"
#include "renderer/cli_decoder.hpp"
#include "renderer/native_decoder.hpp"
#include "support/temp_dir.hpp"

namespace tessaline::renderer {
namespace {

// Index-bar clips at 30 fps: H.264 in MP4 with a 250-frame GOP, and MPEG-2
// in MPEG-TS, whose muxer starts the streams at 1.4 s.
class BarClips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once for the suite and shared by its tests: 14 s at 30 fps gives frames 0 to 419. The
    // coding settings lose little or nothing, so the bars stay readable.
    dir_ = new testing::TempDir;
    mp4_ = (dir_->path() / "bars.mp4").string();
    ts_ = (dir_->path() / "bars.ts").string();
    ASSERT_TRUE(testing::make_with_ffmpeg(testing::index_bars_filter(30, 14) +
                                          " -c:v libx264 -qp 0 -g 250 -pix_fmt yuv420p " + mp4_));
    ASSERT_TRUE(testing::make_with_ffmpeg(testing::index_bars_filter(30, 14) +
                                          " -c:v mpeg2video -q:v 1 -g 30 -pix_fmt yuv420p -f mpegts " + ts_));
  }
  static void TearDownTestSuite() { delete dir_; }

  static std::int64_t index_at(DecoderState& state, const std::string& path, std::int64_t index, bool cli = false) {
    // Asking for the clip's own 160x48 keeps the bars where read_index_bars samples them. A
    // failure returns -1, which no set of bars can give.
    auto frame = decode_frame(state, path, index / 30.0, 30, 160, 48, cli);
    EXPECT_TRUE(frame.ok()) << (frame.ok() ? "" : frame.error());
    return frame.ok() ? testing::read_index_bars((*frame)->image) : -1;
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline std::string mp4_, ts_;
};

TEST_F(BarClips, ForwardSeekAndCliGiveTheSamePicture) {
  for (const std::string& path : {mp4_, ts_}) {
    DecoderState state;
    EXPECT_EQ(index_at(state, path, 0), 0) << path;
    EXPECT_EQ(index_at(state, path, 45), 45) << path;        // forward
    EXPECT_EQ(index_at(state, path, 300), 300) << path;      // seek ahead
    EXPECT_EQ(index_at(state, path, 120), 120) << path;      // seek back
    EXPECT_EQ(index_at(state, path, 45, true), 45) << path;  // ffmpeg program
    EXPECT_EQ(index_at(state, path, 301, true), 301) << path;
  }
}

TEST_F(BarClips, SeeksOnlyBeyond180FramesAheadOrBackwards) {
  DecoderState state;
  const SessionIdentity id{mp4_, 160, 48, 30000};
  // Calls the native decoder directly, past the frame cache, and checks that the session then
  // stands just after the returned frame.
  auto expect_step = [&](std::int64_t index, std::uint64_t seeks) {
    auto pixels = decode_frame_native(state, id, index);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    auto position = decoder_session_position(state);
    ASSERT_TRUE(position.has_value());
    EXPECT_EQ(position->next_index, index + 1);
    EXPECT_EQ(position->seeks, seeks) << "index " << index;
    EXPECT_EQ(testing::read_index_bars(RgbaImage{160, 48, *pixels}), index);
  };
  expect_step(10, 1);   // a new session seeks to its first target
  // d is the target minus next_index. After frame 10 the session stands at 11, so 191 - 11 = 180;
  // after 191 it stands at 192, so 373 - 192 = 181.
  expect_step(191, 1);  // d = 180: decoded forward
  expect_step(373, 2);  // d = 181: sought
  expect_step(372, 3);  // d = -2: sought
}

TEST_F(BarClips, CachedFramesSkipTheDecoder) {
  DecoderState state;
  auto first = decode_frame(state, mp4_, 1.5, 30, 160, 48, false);
  ASSERT_TRUE(first.ok());
  auto before = decoder_session_position(state);
  auto again = decode_frame(state, mp4_, 1.5, 30, 160, 48, false);
  ASSERT_TRUE(again.ok());
  // Equal addresses show that the picture is shared, and the unmoved next_index shows that the
  // decoder did not run.
  EXPECT_EQ(first->get(), again->get());
  EXPECT_EQ(decoder_session_position(state)->next_index, before->next_index);
  clear_frame_cache(state);
  // Clearing the cache closes the native session too.
  EXPECT_FALSE(decoder_session_position(state).has_value());
  // Forcing the ffmpeg program never opens a native session.
  ASSERT_TRUE(decode_frame(state, mp4_, 2.0, 30, 160, 48, true).ok());
  EXPECT_FALSE(decoder_session_position(state).has_value());
}

TEST_F(BarClips, EndOfStreamFallsBackToTheProgram) {
  DecoderState state;
  // Frame 419 is the last; 430 lies beyond it.
  auto past = decode_frame(state, mp4_, 430 / 30.0, 30, 160, 48, false);
  // 430 / 30 is 14.33 s, past the end of the 14 s clip. Both routes fail, and the error has to
  // carry both reasons.
  ASSERT_FALSE(past.ok());
  EXPECT_TRUE(past.error().starts_with("Both native and CLI decode failed. Native: End of video stream reached. CLI: "))
      << past.error();
}

TEST(FrameKeys, FpsIndexAndKeyRules) {
  // Rates that are not finite become 30, and others are held between 1 and 120. An index is never
  // negative, and 1e300 * 30 saturates because a double beyond int64 has no defined conversion.
  EXPECT_EQ(normalize_fps(std::nan("")), 30.0);
  EXPECT_EQ(normalize_fps(INFINITY), 30.0);
  EXPECT_EQ(normalize_fps(0.5), 1.0);
  EXPECT_EQ(normalize_fps(500), 120.0);
  EXPECT_EQ(frame_index(-3, 30), 0);
  EXPECT_EQ(frame_index(1.5, 30), 45);
  EXPECT_EQ(frame_index(std::nan(""), 30), 0);
  EXPECT_EQ(frame_index(1e300, 30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(frame_key("/a.mp4", 45, 160, 90, 30), "/a.mp4:45:160x90@30.000");
}

TEST(FrameCacheBudget, EntryLimitKeepsTheByteTotalExact) {
  DecoderState state;
  for (int i = 0; i < 4100; ++i) {
    // Widths cycle through 1, 2 and 3, so entries cost 4, 8 or 12 bytes and an eviction that
    // subtracts the wrong size shows up in the total.
    std::uint32_t w = 1 + i % 3;
    frame_cache_put(state, std::to_string(i),
                    std::make_shared<const CachedFrame>(CachedFrame{RgbaImage{w, 1, Bytes(w * 4, 0)}}));
  }
  std::lock_guard lock(state.frame_cache_mutex);
  EXPECT_EQ(state.frame_cache.size(), 4096u);
  std::size_t sum = 0;
  for (int i = 0; i < 4100; ++i) {
    if (auto* hit = state.frame_cache.get(std::to_string(i))) sum += (*hit)->image.pixels.size();
  }
  EXPECT_EQ(state.frame_cache.bytes_used(), sum);
  EXPECT_EQ(state.frame_cache.get("0"), nullptr);
}

TEST(DecodeRefusals, SizesProtocolsAndSpecialFiles) {
  testing::TempDir dir;
  DecoderState state;
  for (bool cli : {false, true}) {
    // The file does not exist either, so this error shows that the size is checked before the
    // path.
    auto zero = decode_frame(state, "/nowhere.mp4", 0, 30, 0, 10, cli);
    ASSERT_FALSE(zero.ok());
    EXPECT_EQ(zero.error(), "Invalid target frame size");
    auto huge = decode_frame(state, "/nowhere.mp4", 0, 30, 100000, 100000, cli);
    ASSERT_FALSE(huge.ok());
    EXPECT_EQ(huge.error(), "Invalid target frame size");
  }
  auto fifo = (dir.path() / "pipe.mp4").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // FFmpeg could take the first two as a device and a network protocol, and the last looks like a
  // program option. The FIFO and /dev/zero do exist, but a plain open of the FIFO would wait for a
  // writer and /dev/zero never ends, so both are reported like a missing file.
  for (const std::string& path : {std::string("lavfi:testsrc"), std::string("http://127.0.0.1:9/x.mp4"), fifo,
                                  std::string("/dev/zero"), std::string("-version")}) {
    auto frame = decode_frame(state, path, 0, 30, 16, 16, false);
    ASSERT_FALSE(frame.ok()) << path;
    EXPECT_NE(frame.error().find("No such file or directory"), std::string::npos) << frame.error();
    EXPECT_NE(frame.error().find("Native: Failed to open " + path + ": "), std::string::npos) << frame.error();
  }
}

TEST(CliArguments, ThirteenInOrder) {
  auto args = cli_frame_arguments("/m/a.mp4", -1, 64, 36);
  // A negative time becomes 0. The file: prefix keeps FFmpeg from reading a protocol name out of
  // the path, and -ss placed before -i applies to the input.
  EXPECT_EQ(args, (std::vector<std::string>{"-ss", "0.000000", "-i", "file:/m/a.mp4", "-frames:v", "1", "-s", "64x36",
                                            "-f", "rawvideo", "-pix_fmt", "rgba", "pipe:1"}));
  EXPECT_EQ(cli_frame_arguments("/a", 1.25, 1, 1)[1], "1.250000");
}

}  // namespace
}  // namespace tessaline::renderer

namespace tessaline::renderer {
namespace {

// Rows that end on the scaler's block size are written straight into the
// packed result, others through an aligned frame; both give the picture the
// scaler makes in a frame of its own.
TEST(ScaleToRgba, DirectAndAlignedPathsGiveTheScalersPicture) {
  // Rows of 128 pixels take 512 bytes, a multiple of 64. Rows of 70 take 280, not even a multiple
  // of 16, and need the aligned frame.
  for (int width : {128, 70}) {
    const int height = 18;
    FramePtr yuv(av_frame_alloc());
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = width;
    yuv->height = height;
    ASSERT_GE(av_frame_get_buffer(yuv.get(), 0), 0);
    for (int p = 0; p < 3; ++p) {
      // The two chroma planes are halved both ways, to 64x9 for the 128x18 picture. Pattern values
      // above 255 wrap in the cast.
      const int rows = p == 0 ? height : height / 2, cols = p == 0 ? width : width / 2;
      for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x)
          yuv->data[p][y * yuv->linesize[p] + x] = static_cast<std::uint8_t>(x * 3 + y * 7 + p * 50);
      }
    }
    ScalerPtr scaler(sws_getContext(width, height, AV_PIX_FMT_YUV420P, width, height, AV_PIX_FMT_RGBA,
                                    SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
    auto packed = scale_to_rgba(scaler.get(), *yuv, width, height);
    ASSERT_TRUE(packed.ok()) << packed.error();
    ASSERT_EQ(packed->size(), static_cast<std::size_t>(width) * height * 4);

    FramePtr expected(av_frame_alloc());
    expected->format = AV_PIX_FMT_RGBA;
    expected->width = width;
    expected->height = height;
    ASSERT_GE(av_frame_get_buffer(expected.get(), 64), 0);
    sws_scale(scaler.get(), yuv->data, yuv->linesize, 0, height, expected->data, expected->linesize);
    for (int y = 0; y < height; ++y) {
      // Rows are compared one by one because the reference frame may have padding after each row,
      // while packed has none.
      ASSERT_EQ(0, std::memcmp(packed->data() + static_cast<std::size_t>(y) * width * 4,
                               expected->data[0] + y * expected->linesize[0], static_cast<std::size_t>(width) * 4))
          << "width " << width << " row " << y;
    }
  }
}

}  // namespace
}  // namespace tessaline::renderer
