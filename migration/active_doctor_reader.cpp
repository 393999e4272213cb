/*
 * Filters the register down to its active doctors and passes them on in batches through a ring of
 * slots shared by a reading thread and the caller of Next. The reading thread fills a slot while
 * no lock is held, then publishes it by raising filled_; Next hands it out by raising taken_ and
 * gives it back, through released_, on the following call. Those counters and the end, stop and
 * failure states are guarded by mutex_, and changed_ wakes whichever side waits. Without a thread,
 * Next fills the first slot itself on each call.
 */
#include "active_doctor_reader.h"

#include <system_error>
#include <utility>

#include "byte_search.h"
#include "put_bytes.h"

namespace migration {

namespace {

constexpr std::string_view ActiveStatus = "ATIVO";

// The bytes that the script must not take as they stand, as the statement looks for them.
bool HoldsQuoteOrNul(std::string_view bytes) { return FindFirstOf(bytes, '\'', '\0', '\'') != bytes.size(); }
bool HoldsNul(std::string_view bytes) { return FindFirstOf(bytes, '\0', '\0', '\0') != bytes.size(); }

}  // namespace

// ---------------------------------------------------------------- batch

ActiveDoctorBatch::ActiveDoctorBatch() : bytes_(std::make_unique_for_overwrite<char[]>(ByteCapacity)) {
  ends_.reserve(DoctorCapacity);
}

void ActiveDoctorBatch::Clear() {
  used_ = 0;
  ends_.clear();
}

void ActiveDoctorBatch::Add(std::string_view crm, std::string_view name) {
  crm = CutToFieldLimit(crm);
  name = CutToFieldLimit(name);
  char* const start = bytes_.get() + used_;
  // The inner call runs first, and its result is where the name goes. There is no bounds check
  // here: Full must be asked after each Add, as FillBatch does, so that 400 bytes are still free.
  PutBytes(name, PutBytes(crm, start));
  // Both fields are looked at in one go; only a doctor with a quote or NUL byte in
  // either needs the closer look.
  const std::string_view both(start, crm.size() + name.size());
  // A name such as D'AVILA passes the first test but leaves the flag false, since a quote counts
  // only in the register number.
  const bool quoteOrNul = HoldsQuoteOrNul(both) && (HoldsQuoteOrNul(crm) || HoldsNul(name));
  const auto crmEnd = static_cast<std::uint32_t>(used_ + crm.size());
  used_ += both.size();
  ends_.push_back({crmEnd, static_cast<std::uint32_t>(used_), quoteOrNul});
}

ActiveDoctor ActiveDoctorBatch::operator[](std::size_t index) const {
  // A doctor begins where the previous name ends: with ends {5, 15} and {21, 40}, doctor 1 has its
  // number in bytes 15 to 20 and its name in 21 to 39.
  const std::size_t start = index == 0 ? 0 : ends_[index - 1].name;
  const Ends ends = ends_[index];
  const char* const bytes = bytes_.get();
  return {{bytes + start, ends.crm - start}, {bytes + ends.crm, ends.name - ends.crm}, ends.quoteOrNul};
}

// ---------------------------------------------------------------- reader

ActiveDoctorReader::ActiveDoctorReader(RegisterFileReader& registerFile) : registerFile_(registerFile) {
  try {
    thread_ = std::thread(&ActiveDoctorReader::ReadOnThread, this);
  } catch (const std::system_error&) {
    // The system has no thread to spare: Next reads each batch itself.
  }
}

ActiveDoctorReader::~ActiveDoctorReader() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool ActiveDoctorReader::FillBatch(ActiveDoctorBatch& batch) {
  while (!registerFile_.AtEnd()) {
    const DoctorRecord record = registerFile_.ReadRecord();
    if (record.Status != ActiveStatus) continue;
    batch.Add(record.Crm, record.Name);
    // If the register ends just as a batch fills, the next batch comes out empty, so callers must
    // accept a Size of 0.
    if (batch.Full()) return true;
  }
  registerFile_.Close();
  return false;
}

void ActiveDoctorReader::ReadOnThread() {
  for (;;) {
    ActiveDoctorBatch* const batch = WaitForFreeBatch();
    if (batch == nullptr) return;
    bool more = false;
    std::exception_ptr failure;
    try {
      more = FillBatch(*batch);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // A failed batch counts as filled too, so the doctors read before the failure still reach
      // the caller.
      ++filled_;
      finished_ = !more;
      failure_ = failure;
    }
    changed_.notify_all();
    if (!more) return;
  }
}

ActiveDoctorBatch* ActiveDoctorReader::WaitForFreeBatch() {
  std::unique_lock<std::mutex> lock(mutex_);
  // With four slots, filled_ 4 and released_ 0 makes the thread wait; once released_ is 1, batch 4
  // reuses slot 0.
  changed_.wait(lock, [this] { return stopping_ || filled_ < released_ + Slots; });
  if (stopping_) return nullptr;
  ActiveDoctorBatch& batch = batches_[filled_ % Slots];
  lock.unlock();
  batch.Clear();
  return &batch;
}

const ActiveDoctorBatch* ActiveDoctorReader::Next() {
  if (!thread_.joinable()) return ReadOnCallingThread();
  std::unique_lock<std::mutex> lock(mutex_);
  released_ = taken_;
  changed_.notify_all();
  changed_.wait(lock, [this] { return taken_ < filled_ || finished_; });
  // Waiting batches go out before the failure is looked at.
  if (taken_ < filled_) return &batches_[taken_++ % Slots];
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return nullptr;
}

const ActiveDoctorBatch* ActiveDoctorReader::ReadOnCallingThread() {
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  if (finished_) return nullptr;
  ActiveDoctorBatch& batch = batches_[0];
  batch.Clear();
  try {
    finished_ = !FillBatch(batch);
  } catch (...) {
    // The doctors read before the failure are handed over first.
    failure_ = std::current_exception();
    finished_ = true;
  }
  return &batch;
}

}  // namespace migration
