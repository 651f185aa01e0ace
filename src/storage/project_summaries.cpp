// What the library shows of each project without its picture, and one
// project's picture on its own: a thousand records' thumbnails are tens of
// megabytes the list does not need until their cards are on screen.
#include <algorithm>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "lib/json_text.hpp"
#include "lib/json_view.hpp"
#include "lib/json_write.hpp"
#include "storage/card_picture.hpp"
#include "storage/project_listing.hpp"
#include "storage/record_file.hpp"
#include "storage/record_paths.hpp"
#include "storage/record_value.hpp"
#include "storage/storage_commands.hpp"
#include "storage/storage_lock.hpp"

namespace tessaline::storage {
namespace {

bool has_thumbnail(const JsonView& metadata) {
  auto thumbnail = metadata.find("thumbnail");
  return thumbnail && thumbnail->kind() == JsonView::Kind::String && !thumbnail->string().empty();
}

// {hasThumbnail, metadata without its thumbnail, tracks only when the stored
// duration is missing (the summary then takes the timeline end)}.
void write_summary(const JsonView& record, JsonWriter& out) {
  out.begin_object();
  auto metadata = record.is_object() ? record.find("metadata") : std::nullopt;
  out.key("hasThumbnail").boolean(metadata && metadata->is_object() && has_thumbnail(*metadata));
  if (metadata && metadata->is_object()) {
    out.key("metadata").begin_object();
    // As the record's text has them: names in byte order, of repeated ones the last.
    std::vector<simdjson::dom::key_value_pair> members;
    for (simdjson::dom::key_value_pair member : metadata->object()) members.push_back(member);
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (members[i].key == "thumbnail") continue;
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;
      out.key(members[i].key);
      out.raw_value() += record_text(JsonView(members[i].value));
    }
    out.end_object();
  } else if (metadata) {
    out.key("metadata");
    out.raw_value() += record_text(*metadata);
  }
  auto duration = metadata && metadata->is_object() ? metadata->find("duration") : std::nullopt;
  const bool numeric =
      duration && (duration->kind() == JsonView::Kind::Integer || duration->kind() == JsonView::Kind::Unsigned ||
                   duration->kind() == JsonView::Kind::Float);
  auto tracks = record.is_object() && !numeric ? record.find("tracks") : std::nullopt;
  if (tracks) {
    out.key("tracks");
    out.raw_value() += record_text(*tracks);
  }
  out.end_object();
}

// The same from the document tree, for a record the fast parser refuses
// (nested past its depth).
Json summary_of(const Json& record) {
  Json out = Json::object();
  const Json* metadata = record.is_object() && record.contains("metadata") ? &record.at("metadata") : nullptr;
  const Json* thumbnail =
      metadata && metadata->is_object() && metadata->contains("thumbnail") ? &metadata->at("thumbnail") : nullptr;
  out["hasThumbnail"] = thumbnail && thumbnail->is_string() && !thumbnail->get_ref<const std::string&>().empty();
  if (metadata) {
    out["metadata"] = *metadata;
    if (metadata->is_object()) out["metadata"].erase("thumbnail");
  }
  const bool numeric =
      metadata && metadata->is_object() && metadata->contains("duration") && metadata->at("duration").is_number();
  if (!numeric && record.is_object() && record.contains("tracks")) out["tracks"] = record.at("tracks");
  return out;
}

// A record's text is the stored value in its compact form, which the fast
// parser takes unless it nests deeper than the parser goes.
Result<void> write_record_summary(std::string& text, JsonWriter& out) {
  if (auto parsed = ParsedJson::parse_in_place(text)) {
    write_summary(parsed->root(), out);
    return {};
  }
  TL_TRY(Json record, parse_json_text(text));
  TL_TRY(std::string summary, serialize_record(summary_of(record)));
  out.raw_value() += summary;
  return {};
}

// One record's summary. Each record is parsed once, where it lies: its
// picture (most of its bytes) is skipped, never copied into a text of the
// record first.
Result<void> write_file_summary(const std::filesystem::path& file, JsonWriter& out) {
  TL_TRY(std::optional<ParsedJson> parsed, parse_record_file(file));
  if (parsed) {
    write_summary(parsed->root(), out);
    return {};
  }
  TL_TRY(std::optional<std::string> text, read_record_text(file));
  if (text) return write_record_summary(*text, out);
  return {};
}

// A run of the listing's files, as the elements of an array: the text
// between its brackets, or the run's first failure.
struct SummaryRun {
  std::string elements;
  Result<void> outcome;
};

SummaryRun summarize_run(std::span<const std::filesystem::path> files) {
  JsonWriter out;
  out.begin_array();
  for (const auto& file : files) {
    if (auto written = write_file_summary(file, out); !written) return {{}, std::move(written)};
  }
  out.end_array();
  std::string text = out.take();
  return {text.substr(1, text.size() - 2), {}};
}

// A thousand records are tens of megabytes to read and parse: a few threads
// share them, each a contiguous run, joined in directory order, so the reply
// and the first failure are those of one thread reading them in turn.
constexpr std::size_t kSummaryThreads = 4;
constexpr std::size_t kFilesPerThread = 64;

Result<std::string> load_summaries(const std::string& user) {
  std::vector<std::filesystem::path> files;
  TL_CHECK(for_each_project_file(user, [&](const std::filesystem::path& file) -> Result<void> {
    files.push_back(file);
    return {};
  }));
  const std::size_t threads = std::clamp<std::size_t>(files.size() / kFilesPerThread, 1, kSummaryThreads);
  const std::size_t per_run = (files.size() + threads - 1) / threads;
  std::vector<SummaryRun> runs(threads);
  {
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
      helpers.emplace_back([&, i] {
        const std::size_t first = std::min(files.size(), i * per_run);
        runs[i] = summarize_run(std::span(files).subspan(first, std::min(per_run, files.size() - first)));
      });
    }
    runs[0] = summarize_run(std::span(files).first(std::min(per_run, files.size())));
  }
  std::string out = "[";
  for (auto& run : runs) {
    TL_CHECK(run.outcome);
    if (run.elements.empty()) continue;
    if (out.size() > 1) out += ',';
    out += run.elements;
  }
  out += ']';
  return out;
}

