#version 120
// Grayscale: the texel's brightness in all three channels, its alpha kept.
uniform sampler2D moldra_BaseTexture;
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    vec4 c = v_colour * texture2D(moldra_BaseTexture, v_uv);
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(grey, grey, grey, c.a);
}
