#pragma once
// The virtual networks of the heat losses on the stand-in server (VirtualLossMethods.cpp).
class MethodRegistry;
class SqlDb;

// VirtualTeploPoteri: groups and pipes of the virtual networks of an object.
void RegisterVirtualLossMethods(MethodRegistry &r);
// The demo group of virtual pipes (ids 14100..14102) with its two pipes.
void SeedDemoVirtualLosses(SqlDb &db, int idObject);
