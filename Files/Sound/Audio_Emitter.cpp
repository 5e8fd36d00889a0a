// The listener, emitters, the falloff model and listener masks.

#include <cmath>

#include "Files/Code/Console.h"
#include "Files/Option/Option_Main.h"
#include "Files/State/Runner_Globals.h"
#include "Files/Sound/Audio_Internal.h"
#include "Files/Support/DS_Map.h"

// The one listener the file keeps. Only index 0 is accepted by the listener calls, and each of
// them does nothing, or returns its default, while this is null. Audio_FreeEmitters deletes it and
// sets it back to null.
CAudioListener* g_AudioListener = nullptr;
// The emitter table, indexed by emitter id. Slots can be null after the table grows.
// Audio_EmitterFree only marks a record inactive, so records stay in place and are reused; only
// Audio_FreeEmitters deletes them.
std::vector<CAudioEmitter*> g_AudioEmitters;
// Copied into an emitter record once, when NewEmitter makes it. Changing it later leaves existing
// records, including freed ones that get reused, with the mask they already have.
int g_AudioDefaultListenerMask = 1;

namespace {

// When every record is active, the table grows by this many slots. Only the first new slot gets a
// record. For example, 8 active emitters give a table of 16: slot 8 is made and returned, and
// slots 9 to 15 stay null until a later Audio_EmitterCreate fills them.
constexpr size_t kEmitterGrowth = 8;

// Reads, and so clears, the pending OpenAL error after the source calls. It prints a fixed message
// without the error code.
void CheckEmitter()
{
    if (alGetError() != AL_NO_ERROR) gMainConsole->Output("Error updating emitter\n");
}

// The format must take the OpenAL error code as its one %d argument.
void CheckListener(const char* format)
{
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) gMainConsole->Output(format, error);
}

// The emitter record of an id, or null under "-noaudio", without the new
// audio system, outside the table and for an empty slot.
CAudioEmitter* Emitter(int id)
{
    if (!Audio_On() || id < 0 || size_t(id) >= g_AudioEmitters.size()) return nullptr;
    return g_AudioEmitters[size_t(id)];
}

// The record takes the listener mask that is the default at this moment and keeps it through later
// frees and reuses.
CAudioEmitter* NewEmitter()
{
    CAudioEmitter* emitter = new CAudioEmitter();
    emitter->listenerMask = g_AudioDefaultListenerMask;
    return emitter;
}

// Ogg voices count as playing without their source being asked. Paused sources also count, so a
// paused voice stays linked to its emitter and keeps getting position updates.
bool Playing(const CAudioVoice* voice)
{
    if (Audio_VoiceIsOgg(voice)) return true;
    ALint state = Audio_SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// True when the voice's source index falls inside g_AudioSources; a negative index means the voice
// has no source.
bool HasSource(const CAudioVoice* voice)
{
    return voice->sourceIndex >= 0 && size_t(voice->sourceIndex) < g_AudioSources.size();
}

// Clears the voice's flags and its link back to the emitter. It then nulls the emitter's slot
// through the reference, so AddVoice can reuse that slot.
void Forget(CAudioVoice*& slot)
{
    slot->active = false;
    slot->softStop = 0;
    slot->stopping = false;
    slot->emitter = nullptr;
    slot = nullptr;
}

}  // namespace

// --- Listener ----------------------------------------------------------------------------------

void CAudioListener::Update()
{
    // Without a current context no OpenAL call is made. The stored values stay and go out on a
    // later Update.
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, x, y, z);
    CheckListener("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, vx, vy, vz);
    CheckListener("Error setting listener velocity %d\n");
    const ALfloat orientation[6] = {lookX, lookY, lookZ, upX, upY, upZ};
    alListenerfv(AL_ORIENTATION, orientation);
    CheckListener("Error setting listener orientation %d\n");
}

// The gain is stored whether or not the OpenAL call succeeds; no error is checked here.
void CAudioListener::SetGain(float value)
{
    gain = value;
    alListenerf(AL_GAIN, value);
}

// Only stores the position. It reaches OpenAL on the next CAudioListener::Update. The velocity and
// orientation setters below work the same way.
void Audio_ListenerSetPosition(int index, double x, double y, double z)
{
    if (index != 0 || !g_AudioListener) return;
    g_AudioListener->x = float(x);
    g_AudioListener->y = float(y);
    g_AudioListener->z = float(z);
}

