#pragma once

#include <cstddef>

// The memory a Secret keeps its bytes on: one backend for POSIX systems, one for Windows.
namespace platform::native {

// Pages of at least `size` bytes, which a core dump leaves out and the system keeps in
// memory where it lets the program ask; their size in `pagesSize`. nullptr when the
// system gives none.
char* AllocateSecretPages(std::size_t size, std::size_t& pagesSize) noexcept;
// Wipes the pages and gives them back.
void ReleaseSecretPages(char* pages, std::size_t pagesSize) noexcept;

}  // namespace platform::native
