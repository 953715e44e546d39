#version 410 core
// Writes the visible part of the input (uv x maxUV in its storage) into an echo of the history
// ring; the echo's own size does the scaling. Reads stay half a texel inside the image, so a
// storage larger than the image never bleeds in.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
void main()
{
    vec2 inside = 0.5 / vec2(textureSize(inputTexture, 0));
    fragColor = texture(inputTexture, clamp(uv * maxUV, inside, maxUV - inside));
}
