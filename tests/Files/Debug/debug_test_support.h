// Shared helpers of the debugger tests: requests built as the debugger sends
// them, a reader of replies, bytecode code entries made on the spot, and a
// session that runs a small game, starts the debugger server in-process and
// talks to it as a real TCP client on 127.0.0.1.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Buffer.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Networking/net_test_support.h"
#include "Files/Runner/Runner_GameData.h"
#include "support/RunHarness.h"
#include "support/VMAssembler.h"

namespace DebugTest {

using NetTest::Bytes;

// --- Requests ----------------------------------------------------------------------------------

// A request: header (magic, 44, total length, command) and payload items.
class Request {
public:
    explicit Request(uint32_t command) : m_command(command) {}
    Request& U32(uint32_t v) { return Put(&v, 4); }
    Request& S32(int32_t v) { return Put(&v, 4); }
    Request& U64(uint64_t v) { return Put(&v, 8); }
    Request& F64(double v) { return Put(&v, 8); }
    // Counted bytes with the terminating NUL counted.
    Request& Text(const std::string& t)
    {
        U32(uint32_t(t.size() + 1));
        return Put(t.c_str(), t.size() + 1);
    }
    Request& Raw(const Bytes& b) { return Put(b.data(), b.size()); }
    // The payload alone (a batch entry's request items).
    const Bytes& Payload() const { return m_payload; }
    Bytes Frame() const
    {
        Bytes out = NetTest::Words({DEBUG_MAGIC, DEBUG_REQUEST_MARKER, uint32_t(16 + m_payload.size()), m_command});
        out.insert(out.end(), m_payload.begin(), m_payload.end());
        return out;
    }

private:
    Request& Put(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_payload.insert(m_payload.end(), b, b + n);
        return *this;
    }
    uint32_t m_command;
    Bytes m_payload;
};

// --- Replies -------------------------------------------------------------------------------------

// Reads reply items front to back; a read past the end fails the test.
class Reader {
public:
    explicit Reader(Bytes bytes, size_t start = 0) : m_b(std::move(bytes)), m_pos(start) {}
    // The bytes an IBuffer holds up to its position.
    static Reader Of(const IBuffer& buffer)
    {
        return Reader(Bytes(buffer.m_pData, buffer.m_pData + buffer.m_Position));
    }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t S32() { return Get<int32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    std::string Str()
    {
        uint32_t n = U32();
        if (n == 0 || m_pos + n > m_b.size()) {
            ADD_FAILURE() << "string of " << n << " bytes at " << m_pos << " runs past " << m_b.size();
            m_pos = m_b.size();
            return "";
        }
        EXPECT_EQ(m_b[m_pos + n - 1], 0) << "strings end with their NUL";
        std::string s(reinterpret_cast<const char*>(&m_b[m_pos]), n - 1);
        m_pos += n;
        return s;
    }
    Bytes Take(size_t n)
    {
        if (m_pos + n > m_b.size()) {
            ADD_FAILURE() << "reading " << n << " bytes at " << m_pos << " of " << m_b.size();
            m_pos = m_b.size();
            return {};
        }
        Bytes out(m_b.begin() + long(m_pos), m_b.begin() + long(m_pos + n));
        m_pos += n;
        return out;
    }
    // A value record: its kind word and what follows for that kind.
    struct Value {
        uint32_t kind = 0;
        double real = 0;
        std::string text;
        int64_t integer = 0;  // int32, int64, or a handle
    };
    Value Val()
    {
        Value v;
        v.kind = U32();
        switch (v.kind & 0x0FFFFFFF) {
        case 0:
        case 13:
            v.real = F64();
            break;
        case 1:
            v.text = Str();
            break;
        case 2:
        case 3:
        case 6:
        case 10:
            v.integer = int64_t(U64());
            break;
        case 7:
            v.integer = S32();
            break;
        default:
            break;
        }
        return v;
    }
    size_t Pos() const { return m_pos; }
    size_t Left() const { return m_b.size() - m_pos; }
    bool AtEnd() const { return m_pos == m_b.size(); }
    const Bytes& Data() const { return m_b; }

private:
    template <class T>
    T Get()
    {
        T v{};
        if (m_pos + sizeof v > m_b.size()) {
            ADD_FAILURE() << "reading " << sizeof v << " bytes at " << m_pos << " of " << m_b.size();
            m_pos = m_b.size();
            return v;
        }
        memcpy(&v, &m_b[m_pos], sizeof v);
        m_pos += sizeof v;
        return v;
    }
    Bytes m_b;
    size_t m_pos;
};

// A reply buffer as a connection has one.
inline std::unique_ptr<IBuffer> ReplyBuffer() { return std::make_unique<Buffer_Standard>(1024, eBuffer_Grow, 1); }

// --- Bytecode code entries ---------------------------------------------------------------------

// A code entry of the code list whose bytecode is given (assembled, or raw
// bytes), made outside any game data.
class BytecodeEntry {
public:
    BytecodeEntry(int index, const std::string& name, const Bytes& bytes, const char* text = nullptr,
                  const Bytes& debugPairs = {})
        : m_name(name), m_bytes(bytes), m_pairs(debugPairs), m_text(text ? text : "")
    {
        Make(index);
    }
    // Assembles the program (it must assemble).
    static std::unique_ptr<BytecodeEntry> Assemble(int index, const std::string& name, const std::string& source,
                                                   const char* text = nullptr, const Bytes& debugPairs = {})
    {
        std::string error;
        auto program = VMAsm_Assemble(source, &error);
        if (!program) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        Bytes bytes(program->buffer->m_pCode, program->buffer->m_pCode + program->buffer->m_size);
        return std::make_unique<BytecodeEntry>(index, name, bytes, text, debugPairs);
    }
    ~BytecodeEntry() { delete code; }
    BytecodeEntry(const BytecodeEntry&) = delete;
    BytecodeEntry& operator=(const BytecodeEntry&) = delete;

