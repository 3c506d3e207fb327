// Every test has a time limit: ctest's TIMEOUT, handed to the test program
// as ZE_TEST_TIME_LIMIT (seconds) by tests/CMakeLists.txt and
// tests/test_labels.cmake. The program's own watchdog (test_main.cpp) and
// the commands a test runs stop a few seconds before it, so that a hang
// fails with a message naming what hung instead of ctest's bare "Timeout".
#pragma once

// Seconds until the watchdog stops this test program (counted from its
// start: ctest runs each test in a program of its own); -1 without a limit,
// as when a test program is run by hand.
int ZeTestSecondsLeft();
