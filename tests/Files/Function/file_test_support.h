#pragma once
// The file group's built-ins called by name over a temporary bundle and save
// area: the group and the data-structure and buffer built-ins are registered
// afresh for every test, the consoles are captured, and every memory-manager
// block taken during the test must be given back (open files, the INI
// document, containers and queued requests are closed or freed first).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Function_Buffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/IO_Async.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Values.h"
#include "builtin_test_support.h"
#include "support/RunnerTestUtil.h"

class FileTest : public ValueTest {
protected:
    void SetUp() override
    {
        Code_Function_Free();
        InitMathFunctions();
        InitFileFunctions();
        InitDSFunctions();
        InitBufferFunctions();
        Ds_FreeAll();
        ReleaseLastError();
        g_ErrorEnding = false;
        g_ShowErrors = false;
        New_Room = ROOM_CHANGE_NONE;
        ValueTest::SetUp();
    }
    void TearDown() override
    {
        File_CloseAll();
        Ds_FreeAll();
        Buffer_DeleteAll();
        ReleaseLastError();
        g_ErrorEnding = false;
        ValueTest::TearDown();
        Code_Function_Free();
    }

    std::string SavePath(const std::string& name) const { return area.SavePath(name); }
    std::string BundlePath(const std::string& name) const { return area.bundle + "/" + name; }
    std::string ReadText(const std::string& path) const { return area.ReadText(path); }
    static bool Exists(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    // The console since the test began (errors show there as "ERROR!!! :: ...").
    std::string Console() const { return console.Text(); }

    RunnerTest::TempArea area;
    RunnerTest::GameInArea paths{area};  // made before, and gone after, the memory check
    RunnerTest::ConsoleCapture console;
};
