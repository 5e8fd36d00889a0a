#include "Files/Function/Function_Action.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Common.h"
#include "Files/Base/File_Helpers.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Builtin.h"
#include "Files/Variable/Variable_GameArgs.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_String.h"
#include "Files/Graphics/GR_Device.h"
#include "Files/Graphics/GR_Draw.h"
#include "Files/Graphics/GR_Text.h"
#include "Files/Graphics/GR_Window.h"
#include "Files/IO/IO_Input.h"
#include "Files/Motion/Motion_Plan.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Event.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/State/Run_Globals.h"
#include "Files/Run/Run_Save.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Sound_Hardware.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Values.h"
#include "Files/Support/Support_Various.h"
#include "Files/State/Shell.h"
#include "Files/Debug/Debug_Dialog.h"
#include "Platform/MemoryManager.h"


using namespace BuiltinArgs;

namespace {

// --- State ------------------------------------------------------------------------------------------

constexpr int kSlots = 16;
// Handle of the single particle system that every particle action uses. The value -1 means none
// exists yet; EnsureSystem creates the system on demand.
int32_t g_system = -1;
// Particle type handles indexed by slot 0..15, with -1 marking an empty slot. TypeOf fills a slot
// when an action first touches it.
int32_t g_types[kSlots];
// Emitter handles indexed by slot 0..15, with -1 marking an empty slot. Only
// action_partemit_create fills a slot, and only action_partemit_destroy empties one.
int32_t g_emitters[kSlots];

// The comparison epsilon of the compiled game code.
constexpr double kCompareEpsilon = 1e-10;

// Marks all sixteen type slots and emitter slots empty by assigning -1. It calls no destroy
// function, so whatever the slots held is simply no longer referenced from here.
void EmptySlots()
{
    for (int i = 0; i < kSlots; ++i) g_types[i] = g_emitters[i] = -1;
}

// --- Argument readers -------------------------------------------------------------------------------



// A position argument pair, with the instance's position added while the
// relative flag is set.
void Position(const CInstance* self, const RValue* a, int i, float* x, float* y)
{
    *x = F(a, i);
    *y = F(a, i + 1);
    // The offset is added only when there is an instance; with a null `self` the raw arguments are
    // used. Example: self at (100,50), arguments (10,-5) and the flag set give (110,45).
    if (g_ActionRelative && self) {
        *x += self->i_x;
        *y += self->i_y;
    }
}

// A value that the relative flag adds to.
float Relative(float value, float current) { return g_ActionRelative ? value + current : value; }

// The text of any value with each '#' as a line break (memory-manager block).
struct CaptionText {
    // A null result from String_FromValue is replaced by an empty duplicate, so `text` is never
    // null and the destructor always has a block to free. Passing `hashes` = false (as
    // action_draw_variable does) keeps '#' characters literal.
    explicit CaptionText(const RValue* value, bool hashes = true) : text(String_FromValue(value))
    {
        if (!text) text = String_Duplicate("");
        if (hashes) Text_HashToNewline(text);
    }
    // Copying is deleted so the block is freed exactly once, when the owning object leaves scope.
    ~CaptionText() { MEM_FREE(text); }
    CaptionText(const CaptionText&) = delete;
    CaptionText& operator=(const CaptionText&) = delete;
    char* text;
};

// The integer nearest to v, halves to even.
int32_t Nearest(double v)
{
    // nearbyint rounds in the current rounding mode; under the default mode 2.5 gives 2 and 3.5
    // gives 4. The negated comparison also catches NaN, which is mapped to INT32_MIN along with
    // anything at or below -2^31. Values above INT32_MAX clamp to INT32_MAX.
    double r = std::nearbyint(v);
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (r > 2147483647.0) return INT32_MAX;
    return int32_t(r);
}

// Op 1 means less than, op 2 means greater than, and any other value means exact equality of the
// doubles, with no epsilon.
bool Compare(double stored, double value, int32_t op)
{
    if (op == 1) return stored < value;
    if (op == 2) return stored > value;
    return stored == value;
}

}  // namespace

// --- Relative flag, motion -------------------------------------------------------------------------

BUILTIN(F_ActionNothing)
{
}

// Sets the shared relative flag. It stays in effect for every following action that consults it
// until it is set again.
BUILTIN(F_ActionSetRelative)
{
    GameArgs<1> a(argc, argv);
    g_ActionRelative = B(a, 0);
}

// The sprite is always changed. A scale of 0 or below keeps the instance's current x and y scale;
// a positive scale sets both to the same value.
BUILTIN(F_ActionSetSprite)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    Command_SetSprite(self, I(a, 0));
    float scale = F(a, 1);
    if (scale > 0.0f) {
        self->SetImageScaleX(scale);
        self->SetImageScaleY(scale);
    }
}

// Argument 0 must be a nine-character string in which each '1' marks an allowed choice, one per
// entry of the angle table below. Index 4 stands for stopping.
BUILTIN(F_ActionMove)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    const char* directions = Argument_GetString(a, 0);
    // A null string or any length other than nine is reported, and the instance is left unchanged.
    if (!directions || strlen(directions) != 9) {
        Error_Report("Wrong argument to action_move().", false);
        return;
    }
    // With no '1' in the string, the retry loop below could never finish, so the action returns
    // before touching the speed.
    if (!strchr(directions, '1')) return;
    // The speed is set before the direction is drawn; with the relative flag set, argument 1 is
    // added to the current speed. If the centre is drawn, both direction and speed are overridden
    // to 0.
    self->SetSpeed(Relative(F(a, 1), self->i_speed));
    int32_t index;
    // Redraws until the index lands on a '1'. The check above guarantees at least one exists.
    do {
        index = int32_t(Random_Int(9));
    } while (directions[index] != '1');
    // Maps index to angle: 0→225, 1→270, 2→315, 3→180, 5→0, 6→135, 7→90, 8→45. Entry 4 is never
    // used because the centre is handled separately.
    static const float kDirection[9] = {225.0f, 270.0f, 315.0f, 180.0f, 0.0f, 0.0f, 135.0f, 90.0f, 45.0f};
    if (index == 4) {
        self->SetDirection(0.0f);
        self->SetSpeed(0.0f);
        return;
    }
    self->SetDirection(kDirection[index]);
}

// With the relative flag set, the direction/speed pair goes through AddMotion and is combined with
// the current motion. Otherwise both values replace the current ones.
BUILTIN(F_ActionSetMotion)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    if (g_ActionRelative) {
        self->AddMotion(F(a, 0), F(a, 1));
        return;
    }
    self->SetDirection(F(a, 0));
    self->SetSpeed(F(a, 1));
}

// With the relative flag set, argument 0 is added to the current horizontal speed before going
// through the setter.
BUILTIN(F_ActionSetHspeed)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->SetHspeed(Relative(F(a, 0), self->i_hspeed));
}

BUILTIN(F_ActionSetVspeed)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->SetVspeed(Relative(F(a, 0), self->i_vspeed));
}

// Direction and strength are each made relative on their own. Example: relative gravity (0, 0.5)
// added to a current (270, 0.2) gives (270, 0.7).
BUILTIN(F_ActionSetGravity)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    self->i_gravitydir = Relative(F(a, 0), self->i_gravitydir);
    self->i_gravity = Relative(F(a, 1), self->i_gravity);
}

// Friction is written straight to the field, adding to the current value when the flag is set.
BUILTIN(F_ActionSetFriction)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->i_friction = Relative(F(a, 0), self->i_friction);
}

// The target point takes the relative offset; argument 2 is passed on as the speed.
BUILTIN(F_ActionMovePoint)
{
    if (!self) return;
    GameArgs<3> a(argc, argv);
    float x, y;
    Position(self, a, 0, &x, &y);
    Command_MoveTowardsPoint(self, x, y, F(a, 2));
}

// Jumps straight to the position, with the relative flag treated as an offset from the current
// position.
BUILTIN(F_ActionMoveTo)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    float x, y;
    Position(self, a, 0, &x, &y);
    self->SetPosition(x, y);
}

