// The answers of the decoding loop's steps (decoder/packet_loop.h).
#pragma once

// What one packet, or one look for more packets, came to.
enum class ZePacketStep {
  Frame,       // the frame is filled
  NoFrame,     // nothing came out yet: go round again
  Incomplete,  // less than a whole frame: the packet waits for the next one
  Failed,      // decoding failed; the loop answers the error
  Ended,       // nothing more comes
};

// What reading the file for one kind's next packet came to.
enum class ZeReadResult {
  Queued,     // a packet of the kind is queued (or may be: look again)
  Stopped,    // the kind's exit flag is set
  FileEnded,  // the file has no more packets for the kind
};
