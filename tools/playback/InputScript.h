// Input scripts: a readable description of keyboard and mouse input, frame by
// frame, turned into the runner's "-playback" file (one 3034-byte frame per
// game step, the layout of Files/IO/IO_Input.h), so that a recorded run is
// made from a few lines rather than kept as megabytes of frames.
//
// One command per line; '#' starts a comment; names are case-insensitive.
//
//   wait N              emit N frames
//   at N                emit frames until N frames have been emitted (N is
//                       the number of the next frame; frame 0 is the first
//                       step of the game)
//   down KEY...         the keys go down on the next frame (pressed there)
//   up KEY...           the keys go up on the next frame (released there)
//   tap KEY... [for N]  the keys go down, N frames are emitted (default 1),
//                       and the keys go up on the frame after them
//   type "TEXT"         each character is typed on a frame of its own: it
//                       joins keyboard_string and becomes keyboard_lastchar,
//                       and its key (a letter, a digit or space) is tapped
//   clear text          keyboard_string is empty from the next frame on
//   mouse X Y           the pointer moves to (X, Y), window pixels
//   press BUTTON        left, right or middle goes down on the next frame
//   release BUTTON      ... goes up on the next frame
//   wheel up|down       the wheel moves on the next frame
//   repeat N            the lines up to the matching "end" N times (nested
//   end                 up to 16 deep)
//
// Keys: A to Z, 0 to 9, F1 to F12, the runner's key names without "vk_"
// (enter, return, escape, space, backspace, tab, shift, control, alt,
// lshift, rshift, lcontrol, rcontrol, lalt, ralt, left, right, up, down,
// home, end, delete, insert, pageup, pagedown, pause, printscreen,
// numpad0 to numpad9, multiply, add, subtract, decimal, divide), or
// key:N for any code N from 2 to 255.
//
// Every frame written holds the whole input state game code sees in that
// step: held keys stay down from frame to frame, "pressed" and "released"
// are set only on the frame where the change happens, keyboard_key is the
// last key that went down while it is held, keyboard_lastkey the last key
// that went down.  Frames are written as they are made; a script may not
// emit more than InputScript::kMaxFrames frames.

#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace InputScript {

constexpr int kFrameSize = 3034;
constexpr int kKeyboardStringMax = 1024;  // characters
// One hour of frames at 60 steps a second.
constexpr int64_t kMaxFrames = 60 * 60 * 60;
constexpr int kMaxRepeatDepth = 16;

// The input state of one frame (device 0 of the mouse only).
struct Frame {
    uint16_t lastChar = 0;
    std::vector<uint16_t> text;  // keyboard_string, without the terminator
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    uint8_t down[256] = {};
    uint8_t released[256] = {};
    uint8_t pressed[256] = {};
    uint8_t mouseDown[3] = {};
    uint8_t mouseReleased[3] = {};
    uint8_t mousePressed[3] = {};
    uint8_t wheelUp = 0;
    uint8_t wheelDown = 0;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
};

// The 3034 bytes of a frame (little-endian, as the runner reads them).
std::vector<uint8_t> Encode(const Frame& frame);
// The frame held in 3034 bytes; false when there are fewer.
bool Decode(const uint8_t* bytes, size_t size, Frame* frame);

// The runner's key number of a key name, or -1.
int KeyCode(const std::string& name);

// Where the frames go: called once per frame, in order.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // false stops the compilation with the sink's error.
    virtual bool Put(const Frame& frame) = 0;
    virtual std::string Error() const { return "the frames could not be written"; }
};

// The frames written to an open file.
class FileSink : public FrameSink {
public:
    explicit FileSink(FILE* file) : m_file(file) {}
    bool Put(const Frame& frame) override;
    std::string Error() const override { return m_error; }

private:
    FILE* m_file;
    std::string m_error;
};

// The frames kept in memory (tests).
class VectorSink : public FrameSink {
public:
    bool Put(const Frame& frame) override
    {
        frames.push_back(frame);
        return true;
    }
    std::vector<Frame> frames;
};

struct Result {
    bool ok = false;
    int64_t frames = 0;   // frames emitted
    std::string error;    // "NAME:LINE: message" when not ok
};

// Compiles the script text (named `name` in messages) into frames.
Result Compile(const std::string& text, const std::string& name, FrameSink& sink);

}  // namespace InputScript
