// Secure map files: ds_map_secure_save, ds_map_secure_load and their buffer
// forms.
//
// The data (in a file or a buffer) is an 80-character header derived from
// the device identifier, then the base64 text of the map's JSON text and its
// terminating zero byte; a file also ends with one zero byte after the
// base64 text.  Loading checks the header against the one this machine makes
// and parses the JSON text into a new map.  Every failure of a loader is
// silent and gives -1.

#include "Files/Support/DS_MapSecure.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Base64.h"
#include "Files/Base/Digest.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Arguments.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Functions.h"
#include "Files/Support/Json_Convert.h"
#include "Files/State/Shell.h"
#include "Platform/MemoryManager.h"

namespace {
// The byte mixed into the identifier character at an even or odd position.
constexpr unsigned kEvenKey = 0x5C;
constexpr unsigned kOddKey = 0x3A;

void Digest(const std::string& text, uint32_t words[5])
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, text.c_str(), text.size() + 1);  // the terminating zero byte too
    SHA1_Result(&context);
    memcpy(words, context.intermediateHash, 5 * sizeof(uint32_t));
}

// The header, the base64 text of the map's JSON text and its zero byte.
std::string BuildData(int mapId)
{
    char header[DSMAPSECURE_HEADER_SIZE + 1];
    DsMapSecure_MakeHeader(header);
    char* json = nullptr;
    DsMap_ToJsonText(mapId, &json);
    const char* text = json ? json : "{ }";
    int length = int(strlen(text)) + 1;
    std::string encoded(size_t(4 * ((length + 2) / 3)) + 1, '\0');
    Base64Encode(text, length, encoded.data());
    encoded.resize(strlen(encoded.c_str()));
    MEM_FREE(json);
    return std::string(header) + encoded;
}

// The map in `size` bytes of data (header, then base64 text): the id of a
// new map, or -1.
int ParseData(const uint8_t* data, int64_t size)
{
    if (size < DSMAPSECURE_HEADER_SIZE) return -1;
    if (!DsMapSecure_CheckHeader(reinterpret_cast<const char*>(data))) return -1;
    size_t rest = size_t(size - DSMAPSECURE_HEADER_SIZE);
    std::string text(reinterpret_cast<const char*>(data) + DSMAPSECURE_HEADER_SIZE, rest);
    int capacity = int(rest * 3 / 4 + 4);
    char* json = static_cast<char*>(MEM_ALLOC(size_t(capacity), true));
    Base64Decode(text.c_str(), capacity, json, true);
    int id = DsMap_FromJsonText(json, -1);
    MEM_FREE(json);
    return id;
}
}  // namespace

void DsMapSecure_MakeHeader(char out[DSMAPSECURE_HEADER_SIZE + 1])
{
    char* identifier = nullptr;
    Mac_GetMachineIdentifier(&identifier);
    std::string id = identifier && *identifier ? identifier : "0";
    MEM_FREE(identifier);
    size_t n = id.size();
    size_t p = static_cast<unsigned char>(id[2 % n]) % n;
    char mixed[16];
    unsigned key = (p % 2 == 0) ? kEvenKey : kOddKey;
    snprintf(mixed, sizeof mixed, "%03d", int(static_cast<unsigned char>(id[p]) ^ key));
    std::string t = mixed;
    std::string s = id.substr(0, p) + t + id.substr(p);
    uint32_t d1[5], d2[5];
    Digest(s, d1);
    Digest(t, d2);
    for (int i = 0; i < 5; ++i) {
        snprintf(out + i * 16, 9, "%08x", d1[i]);
        snprintf(out + i * 16 + 8, 9, "%08x", d2[i]);
    }
    out[DSMAPSECURE_HEADER_SIZE] = '\0';
}

bool DsMapSecure_CheckHeader(const char* header)
{
    if (!header) return false;
    char expected[DSMAPSECURE_HEADER_SIZE + 1];
    DsMapSecure_MakeHeader(expected);
    return memcmp(header, expected, DSMAPSECURE_HEADER_SIZE) == 0;
}

void F_DsMapSecureSave(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    int mapId = Argument_GetInt32(args, 0);
    const char* name = Argument_GetString(args, 1);
    std::string data = BuildData(mapId);
    // The file ends with a zero byte after the base64 text.
    if (!name || !LoadSave_WriteSaveFile(name, data.c_str(), int(data.size() + 1)))
        Error_SaveFailed("ds_map_secure_save: could not write %s", name ? name : "");
}

void F_DsMapSecureSaveBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, 0.0);
    int mapId = Argument_GetInt32(args, 0);
    int bufferId = Argument_GetInt32(args, 1);
    std::string data = BuildData(mapId);
    RValue text = RValue_MakeUndefined();
    RValue_SetString(&text, data.c_str());
    RValue_SetReal(result, double(Buffer_Write(bufferId, eBuffer_Text, &text)));
    RValue_Release(&text);
}

void F_DsMapSecureLoad(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    if (!name) return;
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    if (!path[0] || !LoadSave_SaveFileExists(name)) return;
    LoadSaveFile* file = LoadSave_fopen(path, "rb");
    if (!file) return;
    int size = 0;
    const uint8_t* data = LoadSave_fdata(file, &size);
    RValue_SetReal(result, double(ParseData(data, size)));
    LoadSave_fclose(file);
}

void F_DsMapSecureLoadBuffer(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(result, -1.0);
    IBuffer* buffer = Buffer_Get(Argument_GetInt32(args, 0));
    if (!buffer || !buffer->m_pData) return;
    // Mended: only the bytes the buffer holds from its position on are read.
    int64_t available = int64_t(buffer->m_Size) - buffer->m_Position;
    if (available < DSMAPSECURE_HEADER_SIZE) return;
    const uint8_t* data = buffer->m_pData + buffer->m_Position;
    buffer->m_Position = buffer->m_Size;
    RValue_SetReal(result, double(ParseData(data, available)));
}
