// Brindle tests - one readable page followed by one that cannot be read, for inputs that must be read within their bounds
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace brindle {

// One readable page followed by one that cannot be read at all, so that a
// read past a text placed at the end of the first faults at once, with or
// without a sanitizer.
class GuardedPage {
 public:
  GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* block = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return;
    base_ = static_cast<char*>(block);
    if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
      munmap(base_, 2 * size_);
      base_ = nullptr;
    }
  }
  ~GuardedPage() {
    if (base_ != nullptr) munmap(base_, 2 * size_);
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool Ready() const { return base_ != nullptr; }

  // The text copied so that its last character is the page's last byte; the
  // bytes before it are digits, so that a read backwards would show too.
  std::string_view Place(std::string_view text) {
    std::memset(base_, '7', size_);
    char* at = base_ + size_ - text.size();
    std::memcpy(at, text.data(), text.size());
    return {at, text.size()};
  }

 private:
  std::size_t size_;
  char* base_ = nullptr;
};

}  // namespace brindle
