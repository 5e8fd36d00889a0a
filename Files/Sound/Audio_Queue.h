#pragma once
// Buffer sounds, play queues and recording as the engine's voices and tick
// call them.

struct CAudioVoice;

// Unqueues the buffers a queue's voice has finished, frees their buffer
// sounds and reports each as asynchronous event 74.  Called for every queue
// by the audio tick (shutdown 0) and whenever a voice is released
// (shutdown 1).
void Audio_QueueProcessed(CAudioVoice* voice, int queueId, int shutdown);
// The audio tick's recording pass: recorders with more than a tenth of a
// second captured deliver it as asynchronous event 73.
void Audio_RecordingTick();
// Stops every recorder and forgets the device list (engine shutdown).
void Audio_QuitRecording();
