#version 410 core
// Writes the visible part of the input (uv x maxUV in its storage) into an echo of the history
// ring; the echo's own size does the scaling.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D inputTexture;
uniform vec2 maxUV;
void main()
{
    fragColor = texture(inputTexture, uv * maxUV);
}
