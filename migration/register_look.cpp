#include "migration/register_look.h"

#include <algorithm>

#include "migration/register_file_reader.h"
#include "platform/file_error.h"

namespace migration {

namespace {

bool StartsWith(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

}  // namespace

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

// A status is whatever the council writes (ATIVO, CANCELADO A PEDIDO, TRANSFERÊNCIA…); the
// status field exists only on a line with two TABs at least. A comma-separated export has none.
bool HasTheRegistersShape(const DoctorRecord& record) { return !record.Crm.empty() && !record.Status.empty(); }

RegisterLook RegisterLookout::Look() const {
  if (look_ != RegisterLook::Register || activeDoctorSeen_) return look_;
  return shapeSeen_ ? RegisterLook::NoActiveDoctor : RegisterLook::NotARegister;
}

RegisterLook LookAtRegister(const std::string& path) {
  try {
    RegisterFileReader reader;
    reader.Open(path);
    RegisterLookout lookout(reader.Ahead());
    while (!lookout.Decided() && !reader.AtEnd()) lookout.See(reader.ReadRecord());
    reader.Close();
    return lookout.Look();
  } catch (const platform::FileError& failure) {
    // A document of today is a ZIP archive too, which the file layer tells from the council's.
    if (failure.Problem() == platform::ArchiveProblem::Document) return RegisterLook::OfficeDocument;
    throw;
  }
}

}  // namespace migration