// Returns the instance to its stored start position; takes no arguments.
BUILTIN(F_ActionMoveStart)
{
    if (self) self->SetPosition(self->i_xstart, self->i_ystart);
}

// action_move_random (hsnap, vsnap): up to 99 random places inside the room
// (the bounding box kept inside it); the first free one is taken.
BUILTIN(F_ActionMoveRandom)
{
    // A room is needed for its width and height, so nothing happens without one.
    if (!self || !Run_Room) return;
    GameArgs<2> a(argc, argv);
    int32_t hsnap = I(a, 0), vsnap = I(a, 1);
    // Without a sprite or mask, x is drawn from 0 upward over the room width and y over the room
    // height.
    int32_t w = Run_Room->m_width, h = Run_Room->m_height;
    int32_t x0 = 0, y0 = 0, xr = w, yr = h;
    if (Sprite_Exists(self->i_spriteindex) || Sprite_Exists(self->i_maskindex)) {
        // A dirty bounding box is recomputed first, so the offsets below use the current sprite,
        // scale and position.
        if (self->i_bbox_dirty) self->Compute_BoundingBox(true);
        const tagQKRECT& box = self->i_bbox;
        // The offsets keep the box inside the room. Example: x = 50, box.left = 40, box.right =
        // 70, room width 200 gives x0 = 10 and xr = (200 + 50 − 70) − 10 = 170. The box's left
        // edge then starts at 0 and its right edge stays within the room.
        x0 = Nearest(double(self->i_x) - box.left);
        y0 = Nearest(double(self->i_y) - box.top);
        xr = Nearest(double(w) + self->i_x - box.right) - x0;
        yr = Nearest(double(h) + self->i_y - box.bottom) - y0;
    }
    // At most 99 candidates are tried; if none is free, the instance keeps its position.
    for (int attempt = 0; attempt < 99; ++attempt) {
        // A range of 0 (a box exactly as wide or high as the room) leaves the
        // start: there is only one place.
        double x = x0 + (xr != 0 ? double(Random_Int(std::abs(xr))) : 0.0);
        // std::abs keeps the bound passed to Random_Int non-negative when the box is larger than
        // the room, which makes xr or yr negative.
        double y = y0 + (yr != 0 ? double(Random_Int(std::abs(yr))) : 0.0);
        // Snapping floors to the grid. Example: hsnap 16 turns x = 37.8 into 32. A snap of 0 or
        // below leaves the value as drawn.
        if (hsnap > 0) x = hsnap * std::floor(x / hsnap);
        if (vsnap > 0) y = vsnap * std::floor(y / vsnap);
        // The instance is moved only when Command_PlaceFree accepts the snapped candidate.
        if (Command_PlaceFree(self, float(x), float(y))) {
            self->SetPosition(float(x), float(y));
            return;
        }
    }
}

// Arguments 0 and 1 are the horizontal and vertical grid sizes handed to Command_MoveSnap.
BUILTIN(F_ActionSnap)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    Command_MoveSnap(self, F(a, 0), F(a, 1));
}

// Mode 0 wraps horizontally, 1 vertically and 2 both. Any other mode passes false for both
// directions.
BUILTIN(F_ActionWrap)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    int32_t mode = I(a, 0);
    self->Wrap(mode == 0 || mode == 2, mode == 1 || mode == 2);
}

// Negated through SetHspeed rather than the field, so whatever the setter derives from hspeed is
// updated as well.
BUILTIN(F_ActionReverseXdir)
{
    if (self) self->SetHspeed(-self->i_hspeed);
}

BUILTIN(F_ActionReverseYdir)
{
    if (self) self->SetVspeed(-self->i_vspeed);
}

// Passes argument 0 and argument 1 as floats and argument 2 as a flag to Command_MoveContact.
BUILTIN(F_ActionMoveContact)
{
    if (!self) return;
    GameArgs<3> a(argc, argv);
    Command_MoveContact(self, F(a, 0), F(a, 1), B(a, 2));
}

// Passes both arguments as flags to Command_MoveBounce.
BUILTIN(F_ActionBounce)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    Command_MoveBounce(self, B(a, 0), B(a, 1));
}

// Argument 0 is the path and argument 1 the speed. Argument 2 goes last to SetPath, and argument 3
// is negated before being passed as the fifth SetPath argument.
BUILTIN(F_ActionPath)
{
    if (!self) return;
    GameArgs<4> a(argc, argv);
    self->SetPath(I(a, 0), F(a, 1), 1.0f, 0.0f, !B(a, 3), I(a, 2));
}

// Sets path -1 with speed 0, using the same fixed third and fourth values as action_path.
BUILTIN(F_ActionPathEnd)
{
    if (self) self->SetPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

// With the relative flag set, argument 0 is added to the current path position.
BUILTIN(F_ActionPathPosition)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->SetPathPosition(Relative(F(a, 0), self->i_pathposition));
}

// With the relative flag set, argument 0 is added to the current path speed.
BUILTIN(F_ActionPathSpeed)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->SetPathSpeed(Relative(F(a, 0), self->i_pathspeed));
}

// The goal point takes the relative offset; argument 2 is the step size and argument 3 a flag.
// TARGET_ALL is fixed.
BUILTIN(F_ActionLinearStep)
{
    if (!self) return;
    GameArgs<4> a(argc, argv);
    float x, y;
    Position(self, a, 0, &x, &y);
    Motion_LinearStep(self, x, y, F(a, 2), TARGET_ALL, B(a, 3));
}

// Same layout as action_linear_step, except the last argument counts as true only when it is above
// 0.
BUILTIN(F_ActionPotentialStep)
{
    if (!self) return;
    GameArgs<4> a(argc, argv);
    float x, y;
    Position(self, a, 0, &x, &y);
    Motion_PotentialStep(self, x, y, F(a, 2), TARGET_ALL, I(a, 3) > 0);
}

// --- Instances ------------------------------------------------------------------------------------

void Action_KillObject(CInstance* instance) { Command_DestroyInstance(instance); }

// Hands `self` to Action_KillObject, which passes it straight to Command_DestroyInstance.
BUILTIN(F_ActionKillObject)
{
    Action_KillObject(self);
}

namespace {

// A new instance with its Create event run; the motion (speed, then
// direction) is set before the event when asked.
void CreateObject(CInstance* self, int32_t object, const RValue* a, int xy, bool motion, float speed,
                  float direction)
{
    // The object is checked before the room, so a missing object is reported even when no room
    // exists. A missing room returns silently.
    if (!Object_Exists(object)) {
        char message[256];
        snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
        Error_Report(message, false);
        return;
    }
    if (!Run_Room) return;
    float x, y;
    // The relative offset comes from the calling instance, not the new one. Argument `xy` is the
    // index of the x argument.
    Position(self, a, xy, &x, &y);
    CInstance* inst = Run_Room->CreateInstance(x, y, object);
    if (!inst) return;
    // Speed is set before direction, and both are set before the Create event, so the event sees
    // this motion and can override it.
    if (motion) {
        inst->SetSpeed(speed);
        inst->SetDirection(direction);
    }
    // The new instance acts as both self and other in its own Create event. `i_created` is set
    // only after the event has run.
    PerformEventForInstance(inst, inst, EVENT_CREATE, 0);
    inst->i_created = true;
}

}  // namespace

// Argument 0 is the object, and arguments 1 and 2 are the position.
BUILTIN(F_ActionCreateObject)
{
    GameArgs<3> a(argc, argv);
    CreateObject(self, I(a, 0), a, 1, false, 0.0f, 0.0f);
}

// Arguments 3 and 4 are the speed and direction applied before the Create event.
BUILTIN(F_ActionCreateObjectMotion)
{
    GameArgs<5> a(argc, argv);
    CreateObject(self, I(a, 0), a, 1, true, F(a, 3), F(a, 4));
}

