#pragma once
// The message of the last non-fatal runtime error, taken out of the report
// block it is shown in ("...for object <undefined>:\n\n\n<message>\n###..."),
// and the error forgotten.  Empty when nothing was reported.

#include <string>

#include "Files/Function/builtin_test_support.h"

inline std::string TakeReportedError()
{
    std::string text = g_pLastError && g_pLastError->m_pString ? g_pLastError->m_pString : "";
    ReleaseLastError();
    size_t start = text.find(":\n\n\n");
    if (start == std::string::npos) return text;
    start += 4;
    size_t end = text.find("\n#", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
