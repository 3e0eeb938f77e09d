// A text in a page of memory that the process may read but not write, as a
// string literal is: any store into it ends the test with a fault.
#pragma once

#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tq::testing {

class ReadOnlyText {
 public:
  explicit ReadOnlyText(const char* text) {
#ifdef _WIN32
    size_ = 4096;
    page_ = static_cast<char*>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    std::strcpy(page_, text);
    DWORD before = 0;
    VirtualProtect(page_, size_, PAGE_READONLY, &before);
#else
    size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    page_ = static_cast<char*>(
        mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    std::strcpy(page_, text);
    mprotect(page_, size_, PROT_READ);
#endif
  }
  ~ReadOnlyText() {
#ifdef _WIN32
    VirtualFree(page_, 0, MEM_RELEASE);
#else
    munmap(page_, size_);
#endif
  }
  ReadOnlyText(const ReadOnlyText&) = delete;
  ReadOnlyText& operator=(const ReadOnlyText&) = delete;

  // Handed to the functions that take a text they may upper-case in place.
  char* data() const { return page_; }

 private:
  char* page_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tq::testing
