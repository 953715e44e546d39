#version 410 core
// The yardstick: one texture read per output pixel.
uniform sampler2D src;
in vec2 uv;
out vec4 colour;

void main()
{
    colour = texture(src, uv);
}
