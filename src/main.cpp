#include "app/VelmorMain.h"
#include "schematic/VLBaseSchem.h"

int main(int argc, char **argv)
{
    // the schematic renders off the GUI thread: the window answers while a frame is drawn
    TVLBaseSchemForm::RenderOnWorker = true;
    return VelmorMain(argc, argv);
}
