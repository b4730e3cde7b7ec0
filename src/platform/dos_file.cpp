/*
 * Carries out DOS-style file operations on POSIX descriptors and turns errno values into DOS error
 * numbers. A file object is bound to a name, then opened, and only then read, written or
 * positioned; its operations first pass Begin, which looks at the pending status kept in the
 * current machine. Failures leave through Fail, FailDisk or FailDevice, which either throw or
 * store that status, the last two telling the critical-error handler first where one is due. The
 * side-file, keep-aside, quiet-read and lock functions use neither the status nor the handler and
 * report through their results. TakeFault lets injected errors take the place of real ones in both
 * groups.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>
#include <algorithm>
#include <vector>

#include "platform/config.h"
#include "platform/data_files.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/posix_io.h"
#include "platform/printing/printing.h"

namespace platform {
namespace {

// The run-time's state for the machine's program.
struct DosState {
  int pendingStatus = 0;
  CriticalErrorHandler criticalHandler;
};
// The state is fetched from the current machine at each use and not kept in a global, so a pending
// status belongs to the machine that met it.
DosState& Dos() { return CurrentMachine().part<DosState>(); }

constexpr std::uint8_t kDriveC = 2;

// The operation that met an errno, as the error tables need it. Seek and Query stand for failed
// lseek and fstat calls, and fall under the same numbers as Read.
enum class Op { Open, Create, Rename, Erase, Read, Write, Close, Flush, Seek, Query };

bool IsDirectoryOp(Op op) { return op == Op::Open || op == Op::Create || op == Op::Rename || op == Op::Erase; }
// Close and Flush count as writes because they are where delayed write errors surface: EIO from
// either becomes 29 and sets the write bit for the handler, while EIO from Read becomes 30.
bool IsWriteOp(Op op) {
  return op == Op::Create || op == Op::Rename || op == Op::Erase || op == Op::Write || op == Op::Close ||
         op == Op::Flush;
}

// clang-format off
int DosErrorOf(Op op, int error) {
  const bool directory = IsDirectoryOp(op);
  // The number for any errno without a rule of its own, and for rules that only make sense for
  // names. ENOENT gives 2 for Open and 3 for Create, but 30 if a Read should ever meet it.
  const int fallback = directory ? 5 : (IsWriteOp(op) ? 29 : 30);
  switch (error) {
    case ENOENT: return op == Op::Create ? 3 : (directory ? 2 : fallback);
    case ENOTDIR: case ENAMETOOLONG: case ELOOP: return directory ? 3 : fallback;
    case EMFILE: case ENFILE: return directory ? 4 : fallback;
    case EACCES: case EPERM: case EEXIST: case EBUSY: return 5;
    case EISDIR: return op == Op::Open ? 2 : 5;
    case EBADF: return 6;
    case ENOSPC: case EDQUOT: case EFBIG:
      return directory ? 5 : (IsWriteOp(op) ? 101 : 30);
    case ENXIO: case ENODEV: case ENOMEDIUM: return directory ? 15 : fallback;
    case EIO: return op == Op::Open ? 30 : (directory ? 29 : fallback);
    default: return fallback;
  }
}
// clang-format on

// clang-format off
std::optional<std::uint8_t> CriticalCodeOf(int error) {
  switch (error) {
    case EROFS: return 0;
    case ENXIO: case ENODEV: case ENOMEDIUM: return 2;
    case EIO: return 12;
    default: return std::nullopt;
  }
}
// clang-format on

// Bits of the error-information byte: 0 write, 1-2 area (2 directory, 3 data),
// 3-5 fail/retry/ignore allowed, 7 not a disk.
constexpr std::uint8_t kInfoWrite = 0x01;
constexpr std::uint8_t kInfoDirectoryArea = 0x04;
constexpr std::uint8_t kInfoDataArea = 0x06;
constexpr std::uint8_t kInfoAnswersAllowed = 0x38;
constexpr std::uint8_t kInfoDevice = 0x80;

// An empty handler is skipped. The handler returns nothing, so it can't change the outcome: the
// caller goes on to Fail whatever it did. The drive passed is C for device errors too.
void DeliverCritical(std::uint8_t info, std::uint8_t code) {
  if (const CriticalErrorHandler& handler = Dos().criticalHandler) handler(info, kDriveC, code);
}

// True when the operation may go ahead; a pending status stops it.
bool Begin(Io io, const std::string& name) {
  int& pending = Dos().pendingStatus;
  if (pending == 0) return true;
  if (io == Io::Checked) throw RunTimeError(std::exchange(pending, 0), name);
  return false;
}

// Returns normally when unchecked, so each caller has to leave the operation itself. Callers have
// passed Begin, which means the pending status was 0 and no earlier error is overwritten.
void Fail(Io io, int code, const std::string& name) {
  if (io == Io::Checked) throw RunTimeError(code, name);
  Dos().pendingStatus = code;
}

void FailDisk(Io io, Op op, int error, const std::string& name) {
  if (auto code = CriticalCodeOf(error)) {
    // For example, a write meeting EROFS gives 0x38 | 0x06 | 0x01 = 0x3F with code 0, and an open
    // meeting ENXIO gives 0x38 | 0x04 = 0x3C with code 2.
    std::uint8_t info = kInfoAnswersAllowed | (IsDirectoryOp(op) ? kInfoDirectoryArea : kInfoDataArea);
    if (IsWriteOp(op)) info |= kInfoWrite;
    DeliverCritical(info, *code);
  }
  Fail(io, DosErrorOf(op, error), name);
}

void FailDevice(Io io, Op op, int error, const std::string& name) {
  // Unlike a disk failure, a device failure always has a critical code: EIO gives 12 from the
  // table, and an errno the table lacks, such as EACCES, gives 12 as the default.
  std::uint8_t code = error == ENOSPC ? 9 : CriticalCodeOf(error).value_or(12);
  DeliverCritical(kInfoDevice | kInfoAnswersAllowed | (IsWriteOp(op) ? kInfoWrite : 0), code);
  Fail(io, IsWriteOp(op) ? 29 : 30, name);
}

// An injected fault for this operation on this file, used up as it is taken. The rules
// are looked at in order and the first that fails the operation takes it, so rules for
// one file follow each other; a rule still waiting for its first counts every matching
// operation it is asked about.
std::optional<int> TakeFault(FileOp op, std::string_view name) {
  if (!HasMachine()) return std::nullopt;
  for (FaultRule& rule : CurrentMachine().pending_faults()) {
    // Printer names match each other in any spelling, so a rule written for one form of the device
    // name also covers a file bound to another.
    const bool sameFile = dos_names::EqualNoCase(rule.name, name) ||
                          (dos_names::IsPrinterDevice(rule.name) && dos_names::IsPrinterDevice(name));
    if (rule.op != op || rule.count == 0 || !sameFile) continue;
    // With first = 3 and count = 2, the first two matching operations only bring first down to 1,
    // the third and fourth fail, and the fifth passes because count is then 0.
    if (rule.first > 1) {
      --rule.first;
      continue;
    }
    --rule.count;
    return rule.errorNumber;
  }
  return std::nullopt;
}

}  // namespace

int IoResult() { return std::exchange(Dos().pendingStatus, 0); }

void SetPendingIoStatus(int code) { Dos().pendingStatus = code; }

CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler) {
  return std::exchange(Dos().criticalHandler, std::move(handler));
}

// Closing here reports nothing and leaves the pending status alone. Code that wants to know about
// a late write error has to call Close before the object ends.
DosFile::~DosFile() { ReleaseHandle(); }

DosFile::DosFile(DosFile&& other) noexcept
    : name_(std::move(other.name_)),
      dataPath_(std::move(other.dataPath_)),
      kind_(std::exchange(other.kind_, Kind::Closed)),
      fd_(std::exchange(other.fd_, std::nullopt)),
      recordSize_(other.recordSize_),
      access_(other.access_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far has to be closed before fd_ is overwritten, or it would leak. The
    // self-assignment test keeps this from closing the very file being moved.
    ReleaseHandle();
    name_ = std::move(other.name_);
    dataPath_ = std::move(other.dataPath_);
    kind_ = std::exchange(other.kind_, Kind::Closed);
    fd_ = std::exchange(other.fd_, std::nullopt);
    recordSize_ = other.recordSize_;
    access_ = other.access_;
  }
  return *this;
}

// Closes without asking Begin and ignores the result, so it works while a status is pending. A
// printer has no descriptor and only its kind is reset.
void DosFile::ReleaseHandle() {
  if (fd_) ::close(*fd_);
  fd_.reset();
  kind_ = Kind::Closed;
}

void DosFile::Assign(std::string_view name) {
  ReleaseHandle();
  name_ = std::string(name);
  // Forgets the path of an earlier data file; otherwise Open would prefer it to the new name.
  dataPath_.reset();
}

void DosFile::AssignDataFile(std::string_view name) {
  Assign(name);
  std::string path = FindDataFile(name);
  // Only a path with a directory in it is kept. Without one, dataPath_ stays empty and Open treats
  // the name like any other in the current directory, including the check that may refuse it.
  if (path.find('/') != std::string::npos) dataPath_ = std::move(path);
}

void DosFile::Reset(std::uint16_t record_size, FileAccess access, Io io) {
  Open(access == FileAccess::ReadOnly ? O_RDONLY : O_RDWR, record_size, access, Creation::None, io);
}

void DosFile::Rewrite(std::uint16_t record_size, Io io) {
  Open(O_RDWR, record_size, FileAccess::ReadWrite, Creation::Replace, io);
}

// One-byte records make positions and sizes count bytes. The descriptor is write-only although
// access_ says ReadWrite, so WriteBytes accepts it while reading bytes from it fails with EBADF,
// DOS error 6.
void DosFile::RewriteText(Io io) { Open(O_WRONLY, 1, FileAccess::ReadWrite, Creation::Replace, io); }

void DosFile::CreateNew(std::uint16_t record_size, Io io) {
  Open(O_RDWR, record_size, FileAccess::ReadWrite, Creation::New, io);
}

void DosFile::Open(int flags, std::uint16_t record_size, FileAccess access, Creation creation, Io io) {
  // A caller's mistake, thrown even when unchecked and even while a status is pending. Read, Seek,
  // FilePos and FileSize divide by the record size, so it may not be 0.
  if (record_size == 0) throw std::invalid_argument("record size 0");
  if (!Begin(io, name_)) return;
  // Comes after Begin, so a pending status leaves the old file open, and before the checks that
  // can fail, so a refused open leaves the object closed and not still on its former file.
  ReleaseHandle();
  recordSize_ = record_size;
  access_ = access;
  const bool create = creation != Creation::None;
  const Op op = create ? Op::Create : Op::Open;
  const FileOp faultOp = create ? FileOp::Create : FileOp::Open;

  // Tested before the name is looked at as a file name, so no directory entry can take the
  // device's place. No descriptor is opened; kind_ alone marks the device as open.
  if (dos_names::IsPrinterDevice(name_)) {
    if (auto error = TakeFault(faultOp, name_)) return FailDevice(io, op, *error, name_);
    kind_ = Kind::Device;
    return;
  }
  // A data file's path holds a directory, which the rules for plain names would refuse, so only
  // names without such a path are checked. A refusal is already a DOS number and needs no
  // translation.
  if (!dataPath_) {
    if (auto refusal = dos_names::RefusalOf(name_)) return Fail(io, *refusal, name_);
  }
  if (auto error = TakeFault(faultOp, name_)) return FailDisk(io, op, *error, name_);

  // An existing file keeps its own spelling; a new one gets the name as given.
  const std::optional<std::string> entry = dataPath_ ? dataPath_ : dos_names::FindEntry(name_);
  if (creation == Creation::New && entry) return FailDisk(io, op, EEXIST, name_);
  const std::string path = entry.value_or(name_);
  // Non-blocking so that a FIFO of that name cannot hang the open; it is refused below.
  flags |= O_CLOEXEC | O_NONBLOCK;
  // Nothing is emptied before it is known to be a file of this name alone: a link is
  // replaced, never followed.
  if (create) flags |= O_CREAT | O_NOFOLLOW | (creation == Creation::New ? O_EXCL : 0);
  int fd = posix::Open(path, flags);
  struct stat info {};
  // O_NOFOLLOW makes a symbolic link fail with ELOOP, and a link count above 1 shows a hard-linked
  // file. Either name is removed and created afresh; the second pass then normally finds a file
  // with one link and stops. The bound of two keeps a name that others keep replacing from holding
  // the loop.
  for (int replaced = 0; create && replaced < 2; ++replaced) {
    const bool link = fd < 0 && errno == ELOOP;
    const bool shared = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
    if (!link && !shared) break;
    if (creation == Creation::New) {
      if (fd >= 0) ::close(fd);
      return FailDisk(io, op, EEXIST, name_);
    }
    if (fd >= 0) ::close(fd);
    // ENOENT is accepted because the aim, a free name, is reached if someone else removed it
    // first.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return FailDisk(io, op, errno, name_);
    // O_EXCL makes this open succeed only by creating the file, so a link put there since the
    // unlink is not opened but refused.
    fd = posix::Open(path, flags | O_EXCL);
  }
  if (fd < 0) return FailDisk(io, op, errno, name_);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    // A directory becomes EISDIR, which is 2 for Reset and 5 for a create. Anything else that is
    // not a regular file, such as a FIFO, becomes EACCES and so 5.
    return FailDisk(io, op, S_ISDIR(info.st_mode) ? EISDIR : EACCES, name_);
  }
  // The open leaves out O_TRUNC so that old contents survive until the checks above have passed;
  // this is the point where they go. A file just created has size 0 and skips the call.
  if (create && info.st_size != 0 && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return FailDisk(io, op, error, name_);
  }
  // The members are set only after the last step that can fail, so IsOpen never reports a
  // half-opened disk file.
  fd_ = fd;
  kind_ = Kind::Disk;
}

std::size_t DosFile::Read(std::span<std::uint8_t> buffer, std::size_t records, Io io) {
  if (!Begin(io, name_)) return 0;
  if (!IsOpen()) return Fail(io, 103, name_), 0;
  const std::size_t wanted = records * recordSize_;
  if (wanted > buffer.size()) throw std::length_error("read buffer too small");
  if (kind_ == Kind::Device) {
    // The device has nothing to read, so asking for a record is a short read, while asking for
    // none succeeds.
    if (wanted > 0) Fail(io, 100, name_);
    return 0;
  }
  if (auto error = TakeFault(FileOp::Read, name_)) return FailDisk(io, Op::Read, *error, name_), 0;
  std::size_t done = 0;
  // One read may return less than asked, so it is repeated until the request is filled or the file
  // ends. With 128-byte records, asking for 3 with 300 bytes left puts 300 bytes in the buffer,
  // fails with 100 and, when unchecked, returns 2.
  while (done < wanted) {
    ssize_t n = ::read(*fd_, buffer.data() + done, wanted - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailDisk(io, Op::Read, errno, name_), done / recordSize_;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done < wanted) Fail(io, 100, name_);
  return done / recordSize_;
}

void DosFile::Write(std::span<const std::uint8_t> data, std::size_t records, Io io) {
  // Tested before Begin, so data that is too small throws even while a status is pending.
  if (records * recordSize_ > data.size()) throw std::length_error("write data too small");
  WriteBytes(data.first(records * recordSize_), io);
}

void DosFile::WriteText(std::span<const std::uint8_t> text, Io io) { WriteBytes(text, io); }

void DosFile::WriteBytes(std::span<const std::uint8_t> bytes, Io io) {
  if (!Begin(io, name_)) return;
  if (!IsOpen()) return Fail(io, 103, name_);
  // Stands before the device branch, so a printer opened read-only refuses writes as well, with
  // plain error 5 and no call of the handler.
  if (access_ == FileAccess::ReadOnly) return Fail(io, 5, name_);
  if (kind_ == Kind::Device) {
    int error = TakeFault(FileOp::Write, name_).value_or(0);
    // Runs only without an injected error, so a faulted write puts nothing in the printout.
    if (error == 0) error = printing::PrinterDeviceWrite(bytes);
    if (error != 0) FailDevice(io, Op::Write, error, name_);
    return;
  }
  if (auto error = TakeFault(FileOp::Write, name_)) return FailDisk(io, Op::Write, *error, name_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(*fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FailDisk(io, Op::Write, errno, name_);
    // Zero bytes accepted with some still to go would repeat for ever, so it ends the write as a
    // short one.
    if (n == 0) return Fail(io, 101, name_);
    done += static_cast<std::size_t>(n);
  }
}

void DosFile::Seek(std::int64_t record, Io io) {
  if (!Begin(io, name_)) return;
  if (!IsOpen()) return Fail(io, 103, name_);
  // Dividing the limit avoids computing a product that could overflow. After this, record *
  // recordSize_ fits off_t: record 3 of 128 bytes is offset 384. The range is checked for the
  // printer too, though it has no position to move.
  if (record < 0 || record > std::numeric_limits<off_t>::max() / recordSize_) {
    return Fail(io, 25, name_);
  }
  if (kind_ == Kind::Device) return;
  if (::lseek(*fd_, static_cast<off_t>(record * recordSize_), SEEK_SET) < 0) {
    FailDisk(io, Op::Seek, errno, name_);
  }
}

std::int64_t DosFile::FilePos(Io io) {
  if (!Begin(io, name_)) return 0;
  if (!IsOpen()) return Fail(io, 103, name_), 0;
  if (kind_ == Kind::Device) return 0;
  off_t at = ::lseek(*fd_, 0, SEEK_CUR);
  if (at < 0) return FailDisk(io, Op::Query, errno, name_), 0;
  // Rounds down to whole records: offset 300 with 128-byte records is position 2.
  return at / recordSize_;
}

std::int64_t DosFile::FileSize(Io io) {
  if (!Begin(io, name_)) return 0;
  if (!IsOpen()) return Fail(io, 103, name_), 0;
  if (kind_ == Kind::Device) return 0;
  struct stat info {};
  if (fstat(*fd_, &info) != 0) return FailDisk(io, Op::Query, errno, name_), 0;
  // A partial record at the end is not counted: 300 bytes in 128-byte records give 2.
  return info.st_size / recordSize_;
}

bool DosFile::Eof(Io io) {
  if (!Begin(io, name_)) return true;
  if (!IsOpen()) return Fail(io, 103, name_), true;
  if (kind_ == Kind::Device) return true;
  off_t at = ::lseek(*fd_, 0, SEEK_CUR);
  struct stat info {};
  if (at < 0 || fstat(*fd_, &info) != 0) return FailDisk(io, Op::Query, errno, name_), true;
  // Compares bytes, not records. In a 300-byte file with 128-byte records, at offset 256, FilePos
  // and FileSize are both 2 but this is false, because 44 bytes remain.
  return at >= info.st_size;
}

void DosFile::Flush(Io io) {
  if (!Begin(io, name_)) return;
  if (!IsOpen()) return Fail(io, 103, name_);
  if (kind_ == Kind::Device) return;
  if (auto error = TakeFault(FileOp::Flush, name_)) return FailDisk(io, Op::Flush, *error, name_);
  if (::fsync(*fd_) != 0) FailDisk(io, Op::Flush, errno, name_);
}

void DosFile::Close(Io io) {
  if (!Begin(io, name_)) return;
  if (!IsOpen()) return Fail(io, 103, name_);
  const bool device = kind_ == Kind::Device;
  // An injected error is only remembered here, so the descriptor is still closed below. It also
  // takes precedence over an error from the real close.
  int error = TakeFault(FileOp::Close, name_).value_or(0);
  // The handle goes whatever the close reports, as close(2) releases it in any case.
  if (fd_ && ::close(*fd_) != 0 && error == 0 && errno != EINTR) error = errno;
  // The object is marked closed before any failure is reported, because reporting may throw. The
  // kind was saved above to choose the right report.
  fd_.reset();
  kind_ = Kind::Closed;
  if (error == 0) return;
  if (device) return FailDevice(io, Op::Close, error, name_);
  FailDisk(io, Op::Close, error, name_);
}

// Each failure is reported under the old name, including those caused by the new one.
void Rename(std::string_view old_name, std::string_view new_name, Io io) {
  const std::string name(old_name);
  if (!Begin(io, name)) return;
  if (auto refusal = dos_names::RefusalOf(old_name)) return Fail(io, *refusal, name);
  if (auto refusal = dos_names::RefusalOf(new_name)) return Fail(io, *refusal, name);
  auto source = dos_names::FindEntry(old_name);
  if (!source) return Fail(io, 2, name);
  const std::string target(new_name);
  if (auto existing = dos_names::FindEntry(new_name)) {
    struct stat a {
    }, b{};
    // The new name is looked up without regard to case, so changing only the case of a name finds
    // the source itself. Equal device and inode numbers tell that from a real clash; lstat
    // compares the entries themselves and not what links lead to.
    bool sameFile = lstat(source->c_str(), &a) == 0 && lstat(existing->c_str(), &b) == 0 && a.st_dev == b.st_dev &&
                    a.st_ino == b.st_ino;
    if (!sameFile) return Fail(io, 5, name);
    if (*existing == target) return;
  }
  // The kernel refuses a target that appeared after the lookup with EEXIST, which becomes 5 like
  // the clash found above.
  if (::renameat2(AT_FDCWD, source->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    // Some file systems cannot promise "no replace"; the look above has made sure.
    if (errno != EINVAL || ::rename(source->c_str(), target.c_str()) != 0) {
      return FailDisk(io, Op::Rename, errno, name);
    }
  }
}

void FlushDirectory(std::string_view name, Io io) {
  const std::string reported(name);
  if (!Begin(io, reported)) return;
  if (auto error = TakeFault(FileOp::Flush, name)) return FailDisk(io, Op::Flush, *error, reported);
  const int directory = posix::Open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return FailDisk(io, Op::Flush, errno, reported);
  const int synced = ::fsync(directory);
  // Saved before the close, which may change errno.
  const int error = errno;
  ::close(directory);
  if (synced != 0) FailDisk(io, Op::Flush, error, reported);
}

bool NameInUse(std::string_view name) { return !dos_names::RefusalOf(name) && dos_names::FindEntry(name).has_value(); }

void Erase(std::string_view name, Io io) {
  const std::string reported(name);
  if (!Begin(io, reported)) return;
  if (auto refusal = dos_names::RefusalOf(name)) return Fail(io, *refusal, reported);
  // Taken before the lookup, so an injected error is reported even when no such file exists.
  if (auto error = TakeFault(FileOp::Erase, name)) return FailDisk(io, Op::Erase, *error, reported);
  auto entry = dos_names::FindEntry(name);
  if (!entry) return Fail(io, 2, reported);
  struct stat info {};
  // lstat looks at the entry itself, so a link that leads to a directory can still be erased,
  // while a directory is refused.
  if (lstat(entry->c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Fail(io, 5, reported);
  if (::unlink(entry->c_str()) != 0) FailDisk(io, Op::Erase, errno, reported);
}

std::optional<std::vector<std::uint8_t>> ReadFileQuietly(std::string_view name, std::size_t most_bytes) {
  if (dos_names::RefusalOf(name) || dos_names::IsPrinterDevice(name)) return std::nullopt;
  if (TakeFault(FileOp::Open, name)) return std::nullopt;
  const auto entry = dos_names::FindEntry(name);
  if (!entry) return std::nullopt;
  const int fd = posix::Open(*entry, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  std::optional<std::vector<std::uint8_t>> bytes;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !TakeFault(FileOp::Read, name)) {
    // The buffer is sized from the file as it is now. If the file shrinks before the read, the
    // vector is cut to what came; if it grows, the extra bytes are not read.
    bytes.emplace(std::min<std::size_t>(most_bytes, static_cast<std::size_t>(info.st_size)));
    if (const ssize_t done = posix::ReadAll(fd, *bytes); done < 0)
      bytes.reset();
    else
      bytes->resize(static_cast<std::size_t>(done));
  }
  ::close(fd);
  return bytes;
}

namespace {

// An unset or empty HOME falls back to the user database. An empty result means there is no home
// folder, and KeepAsideIn then tries only the first place.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

// Writes the new file `name` in `folder`; 0, EEXIST for a name taken, or the errno
// that refused it (what was made of it is removed again).
int WriteNewFile(const std::string& folder, const std::string& name, std::span<const std::uint8_t> bytes) {
  if (auto error = TakeFault(FileOp::Create, name)) return *error;
  const std::string path = folder + "/" + name;
  const int fd = posix::Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = TakeFault(FileOp::Write, name).value_or(0);
  if (error == 0) error = posix::WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // The first error is the one kept, so a close error counts only if writing and flushing went
  // well. EINTR is not taken as a failure.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    ::unlink(path.c_str());
    // KeepAsideIn reads EEXIST as a taken name and tries the next number, so an EEXIST from a
    // later step is changed to EIO to stop it.
    return error == EEXIST ? EIO : error;  // only the open may say "taken"
  }
  // The folder's flush is an extra whose result is ignored: the contents have already been
  // flushed, and the file stands as written.
  if (const int dir = posix::Open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace

KeptAside KeepAside(std::string_view stem, std::string_view extension, std::span<const std::uint8_t> bytes) {
  std::string here;
  // With a null buffer getcwd allocates the string itself, hence the free. It fails when the
  // folder is gone, and the path then stays empty.
  if (char* cwd = ::getcwd(nullptr, 0)) {
    here = cwd;
    std::free(cwd);
  }
  return KeepAsideIn(here, stem, extension, bytes);
}

KeptAside KeepAsideIn(const std::string& here, std::string_view stem, std::string_view extension,
                      std::span<const std::uint8_t> bytes) {
  KeptAside kept;
  kept.currentFolder = here;
  const std::string home = HomeFolder();
  std::vector<std::string> folders = {here.empty() ? "." : here};
  // Skipped when it is the same path, so that one folder is not tried and listed twice.
  if (!home.empty() && home != here) folders.push_back(home);
  for (const std::string& folder : folders) {
    // Starts as EEXIST so that the loop is entered. A stem X with extension .TXT gives X.TXT,
    // X-2.TXT and so on up to X-100.TXT; only a taken name leads to the next number, and any other
    // error gives up the folder.
    int error = EEXIST;
    for (int n = 1; n <= 100 && error == EEXIST; ++n) {
      const std::string name = std::string(stem) + (n > 1 ? "-" + std::to_string(n) : "") + std::string(extension);
      error = WriteNewFile(folder, name, bytes);
      if (error == 0) {
        // Refusals from a folder tried before stay in the result, so a filled list doesn't mean
        // failure; a missing path does.
        kept.path = folder + "/" + name;
        return kept;
      }
    }
    kept.refusals.push_back((folder == "." ? std::string("the current folder") : folder) + ": " + std::strerror(error));
  }
  return kept;
}

namespace {

int FlushFolder(const std::string& dir) {
  const int fd = posix::Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// A regular file opened without waiting; -1 with errno set otherwise.
int OpenRegular(const std::string& path, int flags) {
  const int fd = posix::Open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

}  // namespace

int WriteSideFile(const std::string& dir, std::string_view name, std::span<const std::uint8_t> bytes) {
  if (auto error = TakeFault(FileOp::Create, name)) return *error;
  // Finds a name that differs only in case, which O_EXCL would not notice. O_EXCL in turn catches
  // the exact name if it appears after this look.
  if (dos_names::FindEntryIn(dir, name)) return EEXIST;
  const std::string path = dir + "/" + std::string(name);
  const int fd = posix::Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = TakeFault(FileOp::Write, name).value_or(0);
  if (error == 0) error = posix::WriteAll(fd, bytes);
  if (error == 0) error = TakeFault(FileOp::Flush, name).value_or(0);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Asked for even after an earlier error, so a close rule is counted whenever the file was
  // created. The real close happens regardless, and the injected error is used only if nothing
  // failed before it.
  const std::optional<int> closeFault = TakeFault(FileOp::Close, name);
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error == 0 && closeFault) error = *closeFault;
  // A new name reaches the disk only with its folder.
  if (error == 0) error = TakeFault(FileOp::Flush, name).value_or(0);
  if (error == 0) error = FlushFolder(dir);
  // Half a file is none, and one the disk would not flush may not outlive the refusal.
  if (error != 0) ::unlink(path.c_str());
  return error;
}

int EraseSideFile(const std::string& dir, std::string_view name, bool flushFolder) {
  if (auto error = TakeFault(FileOp::Erase, name)) return *error;
  const std::optional<std::string> entry = dos_names::FindEntryIn(dir, name);
  if (!entry) return ENOENT;
  if (::unlink((dir + "/" + *entry).c_str()) != 0) return errno;
  if (!flushFolder) return 0;
  // From here on the entry is already gone, so an error means that the removal may not have
  // reached the disk, not that the file is still there.
  if (auto error = TakeFault(FileOp::Flush, name)) return *error;
  return FlushFolder(dir);
}

std::optional<std::vector<std::uint8_t>> ReadSideFile(const std::string& dir, std::string_view name,
                                                      std::size_t most_bytes) {
  if (TakeFault(FileOp::Open, name)) return std::nullopt;
  const std::optional<std::string> entry = dos_names::FindEntryIn(dir, name);
  if (!entry) return std::nullopt;
  const int fd = OpenRegular(dir + "/" + *entry, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> bytes;
  if (!TakeFault(FileOp::Read, name)) {
    // The whole limit is allocated whatever the file's size, then cut to the bytes that came, so
    // callers should pass a limit they can afford in memory.
    bytes.emplace(most_bytes);
    if (const ssize_t done = posix::ReadAll(fd, *bytes); done < 0)
      bytes.reset();
    else
      bytes->resize(static_cast<std::size_t>(done));
  }
  ::close(fd);
  return bytes;
}

int ReadAt(const std::string& path, std::int64_t offset, std::span<std::uint8_t> bytes) {
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return errno;
  int error = 0;
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) error = errno;
  if (error == 0) {
    const ssize_t done = posix::ReadAll(fd, bytes);
    if (done < 0)
      error = errno;
    else if (static_cast<std::size_t>(done) != bytes.size())
      error = ERANGE;
  }
  ::close(fd);
  return error;
}

int WriteAt(const std::string& path, std::int64_t offset, std::span<const std::uint8_t> bytes) {
  // Fault rules know files by name without a folder. For a path without a slash, npos + 1 wraps to
  // 0 and the whole path is the name.
  const std::string name = path.substr(path.find_last_of('/') + 1);
  if (auto error = TakeFault(FileOp::Open, name)) return *error;
  const int fd = OpenRegular(path, O_WRONLY);
  if (fd < 0) return errno;
  int error = TakeFault(FileOp::Write, name).value_or(0);
  if (error == 0 && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) error = errno;
  // Overwrites in place, so a failure part-way leaves the bytes already written in the file.
  if (error == 0) error = posix::WriteAll(fd, bytes);
  if (error == 0) error = TakeFault(FileOp::Flush, name).value_or(0);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  ::close(fd);
  return error;
}

FileLock::State FileLock::Take(std::string_view name) {
  Release();
  // The answer for a refused name, the printer and a missing file alike; TakePath sets its own
  // once there is a file to try.
  error_ = ENOENT;
  if (dos_names::RefusalOf(name) || dos_names::IsPrinterDevice(name)) return State::Unlocked;
  const std::optional<std::string> path = dos_names::FindEntry(name);
  if (!path) return State::Unlocked;
  return TakePath(*path, Links::Follow);
}

FileLock::State FileLock::TakePath(const std::string& path, Links links) {
  // The lock belongs to the opened file, so a second open of the same file would find it busy even
  // within this process. Letting go first allows the same object to take a file again.
  Release();
  error_ = 0;
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
  // A name that another writer keeps renaming a new month over is busy.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = posix::Open(path, flags);
    if (fd < 0) {
      error_ = errno;
      return State::Unlocked;
    }
    struct stat locked {
    }, named{};
    if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      error_ = S_ISREG(locked.st_mode) ? errno : 0;
      ::close(fd);
      return State::Unlocked;
    }
    int result = 0;
    do {
      result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      // Decided before the close, which may change errno. Only EWOULDBLOCK means another holder;
      // other errors mean that no lock could be placed.
      const bool busy = errno == EWOULDBLOCK;
      error_ = busy ? EWOULDBLOCK : errno;
      ::close(fd);
      return busy ? State::Busy : State::Unlocked;
    }
    // Suppose inode 10 was opened, and a writer renamed inode 11 over the name before the lock was
    // granted. The lock is then on a file the name no longer leads to, so it is dropped and the
    // next attempt opens inode 11. lstat or stat is chosen to follow links just as the open did.
    const int named_ok = links == Links::Refuse ? lstat(path.c_str(), &named) : stat(path.c_str(), &named);
    if (named_ok == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
      fd_ = fd;
      return State::Held;
    }
    ::close(fd);
  }
  // After eight such changes the name counts as busy, with the same error as a lock held by
  // someone else, so busy() answers true.
  error_ = EWOULDBLOCK;
  return State::Busy;
}

// Leaves error_ as it was, so the reason for the last result can still be read. Calling it without
// a lock does nothing.
void FileLock::Release() {
  if (fd_) ::close(*fd_);  // closing the only descriptor lets the lock go
  fd_.reset();
}

}  // namespace platform
