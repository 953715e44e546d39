#version 410 core
// Vertex shader of every framework pass that has its own program: the quad's coordinate as uv.
layout(location = 0) in vec4 vPosition;
layout(location = 1) in vec2 vUV;
out vec2 uv;
void main()
{
    gl_Position = vPosition;
    uv = vUV;
}
