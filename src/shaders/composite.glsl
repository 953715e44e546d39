#version 410 core
// Upscales the render-scale target into the host's framebuffer; the target's linear filter does
// the work.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D src;
void main()
{
    fragColor = texture(src, uv);
}
