#pragma once
// Entering and leaving rooms, and starting, ending and restarting the game.
//
// A game plays in run-time rooms: working copies of the room table's rooms,
// made when a room is entered (one entry per room index in the run-time room
// array, null where the room has no copy).  A room that is not persistent is
// destroyed when it is left; a persistent one keeps its instances (taken out
// of their object lists and the instance id map) for the next visit.
// Persistent instances live on as copies in the carry list between leaving
// one room and entering the next.
//
// Order in a fresh room: for each placed instance in record order its Create
// event and then its creation code; Game Start (first room of a game only);
// the room's creation code; Room Start on every instance.  Leaving: Room End,
// then (ending the game) Game End.

#include <cstdint>

#include "Files/Run/Run_RoomArray.h"

// Enters room `room`; `startingGame` for the first room of a game.  Always
// runs to the end; a room change requested on the way stays pending in
// New_Room.
void StartRoom(int32_t room, bool startingGame);
// Leaves the current room; `endingGame` also raises Game End.
void EndRoom(bool endingGame);
// Starts the game in the first room of the room order.  No room is entered
// when the extensions fail to initialise or the game has no room to enter;
// Run_Room then stays null.
void StartGame();
// Enters the first room of the room order as the game's start (a room change
// requested on the way is made at once); a game without that room gets a
// console line and no room.
void Run_EnterFirstRoom();
// Ends the game: Room End and Game End, every run-time room destroyed.
void EndGame();
// One room change: "SwitchRoom to <name>" in the memory event log, EndRoom,
// StartRoom.  A room index that names no room stops the run instead (New_Room
// ROOM_CHANGE_STOP_RUN, false).
bool Run_SwitchRoom(int32_t room);

// Destroys the carried persistent instances that no room took (end of run).
void PersistentCarry_Free();
int32_t PersistentCarry_Count();
