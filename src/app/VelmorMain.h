#pragma once
// Program entry of the client.
int VelmorMain(int argc, char **argv);
