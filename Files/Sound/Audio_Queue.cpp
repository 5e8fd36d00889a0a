#include "Files/Sound/Audio_Queue.h"

#include "Files/Code/Console.h"
#include "Files/Sound/Audio_Internal.h"

// Stand-in until buffer sounds, play queues and recording land: there are no
// queues or recorders yet, so there is nothing to report.
void Audio_QueueProcessed(CAudioVoice*, int, int) {}

// Stand-in until recording lands (see above).
void Audio_RecordingTick() {}

// Stand-in until Ogg streaming lands (buffer sounds and play queues): no
// buffer sound or queue is made, so every id names none.
int Audio_CreateBufferSound(int, int, int, int, int, int) { return -1; }
bool Audio_FreeBufferSound(int) { return false; }
int Audio_CreatePlayQueue(int, int, int) { return -1; }
bool Audio_FreePlayQueue(int) { return false; }

// Stand-in until Ogg streaming lands (see above): no id names a queue.
int Audio_QueueSound(int queueId, int, int, int)
{
    if (!Audio_On()) return -1;
    gMainConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
    return -1;
}

// Stand-in until Ogg streaming lands (recording): the device list stays
// empty, so the lookups below answer as for an empty list.
int Audio_EnumerateRecorders() { return 0; }

int Audio_GetRecorderInfo(int index)
{
    if (index == 0)
        gMainConsole->Output("audio_get_recorder_info: device %d no longer attached\n", index);
    else
        gMainConsole->Output("audio_get_recorder_info: device %d not available\n", index);
    return -1;
}

int Audio_StartRecording(int index)
{
    if (index == 0)
        gMainConsole->Output("audio_start_recording: device %d not available\n", index);
    else
        gMainConsole->Output("audio_start_recording: device %d out of range\n", index);
    return -1;
}

// Stand-in until Ogg streaming lands (see above): no recorder ever records.
int Audio_StopRecording(int recorder)
{
    gMainConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", recorder);
    return -1;
}
