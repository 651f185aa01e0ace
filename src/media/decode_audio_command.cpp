/*
 * Answers the decode command in two stages. Arguments are read and checked first, so a bad request
 * fails before any job is queued; a blocking job then opens the file, decodes the requested frames
 * and writes the header in front of them. Source and PcmRequest carry the checked input between
 * the stages, and errors travel back as Result messages.
 */
#include "media/decode_audio_command.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <variant>

#include "filesystem_layout/source_path.hpp"
#include "media/interface_files.hpp"
#include "media/pcm_decoder.hpp"

namespace tessaline::media {
namespace {

// Does not check bounds: body must already reach offset + sizeof value. Copying bytes avoids any
// alignment demand on the offset.
template <class T>
void put(Bytes& body, std::size_t offset, T value) {
  static_assert(std::endian::native == std::endian::little, "the body's fields are little-endian");
  std::memcpy(body.data() + offset, &value, sizeof value);
}

struct Source {
  std::variant<std::filesystem::path, std::string> where;  // a checked local file, or an interface file
};

Result<Source> read_source(const Args& args) {
  TL_TRY(std::optional<std::string> file_path, args.optional<std::string>("filePath"));
  TL_TRY(std::optional<std::string> asset_path, args.optional<std::string>("assetPath"));
  // Equal flags mean both were given or neither was, and either case is refused.
  if (file_path.has_value() == asset_path.has_value()) return fail("Exactly one of filePath and assetPath is required");
  if (asset_path) return Source{*asset_path};
  // From here on the path returned by the check is used, not the caller's string.
  TL_TRY(std::filesystem::path checked, filesystem_layout::validate_source_path(*file_path));
  return Source{std::move(checked)};
}

Result<PcmRequest> read_request(const Args& args) {
  TL_TRY(std::uint32_t rate, args.required<std::uint32_t>("sampleRate"));
  TL_TRY(std::optional<double> start, args.optional<double>("startTime"));
  TL_TRY(std::optional<double> end, args.optional<double>("endTime"));
  if (rate < kMinPcmSampleRate || rate > kMaxPcmSampleRate) return fail("Invalid sample rate: " + std::to_string(rate));
  const double from = start.value_or(0.0);
  // Past about 10^13 s the frame numbers no longer fit; no media file is that long.
  constexpr double kLongest = 1e12;
  bool valid = std::isfinite(from) && from >= 0 && from < kLongest;
  // An end equal to the start is accepted and asks for an empty window. The finite tests reject
  // NaN and infinity before llround sees them.
  if (end) valid = valid && std::isfinite(*end) && *end >= from && *end < kLongest;
  if (!valid) return fail("Invalid time range");
  PcmRequest request;
  request.sample_rate = static_cast<int>(rate);
  // Seconds become the nearest frame: 0.5 s at 48000 Hz starts at frame 24000. Rounding both ends
  // alike lets windows that share a boundary time meet without a gap or an overlap.
  request.first_frame = std::llround(from * rate);
  // With no endTime, end_frame keeps the default of PcmRequest.
  if (end) request.end_frame = std::llround(*end * rate);
  // Asks the decoder to leave room for the header, so the samples need not be shifted later.
  request.header_bytes = kPcmHeaderBytes;
  return request;
}

Result<PcmAudio> decode_source(const Source& source, const PcmRequest& request) {
  // The variant's alternative picks the opener; both give a descriptor or an error, so the steps
  // after it are shared.
  auto fd = std::holds_alternative<std::string>(source.where)
                ? open_interface_file(std::get<std::string>(source.where))
                : open_regular_file(std::get<std::filesystem::path>(source.where).string());
  if (!fd) return fail("Failed to open media file: " + fd.error());
  auto input = FileInput::open(std::move(fd).value());
  if (!input) return fail("Failed to open media file: " + input.error());
  return decode_pcm(*input, request);
}

// The header goes into the room the decoder left at the front.
Bytes pcm_body(PcmAudio audio) {
  // Taken while audio still holds its samples, which the next line moves out.
  const auto frames = static_cast<std::uint32_t>(audio.frames());
  Bytes body = std::move(audio.samples);
  put<std::uint32_t>(body, 0, static_cast<std::uint32_t>(audio.sample_rate));
  put<std::uint32_t>(body, 4, static_cast<std::uint32_t>(audio.channels));
  put<std::uint32_t>(body, 8, frames);
  put<std::uint32_t>(body, 12, audio.reached_end ? 1u : 0u);
  // Four 4-byte fields fill offsets 0 to 15, and this 8-byte one ends at 24, which is
  // kPcmHeaderBytes. A double holds whole frame numbers exactly up to 2^53.
  put<double>(body, 16, static_cast<double>(audio.first_frame));
  return body;
}

}  // namespace

Outcome decode_audio_window_command(CommandContext& ctx) {
  TL_TRY(Source source, read_source(ctx.args()));
  TL_TRY(PcmRequest request, read_request(ctx.args()));
  // The job owns its source and request by value and keeps no reference to ctx, so it does not
  // depend on how long ctx lives.
  return ctx.run_blocking_job("Decode audio", [source = std::move(source), request]() -> Reply {
    auto audio = decode_source(source, request);
    if (!audio) return Reply::error(std::move(audio).error());
    return Reply::binary(pcm_body(std::move(audio).value()));
  });
}

}  // namespace tessaline::media
