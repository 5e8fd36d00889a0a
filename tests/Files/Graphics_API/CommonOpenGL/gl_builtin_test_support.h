#pragma once
// Helpers of the renderer's built-in tests: the message of the last
// non-fatal runtime error, and one-row array arguments.

#include <string>
#include <vector>

#include "Files/Code/RValue_Array.h"
#include "Files/Function/builtin_test_support.h"

// The message of the last non-fatal runtime error, taken out of the report
// block it is shown in ("...for object <undefined>:\n\n\n<message>\n###..."),
// and the error forgotten.  Empty when nothing was reported.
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

// A one-row array value of reals (owned by the holder).
struct ArrayValue {
    RValue v = RValue_MakeUndefined();
    explicit ArrayValue(const std::vector<double>& values) { make_real_array_result(&v, int(values.size()), values.data()); }
    ~ArrayValue() { RValue_Release(&v); }
    ArrayValue(const ArrayValue&) = delete;
    ArrayValue& operator=(const ArrayValue&) = delete;
};
