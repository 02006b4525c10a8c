#pragma once
// Installs what the contours, objects and bookmarks windows give the main window at start-up:
// the dynamic loading by contour and its record, the objects window, the bookmarks panel, and
// the stored active network and source of the settings.
void InstallObjectWindows();
