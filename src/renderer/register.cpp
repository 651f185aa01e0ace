// The frame-rendering commands.
#include "lib/command_registry.hpp"
#include "renderer/render_commands.hpp"
#include "renderer/render_state.hpp"

namespace tessaline::renderer {

void register_renderer_commands(CommandRegistry& registry) {
  // The commands fetch this state through ctx.app(), so clear_render_caches empties the same
  // caches that render_frame and decode_video_frame work with. Without it their lookup would have
  // nothing to find.
  registry.add_state<RenderState>();
  registry.add_task("render_frame", renderer::render_frame_command);
  registry.add_task("decode_video_frame", renderer::decode_video_frame_command);
  registry.add_task("clear_render_caches", renderer::clear_render_caches_command);
  registry.add_task("get_video_info", renderer::get_video_info_command);
  registry.add_task("get_media_duration", renderer::get_media_duration_command);
  registry.add_task("generate_image_thumbnail", renderer::generate_image_thumbnail_command);
  registry.add_task("get_image_info", renderer::get_image_info_command);
}

}  // namespace tessaline::renderer