void Audio_ListenerSetVelocity(int index, double vx, double vy, double vz)
{
    if (index != 0 || !g_AudioListener) return;
    g_AudioListener->vx = float(vx);
    g_AudioListener->vy = float(vy);
    g_AudioListener->vz = float(vz);
}

void Audio_ListenerSetOrientation(int index, double lookX, double lookY, double lookZ, double upX, double upY,
                                  double upZ)
{
    if (index != 0 || !g_AudioListener) return;
    CAudioListener& l = *g_AudioListener;
    l.lookX = float(lookX), l.lookY = float(lookY), l.lookZ = float(lookZ);
    l.upX = float(upX), l.upY = float(upY), l.upZ = float(upZ);
}

// Returns the id of a new ds_map with the listener's 12 stored values, or -1 for any index other
// than 0 or when there is no listener.
int Audio_ListenerGetData(int index)
{
    if (index != 0 || !g_AudioListener) return -1;
    const CAudioListener& l = *g_AudioListener;
    const DsMapEntry entries[] = {
        {"x", l.x, nullptr},           {"y", l.y, nullptr},           {"z", l.z, nullptr},
        {"vx", l.vx, nullptr},         {"vy", l.vy, nullptr},         {"vz", l.vz, nullptr},
        {"lookat_x", l.lookX, nullptr}, {"lookat_y", l.lookY, nullptr}, {"lookat_z", l.lookZ, nullptr},
        {"up_x", l.upX, nullptr},      {"up_y", l.upY, nullptr},      {"up_z", l.upZ, nullptr},
    };
    return DsMap_CreateFromEntryArray(12, entries);
}

int Audio_GetListenerInfo(int index)
{
    if (index != 0) return -1;
    // Fixed description of the one listener: name "default", mask 1, index 0.
    const DsMapEntry entries[] = {{"name", 0, "default"}, {"mask", 1, nullptr}, {"index", 0, nullptr}};
    return DsMap_CreateFromEntryArray(3, entries);
}

int Audio_GetListenerCount() { return 1; }

void Audio_SetMasterGain(int index, double gain)
{
    if (index != 0 || !Audio_On() || !g_AudioListener) return;
    // A gain that is not a finite number (or none as a float) is refused:
    // the listener keeps the gain it has.
    if (!std::isfinite(float(gain))) return;
    // Zero and negative gains become 0; for example -0.5 sets a gain of 0. The finiteness test is
    // made on the float, so a double too large for a float is refused as well.
    g_AudioListener->SetGain(gain > 0.0 ? float(gain) : 0.0f);
}

double Audio_GetMasterGain(int index) { return index == 0 && g_AudioListener ? g_AudioListener->gain : 0.0; }

void Audio_SetFalloffModel(int model)
{
    // Only g_NoAudio is checked here, not Audio_On.
    if (g_NoAudio) return;
    static const ALenum kModels[] = {
        AL_NONE,           AL_INVERSE_DISTANCE,  AL_INVERSE_DISTANCE_CLAMPED, AL_LINEAR_DISTANCE,
        AL_LINEAR_DISTANCE_CLAMPED, AL_EXPONENT_DISTANCE, AL_EXPONENT_DISTANCE_CLAMPED,
    };
    // The model number indexes kModels, for example 3 selects AL_LINEAR_DISTANCE. Any number
    // outside 0 to 6 leaves the distance model unchanged.
    if (model < 0 || model > 6) {
        gMainConsole->Output("Attempting to set audio falloff to unknown model\n");
        return;
    }
    alDistanceModel(kModels[model]);
}

int Audio_GetListenerMask() { return g_AudioDefaultListenerMask; }

void Audio_SetListenerMask(int mask) { g_AudioDefaultListenerMask = mask; }

int Audio_GetVoiceListenerMask(int voiceId)
{
    // Ids below AUDIO_VOICE_BASE are not voices. They get the default mask 1, as an unknown voice
    // does.
    if (voiceId < AUDIO_VOICE_BASE || !Audio_On()) return 1;
    const CAudioVoice* voice = Audio_FindVoice(voiceId);
    return voice ? voice->listenerMask : 1;
}

