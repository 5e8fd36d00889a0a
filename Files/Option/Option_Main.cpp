#include "Files/Option/Option_Main.h"

#include <string>
#include <vector>

// Stand-in until the options chunk is read: a plain list of constant names.
namespace {
std::vector<std::string> g_constantNames;
}

void Options_StandIn_SetConstants(const char* const* names, int count)
{
    g_constantNames.clear();
    for (int i = 0; i < count; ++i) g_constantNames.emplace_back(names[i] ? names[i] : "");
}

int Options_GetConstantCount() { return int(g_constantNames.size()); }

const char* Options_GetConstantName(int index)
{
    if (index < 0 || index >= int(g_constantNames.size())) return nullptr;
    return g_constantNames[size_t(index)].c_str();
}
