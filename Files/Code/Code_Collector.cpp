#include "Files/Code/Code_Collector.h"

// Stand-in until the collector lands (see the header).
void VM_GarbageCollect() {}
