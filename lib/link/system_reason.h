// The system's reason behind the calling thread's last call on a device,
// kept by the library itself: errno and GetLastError() are overwritten by
// whatever the caller's runtime does next (a .NET marshaller, an
// interpreter), and a binding reads this record instead.
#pragma once

namespace tq {

// Keeps `code` (the system's own: errno, GetLastError() or a Winsock code;
// 0 for none) as the calling thread's last reason.
void keep_system_reason(int code);
int kept_system_reason();

}  // namespace tq
