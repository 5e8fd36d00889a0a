// The listener calls and the per-source gain computation that runs before
// each mix: distance attenuation, cone, Doppler shift and panning for mono
// sources, gain limits and panning by position for the others.

#include <algorithm>
#include <cmath>

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

// Only position and velocity are vectors here; any other parameter gives a null target, which
// QKOpenAL_StoreVector records as AL_INVALID_ENUM.
void SetVector(ALCcontext* context, ALenum parameter, float x, float y, float z)
{
    float* target = parameter == AL_POSITION   ? context->listenerPosition
                    : parameter == AL_VELOCITY ? context->listenerVelocity
                                               : nullptr;
    QKOpenAL_StoreVector(context, target, x, y, z);
}

// The test is written as !(value >= 0) so that NaN also fails it, as well as negative values.
void SetGain(ALCcontext* context, ALenum parameter, float value)
{
    if (parameter != AL_GAIN)
        QKOpenAL_RecordError(context, AL_INVALID_ENUM);
    else if (!(value >= 0.0f) || !std::isfinite(value))  // negative, infinite or not a number
        QKOpenAL_RecordError(context, AL_INVALID_VALUE);
    else
        context->listenerGain = value;
}

struct Vec3 {
    float x, y, z;
};

Vec3 Load(const float* v) { return {v[0], v[1], v[2]}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// A zero vector comes back unchanged rather than being divided by zero. A zero "at" or "up"
// therefore leaves the listener basis with a zero axis.
Vec3 Normalise(Vec3 a)
{
    float len = Length(a);
    if (len == 0.0f) return a;
    return {a.x / len, a.y / len, a.z / len};
}

// The listener's axes: a vector in listener space is (v.right, v.up, -(v.at)).
struct Basis {
    Vec3 right, up, at;
    Vec3 Apply(Vec3 v) const { return {Dot(v, right), Dot(v, up), -Dot(v, at)}; }
};

// min(max(dist, ref), max): the distance used by the clamped models.
float Clamp(float dist, float ref, float max) { return std::min(std::max(dist, ref), max); }

// Inverse rule: ref / (ref + roll * (d - ref)). With ref 1, roll 1 and d 4 this gives 1/4. A
// denominator that is not positive gives 1, meaning no attenuation.
float InverseRule(float d, float ref, float roll)
{
    float t = ref + roll * (d - ref);
    return t > 0.0f ? ref / t : 1.0f;
}

// Linear rule: 1 - roll * (d - ref) / (max - ref), with d capped at max. With ref 1, max 11, roll
// 1 and d 6 this gives 0.5. Callers make sure max != ref before calling it.
float LinearRule(float d, float ref, float max, float roll)
{
    d = std::min(d, max);
    return 1.0f + roll * (ref - d) / (max - ref);
}

// Exponent rule: (d / ref) ^ -roll. With d 4, ref 1 and roll 2 this gives 1/16. Callers check that
// d and ref are positive, so the pow is always defined.
float ExponentRule(float d, float ref, float roll)
{
    return float(std::pow(double(d) / double(ref), double(-roll)));
}

// Each model first checks the parameters its rule divides by. A degenerate set of parameters,
// AL_NONE or any unknown model gives 1, so the source is heard unattenuated.
float Attenuation(int model, float dist, float ref, float max, float roll)
{
    switch (model) {
    case AL_INVERSE_DISTANCE:
        return ref > 0.0f ? InverseRule(dist, ref, roll) : 1.0f;
    case AL_INVERSE_DISTANCE_CLAMPED:
        return ref > 0.0f && max >= ref ? InverseRule(Clamp(dist, ref, max), ref, roll) : 1.0f;
    case AL_LINEAR_DISTANCE:
        return max != ref ? LinearRule(dist, ref, max, roll) : 1.0f;
    case AL_LINEAR_DISTANCE_CLAMPED:
        return max >= ref && max != ref ? LinearRule(Clamp(dist, ref, max), ref, max, roll) : 1.0f;
    case AL_EXPONENT_DISTANCE:
        return ref > 0.0f && dist > 0.0f ? ExponentRule(dist, ref, roll) : 1.0f;
    case AL_EXPONENT_DISTANCE_CLAMPED: {
        if (!(max >= ref)) return 1.0f;
        float d = Clamp(dist, ref, max);
        return ref > 0.0f && d > 0.0f ? ExponentRule(d, ref, roll) : 1.0f;
    }
    default:
        return 1.0f;
    }
}

float ConeFactor(const ALsource* s, Vec3 direction, Vec3 toListener)
{
    // Rounding can put the dot product of two unit vectors just outside
    // -1..1, where acos has no value.
    float cosine = std::clamp(Dot(direction, toListener), -1.0f, 1.0f);
    // The angle is in degrees, between the source's direction and the line toward the listener. A
    // zero direction, which is the default, gives a dot product of 0 and so 90 degrees; the
    // default 360/360 cone still returns 1 for it.
    float angle = std::acos(cosine) * 57.295776f;
    float inner = s->coneInnerAngle, outer = s->coneOuterAngle;
    if (angle > outer) return s->coneOuterGain;
    if (angle < inner) return 1.0f;
    // Equal angles leave no span to interpolate over: on the cone's edge the
    // source counts as inside it.
    if (outer == inner) return 1.0f;
    // Linear fade across the gap between the inner and outer angles. With inner 30, outer 90,
    // outer gain 0 and angle 60, the factor is 0.5.
    return 1.0f + (s->coneOuterGain - 1.0f) * (angle - inner) / (outer - inner);
}

float DopplerPitch(const ALsource* s, const ALCcontext* context, float factor, Vec3 velocity,
                   Vec3 listenerVelocity, Vec3 toListener)
{
    // A combined factor of 0 turns Doppler off and leaves the plain pitch. Velocities are
    // projected onto the unit vector toward the listener and held just inside c/factor. For a
    // positive factor this keeps the denominator at or above factor. With c 343.3, factor 1 and a
    // source approaching at 34.33, the pitch is multiplied by 343.3 / 308.97, about 1.111.
    if (factor == 0.0f) return s->pitch;
    float c = context->speedOfSound * context->dopplerVelocity;
    float vmax = c / factor;
    auto limit = [vmax](float v) {
        if (v >= vmax) return vmax - 1.0f;
        if (v <= -vmax) return 1.0f - vmax;
        return v;
    };
    float vs = limit(Dot(velocity, toListener));
    float vl = limit(Dot(listenerVelocity, toListener));
    return (c - factor * vl) * s->pitch / (c - factor * vs);
}

// Row of the panning table for a direction in the horizontal plane: 0 ahead
// (-z), 128 right, 256 behind, 384 left.
int PanningRow(float x, float z)
{
    // g is |x|'s share of |x| + |z|, scaled to 0..128 and rounded. x=1, z=0 gives row 128. x=-1,
    // z=0 gives 512-128 = 384. x=0, z=1 gives 256. A zero vector gives row 0. The % 512 folds a
    // row of 512 (x < 0 with g = 0) back to 0.
    float f = std::fabs(x) + std::fabs(z);
    int g = 0;
    if (f > 0.0f) {
        double v = double(std::fabs(x) * 128.0f / f) + 0.5;
        // A direction of infinite or undefined size has no row of its own.
        g = v >= 0.0 && v <= 128.5 ? int(v) : 0;
    }
    int h = z > 0.0f ? 256 - g : g;
    int row = x >= 0.0f ? h : 512 - h;
    return row % 512;
}

// Writes the speaker gains for a direction (x, z) of length up to 1 at the
// dry gain.
void Pan(ALsource* s, const ALCdevice_struct* device, float x, float z, float dry)
{
    int row = PanningRow(x, z);
    // dirGain is the length of (x, z). The part of the gain that has no direction is spread evenly
    // over all speakers at 1/sqrt(count) each: 4 speakers with dirGain 0 each get 0.5 * dry.
    // speakerToChannel picks each speaker's column in the panning row.
    float dirGain = std::sqrt(x * x + z * z);
    float ambient = (1.0f / std::sqrt(float(device->speakerCount))) * (1.0f - dirGain);
    const float* gains = device->panningTable[row];
    for (int sp = 0; sp < device->speakerCount && sp < kQKMaxChannels; ++sp)
        s->speakerGains[sp] = (gains[device->speakerToChannel[sp]] * dirGain + ambient) * dry;
}

// The clamp applies maxGain first and minGain second, so minGain wins if it is above maxGain. The
// listener gain multiplies after the clamp and can carry the result past maxGain.
float LimitedGain(const ALsource* s, float gain, const ALCcontext* context)
{
    gain = std::min(gain, s->maxGain);
    gain = std::max(gain, s->minGain);
    return gain * context->listenerGain;
}

}  // namespace

