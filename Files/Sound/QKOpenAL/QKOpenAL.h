#pragma once
// The runner's own OpenAL layer: one output device, one context with its
// sources, buffers and listener, a software mixer that runs on the audio
// output's callback thread, and one capture device.  Only the entry points
// declared here exist; they keep the usual OpenAL 1.1 names, signatures and
// enumeration values so that callers read as ordinary OpenAL code.
//
// Differences that callers rely on:
// - alGetError always answers AL_NO_ERROR; errors are only recorded in the
//   context (QKOpenAL_TakeRecordedError lets tests read them).
// - alBufferData keeps the caller's pointer: the samples must stay alive and
//   unchanged while the buffer refers to them.
// - Every AL call takes the context's recursive "ALC" lock for its duration,
//   so calls from any thread are atomic with respect to the mixer.

#include <cstdint>

typedef char ALboolean;
typedef char ALchar;
typedef int ALint;
typedef unsigned int ALuint;
typedef int ALsizei;
typedef int ALenum;
typedef float ALfloat;
typedef void ALvoid;

typedef char ALCboolean;
typedef char ALCchar;
typedef int ALCint;
typedef unsigned int ALCuint;
typedef int ALCsizei;
typedef int ALCenum;
typedef void ALCvoid;

struct ALCdevice_struct;
typedef ALCdevice_struct ALCdevice;
struct ALCcontext;
struct ALsource;
struct ALbuffer;

// ---------------------------------------------------------------------------
// Enumerations

constexpr ALenum AL_NONE = 0;
constexpr ALboolean AL_FALSE = 0;
constexpr ALboolean AL_TRUE = 1;
constexpr ALenum AL_NO_ERROR = 0;

constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_UNDETERMINED = 0x1030;

constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;

constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;

constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;
constexpr ALenum AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALenum AL_LINEAR_DISTANCE = 0xD003;
constexpr ALenum AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALenum AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALenum AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;

// Sample formats: the standard ones and the multi-channel, float and double
// extension values.
constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE_EXT = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE_EXT = 0x10013;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_REAR8 = 0x1207;
constexpr ALenum AL_FORMAT_REAR16 = 0x1208;
constexpr ALenum AL_FORMAT_REAR32 = 0x1209;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;

constexpr ALCboolean ALC_FALSE = 0;
constexpr ALCboolean ALC_TRUE = 1;
constexpr ALCenum ALC_NO_ERROR = 0;
constexpr ALCenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALCenum ALC_CAPTURE_SAMPLES = 0x312;
constexpr ALCenum ALC_DEVICE_SPECIFIER = 0x1005;

// ---------------------------------------------------------------------------
// Devices and contexts

ALCdevice* alcOpenDevice(const ALCchar* deviceName);
ALCboolean alcCloseDevice(ALCdevice* device);
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes);
ALCboolean alcMakeContextCurrent(ALCcontext* context);
void alcDestroyContext(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice* alcGetContextsDevice(ALCcontext* context);
ALCenum alcGetError(ALCdevice* device);
const ALCchar* alcGetString(ALCdevice* device, ALCenum parameter);
void alcGetIntegerv(ALCdevice* device, ALCenum parameter, ALCsizei size, ALCint* values);

// Capture: one capture device, recording 16-bit mono at 16000 Hz whatever
// the arguments ask for.
ALCdevice* alcCaptureOpenDevice(const ALCchar* deviceName, ALCuint frequency, ALCenum format, ALCsizei bufferSize);
ALCboolean alcCaptureCloseDevice(ALCdevice* device);
void alcCaptureStart(ALCdevice* device);
void alcCaptureStop(ALCdevice* device);
void alcCaptureSamples(ALCdevice* device, ALCvoid* destination, ALCsizei samples);

// ---------------------------------------------------------------------------
// Errors, global state and the listener

ALenum alGetError();
void alDistanceModel(ALenum model);

void alListenerf(ALenum parameter, ALfloat value);
void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum parameter, const ALfloat* values);

// ---------------------------------------------------------------------------
// Buffers

void alGenBuffers(ALsizei n, ALuint* names);
void alDeleteBuffers(ALsizei n, const ALuint* names);
ALboolean alIsBuffer(ALuint name);
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);
void alGetBufferi(ALuint buffer, ALenum parameter, ALint* value);
// The label the debug overlay shows for the buffer (copied).
void QKOpenAL_SetBufferName(ALuint buffer, const char* text);

// Channels and bytes per sample of a format; 0 for formats not in the table.
int QKOpenAL_FormatChannels(ALenum format);
int QKOpenAL_FormatBytes(ALenum format);

// ---------------------------------------------------------------------------
// Sources

void alGenSources(ALsizei n, ALuint* names);
void alDeleteSources(ALsizei n, const ALuint* names);
void alSourcef(ALuint source, ALenum parameter, ALfloat value);
void alSource3f(ALuint source, ALenum parameter, ALfloat x, ALfloat y, ALfloat z);
void alSourcei(ALuint source, ALenum parameter, ALint value);
void alGetSourcef(ALuint source, ALenum parameter, ALfloat* result);
void alGetSourcei(ALuint source, ALenum parameter, ALint* result);
void alSourcePlay(ALuint source);
void alSourcePlayv(ALsizei n, const ALuint* names);
void alSourceStop(ALuint source);
void alSourcePause(ALuint source);
void alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint* buffers);
void alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint* names);
// The listener mask that the next alSourcePlay gives its source.
void QKOpenAL_SetPlayMask(uint32_t mask);
// Changes a source's listener mask at once (for a source already playing).
void QKOpenAL_SetSourceMask(ALuint source, uint32_t mask);

// ---------------------------------------------------------------------------
// Mixer clock.  The audio engine's tick seeds the last mix time once (while it
// is 0) and sets the tick time every frame; alSourcePlay stamps a starting
// source with the tick time so that the mixer can place its first frame
// part-way into the next block.  Both are microseconds of Clock_Now.

int64_t QKOpenAL_GetLastMixTime();
void QKOpenAL_SetLastMixTime(int64_t microseconds);
int64_t QKOpenAL_GetTickTime();
void QKOpenAL_SetTickTime(int64_t microseconds);

// ---------------------------------------------------------------------------
// Diagnostics

// Draws the table of playing sources with the runner's debug overlay text
// (called by the frame end while the audio overlay flag 16 is set).
void QKOpenAL_DrawDebug();

// The error the last failing AL call recorded in the current context
// (AL_NO_ERROR when none or without a context), and clears it.  alGetError
// never reports it; this is for tests and diagnostics.
ALenum QKOpenAL_TakeRecordedError();
