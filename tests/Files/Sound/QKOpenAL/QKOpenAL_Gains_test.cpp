// Speaker layouts, the panning table and the per-source gain computation.

#include <gtest/gtest.h>

#include <cmath>

#include "Files/Sound/QKOpenAL/QKOpenAL_Internal.h"

namespace {

// A device of the given format with its layout built.
struct Device : ALCdevice_struct {
    // The format must be set before the layout is built. The layout fills panningTable,
    // speakerCount and speakerToChannel.
    explicit Device(ALenum f)
    {
        format = f;
        QKOpenAL_InitSpeakerLayout(this);
    }
    float Gain(int row, int channel) const { return panningTable[row][channel]; }
};

TEST(SpeakerLayout, PanningRowsOfEachLayout)
{
    struct Row {
        ALenum format;
        int row;
        int channel;
        float gain;
    };
    // In these rows, 0, 128, 256 and 384 point ahead, right, behind and left, so a quarter turn is
    // 128 rows. The value 0.70710677 is 1/√2, an equal-power split between two speakers.
    const Row rows[] = {
        {AL_FORMAT_STEREO_FLOAT32, 0, 0, 0.70710677f},    // ahead: both sides
        {AL_FORMAT_STEREO_FLOAT32, 0, 1, 0.70710677f},
        {AL_FORMAT_STEREO_FLOAT32, 128, 0, 0.0f},         // right
        {AL_FORMAT_STEREO_FLOAT32, 128, 1, 1.0f},
        {AL_FORMAT_STEREO_FLOAT32, 256, 0, 0.70710677f},  // behind: the wrap between the last and the first
        {AL_FORMAT_STEREO_FLOAT32, 256, 1, 0.70710677f},
        {AL_FORMAT_STEREO_FLOAT32, 384, 0, 1.0f},         // left
        {AL_FORMAT_MONO_FLOAT32, 77, 2, 1.0f},
        {AL_FORMAT_MONO_FLOAT32, 77, 0, 0.0f},
        {AL_FORMAT_QUAD32, 0, 0, 0.70710677f},
        {AL_FORMAT_QUAD32, 0, 1, 0.70710677f},
        // 8 speakers: the low-frequency speaker is last, at 0 degrees, so
        // directions behind fall between it and back left.
        {AL_FORMAT_71CHN32, 256, 3, 0.2225f},
        {AL_FORMAT_71CHN32, 256, 4, 0.9749f},
        {AL_FORMAT_71CHN32, 256, 5, 0.0f},
        {AL_FORMAT_71CHN32, 0, 2, 1.0f},
    };
    for (const Row& r : rows) {
        Device d(r.format);
        EXPECT_NEAR(d.Gain(r.row, r.channel), r.gain, 1e-4f) << std::hex << r.format << std::dec << " row " << r.row
                                                              << " channel " << r.channel;
    }
    EXPECT_EQ(Device(AL_FORMAT_71CHN32).speakerCount, 8);
    EXPECT_EQ(Device(AL_FORMAT_71CHN32).speakerToChannel[7], 3);
    EXPECT_EQ(Device(AL_FORMAT_51CHN32).speakerCount, 5);
    EXPECT_EQ(Device(AL_FORMAT_MONO_FLOAT32).speakerCount, 1);
}

TEST(SpeakerLayout, EveryRowFeedsAtMostTwoChannelsAtConstantPower)
{
    // Only these layouts are checked, and each of their rows must feed at most two channels with
    // squared gains summing to 1.
    for (ALenum f : {AL_FORMAT_STEREO_FLOAT32, AL_FORMAT_QUAD32, AL_FORMAT_51CHN32, AL_FORMAT_61CHN32}) {
        Device d(f);
        for (int row = 0; row < kQKPanningRows; ++row) {
            int fed = 0;
            float power = 0.0f;
            for (int c = 0; c < kQKMaxChannels; ++c) {
                if (d.Gain(row, c) != 0.0f) ++fed;
                power += d.Gain(row, c) * d.Gain(row, c);
            }
            ASSERT_LE(fed, 2) << f << " row " << row;
            ASSERT_NEAR(power, 1.0f, 1e-5f) << f << " row " << row;
        }
    }
}

// A stereo output, a context and a mono source with the defaults the
// gain cases start from.
struct GainSetup {
    Device device{AL_FORMAT_STEREO_FLOAT32};
    ALCcontext context;
    ALsource source;
    // Every other field keeps its default from construction; only the distance model is set here.
    GainSetup() { context.distanceModel = AL_INVERSE_DISTANCE; }
    void At(float x, float y, float z)
    {
        source.position[0] = x;
        source.position[1] = y;
        source.position[2] = z;
    }
    void Positional() { QKOpenAL_ComputePositionalGains(&source, &context, &device); }
};

TEST(PositionalGains, DirectionAndDistanceModels)
{
    struct Case {
        const char* what;
        int model;
        float x, z;
        float ref, max, roll;
        float left, right;
    };
    const float h = 0.70710677f;
    // Inverse at 2, with ref 1 and rolloff 1, gives 1/(1 + 1·(2 − 1)) = 0.5, times h. Linear at 55
    // in 10..100 gives 1 − 45/90 = 0.5. Exponent at 4 gives 4^-2 = 0.0625. Inverse clamped with a
    // max of 5 below a ref of 10 gives 1. Linear with rolloff 2 at 100 gives 1 − 2·90/90 = −1.
    const Case cases[] = {
        {"ahead, inverse", AL_INVERSE_DISTANCE, 0, -1, 1, 3.4e38f, 1, h, h},
        {"right", AL_INVERSE_DISTANCE, 1, 0, 1, 3.4e38f, 1, 0, 1},
        {"behind at 2, inverse", AL_INVERSE_DISTANCE, 0, 2, 1, 3.4e38f, 1, 0.35355339f, 0.35355339f},
        {"linear clamped at 55 of 10..100", AL_LINEAR_DISTANCE_CLAMPED, 0, -55, 10, 100, 1, 0.5f * h, 0.5f * h},
        {"exponent rolloff 2 at 4", AL_EXPONENT_DISTANCE, 0, -4, 1, 3.4e38f, 2, 0.0625f * h, 0.0625f * h},
        {"inverse clamped with max below ref", AL_INVERSE_DISTANCE_CLAMPED, 0, -8, 10, 5, 1, h, h},
        {"linear, rolloff above 1 goes negative", AL_LINEAR_DISTANCE, 0, -100, 10, 100, 2, -1.0f * h, -1.0f * h},
        {"no model", AL_NONE, 0, -100, 1, 3.4e38f, 1, h, h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GainSetup g;
        g.context.distanceModel = c.model;
        g.source.referenceDistance = c.ref;
        g.source.maxDistance = c.max;
        g.source.rolloffFactor = c.roll;
        g.source.minGain = -10.0f;  // let a negative attenuation through to the check
        g.At(c.x, 0, c.z);
        g.Positional();
        EXPECT_NEAR(g.source.speakerGains[0], c.left, 1e-5f);
        EXPECT_NEAR(g.source.speakerGains[1], c.right, 1e-5f);
        // Without velocity there is no Doppler shift, so the effective pitch stays at the source
        // pitch of 1.
        EXPECT_FLOAT_EQ(g.source.effectivePitch, 1.0f);
    }
}

// A source at the listener's position has no direction, yet it still takes row 0's equal split on
// the two stereo speakers; every other channel gets 0.
TEST(PositionalGains, AtTheListenerEverySpeakerGetsTheAmbientShare)
{
    GainSetup g;
    g.source.gain = 0.5f;
    g.Positional();
    EXPECT_FLOAT_EQ(g.source.speakerGains[0], 0.70710677f * 0.5f);
    EXPECT_FLOAT_EQ(g.source.speakerGains[1], 0.70710677f * 0.5f);
    for (int s = 2; s < kQKMaxChannels; ++s) EXPECT_EQ(g.source.speakerGains[s], 0.0f);
}

TEST(PositionalGains, ListenerTransformAndRelativeSources)
{
    GainSetup g;
    // A listener at (5, 0, 0) facing +x hears a source at (5, 0, -1) on its
    // left.
    g.context.listenerPosition[0] = 5;
    g.context.listenerAt[0] = 1;
    g.context.listenerAt[2] = 0;
    g.At(5, 0, -1);
    g.Positional();
    EXPECT_NEAR(g.source.speakerGains[0], 1.0f, 1e-5f);
    EXPECT_NEAR(g.source.speakerGains[1], 0.0f, 1e-5f);
    // Relative: the position is already in listener space.
    g.source.sourceRelative = 1;
    g.At(1, 0, 0);
    g.Positional();
    EXPECT_NEAR(g.source.speakerGains[1], 1.0f, 1e-5f);
}

// A gain of 3 is clamped to the max of 1, and a gain of 0.1 is raised to the min of 0.5. The
// listener gain of 0.5 is applied after the clamping, giving 0.25.
TEST(PositionalGains, GainLimitsComeAfterTheCone)
{
    GainSetup g;
    g.At(0, 0, -1);
    g.source.gain = 3.0f;
    g.Positional();
    EXPECT_FLOAT_EQ(g.source.speakerGains[0], 0.70710677f) << "max gain 1 limits the dry gain";
    g.source.gain = 0.1f;
    g.source.minGain = 0.5f;
    g.Positional();
    EXPECT_FLOAT_EQ(g.source.speakerGains[0], 0.70710677f * 0.5f);
    g.context.listenerGain = 0.5f;
    g.Positional();
    EXPECT_FLOAT_EQ(g.source.speakerGains[0], 0.70710677f * 0.25f);
}

TEST(PositionalGains, Cone)
{
    struct Case {
        const char* what;
        float inner, outer, outerGain;
        float dirZ;  // the source at (0, 0, -1) points along z
        float gain;
    };
    // Between the cones the gain is interpolated. At 180° between 90 and 270, it is 1 + (0.2 −
    // 1)·0.5 = 0.6. A zero direction counts as 90°, halfway between 60 and 120.
    const Case cases[] = {
        {"facing the listener, inside the inner cone", 90, 180, 0.2f, 1, 1.0f},
        {"facing away, outside the outer cone", 90, 170, 0.2f, -1, 0.2f},
        {"facing away, half-way between the cones", 90, 270, 0.2f, -1, 0.6f},
        {"no direction: 90 degrees", 60, 120, 0.2f, 0, 0.6f},
        {"default angles", 360, 360, 0.0f, -1, 1.0f},
        // Equal angles give the interpolation no span: on the edge the source
        // counts as inside.
        {"equal angles, on the edge", 90, 90, 0.2f, 0, 1.0f},
        {"equal angles, beyond", 45, 45, 0.2f, 0, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GainSetup g;
        g.At(0, 0, -1);
        g.source.coneInnerAngle = c.inner;
        g.source.coneOuterAngle = c.outer;
        g.source.coneOuterGain = c.outerGain;
        g.source.direction[2] = c.dirZ;
        g.Positional();
        EXPECT_NEAR(g.source.speakerGains[0], 0.70710677f * c.gain, 1e-5f);
        // Equal cone angles leave a zero span, and this check makes sure no NaN comes out of it.
        EXPECT_FALSE(std::isnan(g.source.speakerGains[1]));
    }
}

TEST(PositionalGains, DopplerShift)
{
    GainSetup g;
    g.At(0, 0, -10);
    g.source.velocity[2] = 34.33f;  // towards the listener
    g.Positional();
    // A source closing in at 34.33 gives 343.3/(343.3 − 34.33) ≈ 1.111.
    EXPECT_NEAR(g.source.effectivePitch, 343.3f / (343.3f - 34.33f), 1e-4f);
    EXPECT_NEAR(g.source.effectivePitch, 1.111f, 1e-3f);

    g.source.pitch = 2.0f;
    g.source.dopplerFactor = 0.0f;
    g.Positional();
    EXPECT_EQ(g.source.effectivePitch, 2.0f) << "no Doppler factor, no shift";

    // Faster than sound: limited to just below it instead of dividing by 0
    // or going negative.
    g.source.dopplerFactor = 1.0f;
    g.source.pitch = 1.0f;
    // At 1000, faster than the 343.3 used above, the pitch must stay positive and finite.
    g.source.velocity[2] = 1000.0f;
    g.Positional();
    EXPECT_GT(g.source.effectivePitch, 0.0f);
    EXPECT_TRUE(std::isfinite(g.source.effectivePitch));
}

TEST(FlatGains, PositionPansWithoutAttenuation)
{
    GainSetup g;
    g.source.gain = 3.0f;
    // Flat gains also limit the gain of 3 to 1.
    QKOpenAL_ComputeFlatGains(&g.source, &g.context, &g.device);
    EXPECT_FLOAT_EQ(g.source.speakerGains[0], 0.70710677f);
    EXPECT_FLOAT_EQ(g.source.speakerGains[1], 0.70710677f);
    g.source.gain = 1.0f;
    g.source.pitch = 1.5f;
    g.At(100, 0, 0);  // far away: no attenuation, panned right
    // Channel 4 is preset to 9 to show that only channels of the stereo layout are written. The
    // pitch passes through without any Doppler shift.
    g.source.speakerGains[4] = 9.0f;
    QKOpenAL_ComputeFlatGains(&g.source, &g.context, &g.device);
    EXPECT_NEAR(g.source.speakerGains[0], 0.0f, 1e-6f);
    EXPECT_NEAR(g.source.speakerGains[1], 1.0f, 1e-6f);
    EXPECT_EQ(g.source.speakerGains[4], 9.0f) << "speakers beyond the layout are left alone";
    EXPECT_EQ(g.source.effectivePitch, 1.5f);
}

}  // namespace
