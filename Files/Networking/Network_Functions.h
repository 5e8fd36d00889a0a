#pragma once
// The network built-ins, registered in this order by
// InitNetworkFunctions (Network_Main.h).  Ids, ports, sizes and options are
// read as 32-bit integers, urls as strings.  Misuse is a non-fatal error
// report ("Illegal socket index", "Illegal argument count", ...) after which
// the built-in gives its default result; a send whose size passes the end of
// its buffer sends the buffer's bytes only.

#include "Files/Code/Code_Function.h"

void F_NETWORK_Create_Socket(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Socket_Ext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Socket_Broadcast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Server(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Create_Server_Raw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Connect_Raw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Packet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Raw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_Broadcast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_UDP(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Send_UDP_Raw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Resolve(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Destroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Set_Timeout(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Set_Config(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NETWORK_Is_Own_Address(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
