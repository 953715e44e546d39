// One fragment per piece (x) and row of its look (y).
out vec4 fragColor;

void main() { fragColor = lookRow(lookOf(int(gl_FragCoord.x)), int(gl_FragCoord.y)); }