BUILTIN(F_ActionCreateObjectRandom)
{
    GameArgs<6> a(argc, argv);
    // Arguments 0–3 are the four candidate objects; the position follows at arguments 4 and 5.
    int32_t objects[4] = {I(a, 0), I(a, 1), I(a, 2), I(a, 3)};
    // Existence is checked up front because the draw loop below only ends once it picks an
    // existing object.
    bool any = false;
    for (int32_t o : objects) any = any || Object_Exists(o);
    if (!any) return;
    int32_t pick;
    // Redraws among the four entries until one names an existing object.
    do {
        pick = objects[Random_Int(4)];
    } while (!Object_Exists(pick));
    CreateObject(self, pick, a, 4, false, 0.0f, 0.0f);
}

// Argument 0 is the new object and argument 1 a flag, both passed to Command_ChangeInstance.
BUILTIN(F_ActionChangeObject)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    Command_ChangeInstance(self, I(a, 0), B(a, 1));
}

// With a null `self`, the raw coordinates are used even when the relative flag is set.
BUILTIN(F_ActionKillPosition)
{
    GameArgs<2> a(argc, argv);
    float x, y;
    Position(self, a, 0, &x, &y);
    Command_PositionDestroy(x, y);
}

// --- Appearance -----------------------------------------------------------------------------------

BUILTIN(F_ActionSpriteSet)
{
    // A negative subimage keeps the current frame, while the image speed in argument 2 is always
    // written.
    if (!self) return;
    GameArgs<3> a(argc, argv);
    Command_SetSprite(self, I(a, 0));
    int32_t subimage = I(a, 1);
    if (subimage >= 0) self->i_imageindex = float(subimage);
    self->i_imagespeed = F(a, 2);
}

// Mirror 1 negates the x scale, 2 the y scale and 3 both. Example: scales (2, 1) with mirror 3
// become (-2, -1). Argument 2 is the angle.
BUILTIN(F_ActionSpriteTransform)
{
    if (!self) return;
    GameArgs<4> a(argc, argv);
    float xscale = F(a, 0), yscale = F(a, 1);
    int32_t mirror = I(a, 3);
    if (mirror == 1 || mirror == 3) xscale = -xscale;
    if (mirror == 2 || mirror == 3) yscale = -yscale;
    self->SetImageScaleX(xscale);
    self->SetImageScaleY(yscale);
    self->SetImageAngle(F(a, 2));
}

// The integer colour is reinterpreted as unsigned bits for the blend colour; argument 1 is the
// alpha.
BUILTIN(F_ActionSpriteColour)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    self->i_imageblend = uint32_t(I(a, 0));
    self->i_imagealpha = F(a, 1);
}

// --- Sound ----------------------------------------------------------------------------------------

namespace {
// The option is read on every call, so each sound action picks its path at the moment it runs.
bool NewAudio() { return g_GameOptions.newAudioEngine; }
}  // namespace

// On the new engine, argument 1 becomes 1 or 0 in the third Audio_PlaySimpleSound argument. On the
// old path, a missing sound is reported, and the sound's file plays on its own channel.
BUILTIN(F_ActionSound)
{
    GameArgs<2> a(argc, argv);
    int32_t sound = I(a, 0);
    if (NewAudio()) {
        Audio_PlaySimpleSound(sound, 1.0, B(a, 1) ? 1 : 0);
        return;
    }
    CSound* s = Sound_Get(sound);
    if (!s) {
        Error_Report("Trying to play non-existing sound.", false);
        return;
    }
    SoundChannel_Play(s->fileName, s->GetChannel(), B(a, 1));
}

// Mirrors action_sound: the new engine stops by index, while the old path needs an existing sound
// and stops its file on its channel.
BUILTIN(F_ActionEndSound)
{
    GameArgs<1> a(argc, argv);
    int32_t sound = I(a, 0);
    if (NewAudio()) {
        Audio_StopSound(sound);
        return;
    }
    CSound* s = Sound_Get(sound);
    if (!s) {
        Error_Report("Trying to stop non-existing sound.", false);
        return;
    }
    SoundChannel_Stop(s->fileName, s->GetChannel());
}

// On the old path, a missing sound yields false without an error report.
BUILTIN(F_ActionIfSound)
{
    GameArgs<1> a(argc, argv);
    int32_t sound = I(a, 0);
    if (NewAudio()) {
        SetBool(result, Audio_IsPlaying(sound));
        return;
    }
    CSound* s = Sound_Get(sound);
    SetBool(result, s && SoundChannel_IsPlaying(s->fileName, s->GetChannel()));
}

// --- Rooms and game -------------------------------------------------------------------------------

BUILTIN(F_ActionPreviousRoom)
{
    Command_RoomGotoPrevious();
}
BUILTIN(F_ActionNextRoom)
{
    Command_RoomGotoNext();
}
BUILTIN(F_ActionCurrentRoom)
{
    Command_RoomRestart();
}
BUILTIN(F_ActionAnotherRoom)
{
    GameArgs<1> a(argc, argv);
    Command_RoomGoto(I(a, 0));
}

// True unless the current room is the first one; there is no bound check beyond that comparison.
BUILTIN(F_ActionIfPreviousRoom)
{
    SetBool(result, Current_Room != Room_First());
}
// True unless the current room is the last one.
BUILTIN(F_ActionIfNextRoom)
{
    SetBool(result, Current_Room != Room_Last());
}
BUILTIN(F_ActionEndGame)
{
    Command_EndGame();
}
BUILTIN(F_ActionRestartGame)
{
    Command_RestartGame();
}
// A null file name does nothing and reports nothing; the same applies to loading below.
BUILTIN(F_ActionSaveGame)
{
    GameArgs<1> a(argc, argv);
    const char* file = Argument_GetString(a, 0);
    if (file) Game_SaveToFile(file);
}
BUILTIN(F_ActionLoadGame)
{
    GameArgs<1> a(argc, argv);
    const char* file = Argument_GetString(a, 0);
    if (file) Game_LoadFromFile(file);
}

// --- Alarms and timelines -------------------------------------------------------------------------

BUILTIN(F_ActionSetAlarm)
{
    // Alarm indices outside 0..INSTANCE_ALARM_COUNT−1 are ignored without a report.
    if (!self) return;
    GameArgs<2> a(argc, argv);
    int32_t steps = I(a, 0), alarm = I(a, 1);
    if (alarm < 0 || alarm >= INSTANCE_ALARM_COUNT) return;
    if (g_ActionRelative) {
        int32_t current = self->GetAlarm(alarm);
        // Only a non-negative alarm is added to. Example: relative 5 steps on an alarm at 10 gives
        // 15, but on an alarm at -1 it gives 5.
        if (current >= 0) steps += current;
    }
    self->SetAlarm(alarm, steps);
}

// When argument 1 is set, the room is drawn and the frame ended and restarted before sleeping, so
// the current state is on screen during the pause.
BUILTIN(F_ActionSleep)
{
    GameArgs<2> a(argc, argv);
    if (B(a, 1)) {
        DrawRoom();
        End_Frame(true);
        Start_Frame();
    }
    // Argument 0 is scaled by 1000 and rounded. Example: 0.25 gives Clock_Sleep(250).
    Clock_Sleep(int64_t(std::llround(Argument_GetReal(a, 0) * 1000.0)));
}

// Sets the timeline and position, then always starts it running.
BUILTIN(F_ActionSetTimeline)
{
    if (!self) return;
    GameArgs<2> a(argc, argv);
    self->i_timelineindex = I(a, 0);
    self->i_timelineposition = F(a, 1);
    self->i_timelinerunning = true;
}

BUILTIN(F_ActionSetTimelinePosition)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->i_timelineposition = Relative(F(a, 0), self->i_timelineposition);
}

BUILTIN(F_ActionSetTimelineSpeed)
{
    if (!self) return;
    GameArgs<1> a(argc, argv);
    self->i_timelinespeed = Relative(F(a, 0), self->i_timelinespeed);
}

// The timeline runs only when argument 2 is exactly 0, and loops only when argument 3 is exactly
// 1.
BUILTIN(F_ActionTimelineSet)
{
    if (!self) return;
    GameArgs<4> a(argc, argv);
    self->i_timelineindex = I(a, 0);
    self->i_timelineposition = F(a, 1);
    self->i_timelinerunning = I(a, 2) == 0;
    self->i_timelineloop = I(a, 3) == 1;
}

