#pragma once
// The console interface every part of the runner logs through.  The one
// standard console (TConsole) writes to standard output and copies each piece
// to a connected debugger; TErrStreamConsole collects text for error reports.

#include <cstdarg>
#include <cstddef>

class tagIConsole {
public:
    virtual ~tagIConsole() = default;
    virtual bool Init() = 0;
    virtual int Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

class TConsole : public tagIConsole {
public:
    bool Init() override { return true; }
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

class TErrStreamConsole : public tagIConsole {
public:
    static constexpr int kInitialCapacity = 102400;
    static constexpr int kPieceLimit = 16384;

    TErrStreamConsole();
    ~TErrStreamConsole() override;
    TErrStreamConsole(const TErrStreamConsole&) = delete;
    TErrStreamConsole& operator=(const TErrStreamConsole&) = delete;

    bool Init() override { return true; }
    int Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    const char* Text() const { return m_text; }
    int Length() const { return m_length; }
    int Capacity() const { return m_capacity; }

private:
    int m_capacity;
    int m_length;
    char* m_text;
};

// The runner's main and debug console pointers; both point at the one TConsole.
extern tagIConsole* gMainConsole;
extern tagIConsole* gDebugConsole;

// printf-style output through the main console (formatted into 1024 bytes).
void ConsoleOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
