// Timestamps of audio frames whose packets carry none: counted from the
// bytes decoded. Times in 100 ns units.
#pragma once

// The timestamp of a frame of produced bytes. Without a last timestamp:
// position (bytes decoded since the start or the seek, this frame included)
// as time; otherwise the last timestamp plus the frame's own length. A
// stream of 0 bytes per second keeps the last timestamp (0 when none).
long long ZeAudioTimestampFromBytes(long long lastTimestamp, long long position, int produced,
                                    long long bytesPerSecond);
// Stream ticks the produced bytes last: produced x 10^7 / bytesPerSecond /
// tick (tick = one stream tick in 100 ns); 0 when either divisor is 0.
long long ZeAudioBytesToTicks(int produced, long long bytesPerSecond, long long tick);
// Bytes decoded up to a seek to t: the whole seconds of t at bytesPerSecond.
long long ZeSeekBytePosition(long long bytesPerSecond, long long t);
