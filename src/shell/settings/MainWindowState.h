#pragma once
// The main window's state kept in the user's settings: maximised when it was left so
// ("MainWindow_Maximized", written with the workspace values; true until first stored).
extern bool MainWindowMaximized;
