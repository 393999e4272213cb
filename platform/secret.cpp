#include "platform/secret.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/detail/secret_pages.h"

namespace platform {

Secret::Secret(std::size_t capacity) {
  // One byte more for the NUL that follows the bytes held.
  bytes_ = native::AllocateSecretPages(capacity + 1, pagesSize_);
  if (bytes_ == nullptr) throw std::bad_alloc();
  capacity_ = capacity;
}

Secret Secret::CopyOf(std::string_view bytes) {
  Secret secret(bytes.size());
  secret.Append(bytes);
  return secret;
}

Secret::Secret(Secret&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      pagesSize_(std::exchange(other.pagesSize_, 0)) {}

Secret& Secret::operator=(Secret&& other) noexcept {
  if (this != &other) {
    Release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    pagesSize_ = std::exchange(other.pagesSize_, 0);
  }
  return *this;
}

Secret::~Secret() { Release(); }

void Secret::Release() noexcept {
  if (bytes_ != nullptr) native::ReleaseSecretPages(bytes_, pagesSize_);
  bytes_ = nullptr;
  size_ = capacity_ = pagesSize_ = 0;
}

void Secret::Extend(std::size_t count) noexcept {
  if (count > RoomLeft()) count = RoomLeft();
  size_ += count;
  if (bytes_ != nullptr) bytes_[size_] = '\0';
}

bool Secret::Append(std::string_view bytes) noexcept {
  if (bytes.size() > RoomLeft()) return false;
  if (!bytes.empty()) std::memcpy(Room(), bytes.data(), bytes.size());
  Extend(bytes.size());
  return true;
}

void Secret::Shorten(std::size_t size) noexcept {
  if (size >= size_) return;
  WipeMemory(bytes_ + size, size_ - size);
  size_ = size;
}

}  // namespace platform
