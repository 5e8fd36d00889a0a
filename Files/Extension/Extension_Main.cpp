#include "Files/Extension/Extension_Main.h"

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Console.h"

// Stand-in until extension packages land: a plain list of function names.
namespace {
std::vector<std::string> g_functionNames;
ExtensionCallStandIn g_callHandler = nullptr;
}

void Extension_StandIn_SetFunctionNames(const char* const* names, int count)
{
    g_functionNames.clear();
    for (int i = 0; i < count; ++i) g_functionNames.emplace_back(names[i] ? names[i] : "");
}

int Extension_FindFunction(const char* name)
{
    if (!name) return -1;
    for (size_t i = 0; i < g_functionNames.size(); ++i)
        if (g_functionNames[i] == name) return int(i);
    return -1;
}

bool Extension_Load(const uint8_t*, size_t, const GameDataSpan&) { return true; }
bool Extension_Prepare() { return true; }
// Stand-in until extension packages land: no extension function can be
// called (unless a test installed a handler); the result is left as the
// caller made it.
bool Extension_Call(int index, int argc, RValue* args, RValue* result)
{
    return g_callHandler ? g_callHandler(index, argc, args, result) : false;
}

void Extension_StandIn_SetCallHandler(ExtensionCallStandIn handler) { g_callHandler = handler; }

namespace {
std::string g_missingInit;
std::string g_missingFinal;
}  // namespace

void Extension_StandIn_SetMissingInitFunction(const char* name) { g_missingInit = name ? name : ""; }
void Extension_StandIn_SetMissingFinalFunction(const char* name) { g_missingFinal = name ? name : ""; }

bool Extension_Initialize()
{
    if (g_missingInit.empty()) return true;
    gMainConsole->Output("Could not locate initialization function %s\n", g_missingInit.c_str());
    return false;
}

bool Extension_Finalize()
{
    if (g_missingFinal.empty()) return true;
    gMainConsole->Output("Could not locate finalization function %s\n", g_missingFinal.c_str());
    return false;
}

void ScriptCallQueue_Process() {}
