#pragma once
// Speech detection with the embedded Silero model on ONNX Runtime.
#include <cstdint>
#include <span>
#include <vector>

#include "lib/result.hpp"
#include "vad/speech_ranges.hpp"

namespace tessaline::vad {

// Runs the model over every whole 512-sample window of 16 kHz mono samples.
// Detections share one session and run one at a time.
Result<std::vector<SpeechSegment>> detect_speech_segments(std::span<const float> samples, float threshold,
                                                          std::uint64_t min_speech_samples,
                                                          std::uint64_t min_silence_samples);

}  // namespace tessaline::vad
