#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "register_file_reader.h"

namespace migration {

// The register number and name of an active doctor, as the register writes them.
struct ActiveDoctor {
  std::string_view Crm;
  std::string_view Name;
  // Whether the register number holds a quote or a NUL byte, or the name a NUL byte:
  // the bytes that the script must not take as they stand. Formatting a name turns its
  // quotes into grave accents, so only its NUL bytes matter.
  bool QuoteOrNul;
};

// Active doctors read in one go, in the register's order, with copies of their fields.
class ActiveDoctorBatch {
 public:
  ActiveDoctorBatch();
  void Clear();
  // Adds a doctor; each field keeps its first FieldLimit bytes.
  void Add(std::string_view crm, std::string_view name);
  // Whether the batch has no room left for a doctor whose fields are as long as can be.
  bool Full() const { return used_ > ByteCapacity - 2 * FieldLimit || ends_.size() == DoctorCapacity; }
  std::size_t Size() const { return ends_.size(); }
  ActiveDoctor operator[](std::size_t index) const;

 private:
  static constexpr std::size_t ByteCapacity = 64 * 1024;
  static constexpr std::size_t DoctorCapacity = 2048;

  struct Ends {
    std::uint32_t crm;
    std::uint32_t name;
    bool quoteOrNul;
  };

  std::unique_ptr<char[]> bytes_;  // each doctor's register number, then name
  std::size_t used_ = 0;
  std::vector<Ends> ends_;
};

// Reads the open register on a thread of its own and hands its active doctors over in
// batches, so that reading the register and writing the script share two processor
// cores. Where no thread can be started the batches are read when asked for.
class ActiveDoctorReader {
 public:
  // Starts reading `registerFile`, which is open; the reader closes it at its end.
  explicit ActiveDoctorReader(RegisterFileReader& registerFile);
  // Stops reading, if it has not ended, and waits for the reading thread.
  ~ActiveDoctorReader();
  ActiveDoctorReader(const ActiveDoctorReader&) = delete;
  ActiveDoctorReader& operator=(const ActiveDoctorReader&) = delete;

  // The next batch, valid until the next call; nullptr after the last. A failure of the
  // reading is raised here once every doctor read before it has been handed over.
  const ActiveDoctorBatch* Next();

 private:
  static constexpr std::size_t Slots = 4;

  void ReadOnThread();
  ActiveDoctorBatch* WaitForFreeBatch();
  const ActiveDoctorBatch* ReadOnCallingThread();
  // Fills `batch` until it is full or the register ends; false once it has ended.
  bool FillBatch(ActiveDoctorBatch& batch);

  RegisterFileReader& registerFile_;
  std::array<ActiveDoctorBatch, Slots> batches_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0;    // batches handed over by the reading thread
  std::size_t taken_ = 0;     // batches handed out by Next
  std::size_t released_ = 0;  // batches Next's caller is done with
  bool finished_ = false;     // the last batch is handed over
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace migration
