/*
 * Standard output and error-report text collection behind the shared console interface.
 * TConsole::Output prints each piece to stdout, flushes it and, when debugger capture is on, hands
 * a formatted copy to the debugger. TErrStreamConsole instances all format into one shared piece
 * buffer, then append it to their own growing text. ConsoleOutput formats once and forwards the
 * result through gMainConsole.
 */
#include "Files/Code/Console.h"

#include <cstdio>
#include <cstring>

#include "Files/State/Debug_Hooks.h"
#include "Platform/MemoryManager.h"

namespace {
TConsole g_standardConsole;
// Shared by every error-stream console; error reports are built on the main
// thread only.
char g_errPiece[TErrStreamConsole::kPieceLimit];
}  // namespace

tagIConsole* gMainConsole = &g_standardConsole;
tagIConsole* gDebugConsole = &g_standardConsole;

int TConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vfprintf consumes args, so the debugger copy needs its own list.
    va_copy(copy, args);
    int n = vfprintf(stdout, format, args);
    va_end(args);
    fflush(stdout);
    if (Debugger_CaptureEnabled()) {
        char buffer[4096];
        // The debugger receives at most 4095 bytes of the piece, even when stdout received more.
        vsnprintf(buffer, sizeof buffer, format, copy);
        Debugger_CaptureOutput(buffer);
    }
    va_end(copy);
    return n;
}

TErrStreamConsole::TErrStreamConsole()
    : m_capacity(kInitialCapacity), m_length(0),
      m_text(static_cast<char*>(MEM_ALLOC(kInitialCapacity, false)))
{
    m_text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MEM_FREE(m_text); }

int TErrStreamConsole::Output(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(g_errPiece, sizeof g_errPiece, format, args);
    va_end(args);
    int n = int(strlen(g_errPiece));
    // Grows by the piece plus 1024 spare; e.g. capacity 102400, length 102000, piece 500 gives
    // 102502 ≥ 102400, so capacity becomes 103924.
    if (m_length + n + 2 >= m_capacity) {
        m_capacity = m_capacity + n + 1024;
        m_text = static_cast<char*>(MEM_REALLOC(m_text, size_t(m_capacity)));
    }
    // The piece's NUL is copied too, so Text() stays terminated after every call.
    memcpy(m_text + m_length, g_errPiece, size_t(n) + 1);
    m_length += n;
    return n;
}

void ConsoleOutput(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // Passing the text as a "%s" argument keeps percent signs in it from being read as formats.
    gMainConsole->Output("%s", buffer);
}
