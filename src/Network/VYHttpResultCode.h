#pragma once

// Result codes of the document requests and the file transfers. A document request
// ends with VYHttpOk and the body on a 2xx answer, else with the HTTP status itself
// or VYHttpNoStatus. A file transfer ends finished with its 2xx status, or failed with
// the HTTP status, VYHttpNoStatus, VYHttpOverTime or one of the transfer's own faults
// (too much data, a range ignored, a full disk).
enum VYHttpResultCode {
    VYHttpOk = 0,
    VYHttpNoStatus = -1,       // no HTTP status: connection, name or TLS failure, time-out, local failure
    VYHttpOpenFileError = -2,  // the download target cannot be opened
    VYHttpTooMuchData = -3,    // the answer brought more bytes than the file can still hold
    VYHttpRangeIgnored = -4,   // a whole file (200) sent for a request of its later part
    VYHttpDiskFull = -5,       // the target's volume (or the user's quota on it) is full
    VYHttpOverTime = -100,     // the last data came 15 s or more before the end
};

inline bool vyIsHttpSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// A failed answer that says nothing against the bytes already received, so that a
// part may be kept for a resume: no answer at all (status 0), a time-out (408), too
// many requests (429) or a server fault (5xx).
inline bool vyIsPassingFailure(int status)
{
    return status == 0 || status == 408 || status == 429 || (status >= 500 && status <= 599);
}
