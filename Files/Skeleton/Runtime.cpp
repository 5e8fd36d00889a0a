/*
 * Keeps the runtime's allocation hooks in file-scope pointers, defaulting to malloc and free, and
 * routes every allocation, zero-filled allocation, text copy and file read through them, so a hook
 * set with the Runtime_Set functions applies to every later call.
 */
#include "Files/Skeleton/Runtime.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* PlainMalloc(size_t size) { return std::malloc(size); }
void PlainFree(void* pointer) { std::free(pointer); }

RuntimeMallocFunc g_malloc = PlainMalloc;
RuntimeDebugMallocFunc g_debugMalloc = nullptr;
RuntimeFreeFunc g_free = PlainFree;

}  // namespace

void* Runtime_Malloc(size_t size, const char* file, int line)
{
    // While a debugging allocator is set, the plain hook is not called at all.
    if (g_debugMalloc) return g_debugMalloc(size, file, line);
    return g_malloc(size);
}

void* Runtime_Calloc(size_t count, size_t size, const char* file, int line)
{
    // The product is checked before it is formed: with size 8, a count above SIZE_MAX / 8 would
    // wrap to a small block.
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* block = Runtime_Malloc(count * size, file, line);
    if (block) std::memset(block, 0, count * size);
    return block;
}

void Runtime_Free(void* pointer)
{
    // The release hook is never handed null.
    if (pointer) g_free(pointer);
}

void Runtime_SetMalloc(RuntimeMallocFunc function) { g_malloc = function ? function : PlainMalloc; }
void Runtime_SetDebugMalloc(RuntimeDebugMallocFunc function) { g_debugMalloc = function; }
void Runtime_SetFree(RuntimeFreeFunc function) { g_free = function ? function : PlainFree; }

char* Runtime_CopyText(const char* text, const char* file, int line)
{
    if (!text) return nullptr;
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(Runtime_Malloc(size, file, line));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

void Runtime_ReplaceText(char** text, const char* value, const char* file, int line)
{
    // Copy first: value may be the text being replaced.
    char* copy = Runtime_CopyText(value, file, line);
    Runtime_Free(*text);
    *text = copy;
}

char* Runtime_ReadFile(const char* path, int* length)
{
    if (!path) return nullptr;
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    long size = -1;
    // The size comes from seeking to the end; a stream that cannot seek or report its position
    // keeps -1 and fails.
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    // One byte at least, so that an empty file is a block, not a failure.
    char* data = static_cast<char*>(Runtime_Malloc(size_t(size > 0 ? size : 1), __FILE__, __LINE__));
    if (!data) {
        std::fclose(file);
        return nullptr;
    }
    // A short read (a directory, a file that shrank) must not hand out
    // bytes that were never read.
    size_t got = size > 0 ? std::fread(data, 1, size_t(size), file) : 0;
    std::fclose(file);
    if (got != size_t(size)) {
        Runtime_Free(data);
        return nullptr;
    }
    *length = int(size);
    return data;
}
