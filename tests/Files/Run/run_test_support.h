// Shared helpers of the frame loop tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/State/Run_Globals.h"
#include "support/RunHarness.h"
#include "tools/gamedata/Model.h"

namespace RunTestSupport {

using RunTest::Action;
using RunTest::RunHarness;

// "label@id" for every recorded event (id 0 is the room creation code's
// temporary instance).
inline std::vector<std::string> Trace(const RunHarness& h)
{
    std::vector<std::string> out;
    for (const RunTest::EventRecord& e : h.Events()) out.push_back(e.label + "@" + std::to_string(e.self));
    return out;
}

// A placed instance of a room record.
inline gdw::RoomInstance Placed(int32_t object, int32_t id, int32_t x = 0, int32_t y = 0, int32_t creationCode = -1)
{
    gdw::RoomInstance r;
    r.x = x;
    r.y = y;
    r.object = object;
    r.id = id;
    r.creationCode = creationCode;
    return r;
}

inline gdw::Room MakeRoom(const std::string& name, std::vector<gdw::RoomInstance> instances = {}, int32_t speed = 60)
{
    gdw::Room room(name);
    room.speed = speed;
    room.instances = std::move(instances);
    return room;
}

// The ids of the current room's active list, in order.
inline std::vector<int32_t> ActiveIds(const RunHarness& h)
{
    std::vector<int32_t> ids;
    for (CInstance* inst : h.Instances()) ids.push_back(inst->i_id);
    return ids;
}

}  // namespace RunTestSupport