void Audio_SetVoiceListenerMask(int voiceId, int mask)
{
    if (voiceId < AUDIO_VOICE_BASE || !Audio_On()) return;
    CAudioVoice* voice = Audio_FindVoice(voiceId);
    if (!voice) return;
    voice->listenerMask = mask;
    // The mask is stored on the voice and also pushed to its source, so the two agree.
    QKOpenAL_SetSourceMask(Audio_VoiceSource(voice), uint32_t(mask));
}

// --- Emitter records -------------------------------------------------------------------------------

void CAudioEmitter::AddVoice(CAudioVoice* voice)
{
    // The voice takes the emitter's mask, replacing its own. It goes into the first slot that is
    // null or holds an inactive voice; the vector grows only when there is no such slot.
    voice->emitter = this;
    voice->listenerMask = listenerMask;
    for (CAudioVoice*& slot : voices) {
        if (!slot || !slot->active) {
            slot = voice;
            return;
        }
    }
    voices.push_back(voice);
}

void CAudioEmitter::RemoveVoice(CAudioVoice* voice)
{
    // Clears only the first slot that matches. The voice's emitter link is cleared even when no
    // slot holds it.
    for (CAudioVoice*& slot : voices) {
        if (slot == voice) {
            slot = nullptr;
            break;
        }
    }
    voice->emitter = nullptr;
}

int Audio_EmitterCreate()
{
    // Returns -1 when audio is off. Otherwise the first inactive record is reused before the table
    // grows.
    if (!Audio_On()) return -1;
    for (size_t i = 0; i < g_AudioEmitters.size(); ++i) {
        CAudioEmitter*& emitter = g_AudioEmitters[i];
        // Null slots left by growth get their record here, when the scan reaches them.
        if (!emitter) emitter = NewEmitter();
        if (!emitter->active) {
            // A freed emitter comes back with the settings it had.
            emitter->active = true;
            return int(i);
        }
    }
    size_t first = g_AudioEmitters.size();
    g_AudioEmitters.resize(first + kEmitterGrowth, nullptr);
    g_AudioEmitters[first] = NewEmitter();
    g_AudioEmitters[first]->active = true;
    return int(first);
}

void Audio_EmitterFree(int id)
{
    CAudioEmitter* emitter = Emitter(id);
    if (!emitter) return;
    // Stopping goes by voice id, which finds only the voices still playing.
    std::vector<int> playing;
    // Only voices that are active, not soft-stopping and hold a source are stopped. The record
    // stays in the table with active false and keeps its position, falloff, gain, pitch and mask.
    for (CAudioVoice* voice : emitter->voices)
        if (voice && voice->active && voice->softStop == 0 && HasSource(voice)) playing.push_back(voice->voiceId);
    for (int voiceId : playing) Audio_StopSound(voiceId);
    emitter->active = false;
}

bool Audio_EmitterExists(int id)
{
    const CAudioEmitter* emitter = Emitter(id);
    return emitter && emitter->active;
}

void Audio_EmitterSetPosition(int id, double x, double y, double z)
{
    // Emitter() does not check active, so the setters also change freed records. Those values
    // carry over when Audio_EmitterCreate reuses the record.
    if (CAudioEmitter* e = Emitter(id)) e->x = float(x), e->y = float(y), e->z = float(z);
}

void Audio_EmitterSetVelocity(int id, double vx, double vy, double vz)
{
    if (CAudioEmitter* e = Emitter(id)) e->vx = float(vx), e->vy = float(vy), e->vz = float(vz);
}

// Writes zeros for an unknown id. All three pointers must be non-null.
void Audio_EmitterGetPosition(int id, float* x, float* y, float* z)
{
    const CAudioEmitter* e = Emitter(id);
    *x = e ? e->x : 0.0f;
    *y = e ? e->y : 0.0f;
    *z = e ? e->z : 0.0f;
}

void Audio_EmitterGetVelocity(int id, float* vx, float* vy, float* vz)
{
    const CAudioEmitter* e = Emitter(id);
    *vx = e ? e->vx : 0.0f;
    *vy = e ? e->vy : 0.0f;
    *vz = e ? e->vz : 0.0f;
}

