#pragma once
// The two passes around line layout: smoothing merges cues too short to read
// into their predecessor; the timing adjustment puts every cue on the 0.01 s
// grid, fits its duration between the limits, closes small gaps within a
// speaker's turn and keeps a minimum gap between cues.
#include <vector>

#include "subtitle_engine/cue_resolution.hpp"
#include "subtitle_engine/types.hpp"

namespace tessaline::engine {

std::vector<EngineCue> smooth_cues(std::vector<EngineCue> cues, const SegmentationConfig& config);

std::vector<SubtitleCue> adjust_cue_timing(std::vector<SubtitleCue> cues, const SegmentationConfig& config);
std::vector<SubtitleCue> round_cue_times(std::vector<SubtitleCue> cues);
std::vector<SubtitleCue> drop_empty_cues(std::vector<SubtitleCue> cues);

// Nearest multiple of 0.01, halves away from zero.
double round_to_grid(double seconds);

}  // namespace tessaline::engine