void alListenerf(ALenum parameter, ALfloat value)
{
    // Each listener call runs under the context lock; without a current context it does nothing.
    QKOpenAL_WithContext([&](ALCcontext* context) { SetGain(context, parameter, value); });
}

void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z)
{
    QKOpenAL_WithContext([&](ALCcontext* context) { SetVector(context, parameter, x, y, z); });
}

void alListenerfv(ALenum parameter, const ALfloat* values)
{
    // A null array is ignored and records no error.
    if (!values) return;
    QKOpenAL_WithContext([&](ALCcontext* context) {
        switch (parameter) {
        case AL_POSITION:
        case AL_VELOCITY:
            SetVector(context, parameter, values[0], values[1], values[2]);
            break;
        case AL_GAIN:
            SetGain(context, parameter, values[0]);
            break;
        case AL_ORIENTATION:
            // Orientation reads six floats, "at" then "up". They are stored as given and
            // normalised only when the gains are computed.
            for (int i = 0; i < 3; ++i) {
                context->listenerAt[i] = values[i];
                context->listenerUp[i] = values[3 + i];
            }
            break;
        default:
            QKOpenAL_RecordError(context, AL_INVALID_ENUM);
            break;
        }
    });
}

void QKOpenAL_ComputePositionalGains(ALsource* s, ALCcontext* context, ALCdevice_struct* device)
{
    float factor = s->dopplerFactor * context->dopplerFactor;

    Vec3 position, direction, velocity, listenerVelocity;
    // Unless the source is listener-relative, positions and velocities are moved into listener
    // space. A relative source is taken as it is, with a listener that does not move.
    if (!s->sourceRelative) {
        Basis b;
        b.at = Normalise(Load(context->listenerAt));
        b.up = Normalise(Load(context->listenerUp));
        b.right = Normalise(Cross(b.at, b.up));
        position = b.Apply(Minus(Load(s->position), Load(context->listenerPosition)));
        direction = b.Apply(Load(s->direction));
        velocity = b.Apply(Load(s->velocity));
        listenerVelocity = b.Apply(Load(context->listenerVelocity));
    } else {
        position = Load(s->position);
        direction = Load(s->direction);
        velocity = Load(s->velocity);
        listenerVelocity = {0, 0, 0};
    }

    float dist = Length(position);
    // toListener is the unit vector from the source toward the listener. At zero distance it stays
    // zero, so the cone sees 90 degrees and Doppler sees no motion along it.
    Vec3 toListener = {-position.x, -position.y, -position.z};
    if (dist != 0.0f) toListener = {toListener.x / dist, toListener.y / dist, toListener.z / dist};
    direction = Normalise(direction);

    float ref = s->referenceDistance;
    float attenuation = Attenuation(context->distanceModel, dist, ref, s->maxDistance, s->rolloffFactor);
    float cone = ConeFactor(s, direction, toListener);
    s->effectivePitch = DopplerPitch(s, context, factor, velocity, listenerVelocity, toListener);

    // Dividing by max(dist, ref) shrinks the pan direction below unit length inside the reference
    // distance, so more of the gain becomes ambient. With ref 2 and the source at x=1, x becomes
    // 0.5 and dirGain is 0.5.
    float len = std::max(dist, ref);
    float x = position.x, z = position.z;
    if (len > 0.0f) {
        x /= len;
        z /= len;
    }

    // All gains are cleared first, so a device with no speakers leaves the source silent.
    for (float& g : s->speakerGains) g = 0.0f;
    if (device->speakerCount < 1) return;
    float dry = LimitedGain(s, attenuation * s->gain * cone, context);
    Pan(s, device, x, z, dry);
}

void QKOpenAL_ComputeFlatGains(ALsource* s, ALCcontext* context, ALCdevice_struct* device)
{
    // Non-positional sources get no attenuation, cone or Doppler; only the gain limits and panning
    // apply.
    s->effectivePitch = s->pitch;
    float dry = LimitedGain(s, s->gain, context);
    Vec3 p = Load(s->position);
    // The position is scaled to unit length, so any non-zero position pans fully in its direction.
    // A zero position gives dirGain 0, which is all ambient.
    float len = Length(p);
    float x = p.x, z = p.z;
    if (len > 0.0f) {
        x /= len;
        z /= len;
    }
    Pan(s, device, x, z, dry);
}
