/*
 * Gathers Windows-1252 text and converts it a block at a time; with one byte per character, no
 * block can end inside a character.
 */
#include "utf8_output.h"

namespace cli {

namespace {

constexpr std::size_t PendingLimit = 64 * 1024;

}  // namespace

Utf8Output::Utf8Output(std::FILE* stream) : stream_(stream) { pending_.reserve(PendingLimit); }

Utf8Output::~Utf8Output() { Flush(); }

void Utf8Output::Write(std::string_view windows1252) {
  pending_ += windows1252;
  if (pending_.size() >= PendingLimit) Flush();
}

void Utf8Output::Flush() {
  if (!pending_.empty() && !broken_) {
    const std::string utf8 = Utf8FromWindows1252(pending_);
    broken_ = std::fwrite(utf8.data(), 1, utf8.size(), stream_) != utf8.size() || std::fflush(stream_) != 0;
  }
  // Cleared after a failure too, so that a broken stream does not make the text pile up.
  pending_.clear();
}

}  // namespace cli
