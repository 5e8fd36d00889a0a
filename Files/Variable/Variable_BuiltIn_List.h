/*
 * X-macro lists of the built-in variables. A caller passes one macro for each item kind, and each
 * list expands to those macros applied in order with no separator, so every item macro must end
 * its own statement, as the registration and declaration macros do with a semicolon. Registering
 * from a cleared table gives each item the next index, so "x", the first instance item, gets id 0
 * and "y" id 1. The registration passes its RW macro as RW_SHARED, so "background_colour" becomes
 * an entry of its own, with the id after "background_showcolor", and it calls GV_BackgroundColour
 * and SV_BackgroundColour.
 */
#pragma once
// The built-in variables in their order of registration: this order gives
// every variable its id, which the compiled game receives when it is linked,
// so it never changes.  RW names a variable with a getter GV_<Fn> and a setter
// SV_<Fn>; RO a read-only one (getter only); RW_SHARED a second name that
// shares the getter and setter of an entry listed before it.

// Ids 0..83.
#define VARIABLE_BUILTIN_INSTANCE_LIST(RW, RO)                                                        \
    RW("x", X) RW("y", Y) RW("xprevious", XPrevious) RW("yprevious", YPrevious)                       \
    RW("xstart", XStart) RW("ystart", YStart) RW("hspeed", HSpeed) RW("vspeed", VSpeed)               \
    RW("direction", Direction) RW("speed", Speed) RW("friction", Friction) RW("gravity", Gravity)     \
    RW("gravity_direction", GravityDirection) RO("object_index", ObjectIndex) RO("id", Id)            \
    RW("alarm", Alarm) RW("solid", Solid) RW("visible", Visible) RW("persistent", Persistent)         \
    RW("depth", Depth) RO("bbox_left", BBoxLeft) RO("bbox_right", BBoxRight) RO("bbox_top", BBoxTop) \
    RO("bbox_bottom", BBoxBottom) RW("sprite_index", SpriteIndex) RW("image_index", ImageIndex)       \
    RW("image_single", ImageSingle) RO("image_number", ImageNumber) RO("sprite_width", SpriteWidth)   \
    RO("sprite_height", SpriteHeight) RO("sprite_xoffset", SpriteXOffset)                             \
    RO("sprite_yoffset", SpriteYOffset) RW("image_xscale", ImageXScale)                               \
    RW("image_yscale", ImageYScale) RW("image_angle", ImageAngle) RW("image_alpha", ImageAlpha)       \
    RW("image_blend", ImageBlend) RW("image_speed", ImageSpeed) RW("mask_index", MaskIndex)           \
    RO("path_index", PathIndex) RW("path_position", PathPosition)                                     \
    RW("path_positionprevious", PathPositionPrevious) RW("path_speed", PathSpeed)                     \
    RW("path_scale", PathScale) RW("path_orientation", PathOrientation)                               \
    RW("path_endaction", PathEndAction) RW("timeline_index", TimelineIndex)                           \
    RW("timeline_position", TimelinePosition) RW("timeline_speed", TimelineSpeed)                     \
    RW("timeline_running", TimelineRunning) RW("timeline_loop", TimelineLoop)                         \
    RO("async_load", AsyncLoad) RW("phy_rotation", PhyRotation) RW("phy_position_x", PhyPositionX)    \
    RW("phy_position_y", PhyPositionY) RW("phy_angular_velocity", PhyAngularVelocity)                 \
    RW("phy_linear_velocity_x", PhyLinearVelocityX) RW("phy_linear_velocity_y", PhyLinearVelocityY)   \
    RW("phy_speed_x", PhySpeedX) RW("phy_speed_y", PhySpeedY)                                         \
    RW("phy_angular_damping", PhyAngularDamping) RW("phy_linear_damping", PhyLinearDamping)           \
    RW("phy_bullet", PhyBullet) RW("phy_fixed_rotation", PhyFixedRotation)                            \
    RW("phy_active", PhyActive) RO("phy_mass", PhyMass) RO("phy_inertia", PhyInertia)                 \
    RO("phy_com_x", PhyComX) RO("phy_com_y", PhyComY) RO("phy_speed", PhySpeed)                       \
    RO("phy_dynamic", PhyDynamic) RO("phy_kinematic", PhyKinematic) RO("phy_sleeping", PhySleeping)   \
    RO("phy_position_xprevious", PhyPositionXPrevious)                                                \
    RO("phy_position_yprevious", PhyPositionYPrevious)                                                \
    RO("phy_collision_points", PhyCollisionPoints) RO("phy_collision_x", PhyCollisionX)               \
    RO("phy_collision_y", PhyCollisionY) RO("phy_col_normal_x", PhyColNormalX)                        \
    RO("phy_col_normal_y", PhyColNormalY) RO("display_aa", DisplayAA) RO("delta_time", DeltaTime)     \
    RO("webgl_enabled", WebGLEnabled) RW("layer", Layer)

