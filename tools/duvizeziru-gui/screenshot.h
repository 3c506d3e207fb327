// A picture of the window with the queue in progress, for the documentation.
#pragma once

#include <QString>

class MainWindow;

// Once a file is well under way, saves the window to path (PNG), cancels
// the run (the partial files stay playable) and quits the application.
void SaveScreenshotWhileConverting(MainWindow& window, const QString& path);
