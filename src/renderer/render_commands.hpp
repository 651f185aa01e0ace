/*
 * Declares the handlers that register_renderer_commands binds to command names; each takes the
 * call's context and reports failures inside its Outcome.
 */
#pragma once
#include "lib/command.hpp"

namespace tessaline::renderer {

Outcome render_frame_command(CommandContext& ctx);
Outcome decode_video_frame_command(CommandContext& ctx);
Outcome clear_render_caches_command(CommandContext& ctx);
Outcome get_video_info_command(CommandContext& ctx);
Outcome get_media_duration_command(CommandContext& ctx);
Outcome generate_image_thumbnail_command(CommandContext& ctx);
Outcome get_image_info_command(CommandContext& ctx);

}  // namespace tessaline::renderer
