#version 410 core
// Flow terms of the physics step, once per texel: the central differences of the flow signal
// (0.75 soft mask + 0.25 luma) and its change since the previous frame. Every term is linear in
// the field texels, so one bilinear read of this field at a position equals the same terms formed
// there from bilinear reads of the mask field. The field is grown by flowPad (in field uv) on
// every side, so positions up to that far outside the image see the same clamped-edge values.
in vec2 uv;
out vec4 fragColor;
uniform sampler2D fieldTex;  // current mask field
uniform sampler2D physVTex;  // previous physics velocity: the previous signal's parts in b, a
uniform vec2 fieldTexel;
uniform vec2 flowPad;
uniform float dt;

float signalAt(vec2 q)
{
    vec4 f = texture(fieldTex, q);
    return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
    vec2 q = uv * (1.0 + 2.0 * flowPad) - flowPad;
    vec2 ex = vec2(fieldTexel.x, 0.0);
    vec2 ey = vec2(0.0, fieldTexel.y);
    float gx = (signalAt(q + ex) - signalAt(q - ex)) / (2.0 * fieldTexel.x);
    float gy = (signalAt(q + ey) - signalAt(q - ey)) / (2.0 * fieldTexel.y);
    vec4 previous = texture(physVTex, q);
    float t = (signalAt(q) - (0.75 * previous.b + 0.25 * previous.a)) / dt;
    fragColor = vec4(gx, gy, t, 0.0);
}
