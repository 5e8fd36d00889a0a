// The HTTP built-ins: each starts a request through the request queue and
// returns its id at once; the answer arrives as an asynchronous HTTP event
// (subtype 62) whose async_load map one of the result makers below builds.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_String.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Map.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kHttpEvent = 62;

bool Accepted(const char* url)
{
    return url && (strncmp(url, "http://", 7) == 0 || strncmp(url, "https://", 8) == 0);
}

// Whether the request brought an answer with at least one byte.
bool Received(const HTTP_REQ_CONTEXT* c) { return c->m_received > 0 && !c->m_failed; }

// The received bytes as a text (cut at the first zero byte).
std::string BodyText(const HTTP_REQ_CONTEXT* c)
{
    if (!c->m_pBuffer || c->m_received <= 0) return "";
    const char* bytes = reinterpret_cast<const char*>(c->m_pBuffer);
    return std::string(bytes, strnlen(bytes, size_t(c->m_received)));
}

// Frees a user-data text the maker did not get to (a request dropped at the
// end of the game).
void FreeUserData(HTTP_REQ_CONTEXT* c)
{
    MEM_FREE(c->m_pUserData);
    c->m_pUserData = nullptr;
}

int TextResult(HTTP_REQ_CONTEXT* c, void*, int* mapId)
{
    std::string body = BodyText(c);
    const DsMapEntry entries[] = {
        {"id", double(c->m_id), nullptr},
        {"url", 0.0, c->m_pURL ? c->m_pURL : ""},
        {"result", 0.0, body.c_str()},
        {"http_status", double(c->m_httpStatus), nullptr},
        {"response_headers", double(c->m_headerMap), nullptr},
        {"status", Received(c) ? 0.0 : -1.0, nullptr},
    };
    *mapId = DsMap_CreateFromEntryArray(int(sizeof entries / sizeof entries[0]), entries);
    FreeUserData(c);
    return kHttpEvent;
}

int FileResult(HTTP_REQ_CONTEXT* c, void* userData, int* mapId)
{
    const char* path = static_cast<const char*>(userData);
    // A transfer that broke off writes nothing: its body is an error text.
    bool written = path && path[0] && !c->m_failed &&
                   LoadSave_WriteSaveFile(path, c->m_pBuffer, c->m_received > 0 ? c->m_received : 0);
    const DsMapEntry entries[] = {
        {"id", double(c->m_id), nullptr},
        {"url", 0.0, c->m_pURL ? c->m_pURL : ""},
        {"result", 0.0, path ? path : ""},
        {"http_status", double(c->m_httpStatus), nullptr},
        {"response_headers", double(c->m_headerMap), nullptr},
        {"status", written ? 0.0 : -1.0, nullptr},
    };
    *mapId = DsMap_CreateFromEntryArray(int(sizeof entries / sizeof entries[0]), entries);
    FreeUserData(c);
    return kHttpEvent;
}

// The answer of a request whose body buffer was empty goes into that buffer
// at its position.  The buffer is named by its id (held in the user data),
// so a buffer deleted meanwhile is never written.
int BufferResult(HTTP_REQ_CONTEXT* c, void* userData, int* mapId)
{
    IBuffer* buffer = Buffer_Get(int32_t(reinterpret_cast<intptr_t>(userData)));
    double position = -1;
    if (buffer) {
        int end = -1;
        if (Received(c))
            end = IBuffer::CopyMemoryToBuffer(buffer, c->m_pBuffer, c->m_received, 0, c->m_received,
                                              buffer->m_Position, true, false, false);
        buffer->Seek(0, end < 0 ? 0 : end);
        position = buffer->m_Position;
    }
    const DsMapEntry entries[] = {
        {"id", double(c->m_id), nullptr},
        {"url", 0.0, c->m_pURL ? c->m_pURL : ""},
        {"result", position, nullptr},
        {"http_status", double(c->m_httpStatus), nullptr},
        {"response_headers", double(c->m_headerMap), nullptr},
        {"contentLength", double(c->m_received), nullptr},
        {"sizeDownloaded", double(c->m_received), nullptr},
        {"status", buffer && Received(c) ? 0.0 : -1.0, nullptr},
    };
    *mapId = DsMap_CreateFromEntryArray(int(sizeof entries / sizeof entries[0]), entries);
    c->m_pUserData = nullptr;
    return kHttpEvent;
}

