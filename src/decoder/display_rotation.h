// The turn a stream's display matrix asks for before its pictures are shown.
#pragma once

struct AVStream;

// Clockwise degrees in 0..359 that turn the stream's stored pictures upright
// (a phone held upright while filming gives 90). 0 when the stream carries no
// display matrix or for a null stream. Any thread; reads the stream only.
int ZeDisplayRotationDegrees(const AVStream* stream);
