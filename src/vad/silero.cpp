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

constexpr std::size_t kStateValues = 2 * 1 * 128;

struct SessionSlot {
  std::mutex mutex;
  std::unique_ptr<Ort::Env> env;
  std::unique_ptr<Ort::Session> session;
};

SessionSlot& slot() {
  static SessionSlot instance;
  return instance;
}

// Fills the slot on first use; a failure leaves it empty for the next call.
Status ensure_session(SessionSlot& s) {
  std::lock_guard lock(s.mutex);
  if (s.session) return {};
  Ort::SessionOptions options{nullptr};
  try {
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
  TL_CHECK(ensure_session(s));
  std::lock_guard lock(s.mutex);
  if (!s.session) return fail("VAD session not initialized");

  const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  const std::array<std::int64_t, 2> input_shape{1, static_cast<std::int64_t>(kContextSamples + kWindowSamples)};
  const std::array<std::int64_t, 3> state_shape{2, 1, 128};
  const char* input_names[] = {"input", "state", "sr"};
  const char* output_names[] = {"output", "stateN"};

  std::array<float, kContextSamples + kWindowSamples> input{};
  std::array<float, kStateValues> state{};
  std::int64_t rate = 16000;
  SpeechRangeTracker tracker(threshold, min_speech_samples, min_silence_samples);

  const std::uint64_t windows = samples.size() / kWindowSamples;
  for (std::uint64_t w = 0; w < windows; ++w) {
    // The context is the previous window's last 64 samples, never the context before it.
    const float* window = samples.data() + w * kWindowSamples;
    std::copy(window, window + kWindowSamples, input.begin() + kContextSamples);

    std::array<Ort::Value, 3> inputs{Ort::Value{nullptr}, Ort::Value{nullptr}, Ort::Value{nullptr}};
    try {
      inputs[0] =
          Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), input_shape.data(), input_shape.size());
    } catch (const Ort::Exception& e) {
      return fail(std::string("Failed to create input value: ") + e.what());
    }
    try {
      inputs[2] = Ort::Value::CreateTensor<std::int64_t>(memory, &rate, 1, nullptr, 0);
    } catch (const Ort::Exception& e) {
      return fail(std::string("Failed to create sr value: ") + e.what());
    }
    try {
      inputs[1] =
          Ort::Value::CreateTensor<float>(memory, state.data(), state.size(), state_shape.data(), state_shape.size());
    } catch (const Ort::Exception& e) {
      return fail(std::string("Failed to create state value: ") + e.what());
    }

    std::vector<Ort::Value> outputs;
    try {
      outputs = s.session->Run(Ort::RunOptions{nullptr}, input_names, inputs.data(), inputs.size(), output_names, 2);
    } catch (const Ort::Exception& e) {
      return fail(std::string("VAD inference failed: ") + e.what());
    }

    float probability = 0.0f;
    try {
      if (outputs[0].GetTensorTypeAndShapeInfo().GetElementCount() > 0)
        probability = outputs[0].GetTensorData<float>()[0];
    } catch (const Ort::Exception& e) {
      return fail(std::string("Failed to extract output: ") + e.what());
    }
    std::size_t state_count = 0;
    const float* next_state = nullptr;
    try {
      state_count = outputs[1].GetTensorTypeAndShapeInfo().GetElementCount();
      next_state = outputs[1].GetTensorData<float>();
    } catch (const Ort::Exception& e) {
      return fail(std::string("Failed to extract stateN: ") + e.what());
    }
    if (state_count != kStateValues)
      return fail("Failed to reshape stateN: expected " + std::to_string(kStateValues) + " values, got " +
                  std::to_string(state_count));
    std::copy(next_state, next_state + kStateValues, state.begin());
    std::copy(window + kWindowSamples - kContextSamples, window + kWindowSamples, input.begin());

    tracker.add_window(w, probability);
  }
  return tracker.finish(samples.size());
}

}  // namespace tessaline::vad
