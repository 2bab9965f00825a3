#pragma once

// Result codes of the document requests and the file transfers. A document request
// ends with VYHttpOk and the body on a 2xx answer, else with the HTTP status itself
// or VYHttpNoStatus. A file transfer ends finished with its 2xx status, or failed with
// the HTTP status, VYHttpNoStatus or VYHttpOverTime.
enum VYHttpResultCode {
    VYHttpOk = 0,
    VYHttpNoStatus = -1,       // no HTTP status: connection, name or TLS failure, time-out, local failure
    VYHttpOpenFileError = -2,  // the download target cannot be opened
    VYHttpOverTime = -100,     // the last data came 15 s or more before the end
};

inline bool vyIsHttpSuccess(int status)
{
    return status >= 200 && status <= 299;
}
