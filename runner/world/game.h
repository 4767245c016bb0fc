// Starting and ending the game and moving between rooms.
#pragma once

#include <cstdint>
#include <vector>

class CRoom;

void Run_Start();
void StartGame();
void EndGame();
void StartRoom(int32_t room, bool first);
void EndRoom(bool gameEnd);
// Deletes the persistent instances waiting to enter the next room.
void FreeCarriedInstances();
int32_t Carried_Count();

// A live copy kept for a persistent room between visits (null when none).
CRoom* Room_Stored(int32_t index);
// Deletes a live room (the current one or a stored one) with its physics
// world; the current room is null after it when it was that room.
void Room_DeleteLive(CRoom* room);
// Deletes every live room.
void Room_FreeStored();
// The live rooms by room index: the current room and the stored persistent
// rooms (saved games read and replace it whole).
std::vector<CRoom*>& Room_LiveRooms();
