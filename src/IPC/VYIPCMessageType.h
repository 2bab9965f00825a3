#pragma once

// The 32-bit type of a message on the companion queues.
enum VYIPCMessageType {
    VYIPCMessageTrackRecord = 1017,   // launcher to companion: one tracking record's JSON text
    VYIPCMessageHeartbeat = 1018      // both ways: heartbeat and its reply
};
