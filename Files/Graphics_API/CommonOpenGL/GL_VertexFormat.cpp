#include "Files/Graphics_API/CommonOpenGL/GL_VertexFormat.h"

// Stand-in until vertex formats land: no format exists yet.
VertexFormat* GR_VertexFormat_Get(int32_t) { return nullptr; }
