#include "support/Wait.h"

#include <fstream>
#include <sstream>
#include <string>

namespace RunnerTest {

bool ThreadIsBlocked(int tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // "tid (name) S ...": the name may hold spaces and parentheses, the state
    // follows the last ')'.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return false;
    const char state = line[close + 2];
    return state == 'S' || state == 'D';
}

}  // namespace RunnerTest
