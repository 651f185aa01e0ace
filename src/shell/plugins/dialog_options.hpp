#pragma once
// What the interface asks of a native dialog, and the rules that do not depend
// on the toolkit (the extension a save filter adds).
#include <optional>
#include <string>
#include <vector>

#include "lib/json_read.hpp"

namespace tessaline::shell {

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" matches any file
};

struct OpenOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
  bool multiple = false;
  bool directory = false;
};

struct SaveOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<FileFilter> filters;
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, YesNo, OkCancel };

struct MessageOptions {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::Info;
  MessageButtons buttons = MessageButtons::Ok;
  std::string ok_label;
  std::string cancel_label;  // empty for a one-button message
};

// What a save dialog answered: the path typed or chosen and the filter that
// was selected (an index into the request's filters), if any.
struct SaveChoice {
  std::string path;
  std::optional<std::size_t> filter;
};

// The path with the selected filter's first extension appended, unless the
// name already ends in one of that filter's extensions (compared without case).
std::string apply_filter_extension(const std::string& path, const std::vector<FileFilter>& filters,
                                   std::optional<std::size_t> selected);

// Reads {message, title, kind, okButtonLabel, cancelButtonLabel} for the
// three message commands; the buttons and default labels follow the command.
Result<MessageOptions> read_message_options(const std::string& command_name, const std::string& command,
                                            const Json& args);

Json to_json(const OpenOptions& o);
Json to_json(const SaveOptions& o);
Json to_json(const MessageOptions& o);

}  // namespace tessaline::shell

namespace tessaline {
template <>
struct JsonRead<shell::FileFilter> {
  static Result<shell::FileFilter> read(const Json& v);
};
template <>
struct JsonRead<shell::OpenOptions> {
  static Result<shell::OpenOptions> read(const Json& v);
};
template <>
struct JsonRead<shell::SaveOptions> {
  static Result<shell::SaveOptions> read(const Json& v);
};

}  // namespace tessaline
