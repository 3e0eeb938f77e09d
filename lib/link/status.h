// The name and one-line meaning of every status code an export returns.
#pragma once

namespace tq {

// Name and meaning of a status code (status_list.h); the reader's own status
// bytes (1 to 255) are described as such. Never returns null.
const char* status_name(int code);
const char* status_meaning(int code);

}  // namespace tq