    CCode* code = nullptr;
    uint8_t* At(int offset) { return code->m_pVM->m_pCode + offset; }

private:
    void Make(int index)
    {
        s_current = this;
        const bool compiled = g_CompiledCodeMode;
        const int count = g_CodeEntryCount;
        g_CompiledCodeMode = false;
        g_CodeEntryCount = index + 1;
        Code_SetBytecodeSource(Source);
        code = new CCode(index);
        Code_SetBytecodeSource(nullptr);
        g_CompiledCodeMode = compiled;
        g_CodeEntryCount = count;
        s_current = nullptr;
    }
    static bool Source(int, CodeEntryBytecode* out)
    {
        BytecodeEntry* e = s_current;
        *out = CodeEntryBytecode{};
        out->name = e->m_name.c_str();
        out->text = e->m_text.empty() ? nullptr : e->m_text.c_str();
        out->code = e->m_bytes.empty() ? nullptr : e->m_bytes.data();
        out->length = int32_t(e->m_bytes.size());
        if (!e->m_pairs.empty()) {
            out->debugPairs = e->m_pairs.data();
            out->debugWordCount = int32_t(e->m_pairs.size() / 4);
        }
        return true;
    }
    static inline BytecodeEntry* s_current = nullptr;
    std::string m_name;
    Bytes m_bytes;
    Bytes m_pairs;
    std::string m_text;
};

// --- A debugger session against a running game --------------------------------------------------

// One whole reply from the peer: its header, then as many bytes as its length
// word says (`pump` runs between waits; none from another thread).
inline Bytes ReadWholeReply(NetTest::Peer& peer, const NetTest::Pump& pump = nullptr)
{
    Bytes head = peer.Read(12, pump);
    if (head.size() < 12) return head;
    uint32_t length;
    memcpy(&length, &head[4], 4);
    if (length <= 12) return head;
    Bytes rest = peer.Read(length - 12, pump);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

class Session {
public:
    RunTest::RunHarness h;
    std::unique_ptr<NetTest::Peer> client;

    // The game before Start: one object with a Step event in one room.
    Session()
    {
        step = h.Code("step");
        object = h.AddObject(gdw::Object("obj_dbg").On(gdw::kEvStep, 0, step));
        gdw::Room room("rm_dbg");
        room.speed = 60;
        room.instances.push_back({.x = 16, .y = 32, .object = object, .id = 100001});
        h.AddRoom(room);
    }
    ~Session() { Debug_ResetState(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the game (unless started), the debugger server on a free port
    // and connects the client through the handshake.
    bool Start(bool connect = true)
    {
        if (!started && !h.Start()) return false;
        started = true;
        g_ShowErrors = false;
        port = NetTest::FreePort();
        g_GameHeader.debuggerPort = uint32_t(port);
        if (!Debug_StartServer()) return false;
        if (!connect) return true;
        client = std::make_unique<NetTest::Peer>(NetTest::Peer::Connect(port));
        return client->fd >= 0 && NetTest::ClientHandshake(*client, Pump()) && Debug_IsConnected();
    }
    // A pump for reads: one service of the link.
    static NetTest::Pump Pump()
    {
        return [] { Debug_Tick(); };
    }
    // Sends a request and reads its whole reply.
    Bytes Ask(const Request& r) { return Ask(r.Frame()); }
    Bytes Ask(const Bytes& frame)
    {
        if (!client->Send(frame)) return {};
        return ReadReply();
    }
    Bytes ReadReply() { return ReadWholeReply(*client, Pump()); }
    // Sends a request that has no reply, then waits until it was served (a
    // heartbeat after it comes back).
    void Tell(const Request& r)
    {
        Bytes frames = r.Frame();
        Bytes beat = Request(DEBUG_CMD_HEARTBEAT).Frame();
        frames.insert(frames.end(), beat.begin(), beat.end());
        ASSERT_TRUE(client->Send(frames));
        ASSERT_EQ(ReadReply().size(), 16u) << "the heartbeat after it";
    }

    int32_t step = -1;
    int32_t object = -1;
    int port = 0;
    bool started = false;
};

// The payload of a reply (after its 12-byte header), checking the header.
inline Reader Payload(const Bytes& reply, uint32_t command)
{
    Reader r(reply);
    EXPECT_EQ(r.U32(), DEBUG_MAGIC);
    EXPECT_EQ(r.U32(), uint32_t(reply.size())) << "the length word counts the whole reply";
    EXPECT_EQ(r.U32(), command);
    return r;
}

}  // namespace DebugTest
