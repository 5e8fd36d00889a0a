#include "Files/Sound/Audio_Queue.h"

// Stand-in until buffer sounds, play queues and recording land: there are no
// queues or recorders yet, so there is nothing to report.
void Audio_QueueProcessed(CAudioVoice*, int, int) {}

// Stand-in until recording lands (see above).
void Audio_RecordingTick() {}
