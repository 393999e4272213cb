#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The operating system's files beneath the buffered text files: one backend for POSIX
// systems, one for Windows. Every failure raises FileError with the Windows code.
namespace platform::native {

// A descriptor on POSIX systems, a HANDLE on Windows.
using File = std::intptr_t;

// Opens an existing file for reading; others may read it too but not write it. A file
// this program is replacing is refused as in use.
File OpenForReading(const std::string& path);
// The process's standard input and output. The input is refused as in use when it is a
// file this program is replacing.
File StandardInput();
File StandardOutput();

// A file on disk being replaced whole, from the moment it is taken to the moment its
// replacement takes its place: the file itself, held so that no other run of ours (nor any
// program that would write it) can take it meanwhile, its folder, and the file beside it
// that collects the new bytes. Each backend defines it.
struct Replacement;
// Letting a replacement go without completing it abandons it: the file keeps what it
// held, and the bytes collected for it are removed.
struct AbandonReplacement {
  void operator()(Replacement* replacement) const noexcept;
};
using ReplacementHold = std::unique_ptr<Replacement, AbandonReplacement>;

// What a file opened for replacing turned out to be: a file on disk, replaced whole, or
// a device, a pipe or a console, written directly.
struct ReplacingTarget {
  ReplacementHold replacement;
  File direct = 0;
};

// Takes the file at `path` for replacing, or creates it empty when it is missing. Links
// at `path` are followed here, once; everything after works from the file taken. Before
// anything is written it makes sure the replacement can take the file's place: the file
// is writable, not in use, its folder takes a new file, and a leftover of a run that did
// not finish is this program's own (it is emptied before the first new byte).
ReplacingTarget OpenForReplacing(const std::string& path, std::string_view replacementSuffix);
// Where the new bytes go. A leftover taken over is emptied at the first call: only then is
// it sure that the run reads no register from it.
File ReplacementFile(Replacement& replacement);
// Puts every byte on the disk, checks that the file's name and the replacement's still
// name what was taken, puts the replacement in the file's place in one step, and lets
// both go.
void CompleteReplacement(ReplacementHold replacement);

// Removes the files collecting replacements, for a program that is being stopped. Only
// calls that are safe inside a signal handler.
void AbandonReplacementsNow() noexcept;

// Whether users other than its owner may read or change the file, where the system tells
// so simply (POSIX: its mode); false elsewhere.
bool OthersMayReadOrWrite(File file);

// Reads up to `size` bytes; 0 at the end of the file, or when its writer went away.
std::size_t Read(File file, char* buffer, std::size_t size);
// The size of a file on disk, which can be read at any place; nothing for a pipe, a
// console or a device, which can only be read in order.
std::optional<std::uint64_t> SizeOnDisk(File file);
// Reads up to `size` bytes of a file on disk from `offset` on; 0 at its end. A file read
// at places is not read with Read as well.
std::size_t ReadAt(File file, std::uint64_t offset, char* buffer, std::size_t size);
void WriteAll(File file, const char* bytes, std::size_t size);
void Close(File file);
void CloseQuietly(File file);

}  // namespace platform::native
