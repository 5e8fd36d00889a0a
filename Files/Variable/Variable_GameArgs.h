#pragma once
// What the instance, motion, room and game built-ins share: their arguments
// padded to the count they read, and the way they give instances back.
//
// The call bridge hands a built-in exactly the arguments the call site
// passed, whatever count the built-in was registered with, and the argument
// readers index the array without a bound.  A built-in that reads N
// arguments therefore reads them through GameArgs<N>: when the call passed
// fewer, the missing ones read as the real 0, as if 0 had been passed,
// instead of whatever lies past the caller's array.

#include <cstdint>

#include "Files/Code/RValue.h"
#include "Files/Variable/Variable_Access.h"  // the instance targets

class CInstance;

// The last object index among the instance targets.
constexpr int32_t TARGET_LAST_OBJECT = 99999;

template <int N>
class GameArgs {
public:
    GameArgs(int argc, const RValue* args)
    {
        if (argc >= N) {
            m_args = args;
            return;
        }
        int given = argc > 0 ? argc : 0;
        // The 16 bytes are borrowed for the call: the readers only read, and
        // the caller keeps every string and array alive meanwhile.
        for (int i = 0; i < given; ++i) m_pad[i] = args[i];
        for (int i = given; i < N; ++i) m_pad[i] = RValue_MakeReal(0.0);
        m_args = m_pad;
    }
    GameArgs(const GameArgs&) = delete;
    GameArgs& operator=(const GameArgs&) = delete;

    operator const RValue*() const { return m_args; }

private:
    const RValue* m_args;
    RValue m_pad[N];
};

// The result for an instance: its id as a real, or `none` when there is none.
void GameResult_Instance(RValue* result, const CInstance* instance, double none = -4.0);
// The same outside the script object model; with the model on, the instance
// itself as an object value (a null object when there is none).
void GameResult_InstanceOrObject(RValue* result, CInstance* instance, double none);
