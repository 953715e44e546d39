// The effect target into the host's viewport as valid premultiplied colour; its linear filter
// upscales a render-scaled target.
uniform sampler2D fxTex;
out vec4 fragColor;

void main()
{
    vec4 f = texture(fxTex, uv);
    float a = clamp(f.a, 0.0, 1.0);
    fragColor = vec4(clamp(f.rgb, 0.0, a), a);
}
