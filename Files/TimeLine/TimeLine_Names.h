#pragma once
// The timeline's name, or "<undefined>" for an index without a timeline
// (defined with the timeline table in TimeLine_Main.cpp).
const char* TimeLine_GetName(int index);
