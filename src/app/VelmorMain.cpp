#include "app/VelmorMain.h"
#include <QApplication>

int VelmorMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Вельмор - Клиент"));
    return 0;
}
