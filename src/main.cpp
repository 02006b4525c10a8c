#include "app/VelmorMain.h"

int main(int argc, char **argv)
{
    return VelmorMain(argc, argv);
}
