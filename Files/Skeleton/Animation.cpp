#include "Files/Skeleton/Animation.h"

#include "Files/Skeleton/Runtime.h"

void Timeline_Init(Timeline* self, int type, TimelineDisposeFunc dispose, TimelineApplyFunc apply)
{
    self->type = type;
    self->vtable = RUNTIME_NEW(TimelineVtable);
    self->vtable->apply = apply;
    self->vtable->dispose = dispose;
}

void Timeline_Deinit(Timeline* self)
{
    Runtime_Free(self->vtable);
    self->vtable = nullptr;
}

void Timeline_Dispose(Timeline* self)
{
    if (self) self->vtable->dispose(self);
}

void Timeline_Apply(const Timeline* self, Skeleton* skeleton, float lastTime, float time, Event** firedEvents,
                    int* eventsCount, float alpha)
{
    self->vtable->apply(self, skeleton, lastTime, time, firedEvents, eventsCount, alpha);
}

Animation* Animation_Create(const char* name, int timelinesCount)
{
    Animation* self = RUNTIME_NEW(Animation);
    self->name = RUNTIME_COPY_TEXT(name);
    self->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    self->timelines = RUNTIME_CALLOC(Timeline*, self->timelinesCount);
    return self;
}

void Animation_Dispose(Animation* self)
{
    if (!self) return;
    for (int i = 0; i < self->timelinesCount; ++i) Timeline_Dispose(self->timelines[i]);
    Runtime_Free(self->timelines);
    Runtime_Free(self->name);
    Runtime_Free(self);
}