// The stored picture, or none.
Result<std::optional<std::string>> load_thumbnail(const std::string& user, const std::string& project_id) {
  TL_TRY(std::filesystem::path file, project_record_path(user, project_id));
  TL_TRY(std::optional<std::string> text, read_record_text(file));
  if (!text) return std::optional<std::string>{};
  if (auto parsed = ParsedJson::parse_in_place(*text)) {
    auto metadata = parsed->root().is_object() ? parsed->root().find("metadata") : std::nullopt;
    if (!metadata || !metadata->is_object() || !has_thumbnail(*metadata)) return std::optional<std::string>{};
    return std::optional<std::string>{std::string(metadata->find("thumbnail")->string())};
  }
  TL_TRY(Json record, parse_json_text(*text));
  if (!summary_of(record)["hasThumbnail"].get<bool>()) return std::optional<std::string>{};
  return std::optional<std::string>{record["metadata"]["thumbnail"].get<std::string>()};
}

}  // namespace

void add_project_summary_commands(CommandRegistry& registry) {
  registry.add_task("load_project_summaries", [](CommandContext& ctx) -> Outcome {
    return run_storage_text_command(ctx, [](const std::string& user) { return load_summaries(user); });
  });
  registry.add_task("load_project_thumbnail", [](CommandContext& ctx) -> Outcome {
    TL_TRY(std::string project_id, ctx.args().required<std::string>("projectId"));
    TL_TRY(std::optional<std::uint32_t> width, ctx.args().optional<std::uint32_t>("width"));
    TL_TRY(std::string user, require_current_user(ctx.app().user_state()));
    auto picture = with_storage_lock([&] { return load_thumbnail(user, project_id); });
    if (!picture) return Reply::error(std::move(picture).error());
    if (!*picture) return Reply::value(Json());
    // Made small after the lock is released: it is no file work.
    std::string reply;
    append_json_string(reply, card_picture(**picture, width.value_or(0)));
    return Reply::json_text(std::move(reply));
  });
}

}  // namespace tessaline::storage
