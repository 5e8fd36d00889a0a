#pragma once
// OpenGL as the renderer uses it: the 2.1 core with GLSL 1.20, plus the
// framebuffer-object and draw-buffer entry points.  The system library exports
// every entry point, so the prototypes are declared directly.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
