#include "migration/register_look.h"

#include <algorithm>

#include "migration/register_file_reader.h"
#include "platform/text_file.h"

namespace migration {

namespace {

bool StartsWith(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

// A register line: a register number, a TAB, the skipped byte and the name, a TAB, and a
// status of capital letters (ATIVO, INATIVO, FALECIDO…), then a TAB or the line's end.
bool HasTheRegistersShape(std::string_view line) {
  const DoctorRecord record = SplitRegisterLine(line);
  const std::size_t firstTab = line.find('\t');
  if (record.Crm.empty() || firstTab == std::string_view::npos || line.find('\t', firstTab + 1) == line.npos) {
    return false;
  }
  return !record.Status.empty() && record.Status.size() <= 20 &&
         std::all_of(record.Status.begin(), record.Status.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool AnyOfTheFirstLinesIsARegisters(std::string_view bytes) {
  for (std::size_t line = 0; line < LookedAtLines && !bytes.empty(); ++line) {
    const std::size_t end = bytes.find('\n');
    std::string_view text = bytes.substr(0, end);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // A register saved with a byte-order mark still begins with its register number.
    if (line == 0 && StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
    if (HasTheRegistersShape(text)) return true;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return false;
}

}  // namespace

RegisterLook LookOfFirstBytes(std::string_view bytes) {
  bytes = bytes.substr(0, LookedAtBytes);
  const RegisterLook kind = KindOfFile(bytes);
  if (kind != RegisterLook::Register) return kind;
  return AnyOfTheFirstLinesIsARegisters(bytes) ? RegisterLook::Register : RegisterLook::NotARegister;
}

RegisterLook KindOfFile(std::string_view bytes) {
  bytes = bytes.substr(0, LookedAtBytes);
  if (bytes.empty()) return RegisterLook::Empty;
  if (StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06") || StartsWith(bytes, "PK\x07\x08")) {
    // Word's and Excel's documents of today are ZIP archives with a list of their parts.
    return bytes.find("[Content_Types].xml") != std::string_view::npos ? RegisterLook::OfficeDocument
                                                                       : RegisterLook::Zip;
  }
  if (StartsWith(bytes, "%PDF-")) return RegisterLook::Pdf;
  if (StartsWith(bytes, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return RegisterLook::OfficeDocument;
  for (const std::string_view compressed : {"\x1F\x8B", "BZh", "7z\xBC\xAF\x27\x1C", "Rar!\x1A\x07"}) {
    if (StartsWith(bytes, compressed)) return RegisterLook::Compressed;
  }
  const auto nulBytes = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
  return nulBytes * 100 > bytes.size() ? RegisterLook::Binary : RegisterLook::Register;
}

RegisterLook LookAtRegister(const std::string& path) {
  platform::InputTextFile file;
  file.Open(path);
  const RegisterLook look = LookOfFirstBytes(file.Buffered());
  file.Close();
  if (look != RegisterLook::Register) return look;
  RegisterFileReader reader;
  reader.Open(path);
  while (!reader.AtEnd()) {
    if (reader.ReadRecord().Status == ActiveStatus) {
      reader.Close();
      return RegisterLook::Register;
    }
  }
  reader.Close();
  return RegisterLook::NoActiveDoctor;
}

}  // namespace migration
