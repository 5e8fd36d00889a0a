#pragma once
// Helpers for the skeletal-animation runtime tests: setup data built in
// code (the arrays grown through the runtime's allocator, so that
// SkeletonData_Dispose releases them), an allocation counter over the
// runtime's hooks, and temporary files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Skeleton/Runtime.h"
#include "Files/Skeleton/Skeleton.h"
#include "Files/Skeleton/SkeletonData.h"

namespace SkeletonTest {

// Appends item to an array of the runtime's allocator.
template <typename T>
void Append(T**& items, int& count, T* item)
{
    T** grown = RUNTIME_MALLOC(T*, count + 1);
    if (count > 0) std::memcpy(grown, items, sizeof(T*) * size_t(count));
    grown[count++] = item;
    Runtime_Free(items);
    items = grown;
}

inline BoneData* AddBone(SkeletonData* data, const char* name, const char* parent = nullptr, float x = 0,
                         float y = 0, float rotation = 0, float length = 0)
{
    BoneData* bone = BoneData_Create(name, parent ? SkeletonData_FindBone(data, parent) : nullptr);
    bone->x = x;
    bone->y = y;
    bone->rotation = rotation;
    bone->length = length;
    Append(data->bones, data->bonesCount, bone);
    return bone;
}

inline SlotData* AddSlot(SkeletonData* data, const char* name, const char* bone, const char* attachment = nullptr)
{
    SlotData* slot = SlotData_Create(name, SkeletonData_FindBone(data, bone));
    SlotData_SetAttachmentName(slot, attachment);
    Append(data->slots, data->slotsCount, slot);
    return slot;
}

inline IkConstraintData* AddIk(SkeletonData* data, const char* name, std::initializer_list<const char*> bones,
                               const char* target, int bendDirection = 1, float mix = 1)
{
    IkConstraintData* ik = IkConstraintData_Create(name);
    for (const char* bone : bones) Append(ik->bones, ik->bonesCount, SkeletonData_FindBone(data, bone));
    ik->target = SkeletonData_FindBone(data, target);
    ik->bendDirection = bendDirection;
    ik->mix = mix;
    Append(data->ikConstraints, data->ikConstraintsCount, ik);
    return ik;
}

inline Skin* AddSkin(SkeletonData* data, const char* name)
{
    Skin* skin = Skin_Create(name);
    Append(data->skins, data->skinsCount, skin);
    if (std::strcmp(name, "default") == 0) data->defaultSkin = skin;
    return skin;
}

// A bounding box of the given x, y pairs, added to skin under slot and name.
inline BoundingBoxAttachment* AddBox(Skin* skin, int slot, const char* name, std::initializer_list<float> xy)
{
    BoundingBoxAttachment* box = BoundingBoxAttachment_Create(name);
    box->verticesCount = int(xy.size());
    box->vertices = RUNTIME_MALLOC(float, xy.size());
    std::copy(xy.begin(), xy.end(), box->vertices);
    Skin_AddAttachment(skin, slot, name, box);
    return box;
}

// Setup data that a test fills, then a skeleton posed from it (Make creates
// it and updates its world transform); the y-down flag starts at 0.
class SkeletonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Bone_SetYDown(0);
        data = SkeletonData_Create();
    }
    void TearDown() override
    {
        Skeleton_Dispose(skeleton);
        SkeletonData_Dispose(data);
        Bone_SetYDown(0);
    }
    Skeleton* Make()
    {
        skeleton = Skeleton_Create(data);
        Skeleton_UpdateWorldTransform(skeleton);
        return skeleton;
    }
    // Disposes the skeleton so that the data can change before the next Make.
    void Drop()
    {
        Skeleton_Dispose(skeleton);
        skeleton = nullptr;
    }
    Bone* B(const char* name) { return Skeleton_FindBone(skeleton, name); }

    SkeletonData* data = nullptr;
    Skeleton* skeleton = nullptr;
};

// Counts the runtime's live blocks through its hooks while it exists: every
// test that builds and disposes records can check that nothing is left.
class AllocationCounter {
public:
    AllocationCounter()
    {
        s_live = 0;
        s_total = 0;
        Runtime_SetDebugMalloc(Malloc);
        Runtime_SetFree(Free);
    }
    ~AllocationCounter()
    {
        Runtime_SetDebugMalloc(nullptr);
        Runtime_SetFree(nullptr);
    }
    static int Live() { return s_live; }
    static int Total() { return s_total; }
    static size_t LastSize() { return s_lastSize; }
    static const char* LastFile() { return s_lastFile; }

private:
    static void* Malloc(size_t size, const char* file, int)
    {
        void* p = std::malloc(size);
        if (p) {
            ++s_live;
            ++s_total;
        }
        s_lastSize = size;
        s_lastFile = file;
        return p;
    }
    static void Free(void* p)
    {
        --s_live;
        std::free(p);
    }
    static inline int s_live = 0;
    static inline int s_total = 0;
    static inline size_t s_lastSize = 0;
    static inline const char* s_lastFile = nullptr;
};

// A file with the given bytes under a fresh temporary folder, removed with
// its folder at the end.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/skeleton_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = made ? made : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::string path = m_path + "/" + name;
        FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    }

private:
    std::string m_path;
};

}  // namespace SkeletonTest
