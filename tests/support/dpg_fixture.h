// DPG files written by the converter's dpg profile from a clip the ffmpeg CLI
// makes (4 s of a test pattern and a 440 Hz tone), made once per build of the
// converter and shared by every test process.
#pragma once

#include <string>

// The DPG at framesPerSecond (one the dpg profile offers: 24, 15, ...);
// empty with a test failure when it cannot be made.
std::string ZeDpgFixture(int framesPerSecond);
// The clip the DPG files are made from.
std::string ZeDpgFixtureSource();
