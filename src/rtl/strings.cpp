// Brindle - AnsiString blocks and ShortString stores
#include "brindle/strings.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include "rtl/string_blocks.h"

namespace brindle {

namespace {

// The block header sits just before the first character. The count is
// atomic so that copies of one string may be made and dropped on any number
// of threads at once, as with the platform's strings:
// - taking a reference is relaxed: the new holder got the handle from an
//   existing one, which keeps the block alive and already made its text
//   visible to it;
// - giving one back is acquire-release, so that every holder's reads of the
//   block happen before the last holder frees it;
// - the copy-on-write test (a count of 1) reads with acquire, so that the
//   other holders' reads happen before this one writes in place.
// The length is written only by the block's sole holder.
struct BlockHeader {
  std::atomic<std::int32_t> refCount;
  std::int32_t length;
};
static_assert(sizeof(BlockHeader) == 2 * sizeof(std::int32_t) && std::atomic<std::int32_t>::is_always_lock_free,
              "the block header is [int32 reference count][int32 length]");

BlockHeader* HeaderOf(const char* handle) noexcept {
  return reinterpret_cast<BlockHeader*>(const_cast<char*>(handle) - sizeof(BlockHeader));
}

void AddReference(const char* handle) noexcept { HeaderOf(handle)->refCount.fetch_add(1, std::memory_order_relaxed); }

bool IsUnique(const char* handle) noexcept { return HeaderOf(handle)->refCount.load(std::memory_order_acquire) == 1; }

// Allocates a block for length characters (plus the terminating zero) with a
// reference count of 1, and returns its handle.
char* NewBlock(std::size_t length) {
  if (length > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - sizeof(BlockHeader) - 1) {
    throw std::bad_alloc();
  }
  void* raw = std::malloc(sizeof(BlockHeader) + length + 1);
  if (raw == nullptr) throw std::bad_alloc();
  new (raw) BlockHeader{1, static_cast<std::int32_t>(length)};
  char* handle = static_cast<char*>(raw) + sizeof(BlockHeader);
  handle[length] = '\0';
  return handle;
}

}  // namespace

void AssignShortString(ShortString& destination, std::string_view text) noexcept {
  const std::size_t n = std::min<std::size_t>(text.size(), sizeof destination.Chars);
  if (n != 0) std::memmove(destination.Chars, text.data(), n);
  destination.Length = static_cast<std::uint8_t>(n);
}

AnsiString::AnsiString(const char* text) : AnsiString(text, text ? std::strlen(text) : 0) {}

AnsiString::AnsiString(std::string_view text) : AnsiString(text.data(), text.size()) {}

AnsiString::AnsiString(const char* text, std::size_t length) {
  if (length == 0) return;
  handle_ = NewBlock(length);
  std::memcpy(handle_, text, length);
}

AnsiString::AnsiString(const AnsiString& other) noexcept : handle_(other.handle_) {
  if (handle_) AddReference(handle_);
}

// NOLINTNEXTLINE(bugprone-unhandled-self-assignment): the new reference is taken before the old is dropped
AnsiString& AnsiString::operator=(const AnsiString& other) noexcept {
  if (other.handle_) AddReference(other.handle_);
  Release();
  handle_ = other.handle_;
  return *this;
}

AnsiString& AnsiString::operator=(AnsiString&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

AnsiString::~AnsiString() { Release(); }

void AnsiString::Release() noexcept {
  if (handle_ == nullptr) return;
  BlockHeader* header = HeaderOf(handle_);
  if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    header->~BlockHeader();
    std::free(header);
  }
  handle_ = nullptr;
}

void AnsiString::Assign(const char* text, std::size_t length) {
  // Build the new block before letting go of the old one: text may point into it.
  char* fresh = nullptr;
  if (length != 0) {
    fresh = NewBlock(length);
    std::memcpy(fresh, text, length);
  }
  Release();
  handle_ = fresh;
}

char* AnsiString::UniqueData() {
  if (handle_ && !IsUnique(handle_)) {
    const std::size_t n = size();
    char* fresh = NewBlock(n);
    std::memcpy(fresh, handle_, n);
    Release();
    handle_ = fresh;
  }
  return handle_;
}

AnsiString& AnsiString::operator+=(std::string_view text) {
  if (text.empty()) return *this;
  const std::size_t old = size();
  char* fresh = NewBlock(old + text.size());
  if (old) std::memcpy(fresh, handle_, old);
  std::memcpy(fresh + old, text.data(), text.size());
  Release();
  handle_ = fresh;
  return *this;
}

std::int32_t HandleLength(const char* handle) noexcept { return HeaderOf(handle)->length; }

std::int32_t HandleRefCount(const char* handle) noexcept {
  return HeaderOf(handle)->refCount.load(std::memory_order_acquire);
}

void SetHandleLength(char* handle, std::int32_t newLength) noexcept {
  HeaderOf(handle)->length = newLength;
  handle[newLength] = '\0';
}

std::ostream& operator<<(std::ostream& out, const AnsiString& text) { return out << std::string_view(text); }

}  // namespace brindle