// Ids 84..200.
#define VARIABLE_BUILTIN_GLOBAL_LIST(RW, RO, RW_SHARED)                                               \
    RO("argument_relative", ArgumentRelative) RW("argument", Argument) RW("argument0", Argument0)     \
    RW("argument1", Argument1) RW("argument2", Argument2) RW("argument3", Argument3)                  \
    RW("argument4", Argument4) RW("argument5", Argument5) RW("argument6", Argument6)                  \
    RW("argument7", Argument7) RW("argument8", Argument8) RW("argument9", Argument9)                  \
    RW("argument10", Argument10) RW("argument11", Argument11) RW("argument12", Argument12)            \
    RW("argument13", Argument13) RW("argument14", Argument14) RW("argument15", Argument15)            \
    RO("argument_count", ArgumentCount) RO("debug_mode", DebugMode)                                   \
    RO("pointer_invalid", PointerInvalid) RO("pointer_null", PointerNull) RO("undefined", Undefined)  \
    RW("room", Room) RO("room_first", RoomFirst) RO("room_last", RoomLast)                            \
    RW("transition_kind", TransitionKind) RW("transition_steps", TransitionSteps)                     \
    RW("score", Score) RW("lives", Lives) RW("health", Health) RO("game_id", GameId)                  \
    RO("game_guid", GameGuid) RO("game_display_name", GameDisplayName)                                \
    RO("game_project_name", GameProjectName) RO("game_save_id", GameSaveId)                           \
    RO("working_directory", WorkingDirectory) RO("temp_directory", TempDirectory)                     \
    RO("program_directory", ProgramDirectory) RO("instance_count", InstanceCount)                     \
    RO("instance_id", InstanceId) RW("room_width", RoomWidth) RW("room_height", RoomHeight)           \
    RW("room_caption", RoomCaption) RW("room_speed", RoomSpeed) RW("room_persistent", RoomPersistent) \
    RW("background_color", BackgroundColour) RW("background_showcolor", BackgroundShowColour)         \
    RW_SHARED("background_colour", BackgroundColour)                                                  \
    RW_SHARED("background_showcolour", BackgroundShowColour)                                          \
    RW("background_visible", BackgroundVisible) RW("background_foreground", BackgroundForeground)     \
    RW("background_index", BackgroundIndex) RW("background_x", BackgroundX)                           \
    RW("background_y", BackgroundY) RO("background_width", BackgroundWidth)                           \
    RO("background_height", BackgroundHeight) RW("background_htiled", BackgroundHTiled)               \
    RW("background_vtiled", BackgroundVTiled) RW("background_xscale", BackgroundXScale)               \
    RW("background_yscale", BackgroundYScale) RW("background_hspeed", BackgroundHSpeed)               \
    RW("background_vspeed", BackgroundVSpeed) RW("background_blend", BackgroundBlend)                 \
    RW("background_alpha", BackgroundAlpha) RW("view_enabled", ViewEnabled)                           \
    RO("view_current", ViewCurrent) RW("view_visible", ViewVisible) RW("view_xview", ViewXView)       \
    RW("view_yview", ViewYView) RW("view_wview", ViewWView) RW("view_hview", ViewHView)               \
    RW("view_xport", ViewXPort) RW("view_yport", ViewYPort) RW("view_wport", ViewWPort)               \
    RW("view_hport", ViewHPort) RW("view_angle", ViewAngle) RW("view_hborder", ViewHBorder)           \
    RW("view_vborder", ViewVBorder) RW("view_hspeed", ViewHSpeed) RW("view_vspeed", ViewVSpeed)       \
    RW("view_object", ViewObject) RW("view_surface_id", ViewSurfaceId) RW("view_camera", ViewCamera)  \
    RO("mouse_x", MouseX) RO("mouse_y", MouseY) RW("mouse_button", MouseButton)                       \
    RW("mouse_lastbutton", MouseLastButton) RW("keyboard_key", KeyboardKey)                           \
    RW("keyboard_lastkey", KeyboardLastKey) RW("keyboard_lastchar", KeyboardLastChar)                 \
    RW("keyboard_string", KeyboardString) RW("cursor_sprite", CursorSprite)                           \
    RW("show_score", ShowScore) RW("show_lives", ShowLives) RW("show_health", ShowHealth)             \
    RW("caption_score", CaptionScore) RW("caption_lives", CaptionLives)                               \
    RW("caption_health", CaptionHealth) RO("fps", Fps) RO("fps_real", FpsReal)                       \
    RO("current_time", CurrentTime) RO("current_year", CurrentYear) RO("current_month", CurrentMonth) \
    RO("current_day", CurrentDay) RO("current_weekday", CurrentWeekday)                               \
    RO("current_hour", CurrentHour) RO("current_minute", CurrentMinute)                               \
    RO("current_second", CurrentSecond) RO("event_type", EventType) RO("event_number", EventNumber)   \
    RO("event_object", EventObject) RO("event_action", EventAction) RO("secure_mode", SecureMode)     \
    RW("error_occurred", ErrorOccurred) RW("error_last", ErrorLast)                                   \
    RO("application_surface", ApplicationSurface)

// Ids 201..206, registered by the platform services at the end of the global
// registration (Kesh_Functions_Variables).
#define VARIABLE_BUILTIN_PLATFORM_LIST(RW, RO)                                                        \
    RO("os_type", OsType) RO("os_device", OsDevice) RO("os_version", OsVersion)                       \
    RO("os_browser", OsBrowser) RO("browser_width", BrowserWidth) RO("browser_height", BrowserHeight)

// Declarations of the accessors a list names.
#define VARIABLE_BUILTIN_DECLARE_RW(name, Fn)                       \
    bool GV_##Fn(CInstance* instance, int32_t index, RValue* out); \
    bool SV_##Fn(CInstance* instance, int32_t index, RValue* value);
// The declaration macros take the same arguments as the list item macros and ignore the name, so
// passing them to a list declares the accessors that list names. For example, RO("id", Id) expands
// to a prototype of GV_Id, and RW("x", X) expands to prototypes of GV_X and SV_X. If the RW_SHARED
// items are given the RW form, they repeat prototypes that were already declared, and C++ accepts
// a repeated function declaration.
#define VARIABLE_BUILTIN_DECLARE_RO(name, Fn) bool GV_##Fn(CInstance* instance, int32_t index, RValue* out);