// The value's text as a header part (strings as they are).
std::string HeaderPart(const RValue* v)
{
    if ((v->kind & KIND_MASK) == VALUE_STRING)
        return v->pRefString && v->pRefString->m_pString ? v->pRefString->m_pString : "";
    char* text = String_FromValue(v);
    std::string s = text ? text : "";
    MEM_FREE(text);
    return s;
}

}  // namespace

void F_HttpGet(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const char* url = Argument_GetString(args, 0);
    if (!Accepted(url)) return;
    RValue_SetReal(result, double(HTTP_Get(url, 0, TextResult, FreeUserData, nullptr)));
}

void F_HttpPostString(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const char* url = Argument_GetString(args, 0);
    const char* text = Argument_GetString(args, 1);
    if (!Accepted(url)) return;
    RValue_SetReal(result, double(HTTP_Post(url, text, TextResult, FreeUserData, nullptr)));
}

void F_HttpGetFile(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const char* url = Argument_GetString(args, 0);
    const char* name = Argument_GetString(args, 1);
    if (!Accepted(url)) return;
    char path[1024];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    File_CreateParentDirectories(path);
    RValue_SetReal(result, double(HTTP_Get(url, 0, FileResult, FreeUserData, String_Duplicate(path))));
}

void F_HttpRequest(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* url = Argument_GetString(args, 0);
    const char* method = Argument_GetString(args, 1);
    int headerMap = Argument_GetInt32(args, 2);
    const RValue& bodyArg = args[3];
    const char* bodyText = nullptr;
    int bufferId = -1;
    if ((bodyArg.kind & KIND_MASK) == VALUE_STRING && bodyArg.pRefString && bodyArg.pRefString->m_pString)
        bodyText = bodyArg.pRefString->m_pString;
    else
        bufferId = Argument_GetInt32(args, 3);
    RValue_SetReal(result, -1.0);

    // "Name: value" lines in the map's order; a "Content-Length" entry also
    // gives the length of a buffer body.
    std::string headers;
    long long contentLength = -1;
    if (CDS_Map* map = DsMap_Get(headerMap)) {
        for (CDS_MapNode* node = map->FirstNode(); node; node = map->NextNode(node)) {
            std::string name = HeaderPart(&node->m_key), value = HeaderPart(&node->m_value);
            headers += name + ": " + value + "\r\n";
            if (name == "Content-Length") contentLength = strtoll(value.c_str(), nullptr, 10);
        }
    }
    if (!Accepted(url)) return;

    int id;
    IBuffer* buffer = bodyText ? nullptr : Buffer_Get(bufferId);
    if (bodyText) {
        id = HTTP_Request(url, method, headers.c_str(), bodyText, TextResult, FreeUserData, nullptr, -1);
    } else if (buffer && buffer->m_Position != 0 && buffer->m_pData) {
        // The buffer's bytes from its start: as many as "Content-Length"
        // gives, or, without it, the text up to its first zero byte; never
        // more than the buffer holds.
        size_t size = size_t(buffer->m_Size > 0 ? buffer->m_Size : 0);
        const char* bytes = reinterpret_cast<const char*>(buffer->m_pData);
        size_t length = contentLength >= 0 ? size_t(contentLength) : strnlen(bytes, size);
        if (length > size) length = size;
        id = HTTP_Request(url, method, headers.c_str(), bytes, TextResult, FreeUserData, nullptr, int(length));
    } else {
        id = HTTP_Request(url, method, headers.c_str(), nullptr, BufferResult, nullptr,
                          reinterpret_cast<void*>(intptr_t(bufferId)), -1);
    }
    RValue_SetReal(result, double(id));
}
