#version 120
// The vertex stage of the game's shaders: position through the engine's
// world-view-projection matrix, colour and texture coordinate passed on.
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 moldra_Matrices[5];
varying vec4 v_colour;
varying vec2 v_uv;
void main()
{
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
    gl_Position = moldra_Matrices[4] * vec4(in_Position, 1.0);
}
