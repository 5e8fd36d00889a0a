#pragma once
// The timeline's name, or "<undefined>" for an index without a timeline.
const char* TimeLine_GetName(int index);
