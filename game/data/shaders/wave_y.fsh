#version 120
// The vertical wave: the quad is twice the frame's width, and each run of
// f_Segment rows shows the frame moved left or right by a sine of its row,
// f_Amp pixels at most, one wave every f_Wavelength pixels, shifted by f_Phase.
// imageBounds holds the frame's left, top, right and bottom on its page.
uniform sampler2D moldra_BaseTexture;
uniform float imageBounds[8];
uniform float f_numPix;
uniform float f_Amp;
uniform float f_Wavelength;
uniform float f_Phase;
uniform float f_Segment;
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    vec2 lo = vec2(imageBounds[0], imageBounds[1]);
    vec2 hi = vec2(imageBounds[2], imageBounds[3]);
    vec2 t = (v_uv - lo) / max(hi - lo, vec2(1e-6));
    float row = floor(t.y * f_numPix / max(f_Segment, 1.0)) * max(f_Segment, 1.0);
    float shift = f_Amp * sin(6.2831853 * (row + f_Phase) / max(f_Wavelength, 1.0)) / max(f_numPix, 1.0);
    float x = (t.x - 0.25) * 2.0 + shift;
    if (x < 0.0 || x > 1.0) discard;
    gl_FragColor = v_colour * texture2D(moldra_BaseTexture, mix(lo, hi, vec2(x, t.y)));
}
