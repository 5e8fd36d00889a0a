#pragma once
// Drawing the current room: the whole frame (DrawRoom: the application
// surface, Pre-Draw, every visible view or the whole room, Post-Draw, the
// surface on the window, the GUI events and the cursor), the content seen
// through one view (DrawTheRoom), the draw-event dispatch, the layer
// elements, tilemaps and tiles, and the window-space transforms of the GUI.
//
// Everything is drawn highest depth first: a smaller depth is drawn later
// and so is seen in front.  Rooms without layers draw in the legacy order:
// backgrounds; then instances, legacy tiles and particle systems merged by
// depth (on equal depth an instance before particles before a tile); then
// foregrounds.

#include <cstdint>

#include "Files/Graphics/GR_DrawState.h"

class CBackground;
class CLayer;
class CRoom;
struct CLayerElement;
struct CLayerTilemapElement;
struct GLTexture;
struct Matrix44;

// --- The frame ------------------------------------------------------------------------------------
// One whole frame of the current room (nothing without one).
void DrawRoom();
// Frames DrawRoom has drawn since the start.
int Room_DrawCount();
// Whether the instance passes write plain sprite quads straight into the
// batch (on) or draw every instance through the general sprite draw; both
// give the same vertices (tests compare them).
void Room_DrawPlainSpritesDirectly(bool on);
// Follows the views' objects (cameras in layer mode), fills the view map
// and sets the port scales.
void Room_UpdateViews();
// Layer mode: points the default camera at a room rectangle and applies it.
void View_SetDrawArea(float x, float y, float width, float height, float angle);
// Room start: the renderer's screen size from the visible views' ports (or
// the room's size), within the display.
void Room_ApplyDisplaySize();
// Puts a surface on the window over (x, y, width, height), keeping the
// surface's aspect when asked; with restoreStates the render states are
// switched off for the copy and applied again afterwards.  A surface of the
// window's size put over all of it with the states off (the frame's own
// copy of the application surface, as a rule) is copied as one blit instead
// of being drawn, when nothing could make the two differ (no shader set, all
// colour channels written).
void ApplicationSurface_Draw(int32_t surface, float x, float y, float width, float height, bool keepAspect,
                             bool restoreStates);
// Tests: the copies ApplicationSurface_Draw made as one blit since the
// start, and whether it may make them (on at the start).
int ApplicationSurface_BlitCount();
// Tests: the clears of the window's colour under the application surface
// that the frame made since the start (none where the surface's copy
// replaces the whole window's colour anyway).
int ApplicationSurface_WindowColourClears();
void ApplicationSurface_AllowBlit(bool allowed);
// The GUI matrix, its inverse, scales and offsets for the window's size and
// the display GUI settings.
void GUI_BuildTransform(Matrix44* matrix, Matrix44* inverse, float* scaleX, float* scaleY, float* offsetX,
                        float* offsetY);
// The whole window as the target of the GUI events: viewport, projection,
// the GUI matrix as the view and the GUI rectangle as the view bounds.
void GR_SetWindowProjection();
// GR_SetWindowProjection without touching the viewport and projection.
void Display_ApplyGUITransform();
// Six vertices (x, y, z, colour) of a 64 x 64 white quad centred on (x, y).
void Debug_MakeMarkerQuad(float x, float y, float alpha, float out[6][4]);

// --- Room content ---------------------------------------------------------------------------------
// The current room through the current view.
void DrawTheRoom(const GRViewRect& rect);
// Raises a draw event on the room's instances in drawing order (through the
// layers when the room has some).
void DrawEvent_Perform(const GRViewRect& rect, int type, int number);
// The same, clearing the target with the window colour just before the
// first handler runs when `clear`; whether it cleared.
bool DrawEvent_PerformClearing(const GRViewRect& rect, int type, int number, bool clear);
// A layer's begin or end script (nothing for -1) with the layer as the
// current event object.
void Layer_RunScript(int32_t layerId, int32_t script, int type, int number);
void Room_DrawLayers(const GRViewRect& rect);
void Room_DrawMerged(const GRViewRect& rect);
void Room_DrawInstancesAndParticles(const GRViewRect& rect);
void Room_DrawInstances(const GRViewRect& rect);
void Layer_DrawBackground(const GRViewRect& rect, CLayer* layer, CLayerElement* element);
void Layer_DrawInstance(const GRViewRect& rect, CLayer* layer, CLayerElement* element);
void Layer_DrawOldTilemap(const GRViewRect& rect, CLayer* layer, CLayerElement* element);
void Layer_DrawTile(const GRViewRect& rect, CLayer* layer, CLayerElement* element);
void Layer_DrawSprite(CLayer* layer, CLayerElement* element);
void Layer_DrawParticleSystem(CLayerElement* element);
// A tilemap: at the layer's position and the current drawing depth, or
// without a layer at (x, y) and `depth`.  Simple tile sets visit only the
// cells that can meet the view rectangle.
void Tilemap_Draw(const GRViewRect& rect, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y,
                  float depth);
// One tile word of a tile set at (x, y); a negative frame counts back from
// the tile's last frame.
void Tile_Draw(const GRViewRect& rect, CBackground* tileset, uint32_t tile, int32_t frame, float x, float y,
               float depth);

// Where a tile set's tiles lie on its texture (texture coordinates).
struct TilesetTextureInfo {
    GLTexture* texture;  // null: nothing can be drawn
    float uOrigin, vOrigin;
    float tileU, tileV;      // one tile's size
    float strideU, strideV;  // from one tile to the next
    float scaleX, scaleY;    // stored over full image pixels
    bool simple;             // untrimmed: tiles go straight into the batch
};
TilesetTextureInfo Tileset_GetTextureInfo(const CBackground* tileset);

// shader_set / shader_reset of a layer's shader, unless it is -1.
void Shader_SetIfValid(int32_t shader);
void Shader_ResetIfValid(int32_t shader);

// Moves each of the room's eight backgrounds by its horizontal and vertical
// speed (nothing for a null room).
void Room_ScrollBackgrounds(CRoom* room);
