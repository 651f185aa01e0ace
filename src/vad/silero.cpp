/*
 * Finds speech by running a recurrent model over consecutive windows and feeding the probabilities
 * to a SpeechRangeTracker. The session is created on first use and shared through one slot, whose
 * mutex covers both its creation and a whole detection. Within a detection, two things carry over
 * from window to window: the model's state and the last samples of the previous window. Windows
 * therefore have to run in order, and a failed run discards the ranges found so far.
 */
#include "vad/silero.hpp"

#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "vad/silero_model.hpp"

namespace tessaline::vad {
namespace {

// Must equal the product of state_shape in detect_speech_segments, as the tensors are laid over
// arrays of this size.
constexpr std::size_t kStateValues = 2 * 1 * 128;

// Members are destroyed in reverse order, so the session goes before the environment it was
// created with.
struct SessionSlot {
  std::mutex mutex;
  std::unique_ptr<Ort::Env> env;
  std::unique_ptr<Ort::Session> session;
};

// A local static is built on first call, and the language makes that safe when threads race for
// it.
SessionSlot& slot() {
  static SessionSlot instance;
  return instance;
}

// Fills the slot on first use; a failure leaves it empty for the next call.
Result<void> ensure_session(SessionSlot& s) {
  std::lock_guard lock(s.mutex);
  if (s.session) return {};
  // Starts out null so that the real construction, which can throw, happens inside the try block.
  Ort::SessionOptions options{nullptr};
  try {
    // An environment left by an attempt that failed later is reused.
    if (!s.env) s.env = std::make_unique<Ort::Env>(ORT_LOGGING_LEVEL_ERROR, "tessaline-vad");
    options = Ort::SessionOptions();
    // One small model run per 32 ms window: a single thread avoids the pool's
    // hand-off cost, which is larger than the work of one run.
    options.SetIntraOpNumThreads(1);
    options.SetInterOpNumThreads(1);
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to create ONNX session builder: ") + e.what());
  }
  try {
    auto model = silero_model_bytes();
    s.session = std::make_unique<Ort::Session>(*s.env, model.data(), model.size(), options);
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to load Silero VAD model: ") + e.what());
  }
  return {};
}

}  // namespace

Result<std::vector<SpeechSegment>> detect_speech_segments(std::span<const float> samples, float threshold,
                                                          std::uint64_t min_speech_samples,
                                                          std::uint64_t min_silence_samples) {
  SessionSlot& s = slot();
  // ensure_session takes the same non-recursive mutex and releases it on return, so the lock below
  // must come after this call.
  TL_CHECK(ensure_session(s));
  std::lock_guard lock(s.mutex);
  if (!s.session) return fail("VAD session not initialized");

  const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  const std::array<std::int64_t, 2> input_shape{1, static_cast<std::int64_t>(kContextSamples + kWindowSamples)};
  const std::array<std::int64_t, 3> state_shape{2, 1, 128};
  const char* input_names[] = {"input", "state", "sr"};
  const char* output_names[] = {"output", "stateN"};

  // The tensors wrap these buffers and are made once; the state ping-pongs
  // between two buffers so no window allocates.
  std::array<float, kContextSamples + kWindowSamples> input{};
  // Both buffers start at zero, which is the state the first window sees.
  std::array<std::array<float, kStateValues>, 2> state{};
  // This variable, like the buffers around it, must outlive the tensor that points at it.
  std::int64_t rate = 16000;
  float probability = 0.0f;
  const std::array<std::int64_t, 2> output_shape{1, 1};
  Ort::Value input_value{nullptr}, rate_value{nullptr}, output_value{nullptr};
  std::array<Ort::Value, 2> state_value{Ort::Value{nullptr}, Ort::Value{nullptr}};
  try {
    input_value =
        Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), input_shape.data(), input_shape.size());
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to create input value: ") + e.what());
  }
  try {
    // A null shape with zero dimensions makes a scalar.
    rate_value = Ort::Value::CreateTensor<std::int64_t>(memory, &rate, 1, nullptr, 0);
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to create sr value: ") + e.what());
  }
  try {
    for (std::size_t i = 0; i < 2; ++i)
      state_value[i] = Ort::Value::CreateTensor<float>(memory, state[i].data(), state[i].size(), state_shape.data(),
                                                       state_shape.size());
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to create state value: ") + e.what());
  }
  try {
    // Run writes its result straight into probability through this tensor, so the loop can read
    // the variable after each run.
    output_value = Ort::Value::CreateTensor<float>(memory, &probability, 1, output_shape.data(), output_shape.size());
  } catch (const Ort::Exception& e) {
    return fail(std::string("Failed to extract output: ") + e.what());
  }

  SpeechRangeTracker tracker(threshold, min_speech_samples, min_silence_samples);
  // A tail shorter than a window is not run: 1300 samples give 2 windows and leave 276.
  const std::uint64_t windows = samples.size() / kWindowSamples;
  for (std::uint64_t w = 0; w < windows; ++w) {
    // The context is the previous window's last 64 samples, never the context before it.
    const float* window = samples.data() + w * kWindowSamples;
    std::copy(window, window + kWindowSamples, input.begin() + kContextSamples);
    // Even windows read state 0 and write state 1, odd ones the reverse, so one run's output state
    // is the next run's input.
    const std::size_t in = w % 2, out = 1 - in;
    const OrtValue* inputs[] = {input_value, state_value[in], rate_value};
    OrtValue* outputs[] = {output_value, state_value[out]};
    try {
      // The C call returns a status, which ThrowOnError turns into the exception caught below.
      Ort::ThrowOnError(Ort::GetApi().Run(*s.session, nullptr, input_names, inputs, 3, output_names, 2, outputs));
    } catch (const Ort::Exception& e) {
      return fail(std::string("VAD inference failed: ") + e.what());
    }
    // Has to follow the run, since until then the front of input holds the context for the current
    // window. For the first window that context is zeros.
    std::copy(window + kWindowSamples - kContextSamples, window + kWindowSamples, input.begin());
    tracker.add_window(w, probability);
  }
  // Gets the full length, so a range still open reaches over the tail that was not run.
  return tracker.finish(samples.size());
}

}  // namespace tessaline::vad
