/*
 * Converts dialog options between JSON and structs, and settles the file extension after a save.
 * Defaults for absent optional fields are filled in while reading, so the toolkit side need not
 * know them. Extensions are stored without a leading dot, because the suffix check here and the
 * GTK pattern builder each add their own.
 */
#include "shell/plugins/dialog_options.hpp"

#include <algorithm>
#include <cctype>

#include "lib/command.hpp"

namespace tessaline::shell {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

Json filters_json(const std::vector<FileFilter>& filters) {
  Json out = Json::array();
  for (const auto& f : filters) out.push_back({{"name", f.name}, {"extensions", f.extensions}});
  return out;
}

// An absent value is written as null, so the key is still present in the output.
Json optional_json(const std::optional<std::string>& v) { return v ? Json(*v) : Json(); }

}  // namespace

// Appends the first extension of the selected filter unless the name already ends in one of that
// filter's extensions. With "jpg" and "jpeg", "/a/b.JPEG" stays as it is and "/a/b.png" becomes
// "/a/b.png.jpg". With no selection, an index out of range or an empty extension list, the path
// comes back unchanged.
std::string apply_filter_extension(const std::string& path, const std::vector<FileFilter>& filters,
                                   std::optional<std::size_t> selected) {
  if (!selected || *selected >= filters.size()) return path;
  const auto& exts = filters[*selected].extensions;
  if (exts.empty()) return path;
  auto slash = path.find_last_of('/');
  // Only this lowercase copy of the last path component is compared; the returned path keeps its
  // case.
  std::string name = lower(slash == std::string::npos ? path : path.substr(slash + 1));
  for (const auto& ext : exts) {
    if (ext == "*" || ext.empty()) return path;
    std::string suffix(".");
    suffix.append(lower(ext));
    // The name must be longer than the suffix, so a file called just ".jpg" does not count as
    // having the extension and becomes ".jpg.jpg".
    if (name.size() > suffix.size() && name.ends_with(suffix)) return path;
  }
  std::string extended = path;
  extended.append(".").append(exts.front());
  return extended;
}

// `command_name` serves the error texts, while `command` chooses the buttons and their default
// labels. A missing kind means "info", but an unknown one is an error.
Result<MessageOptions> read_message_options(const std::string& command_name, const std::string& command,
                                            const Json& args) {
  Args a(command_name, args);
  MessageOptions o;
  TL_TRY(o.message, a.required<std::string>("message"));
  TL_TRY(o.title, a.optional<std::string>("title"));
  TL_TRY(auto kind, a.optional<std::string>("kind"));
  TL_TRY(auto ok, a.optional<std::string>("okButtonLabel"));
  TL_TRY(auto cancel, a.optional<std::string>("cancelButtonLabel"));
  std::string k = kind.value_or("info");
  if (k == "info")
    o.kind = MessageKind::Info;
  else if (k == "warning")
    o.kind = MessageKind::Warning;
  else if (k == "error")
    o.kind = MessageKind::Error;
  else
    return fail("invalid args `kind` for command `" + command_name + "`: unknown variant `" + k +
                "`, expected one of `info`, `warning`, `error`");
  if (command == "ask") {
    o.buttons = MessageButtons::YesNo;
    o.ok_label = ok.value_or("Yes");
    o.cancel_label = cancel.value_or("No");
  } else if (command == "confirm") {
    o.buttons = MessageButtons::OkCancel;
    o.ok_label = ok.value_or("Ok");
    o.cancel_label = cancel.value_or("Cancel");
  } else {
    // Every other command gets a single button. The cancel label stays unset even if the caller
    // sent one, and show_message then adds no cancel button.
    o.buttons = MessageButtons::Ok;
    o.ok_label = ok.value_or("Ok");
  }
  return o;
}

Json to_json(const OpenOptions& o) {
  return {{"title", optional_json(o.title)},
          {"defaultPath", optional_json(o.default_path)},
          {"filters", filters_json(o.filters)},
          {"multiple", o.multiple},
          {"directory", o.directory}};
}

Json to_json(const SaveOptions& o) {
  return {{"title", optional_json(o.title)},
          {"defaultPath", optional_json(o.default_path)},
          {"filters", filters_json(o.filters)}};
}

Json to_json(const MessageOptions& o) {
  // The order must follow the values of MessageKind, like the `types` table in the GTK backend.
  static const char* kinds[] = {"info", "warning", "error"};
  return {{"message", o.message},
          {"title", optional_json(o.title)},
          {"kind", kinds[static_cast<int>(o.kind)]},
          {"okButtonLabel", o.ok_label},
          {"cancelButtonLabel", o.cancel_label.empty() ? Json() : Json(o.cancel_label)}};
}

}  // namespace tessaline::shell

namespace tessaline {

Result<shell::FileFilter> JsonRead<shell::FileFilter>::read(const Json& v) {
  TL_TRY(auto r, RecordReader::open(v, "DialogFilter", 2));
  shell::FileFilter f;
  TL_TRY(f.name, r.required<std::string>("name"));
  TL_TRY(f.extensions, r.required<std::vector<std::string>>("extensions"));
  // Callers may write ".mp4" or "mp4"; one leading dot is removed so both end up as "mp4".
  for (auto& ext : f.extensions)
    if (ext.starts_with(".")) ext.erase(0, 1);
  return f;
}

Result<shell::OpenOptions> JsonRead<shell::OpenOptions>::read(const Json& v) {
  TL_TRY(auto r, RecordReader::open(v, "OpenDialogOptions", 5));
  shell::OpenOptions o;
  TL_TRY(o.title, r.optional<std::string>("title"));
  TL_TRY(auto filters, r.optional<std::vector<shell::FileFilter>>("filters"));
  TL_TRY(o.default_path, r.optional<std::string>("defaultPath"));
  TL_TRY(auto multiple, r.optional<bool>("multiple"));
  TL_TRY(auto directory, r.optional<bool>("directory"));
  // Without `filters` the list is empty and the chooser gets none; the two flags below default to
  // picking a single file.
  o.filters = filters.value_or(std::vector<shell::FileFilter>{});
  o.multiple = multiple.value_or(false);
  o.directory = directory.value_or(false);
  return o;
}

// Reads no `multiple` or `directory`, since a save yields one file path.
Result<shell::SaveOptions> JsonRead<shell::SaveOptions>::read(const Json& v) {
  TL_TRY(auto r, RecordReader::open(v, "SaveDialogOptions", 3));
  shell::SaveOptions o;
  TL_TRY(o.title, r.optional<std::string>("title"));
  TL_TRY(auto filters, r.optional<std::vector<shell::FileFilter>>("filters"));
  TL_TRY(o.default_path, r.optional<std::string>("defaultPath"));
  o.filters = filters.value_or(std::vector<shell::FileFilter>{});
  return o;
}

}  // namespace tessaline
