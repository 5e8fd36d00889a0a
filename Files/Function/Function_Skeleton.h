#pragma once
// The skeleton built-ins: the calling instance's skeleton state (animations
// on tracks, mixes, skin, attachments, bone data) and skeleton sprites drawn
// with an explicit animation, skin and frame, or listed into ds_lists.  Each
// converts its arguments, finds the state or the skeleton sprite and makes
// one operation of the skeletal-animation runtime.

// Registers the skeleton built-ins (the graphics group's skeleton row).
void InitSkeletonFunctions();
