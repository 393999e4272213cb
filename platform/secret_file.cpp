#include "platform/secret_file.h"

#include "platform/detail/native_file.h"

namespace platform {

namespace {

// Closes the file quietly however the reading ends.
struct HeldFile {
  native::File file;
  ~HeldFile() { native::CloseQuietly(file); }
};

// What comes before the first line break of `file`, reading at most `most` bytes.
std::string FirstLine(native::File file, std::size_t most) {
  std::string read(most, '\0');
  std::size_t used = 0;
  while (used < read.size()) {
    const std::size_t count = native::Read(file, read.data() + used, read.size() - used);
    if (count == 0) break;
    const std::size_t lineBreak = read.find('\n', used);
    used += count;
    if (lineBreak < used) {
      used = lineBreak;
      break;
    }
  }
  read.resize(used);
  return read;
}

}  // namespace

SecretLine ReadSecretLine(const std::string& path, std::size_t limit) {
  const HeldFile held{native::OpenForReading(path)};
  SecretLine secret;
  secret.othersMayReadOrWrite = native::OthersMayReadOrWrite(held.file);
  // The limit, a CR and one byte more: enough to tell a line too long, and no more read.
  std::string line = FirstLine(held.file, limit + 2);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > limit) {
    secret.outcome = SecretLine::Outcome::TooLong;
    return secret;
  }
  secret.line = std::move(line);
  return secret;
}

}  // namespace platform
