// Drawing into a texture: the viewport is pointed at a texture-sized corner
// of the framebuffer, and that corner is copied into the texture afterwards.
#include "engine/textures/render_target.h"

#include "engine/core/screen.h"
#include "engine/textures/texture_table_internal.h"

#include <GL/gl.h>

int rtt_target = 0;

// The full-window viewport. Without a window there is nothing to point at.
static void rtt_window_viewport(void) {
    if (!screen_surface) return;
    screen_set_viewport(screen_surface->w, screen_surface->h);
}

// The target's record with its GL copy made, or null when it has none and
// none can be made (no RAM surface to build it from, or a failed upload).
static TexRecord *rtt_ready_target(int handle) {
    TexRecord *texture = tex_record(handle);
    if (!texture) return nullptr;
    texture->idle_frames = tex_idle_reset;
    if (texture->flags & TEX_IN_GL) return texture;
    if (!(texture->flags & TEX_IN_RAM) || !tex_upload(handle)) return nullptr;
    return texture;
}

// Binds the target's GL copy and reads its level-0 size. The binding does not
// touch tex_current or the enabled state of 2D texturing.
static void rtt_bind_size(const TexRecord *texture, GLint *width, GLint *height) {
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
}

void rtt_begin(int arg) {
    // The clear covers the whole framebuffer: it comes before any viewport change.
    if (arg & RTT_CLEAR) {
        glClearColor(0.33f, 0.33f, 0.33f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    int handle = arg & 0xFFFF;
    const TexRecord *texture = handle ? rtt_ready_target(handle) : nullptr;
    if (!texture) {
        rtt_target = 0;
        rtt_window_viewport();
        return;
    }
    rtt_target = handle;
    GLint width = 0, height = 0;
    rtt_bind_size(texture, &width, &height);
    screen_set_viewport(width, height);
}

// The viewport stays as it is; a later rtt_begin(0) returns to the window.
void rtt_end(void) {
    if (!rtt_target) return;
    const TexRecord *texture = rtt_ready_target(rtt_target);
    if (!texture) {
        rtt_target = 0;
        return;
    }
    GLint width = 0, height = 0;
    rtt_bind_size(texture, &width, &height);
    // Texture row 0 receives the framebuffer's bottom row.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
}
