#pragma once
// The splash image and the full-view blits of the game view: "splash.png"
// from the bundle's resources becomes a GL texture when the view sets up its
// context; the view draws it stretched over the whole view once, and
// proportionally (aspect kept, centred, black bars) in the splash frames.
//
// Both blits draw through one small GLSL program of their own (made on first
// use) and put back the program, the texture binding and the vertex arrays
// that were in use, so the renderer's own GL state is left as it was.  They
// need the view's context current.

#include <cstdint>

class QKGLView;

// The pixel size of an image and its GL texture name (0: none).
struct _tTexture {
    int32_t width;
    int32_t height;
    uint32_t tid;
};

// A rectangle in clip space (-1 .. 1, y up).
struct QKClipRect {
    float left, top, right, bottom;
};

class QKOpenGLUtility {
public:
    // Loads the named file of the bundle's resources into a new texture
    // (linear filtering).  A missing or undecodable file leaves a texture of
    // 0 x 0 and no name, which the blits do not draw.  Always true.
    static bool loadTextureFile(const char* name, _tTexture* out);
    // The same from a full path.
    static bool loadTextureFromPath(const char* path, _tTexture* out);
    // Deletes the texture and zeroes the record.
    static void freeTexture(_tTexture* texture);

    // Stretched over the view's whole drawable area.
    static void renderFullScreen(const _tTexture& texture, QKGLView* view);
    // Aspect kept and centred in the view.
    static void renderFullScreenProportional(const _tTexture& texture, QKGLView* view);

    // Where the proportional blit puts an image of w x h in a view of
    // viewW x viewH (points): the full width with bands above and below when
    // the image is wider than the view, the full height with bands at the
    // sides when it is narrower, the whole view when the aspects match.
    static QKClipRect proportionalRect(float imageW, float imageH, float viewW, float viewH);

    // Forgets the blit program (the context that held it is going away).
    static void releaseProgram();
};