// The values are stored and pushed at once to the source of each active voice that Playing reports
// as playing.
void Audio_EmitterSetFalloff(int id, double reference, double maximum, double factor)
{
    CAudioEmitter* e = Emitter(id);
    if (!e) return;
    e->falloffRef = float(reference);
    e->falloffMax = float(maximum);
    e->falloffFactor = float(factor);
    for (CAudioVoice* voice : e->voices) {
        if (!voice || !voice->active || !Playing(voice)) continue;
        const ALuint source = Audio_VoiceSource(voice);
        alSourcef(source, AL_MAX_DISTANCE, e->falloffMax);
        alSourcef(source, AL_REFERENCE_DISTANCE, e->falloffRef);
        alSourcef(source, AL_ROLLOFF_FACTOR, e->falloffFactor);
        CheckEmitter();
    }
}

void Audio_EmitterSetGain(int id, double gain)
{
    CAudioEmitter* e = Emitter(id);
    // The gain is only stored. Audio_ApplyVoiceGain multiplies it in when a voice's gain is next
    // applied. Negative or non-finite gains are ignored.
    if (e && gain >= 0.0 && std::isfinite(float(gain))) e->gain = float(gain);
}

double Audio_EmitterGetGain(int id)
{
    const CAudioEmitter* e = Emitter(id);
    return e ? e->gain : 0.0;
}

void Audio_EmitterSetPitch(int id, double pitch)
{
    CAudioEmitter* e = Emitter(id);
    // A negative pitch is ignored; zero is accepted. Each eligible source gets the emitter pitch
    // times its sound's pitch, for example 2.0 × 0.5 = 1.0. Voices whose sound cannot be resolved
    // keep their source pitch.
    if (!e || pitch < 0.0) return;
    e->pitch = float(pitch);
    for (CAudioVoice* voice : e->voices) {
        if (!voice || !voice->active || voice->softStop != 0 || !HasSource(voice)) continue;
        const CAudioSound* sound = Audio_ResolveSound(voice->soundId);
        if (sound) alSourcef(Audio_VoiceSource(voice), AL_PITCH, e->pitch * sound->pitch);
    }
}

double Audio_EmitterGetPitch(int id)
{
    const CAudioEmitter* e = Emitter(id);
    // An unknown emitter reports pitch 1.0.
    return e ? e->pitch : 1.0;
}

int Audio_EmitterGetListenerMask(int id)
{
    const CAudioEmitter* e = Emitter(id);
    return e ? e->listenerMask : 1;
}

void Audio_EmitterSetListenerMask(int id, int mask)
{
    // Only stored. Voices already added keep the mask they copied in AddVoice.
    if (CAudioEmitter* e = Emitter(id)) e->listenerMask = mask;
}

// --- The tick's emitter pass and teardown -------------------------------------------------------

void Audio_UpdateEmitters()
{
    // Runs each tick over active emitters only. Voices that are inactive or no longer playing are
    // dropped from their slots. The rest have the emitter's position and velocity copied to their
    // sources.
    for (CAudioEmitter* e : g_AudioEmitters) {
        if (!e || !e->active) continue;
        for (CAudioVoice*& voice : e->voices) {
            if (!voice) continue;
            if (!voice->active || !Playing(voice)) {
                Forget(voice);
                continue;
            }
            const ALuint source = Audio_VoiceSource(voice);
            alSource3f(source, AL_POSITION, e->x, e->y, e->z);
            alSource3f(source, AL_VELOCITY, e->vx, e->vy, e->vz);
            CheckEmitter();
        }
    }
}

// Unlinks every voice from every record, active or not, and nulls the slots. The voice vectors
// keep their length.
void Audio_ClearEmitterVoices()
{
    for (CAudioEmitter* e : g_AudioEmitters) {
        if (!e) continue;
        for (CAudioVoice*& voice : e->voices) {
            if (voice) voice->emitter = nullptr;
            voice = nullptr;
        }
    }
}

void Audio_FreeEmitters()
{
    // Voices are unlinked before the records are deleted, so no voice is left pointing at a
    // deleted emitter.
    Audio_ClearEmitterVoices();
    for (CAudioEmitter* e : g_AudioEmitters) delete e;
    g_AudioEmitters.clear();
    delete g_AudioListener;
    g_AudioListener = nullptr;
}