BUILTIN(F_ActionTimelineStart)
{
    if (self) self->i_timelinerunning = true;
}

BUILTIN(F_ActionTimelinePause)
{
    if (self) self->i_timelinerunning = false;
}

// Stopping rewinds to position 0; pausing above keeps the position.
BUILTIN(F_ActionTimelineStop)
{
    if (!self) return;
    self->i_timelineposition = 0.0f;
    self->i_timelinerunning = false;
}

// --- Messages, files and platform -----------------------------------------------------------------

BUILTIN(F_ActionMessage)
{
    // '#' in the message becomes a line break, and input state is cleared once the dialog returns.
    GameArgs<1> a(argc, argv);
    CaptionText text(&a[0]);
    Mac_ShowMessage(text.text, "OK", "", "");
    IO_Clear();
}

// Only clears input state; no information is shown.
BUILTIN(F_ActionShowInfo)
{
    IO_Clear();
}

BUILTIN(F_ActionShowVideo)
{
    // A null file name is passed as an empty string, so a failure to show it is reported like any
    // other.
    GameArgs<3> a(argc, argv);
    const char* file = Argument_GetString(a, 0);
    if (!Mac_ShowVideo(file ? file : "", B(a, 1), B(a, 2)))
        Error_Report("Video file not found (or name too long).", false);
    IO_Clear();
}

