#include "Files/IO/LoadSave_Batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Files/IO/LoadSave.h"

struct LoadSaveBatch {
    struct File {
        std::string target;
        std::string temp;
        dev_t device;
    };
    std::vector<File> kept;
    File open{};
    int fd = -1;
    bool failed = false;  // a write of the open file failed
    // A batch is one write under way from its start to its commit or drop:
    // its temporaries are the save's, which the leftover sweep keeps while
    // this process writes.
    LoadSaveBatch() { LoadSave_WriteBegins(); }
    ~LoadSaveBatch() { LoadSave_WriteEnds(); }
};

namespace {
void DropOpen(LoadSaveBatch* batch)
{
    if (batch->fd < 0) return;
    close(batch->fd);
    unlink(batch->open.temp.c_str());
    batch->fd = -1;
}
}  // namespace

LoadSaveBatch* LoadSave_BatchBegin() { return new LoadSaveBatch(); }

bool LoadSave_BatchOpen(LoadSaveBatch* batch, const char* name)
{
    if (!batch) return false;
    DropOpen(batch);
    char path[LOADSAVE_PATH_MAX];
    LoadSave_MapToSaveArea(path, sizeof path, name);
    if (!path[0]) return false;
    File_CreateParentDirectories(path);
    // A file that is a link is written where the link points.
    std::string target = path;
    struct stat st;
    bool exists = lstat(path, &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path, nullptr)) {
            target = real;
            free(real);
        }
        exists = stat(target.c_str(), &st) == 0;
    }
    char tempPath[LOADSAVE_PATH_MAX + 32];
    LoadSave_TemporaryFor(target.c_str(), tempPath, sizeof tempPath);
    std::string temp = tempPath;
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        perror("_WriteFile");
        return false;
    }
    // An existing file keeps its permission bits unless the batch sets them.
    if (exists && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 07777);
    dev_t device = fstat(fd, &st) == 0 ? st.st_dev : 0;
    batch->open = LoadSaveBatch::File{std::move(target), std::move(temp), device};
    batch->fd = fd;
    batch->failed = false;
    return true;
}

bool LoadSave_BatchWrite(LoadSaveBatch* batch, const void* bytes, size_t length)
{
    if (!batch || batch->fd < 0 || batch->failed) return false;
    const char* p = static_cast<const char*>(bytes);
    while (length > 0) {
        ssize_t n = write(batch->fd, p, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            batch->failed = true;
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return true;
}

bool LoadSave_BatchClose(LoadSaveBatch* batch, bool keep, unsigned mode)
{
    if (!batch || batch->fd < 0) return false;
    if (!keep || batch->failed) {
        DropOpen(batch);
        return false;
    }
    if (mode != 0) fchmod(batch->fd, mode_t(mode & 0777));
    const int fd = batch->fd;
    batch->fd = -1;
    if (close(fd) != 0) {
        unlink(batch->open.temp.c_str());
        return false;
    }
    batch->kept.push_back(std::move(batch->open));
    return true;
}

int LoadSave_BatchCommit(LoadSaveBatch* batch)
{
    if (!batch) return 0;
    DropOpen(batch);
    // The bytes reach the disk before any file replaces its target, so a
    // target is never replaced by a file cut short (a crash, a full disk).
    // One sync of each file system the files lie on (usually one) does for
    // all of them what a sync of each file would.
    bool synced = true;
    std::vector<dev_t> done;
    for (const LoadSaveBatch::File& f : batch->kept) {
        bool seen = false;
        for (dev_t d : done) seen = seen || d == f.device;
        if (seen) continue;
        done.push_back(f.device);
        int fd = open(f.temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || syncfs(fd) != 0) synced = false;
        if (fd >= 0) close(fd);
    }
    int failed = 0;
    for (const LoadSaveBatch::File& f : batch->kept) {
        if (!synced || rename(f.temp.c_str(), f.target.c_str()) != 0) {
            if (synced) perror("_WriteFile");
            unlink(f.temp.c_str());
            ++failed;
        }
    }
    delete batch;
    return failed;
}

void LoadSave_BatchDrop(LoadSaveBatch* batch)
{
    if (!batch) return;
    DropOpen(batch);
    for (const LoadSaveBatch::File& f : batch->kept) unlink(f.temp.c_str());
    delete batch;
}
