// How much a kind's queue of read packets holds at most (CZePacketQueue):
// the memory a decoder spends on a kind whose frames nobody takes. A host
// that does not take a kind's frames turns the kind off (stream index -1)
// instead, and its packets are not kept at all. Usable from C.
#pragma once

// Packets per kind; keeps streams of tiny packets from costing more in
// packet records than in payload.
#define ZE_PACKET_QUEUE_MAX_PACKETS 16384
// Payload bytes per kind.
#define ZE_PACKET_QUEUE_MAX_BYTES (32 * 1024 * 1024)
