/*
 * Allocates the zeroed buffers in one of two ways, chosen at build time: a heap block under
 * AddressSanitizer, otherwise a private mapping with a closed page on either side.
 */
#include "common/guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
// GCC defines this macro itself; Clang reports the sanitizer through __has_feature.
#define __SANITIZE_ADDRESS__ 1
#endif
#endif

namespace quarnel {

#if defined(__SANITIZE_ADDRESS__)

GuardedBuffer::GuardedBuffer(size_t size)
    : mapping_(static_cast<uint8_t*>(std::calloc(size, 1)), Unmap{size}),
      data_(mapping_.get()),
      size_(size) {}

void GuardedBuffer::Unmap::operator()(uint8_t* mapping) const { std::free(mapping); }

#else

GuardedBuffer::GuardedBuffer(size_t size) : size_(size) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, size 5000 gets 8192 usable bytes, and data starts 3192 bytes into them
  // so that its end meets the guard page. Size 0 still gets one page.
  const size_t usable = (size / page + 1) * page;
  const size_t length = usable + 2 * page;
  void* mapping = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  // Owned before mprotect(), so that a throw there still unmaps it.
  mapping_ = {static_cast<uint8_t*>(mapping), Unmap{length}};
  if (mprotect(mapping_.get() + page, usable, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  data_ = mapping_.get() + page + usable - size;
}

void GuardedBuffer::Unmap::operator()(uint8_t* mapping) const { munmap(mapping, length); }

#endif

}  // namespace quarnel
