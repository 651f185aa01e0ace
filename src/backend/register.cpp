// The backend-access commands: JSON requests, uploads, downloads, temporary
// upload files and external links.
#include "backend/backend_json_request.hpp"
#include "backend/external_url.hpp"
#include "backend/fetch_remote_file.hpp"
#include "backend/post_backend_form_data.hpp"
#include "backend/temp_upload_file.hpp"
#include "lib/command_registry.hpp"

namespace tessaline::backend {

// Binds the names of the backend commands to their handlers. The upload and temporary file
// handlers read their arguments from the CommandContext and pass the work to a blocking job. A
// name is the key its handler is registered under, so renaming one affects whoever uses that name.
void register_backend_commands(CommandRegistry& registry) {
  registry.add_task("backend_json_request", backend_json_request_command);
  registry.add_task("post_backend_form_data", post_backend_form_data_command);
  registry.add_task("fetch_remote_file_bytes", fetch_remote_file_bytes_command);
  registry.add_task("write_temp_upload_file", write_temp_upload_file_command);
  registry.add_task("open_external_url", open_external_url_command);
}

}  // namespace tessaline::backend
