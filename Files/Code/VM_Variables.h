#pragma once
// The handlers that move data between the value stack and variables:
// constant and variable pushes, stores, the local-store fast form and the
// duplication and swap of items.

#include <cstdint>

#include "Files/Code/VM_Buffer.h"

uint8_t* DoPush(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPushLoc(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPushGlb(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPushBuiltin(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPushI(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPop(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoPopLocal(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
uint8_t* DoDup(uint32_t op, uint8_t* sp, const uint8_t* operand, VMExec* run);
