// The DVD-Video discs of tests/data/make-dvd.sh, made once per build tree
// and shared by every test process (they are only read).
#pragma once

#include <string>

struct ZeDvdFixture {
  std::string folder;   // holds VIDEO_TS; title 1: 2 s, title 2 (main): 3 s flash and beep
  std::string iso;      // the same disc as an image
  std::string split;    // the same with its title VOB in two files
  std::string joined;   // one 5 s title of two VOBs whose clocks both start at 0.5 s
  std::string hostile;  // damaged-ifo, no-video-ts.iso, truncated-vob, encrypted
};

// Makes the discs on first use (under a lock, for parallel test processes);
// empty paths with a test failure when the tools fail.
const ZeDvdFixture& ZeDvdFixtures();