namespace {

// The checks of the replace actions: the resource exists, and the file in
// the save area or the bundle.
bool ReplaceChecks(bool exists, const char* file)
{
    // Resource existence is checked before the file, so only the first failing check is reported.
    if (!exists) {
        Error_Report("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!file || !File_Exists(file)) {
        Error_Report("File does not exist.", false);
        return false;
    }
    return true;
}

}  // namespace

BUILTIN(F_ActionReplaceSprite)
{
    GameArgs<3> a(argc, argv);
    int32_t index = I(a, 0);
    const char* file = Argument_GetString(a, 1);
    const CSprite* s = Sprite_Get(index);
    if (!ReplaceChecks(s != nullptr, file)) return;
    // Only the image count (argument 2) comes from the action; the existing sprite's flags and
    // origin carry over. `s` is dereferenced only after ReplaceChecks has confirmed it is
    // non-null.
    Sprite_Replace(index, file, I(a, 2), s->m_precise, s->m_transparent, s->m_smooth, s->m_preload, s->m_xorigin,
                   s->m_yorigin);
}

BUILTIN(F_ActionReplaceSound)
{
    GameArgs<2> a(argc, argv);
    int32_t index = I(a, 0);
    const char* file = Argument_GetString(a, 1);
    const CSound* s = Sound_Get(index);
    if (!ReplaceChecks(s != nullptr, file)) return;
    // The sound's kind and preload setting carry over from the existing sound.
    Sound_Replace(index, file, s->kind, s->preload);
}

BUILTIN(F_ActionReplaceBackground)
{
    GameArgs<2> a(argc, argv);
    const int32_t index = I(a, 0);
    const char* file = Argument_GetString(a, 1);
    const CBackground* b = Background_Get(index);
    // Both the existence check and a non-null pointer are required before `b` is dereferenced.
    if (!ReplaceChecks(Background_Exists(index) && b != nullptr, file)) return;
    Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

BUILTIN(F_ActionWebpage)
{
    GameArgs<1> a(argc, argv);
    const char* url = Argument_GetString(a, 0);
    // A null string and a failed launch are both reported with the same message.
    if (!url || !Platform_ShellExecute(url, nullptr, nullptr)) Error_Report("Failed to open the webpage.", false);
}

BUILTIN(F_ActionSetCursor)
{
    GameArgs<2> a(argc, argv);
    // Argument 0 becomes the cursor sprite. The system cursor is shown only when argument 1 is
    // above 0, and the window gets 0 for shown or -1 for hidden.
    g_CursorSprite = I(a, 0);
    bool show = I(a, 1) > 0;
    g_GameOptions.showCursor = show;
    GR_Window_SetCursor(show ? 0 : -1);
}

BUILTIN(F_ActionFullscreen)
{
    GameArgs<1> a(argc, argv);
    // Mode 1 forces windowed, mode 2 forces fullscreen, and any other mode toggles the current
    // state.
    int32_t mode = I(a, 0);
    if (mode == 1)
        GR_Window_SetFullscreen(false);
    else if (mode == 2)
        GR_Window_SetFullscreen(true);
    else
        GR_Window_SetFullscreen(!GR_Window_GetFullscreen());
}

BUILTIN(F_ActionSnapshot)
{
    GameArgs<1> a(argc, argv);
    const char* file = Argument_GetString(a, 0);
    // A null file name is skipped silently.
    if (file) Command_ScreenSave(file);
}

BUILTIN(F_ActionEffect)
{
    GameArgs<6> a(argc, argv);
    float x, y;
    // Arguments 1–2 give the position with the relative offset. Argument 5 is passed first as a
    // flag, argument 0 as the kind, and arguments 3 and 4 after the position.
    Position(self, a, 1, &x, &y);
    Effect_Create(B(a, 5), I(a, 0), x, y, I(a, 3), I(a, 4));
}

BUILTIN(F_ActionCdPlay)
{
    // Both arguments are read and discarded; nothing is played. The CD queries below report a
    // fixed present 1 and playing 0.
    GameArgs<2> a(argc, argv);
    (void)I(a, 0);
    (void)I(a, 1);
}

BUILTIN(F_ActionCdPresent)
{
    SetReal(result, 1.0);
}

BUILTIN(F_ActionCdPlaying)
{
    SetReal(result, 0.0);
}

// --- Questions ------------------------------------------------------------------------------------

BUILTIN(F_ActionIfEmpty)
{
    // Arguments are read before the null check; with no instance, `result` is left as it was.
    GameArgs<3> a(argc, argv);
    if (!self) return;
    float x, y;
    Position(self, a, 0, &x, &y);
    // A nonzero argument 2 selects Command_PlaceEmpty; zero selects Command_PlaceFree.
    SetBool(result, I(a, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y));
}

BUILTIN(F_ActionIfCollision)
{
    GameArgs<3> a(argc, argv);
    if (!self) return;
    float x, y;
    Position(self, a, 0, &x, &y);
    // The inverse of action_if_empty with the choice swapped: a nonzero argument 2 negates
    // PlaceFree, while zero negates PlaceEmpty.
    SetBool(result, I(a, 2) != 0 ? !Command_PlaceFree(self, x, y) : !Command_PlaceEmpty(self, x, y));
}

BUILTIN(F_ActionIf)
{
    GameArgs<1> a(argc, argv);
    // The old result is released before copying, so the argument's value and type replace it
    // entirely.
    RValue_Release(result);
    RValue_Copy(result, &a[0]);
}

BUILTIN(F_ActionIfNumber)
{
    GameArgs<3> a(argc, argv);
    // The instance count of object argument 0 is compared with argument 1 using op argument 2 (1
    // less, 2 greater, otherwise equal).
    int32_t n = Command_InstanceNumber(I(a, 0));
    SetBool(result, Compare(n, I(a, 1), I(a, 2)));
}

BUILTIN(F_ActionIfObject)
{
    GameArgs<3> a(argc, argv);
    if (!self) return;
    float x, y;
    Position(self, a, 1, &x, &y);
    // Argument 0 is the object, tested at the position in arguments 1–2.
    SetBool(result, Command_PlaceMeeting(self, I(a, 0), x, y));
}

BUILTIN(F_ActionIfQuestion)
{
    GameArgs<1> a(argc, argv);
    CaptionText text(&a[0]);
    // The window caption is used as the dialog title. Input is cleared before the answer is
    // stored.
    bool yes = ShowQuestionModal(GR_Window_GetCaption(), text.text);
    IO_Clear();
    SetBool(result, yes);
}

BUILTIN(F_ActionIfDice)
{
    GameArgs<1> a(argc, argv);
    double sides = Argument_GetReal(a, 0);
    // A side count of 1 or less, or NaN, yields the real 1 without drawing.
    if (!(sides > 1.0)) {
        SetReal(result, 1.0);
        return;
    }
    // The draw bound is sides × 1000, rounded. Example: 6 sides gives Random_Int(6000), and the
    // result is true when the draw is at most 1000.
    SetBool(result, Random_Int(Nearest(sides * 1000.0)) < 1001);
}

BUILTIN(F_ActionIfMouse)
{
    GameArgs<1> a(argc, argv);
    int32_t button = I(a, 0);
    // For buttons 1–3, true when the button is held or was just released. Any other value is true
    // only when none of the three buttons is held.
    if (button >= 1 && button <= 3) {
        SetBool(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
        return;
    }
    bool held = false;
    for (int32_t b = 1; b <= 3; ++b) held = held || IO_MouseButtonDown(b, 0);
    SetBool(result, !held);
}

BUILTIN(F_ActionIfAligned)
{
    GameArgs<2> a(argc, argv);
    if (!self) return;
    double hsnap = Argument_GetReal(a, 0), vsnap = Argument_GetReal(a, 1);
    auto aligned = [](double v, double snap) {
        if (snap <= 0.0) return true;
        // A snap of 0 or below always counts as aligned. Otherwise the distance to the nearest
        // multiple must be under 0.001. Example: x = 32.0005 with snap 16 is aligned.
        return std::fabs(v - snap * std::nearbyint(v / snap)) < 0.001;
    };
    SetBool(result, aligned(self->i_x, hsnap) && aligned(self->i_y, vsnap));
}

BUILTIN(F_ActionIfVariable)
{
    GameArgs<3> a(argc, argv);
    // CompareValues returns the sign of the comparison using the shared epsilon. Op 1 is <, 2 is
    // >, 3 is <=, 4 is >=, and anything else is equal.
    int c = CompareValues(&a[0], &a[1], kCompareEpsilon);
    int32_t op = I(a, 2);
    bool yes;
    switch (op) {
    case 1: yes = c < 0; break;
    case 2: yes = c > 0; break;
    case 3: yes = c <= 0; break;
    case 4: yes = c >= 0; break;
    default: yes = c == 0; break;
    }
    SetBool(result, yes);
}

// --- Code -----------------------------------------------------------------------------------------

BUILTIN(F_ActionExecuteScript)
{
    GameArgs<6> a(argc, argv);
    const RValue* values = a;
    // The five arguments after the script index are forwarded unchanged, and the script writes
    // `result` directly.
    Resource_ExecuteScript(I(a, 0), self, other, values + 1, 5, result);
}

// Runs the inherited event for the current self and other pair.
BUILTIN(F_ActionInherited) { Event_Inherited(self, other); }

// --- Score, lives, health, caption ----------------------------------------------------------------

namespace {

// The caption and the number drawn at the position.
void DrawCounter(CInstance* self, const RValue* a, int32_t value)
{
    // Arguments 0–1 give the position and argument 2 the caption, with '#' turned into line
    // breaks.
    float x, y;
    Position(self, a, 0, &x, &y);
    CaptionText caption(&a[2]);
    // Sixteen bytes hold any int32 in decimal, including "-2147483648" and its terminator.
    char number[16];
    snprintf(number, sizeof number, "%d", value);
    // The number is appended to the caption. Example: "Score: " and 120 draw "Score: 120". The
    // joined string is freed right after drawing.
    char* text = String_Concat(caption.text, number);
    GR_Text_Draw(x, y, text, -1, -1);
    MEM_FREE(text);
}

}  // namespace

BUILTIN(F_ActionSetScore)
{
    GameArgs<1> a(argc, argv);
    int32_t value = I(a, 0);
    // With the relative flag set, argument 0 is added to the current score.
    g_Score = g_ActionRelative ? g_Score + value : value;
}

BUILTIN(F_ActionIfScore)
{
    GameArgs<2> a(argc, argv);
    // Argument 0 is compared with the score using op argument 1.
    SetBool(result, Compare(g_Score, I(a, 0), I(a, 1)));
}

BUILTIN(F_ActionDrawScore)
{
    GameArgs<3> a(argc, argv);
    DrawCounter(self, a, g_Score);
}

// A 200×200 box centred by integer halves. Example: a 640×480 room gives (220, 140, 420, 340).
void Action_HighscoreBox(int32_t roomWidth, int32_t roomHeight, int32_t box[4])
{
    int32_t cx = roomWidth / 2, cy = roomHeight / 2;
    box[0] = cx - 100;
    box[1] = cy - 100;
    box[2] = cx + 100;
    box[3] = cy + 100;
}

// Registered with eleven arguments, but reads none of them; without a room nothing is drawn.
BUILTIN(F_ActionHighscoreShow)
{
    if (!Run_Room) return;
    int32_t box[4];
    Action_HighscoreBox(Run_Room->m_width, Run_Room->m_height, box);
    Highscore_Draw(box[0], box[1], box[2], box[3]);
}

BUILTIN(F_ActionHighscoreClear)
{
    Highscore_Clear();
}

BUILTIN(F_ActionSetLife)
{
    GameArgs<1> a(argc, argv);
    int32_t before = g_Lives, value = I(a, 0);
    g_Lives = g_ActionRelative ? g_Lives + value : value;
    // The event fires only on crossing from above 0 to 0 or below. Example: 3 → 0 fires it, but 0
    // → -1 does not.
    if (before > 0 && g_Lives <= 0) PerformEventForAll(EVENT_OTHER, 6);
}

BUILTIN(F_ActionIfLife)
{
    GameArgs<2> a(argc, argv);
    SetBool(result, Compare(g_Lives, I(a, 0), I(a, 1)));
}

BUILTIN(F_ActionDrawLife)
{
    GameArgs<3> a(argc, argv);
    DrawCounter(self, a, g_Lives);
}

BUILTIN(F_ActionDrawLifeImages)
{
    GameArgs<3> a(argc, argv);
    CSprite* s = Sprite_Get(I(a, 2));
    // Nothing is drawn when sprite argument 2 does not exist or no lives remain.
    if (!s || g_Lives <= 0) return;
    float x, y;
    Position(self, a, 0, &x, &y);
    // One frame-0 image per life, stepped by the sprite width. Example: 3 lives and width 32 draw
    // at x, x+32 and x+64.
    for (int32_t i = 0; i < g_Lives; ++i)
        SpriteDraw(s, 0, x + float(i) * float(s->m_width), y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

BUILTIN(F_ActionSetHealth)
{
    GameArgs<1> a(argc, argv);
    // In relative mode the sum is computed in float precision and then widened; in absolute mode
    // the double value is stored as read.
    double before = g_Health, value = Argument_GetFloat(a, 0);
    g_Health = g_ActionRelative ? double(float(g_Health) + float(value)) : value;
    // The negated test also treats NaN as not above 0, so falling from positive to 0, below 0 or
    // NaN fires subevent 9.
    if (before > 0.0 && !(g_Health > 0.0)) PerformEventForAll(EVENT_OTHER, 9);
}

BUILTIN(F_ActionIfHealth)
{
    GameArgs<2> a(argc, argv);
    // Health is compared with argument 0 using op argument 1.
    SetBool(result, Compare(g_Health, Argument_GetFloat(a, 0), I(a, 1)));
}

namespace {

// Red goes in the low byte, green in the middle and blue in the high byte. Example: Rgb(0,0,255)
// is 0xFF0000.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r + 256 * g + 65536 * b); }

// Sixteen entries, reached as back − 1 for the back colour and bar − 2 for a single bar colour.
const uint32_t kPalette[16] = {Rgb(0, 0, 0),       Rgb(128, 128, 128), Rgb(192, 192, 192), Rgb(255, 255, 255),
                               Rgb(128, 0, 0),     Rgb(0, 128, 0),     Rgb(128, 128, 0),   Rgb(0, 0, 128),
                               Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(255, 0, 0),     Rgb(0, 255, 0),
                               Rgb(255, 255, 0),   Rgb(0, 0, 255),     Rgb(255, 0, 255),   Rgb(0, 255, 255)};

}  // namespace

BUILTIN(F_ActionDrawHealth)
{
    GameArgs<6> a(argc, argv);
    // Argument 4 picks the back colour and argument 5 the bar colours.
    int32_t back = I(a, 4), bar = I(a, 5);
    // Back colours: 0 none (black), 1..16 the palette.
    uint32_t backColour = back >= 1 && back <= 16 ? kPalette[back - 1] : 0;
    uint32_t bars[3] = {0, 0, 0};
    // Bar 0 gives red, yellow and green; bar 1 gives black, grey and white; bars 2..17 use one
    // palette colour for all three. Any other value leaves all three black.
    if (bar == 0) {
        bars[0] = Rgb(255, 0, 0);
        bars[1] = Rgb(255, 255, 0);
        bars[2] = Rgb(0, 255, 0);
    } else if (bar == 1) {
        bars[0] = Rgb(0, 0, 0);
        bars[1] = Rgb(128, 128, 128);
        bars[2] = Rgb(255, 255, 255);
    } else if (bar >= 2 && bar <= 17) {
        bars[0] = bars[1] = bars[2] = kPalette[bar - 2];
    }
    float x1 = F(a, 0), y1 = F(a, 1), x2 = F(a, 2), y2 = F(a, 3);
    // The same offset Corners applies, done inline so that both corners shift together.
    if (g_ActionRelative && self) {
        x1 += self->i_x;
        x2 += self->i_x;
        y1 += self->i_y;
        y2 += self->i_y;
    }
    // The current health is drawn as the bar's value. Argument 4 is read again as a flag, so any
    // nonzero back choice sets it.
    GR_Draw_HealthBar(x1, y1, x2, y2, float(g_Health), backColour, bars[0], bars[1], bars[2], 0, B(a, 4), true);
}

namespace {
void SetCaption(RefString*& caption, const RValue* value)
{
    // `value` already points at the caption argument, so index 0 reads that argument. A null
    // string becomes an empty caption.
    const char* text = Argument_GetString(value, 0);
    // The old reference is released before the new copy is stored, so the global holds exactly one
    // reference.
    RefString_Release(caption);
    caption = RefString_Copy(text ? text : "");
}
}  // namespace

BUILTIN(F_ActionSetCaption)
{
    GameArgs<6> a(argc, argv);
    const RValue* v = a;
    // Arguments come in pairs of show flag and caption, at 0/1 for score, 2/3 for lives and 4/5
    // for health.
    g_ShowScore = B(v, 0);
    SetCaption(g_pCaptionScore, v + 1);
    g_ShowLives = B(v, 2);
    SetCaption(g_pCaptionLives, v + 3);
    g_ShowHealth = B(v, 4);
    SetCaption(g_pCaptionHealth, v + 5);
    g_ScoreDisplayChosen = true;
}

// --- Particles ------------------------------------------------------------------------------------

namespace {

// Valid slots are 0..kSlots−1, that is 0..15.
bool SlotOk(int32_t slot) { return slot >= 0 && slot < kSlots; }

void EnsureSystem()
{
    // Creates the system on first use and leaves an existing one alone.
    if (g_system == -1) g_system = ParticleSystem_Create();
}

// The particle type of the slot, made (with the system) when empty; -1 for a
// slot outside 0..15, which the actions then leave alone.
int32_t TypeOf(int32_t slot)
{
    // The system is made before the type, so any particle-type action on an empty slot creates
    // both.
    if (!SlotOk(slot)) return -1;
    EnsureSystem();
    if (g_types[slot] == -1) g_types[slot] = ParticleType_Create();
    return g_types[slot];
}

// Unlike TypeOf, this never creates anything; an empty or invalid slot gives -1.
int32_t TypeInSlot(int32_t slot) { return SlotOk(slot) ? g_types[slot] : -1; }

}  // namespace

// Read-only views of the shared particle state for other code, returning -1 for none or an
// out-of-range slot.
int32_t Action_ParticleSystem() { return g_system; }
int32_t Action_ParticleTypeSlot(int32_t slot) { return SlotOk(slot) ? g_types[slot] : -1; }
int32_t Action_EmitterSlot(int32_t slot) { return SlotOk(slot) ? g_emitters[slot] : -1; }

BUILTIN(F_ActionPartsystCreate)
{
    GameArgs<1> a(argc, argv);
    // An existing system is reused: its contents are cleared, its depth is set from argument 0,
    // and all slots are marked empty, so later actions create new types and emitters.
    EnsureSystem();
    ParticleSystem_Clear(g_system);
    ParticleSystem_Depth(g_system, F(a, 0));
    EmptySlots();
}

BUILTIN(F_ActionPartsystDestroy)
{
    // Without a system this does nothing. Afterwards the handle is -1, so the next particle action
    // creates a new system.
    if (g_system == -1) return;
    ParticleSystem_Destroy(g_system);
    g_system = -1;
}

BUILTIN(F_ActionPartsystClear)
{
    // Does nothing when no system exists yet.
    if (g_system != -1) ParticleSystem_ClearParticles(g_system);
}

// A particle-type action of N arguments on the type in slot argument 0.
#define PARTTYPE_ACTION(Name, N, body)                                \
    BUILTIN(Name)                                                     \
    {                                                                 \
        GameArgs<N> a(argc, argv);                                    \
        int32_t type = TypeOf(I(a, 0));                               \
        if (type < 0) return;                                         \
        body;                                                         \
    }

// Each body runs only for a valid slot, whose type TypeOf creates on demand. The old create sets
// shape, size and two colours. Create sets shape, then sprite argument 2 with fixed flags, then
// size. Colour picks Color2 when argument 1 is nonzero and ColorMix when it is zero. Speed negates
// argument 5 as its third value. Secondary looks up step and death types with TypeInSlot, so empty
// slots pass -1.
PARTTYPE_ACTION(F_ActionParttypeCreateOld, 6, {
    ParticleType_Shape(type, I(a, 1));
    ParticleType_Size(type, F(a, 2), F(a, 3), 0.0f, 0.0f);
    ParticleType_Color2(type, I(a, 4), I(a, 5));
})
PARTTYPE_ACTION(F_ActionParttypeCreate, 6, {
    ParticleType_Shape(type, I(a, 1));
    ParticleType_Sprite(type, I(a, 2), true, false, false);
    ParticleType_Size(type, F(a, 3), F(a, 4), F(a, 5), 0.0f);
})
PARTTYPE_ACTION(F_ActionParttypeColour, 6, {
    if (I(a, 1) != 0)
        ParticleType_Color2(type, I(a, 2), I(a, 3));
    else
        ParticleType_ColorMix(type, I(a, 2), I(a, 3));
    ParticleType_Alpha2(type, F(a, 4), F(a, 5));
})
PARTTYPE_ACTION(F_ActionParttypeLife, 3, ParticleType_Life(type, I(a, 1), I(a, 2)))
PARTTYPE_ACTION(F_ActionParttypeSpeed, 6, {
    ParticleType_Speed(type, F(a, 1), F(a, 2), -F(a, 5), 0.0f);
    ParticleType_Direction(type, F(a, 3), F(a, 4), 0.0f, 0.0f);
})
PARTTYPE_ACTION(F_ActionParttypeGravity, 3, ParticleType_Gravity(type, F(a, 1), F(a, 2)))
PARTTYPE_ACTION(F_ActionParttypeSecondary, 5, {
    ParticleType_Step(type, I(a, 2), TypeInSlot(I(a, 1)));
    ParticleType_Death(type, I(a, 4), TypeInSlot(I(a, 3)));
})

BUILTIN(F_ActionPartemitCreate)
{
    GameArgs<6> a(argc, argv);
    int32_t slot = I(a, 0);
    // An emitter is created once per slot. Later calls on the same slot only reset its region: x
    // range in arguments 2–3, y range in 4–5, shape in argument 1.
    if (!SlotOk(slot)) return;
    EnsureSystem();
    if (g_emitters[slot] == -1) g_emitters[slot] = ParticleEmitter_Create(g_system);
    ParticleEmitter_Region(g_system, g_emitters[slot], F(a, 2), F(a, 3), F(a, 4), F(a, 5), I(a, 1), 0);
}

// The slot is emptied with its emitter: a later burst or stream on it asks
// for the emitter to be created again instead of reaching a destroyed one.
BUILTIN(F_ActionPartemitDestroy)
{
    GameArgs<1> a(argc, argv);
    int32_t slot = I(a, 0);
    if (!SlotOk(slot)) return;
    // The system is ensured before the slot is checked, so even a destroy can create an empty
    // system.
    EnsureSystem();
    if (g_emitters[slot] == -1) return;
    ParticleEmitter_Destroy(g_system, g_emitters[slot]);
    g_emitters[slot] = -1;
}

namespace {

void Emit(const RValue* a, void (*emit)(int32_t, int32_t, int32_t, int32_t))
{
    int32_t slot = I(a, 0), typeSlot = I(a, 1);
    // Both the emitter slot (argument 0) and the type slot (argument 1) must be in range. An empty
    // type slot is still passed on as -1.
    if (!SlotOk(slot) || !SlotOk(typeSlot)) return;
    EnsureSystem();
    // Bursting or streaming from a slot without an emitter is reported instead of created.
    // Argument 2 is the particle count passed to `emit`.
    if (g_emitters[slot] == -1) {
        Error_Report("The particle emitter must first be created.", false);
        return;
    }
    emit(g_system, g_emitters[slot], g_types[typeSlot], I(a, 2));
}

}  // namespace

BUILTIN(F_ActionPartemitBurst)
{
    GameArgs<3> a(argc, argv);
    Emit(a, ParticleEmitter_Burst);
}

BUILTIN(F_ActionPartemitStream)
{
    GameArgs<3> a(argc, argv);
    Emit(a, ParticleEmitter_Stream);
}

// --- Drawing --------------------------------------------------------------------------------------

BUILTIN(F_ActionDrawSprite)
{
    GameArgs<4> a(argc, argv);
    int32_t index = I(a, 0);
    // A missing sprite is reported before any position is computed.
    if (!Sprite_Exists(index)) {
        Error_Report("Trying to draw a non-existing sprite.", false);
        return;
    }
    float x, y;
    Position(self, a, 1, &x, &y);
    int32_t subimage = I(a, 3);
    // A negative subimage uses the instance's current image index, truncated toward zero. With no
    // instance, the negative value is passed on.
    if (subimage < 0 && self) subimage = int32_t(self->i_imageindex);
    SpriteDraw(Sprite_Get(index), subimage, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
}

BUILTIN(F_ActionDrawBackground)
{
    GameArgs<4> a(argc, argv);
    CBackground* b = Background_Get(I(a, 0));
    if (!b) {
        Error_Report("Trying to draw a non-existing background.", false);
        return;
    }
    float x, y;
    Position(self, a, 1, &x, &y);
    // Tiling is requested in both directions when argument 3 is above 0. The room size bounds the
    // tiling; without a room, both are 0.
    bool tiled = I(a, 3) > 0;
    float w = Run_Room ? float(Run_Room->m_width) : 0.0f, h = Run_Room ? float(Run_Room->m_height) : 0.0f;
    b->DrawTiled(x, y, 1.0f, 1.0f, tiled, tiled, 0.0f, 0.0f, w, h, 0xFFFFFF, 1.0f);
}

BUILTIN(F_ActionDrawText)
{
    GameArgs<3> a(argc, argv);
    float x, y;
    // Argument 0 is the text and arguments 1–2 the position.
    Position(self, a, 1, &x, &y);
    CaptionText text(&a[0]);
    GR_Text_Draw(x, y, text.text, -1, -1);
}

BUILTIN(F_ActionDrawTextTransformed)
{
    GameArgs<6> a(argc, argv);
    float x, y;
    Position(self, a, 1, &x, &y);
    CaptionText text(&a[0]);
    // Arguments 3, 4 and 5 are passed after the text to GR_Text_DrawTransformed.
    GR_Text_DrawTransformed(x, y, text.text, -1, -1, F(a, 3), F(a, 4), F(a, 5));
}

BUILTIN(F_ActionDrawVariable)
{
    GameArgs<3> a(argc, argv);
    float x, y;
    Position(self, a, 1, &x, &y);
    // The value is drawn without '#' conversion, so hashes appear literally.
    CaptionText text(&a[0], false);
    GR_Text_Draw(x, y, text.text, -1, -1);
}

namespace {

// Both corners of a rectangle-like action with the relative offset.
void Corners(const CInstance* self, const RValue* a, float c[4])
{
    // Both points take the relative offset, so a relative shape moves with the instance without
    // changing its size.
    Position(self, a, 0, &c[0], &c[1]);
    Position(self, a, 2, &c[2], &c[3]);
}

}  // namespace

BUILTIN(F_ActionDrawRectangle)
{
    GameArgs<5> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    // Argument 4 above 0 sets the draw flag.
    GR_Draw_Rectangle(c[0], c[1], c[2], c[3], I(a, 4) > 0);
}

BUILTIN(F_ActionDrawGradientHor)
{
    GameArgs<6> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    uint32_t c1 = uint32_t(I(a, 4)), c2 = uint32_t(I(a, 5));
    // Differs from the vertical gradient only in the order the two colours fill the four corner
    // slots: here c1, c2, c2, c1.
    GR_Draw_RectangleColour(c[0], c[1], c[2], c[3], c1, c2, c2, c1, false);
}

BUILTIN(F_ActionDrawGradientVert)
{
    GameArgs<6> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    uint32_t c1 = uint32_t(I(a, 4)), c2 = uint32_t(I(a, 5));
    // Corner order c1, c1, c2, c2.
    GR_Draw_RectangleColour(c[0], c[1], c[2], c[3], c1, c1, c2, c2, false);
}

BUILTIN(F_ActionDrawEllipse)
{
    GameArgs<5> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    // Argument 4 is read as a flag.
    GR_Draw_Ellipse(c[0], c[1], c[2], c[3], B(a, 4));
}

BUILTIN(F_ActionDrawEllipseGradient)
{
    GameArgs<6> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    GR_Draw_EllipseColour(c[0], c[1], c[2], c[3], uint32_t(I(a, 4)), uint32_t(I(a, 5)), false);
}

BUILTIN(F_ActionDrawLine)
{
    GameArgs<4> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    GR_Draw_Line(c[0], c[1], c[2], c[3]);
}

BUILTIN(F_ActionDrawArrow)
{
    GameArgs<5> a(argc, argv);
    float c[4];
    Corners(self, a, c);
    // Argument 4 is the arrow size.
    GR_Draw_Arrow(c[0], c[1], c[2], c[3], F(a, 4));
}

BUILTIN(F_ActionColour)
{
    GameArgs<1> a(argc, argv);
    GR_Draw_SetColour(uint32_t(I(a, 0)));
}

BUILTIN(F_ActionFont)
{
    GameArgs<2> a(argc, argv);
    // Argument 0 is the font and argument 1 the horizontal alignment.
    GR_Text_SetFont(I(a, 0));
    GR_Text_SetHAlign(I(a, 1));
}

// --- Registration ---------------------------------------------------------------------------------

void InitActionFunctions()
{
    // The particle state is reset before registration, so TypeOf and Emit start from empty slots
    // and no system.
    g_system = -1;
    EmptySlots();
    // Each entry gives an action name, its function and the argument count. Spelling variants
    // share one function, several names map to F_ActionNothing, and action_highscore_show is
    // registered with eleven arguments that it does not read.
    static const BuiltinRegistration kActions[] = {
        {"action_path_old", F_ActionNothing, 3},
        {"action_set_sprite", F_ActionSetSprite, 2},
        {"action_draw_font", F_ActionNothing, 1},
        {"action_draw_font_old", F_ActionNothing, 6},
        {"action_fill_color", F_ActionNothing, 1},
        {"action_fill_colour", F_ActionNothing, 1},
        {"action_line_color", F_ActionNothing, 1},
        {"action_line_colour", F_ActionNothing, 1},
        {"action_highscore", F_ActionNothing, 0},
        {"action_set_relative", F_ActionSetRelative, 1},
        {"action_move", F_ActionMove, 2},
        {"action_set_motion", F_ActionSetMotion, 2},
        {"action_set_hspeed", F_ActionSetHspeed, 1},
        {"action_set_vspeed", F_ActionSetVspeed, 1},
        {"action_set_gravity", F_ActionSetGravity, 2},
        {"action_set_friction", F_ActionSetFriction, 1},
        {"action_move_point", F_ActionMovePoint, 3},
        {"action_move_to", F_ActionMoveTo, 2},
        {"action_move_start", F_ActionMoveStart, 0},
        {"action_move_random", F_ActionMoveRandom, 2},
        {"action_snap", F_ActionSnap, 2},
        {"action_wrap", F_ActionWrap, 1},
        {"action_reverse_xdir", F_ActionReverseXdir, 0},
        {"action_reverse_ydir", F_ActionReverseYdir, 0},
        {"action_move_contact", F_ActionMoveContact, 3},
        {"action_bounce", F_ActionBounce, 2},
        {"action_path", F_ActionPath, 4},
        {"action_path_end", F_ActionPathEnd, 0},
        {"action_path_position", F_ActionPathPosition, 1},
        {"action_path_speed", F_ActionPathSpeed, 1},
        {"action_linear_step", F_ActionLinearStep, 4},
        {"action_potential_step", F_ActionPotentialStep, 4},
        {"action_kill_object", F_ActionKillObject, 0},
        {"action_create_object", F_ActionCreateObject, 3},
        {"action_create_object_motion", F_ActionCreateObjectMotion, 5},
        {"action_create_object_random", F_ActionCreateObjectRandom, 6},
        {"action_change_object", F_ActionChangeObject, 2},
        {"action_kill_position", F_ActionKillPosition, 2},
        {"action_sprite_set", F_ActionSpriteSet, 3},
        {"action_sprite_transform", F_ActionSpriteTransform, 4},
        {"action_sprite_color", F_ActionSpriteColour, 2},
        {"action_sprite_colour", F_ActionSpriteColour, 2},
        {"action_sound", F_ActionSound, 2},
        {"action_end_sound", F_ActionEndSound, 1},
        {"action_if_sound", F_ActionIfSound, 1},
        {"action_another_room", F_ActionAnotherRoom, 1},
        {"action_current_room", F_ActionCurrentRoom, 0},
        {"action_previous_room", F_ActionPreviousRoom, 0},
        {"action_next_room", F_ActionNextRoom, 0},
        {"action_if_previous_room", F_ActionIfPreviousRoom, 0},
        {"action_if_next_room", F_ActionIfNextRoom, 0},
        {"action_set_alarm", F_ActionSetAlarm, 2},
        {"action_sleep", F_ActionSleep, 2},
        {"action_set_timeline", F_ActionSetTimeline, 2},
        {"action_set_timeline_position", F_ActionSetTimelinePosition, 1},
        {"action_set_timeline_speed", F_ActionSetTimelineSpeed, 1},
        {"action_timeline_set", F_ActionTimelineSet, 4},
        {"action_timeline_start", F_ActionTimelineStart, 0},
        {"action_timeline_pause", F_ActionTimelinePause, 0},
        {"action_timeline_stop", F_ActionTimelineStop, 0},
        {"action_message", F_ActionMessage, 1},
        {"action_show_info", F_ActionShowInfo, 0},
        {"action_show_video", F_ActionShowVideo, 3},
        {"action_end_game", F_ActionEndGame, 0},
        {"action_restart_game", F_ActionRestartGame, 0},
        {"action_save_game", F_ActionSaveGame, 1},
        {"action_load_game", F_ActionLoadGame, 1},
        {"action_replace_sprite", F_ActionReplaceSprite, 3},
        {"action_replace_sound", F_ActionReplaceSound, 2},
        {"action_replace_background", F_ActionReplaceBackground, 2},
        {"action_if_empty", F_ActionIfEmpty, 3},
        {"action_if_collision", F_ActionIfCollision, 3},
        {"action_if", F_ActionIf, 1},
        {"action_if_number", F_ActionIfNumber, 3},
        {"action_if_object", F_ActionIfObject, 3},
        {"action_if_question", F_ActionIfQuestion, 1},
        {"action_if_dice", F_ActionIfDice, 1},
        {"action_if_mouse", F_ActionIfMouse, 1},
        {"action_if_aligned", F_ActionIfAligned, 2},
        {"action_execute_script", F_ActionExecuteScript, 6},
        {"action_inherited", F_ActionInherited, 0},
        {"action_if_variable", F_ActionIfVariable, 3},
        {"action_draw_variable", F_ActionDrawVariable, 3},
        {"action_set_score", F_ActionSetScore, 1},
        {"action_if_score", F_ActionIfScore, 2},
        {"action_draw_score", F_ActionDrawScore, 3},
        {"action_highscore_show", F_ActionHighscoreShow, 11},
        {"action_highscore_clear", F_ActionHighscoreClear, 0},
        {"action_set_life", F_ActionSetLife, 1},
        {"action_if_life", F_ActionIfLife, 2},
        {"action_draw_life", F_ActionDrawLife, 3},
        {"action_draw_life_images", F_ActionDrawLifeImages, 3},
        {"action_set_health", F_ActionSetHealth, 1},
        {"action_if_health", F_ActionIfHealth, 2},
        {"action_draw_health", F_ActionDrawHealth, 6},
        {"action_set_caption", F_ActionSetCaption, 6},
        {"action_partsyst_create", F_ActionPartsystCreate, 1},
        {"action_partsyst_destroy", F_ActionPartsystDestroy, 0},
        {"action_partsyst_clear", F_ActionPartsystClear, 0},
        {"action_parttype_create_old", F_ActionParttypeCreateOld, 6},
        {"action_parttype_create", F_ActionParttypeCreate, 6},
        {"action_parttype_color", F_ActionParttypeColour, 6},
        {"action_parttype_colour", F_ActionParttypeColour, 6},
        {"action_parttype_life", F_ActionParttypeLife, 3},
        {"action_parttype_speed", F_ActionParttypeSpeed, 6},
        {"action_parttype_gravity", F_ActionParttypeGravity, 3},
        {"action_parttype_secondary", F_ActionParttypeSecondary, 5},
        {"action_partemit_create", F_ActionPartemitCreate, 6},
        {"action_partemit_destroy", F_ActionPartemitDestroy, 1},
        {"action_partemit_burst", F_ActionPartemitBurst, 3},
        {"action_partemit_stream", F_ActionPartemitStream, 3},
        {"action_cd_play", F_ActionCdPlay, 2},
        {"action_cd_stop", F_ActionNothing, 0},
        {"action_cd_pause", F_ActionNothing, 0},
        {"action_cd_resume", F_ActionNothing, 0},
        {"action_cd_present", F_ActionCdPresent, 0},
        {"action_cd_playing", F_ActionCdPlaying, 0},
        {"action_set_cursor", F_ActionSetCursor, 2},
        {"action_webpage", F_ActionWebpage, 1},
        {"action_draw_sprite", F_ActionDrawSprite, 4},
        {"action_draw_background", F_ActionDrawBackground, 4},
        {"action_draw_text", F_ActionDrawText, 3},
        {"action_draw_text_transformed", F_ActionDrawTextTransformed, 6},
        {"action_draw_rectangle", F_ActionDrawRectangle, 5},
        {"action_draw_gradient_hor", F_ActionDrawGradientHor, 6},
        {"action_draw_gradient_vert", F_ActionDrawGradientVert, 6},
        {"action_draw_ellipse", F_ActionDrawEllipse, 5},
        {"action_draw_ellipse_gradient", F_ActionDrawEllipseGradient, 6},
        {"action_draw_line", F_ActionDrawLine, 4},
        {"action_draw_arrow", F_ActionDrawArrow, 5},
        {"action_color", F_ActionColour, 1},
        {"action_colour", F_ActionColour, 1},
        {"action_font", F_ActionFont, 2},
        {"action_fullscreen", F_ActionFullscreen, 1},
        {"action_snapshot", F_ActionSnapshot, 1},
        {"action_effect", F_ActionEffect, 6},
    };
    // Hands the whole table to the registry in one call.
    Builtin_RegisterAll(kActions);
}
