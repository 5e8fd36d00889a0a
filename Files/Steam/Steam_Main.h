#pragma once
// The Steam layer as the runner's teardown sees it.

void Steam_Shutdown();
