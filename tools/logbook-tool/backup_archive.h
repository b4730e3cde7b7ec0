#pragma once
// The backup archive: every month file of a folder in one file, with a manifest, plain
// or encrypted. Reading and writing go piece by piece through callbacks and do no I/O
// of their own, so memory stays a few pieces whatever the number of months, and the
// fuzzer calls the reader on bytes in memory. Integers are little-endian.
//
// Plain form
//   header    16 bytes  "LBBACKUP", version 1, form 0, two zero bytes, count (u32)
//   manifest  count x 56 bytes: name (16 bytes, NUL-padded), size (u64), SHA-256 (32)
//   data      the files' bytes one after another, in manifest order
//   checksum  32 bytes  SHA-256 of every byte before it
// The file is exactly that long; names are month file names, each once whatever its
// case, and no file is larger than kLargestFileBytes.
//
// Encrypted form
//   header    88 bytes  "LBBACKUP", version 1, form 1, two zero bytes,
//                       Argon2id: algorithm (u32), opslimit (u64), memlimit (u64), salt (16),
//                       key check (16), secretstream header (24)
//   chunks    XChaCha20-Poly1305 secretstream of a whole plain-form archive, cut into
//             64 KiB pieces (each 17 bytes longer once sealed) tagged MESSAGE; the last,
//             shorter (possibly empty), carries the FINAL tag; the first has the 88 header
//             bytes as additional data.
// The passphrase gives 64 bytes through Argon2id: the stream key, then a key for the key
// check, BLAKE2b (16-byte output) of the text "logbook backup key check" keyed with those
// 32 bytes, which tells a wrong passphrase from a damaged archive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace backup {

inline constexpr std::size_t kPlainHeaderBytes = 16;
inline constexpr std::size_t kManifestEntryBytes = 56;
inline constexpr std::size_t kChecksumBytes = 32;
inline constexpr std::size_t kEncryptedHeaderBytes = 88;
inline constexpr std::size_t kChunkBytes = 64 * 1024;  // plaintext of every chunk but the last
inline constexpr std::size_t kSealBytes = 17;          // what sealing adds to a chunk
// One limit for the writer and the reader: a month that is only too long is kept up to
// this, and an archive backup writes is always one restore takes.
inline constexpr std::uint64_t kLargestFileBytes = std::uint64_t{64} << 20;

using Sha256 = std::array<std::uint8_t, 32>;

// One line of the manifest.
struct Entry {
  std::string name;  // "JAN2026.DTA"
  std::uint64_t size = 0;
  Sha256 sha256{};
  bool operator==(const Entry&) const = default;
};

struct Manifest {
  bool encrypted = false;
  std::vector<Entry> files;
};

struct KeySettings {
  std::uint64_t opslimit = 0;
  std::uint64_t memlimit = 0;
  std::array<std::uint8_t, 16> salt{};
};
// 64 bytes from the passphrase: the stream key and the key-check key.
using KeyMaterial = std::array<std::uint8_t, 64>;

// Gives the key material for an encrypted archive's settings, or fails (no passphrase
// at hand, not enough memory). Called only for an encrypted archive.
using DeriveKey = std::function<tool::Status(const KeySettings&, KeyMaterial&)>;

// The archive's bytes: reads into `into` from `offset`, giving how many were read (fewer
// only at the end). `size` is the archive's length.
struct Source {
  std::uint64_t size = 0;
  std::function<tool::Result<std::size_t>(std::uint64_t offset, std::span<std::uint8_t> into)> read;
};
Source MemorySource(std::span<const std::uint8_t> bytes);

// Each file's bytes as they are read, in manifest order: first once with no bytes as
// the file begins, then piece by piece. Its SHA-256 is checked after its last piece, and
// the whole archive only at its end, so a caller keeps nothing until the read succeeds.
using FileData = std::function<tool::Status(std::size_t index, std::span<const std::uint8_t> bytes)>;

// Checks every byte of an archive and gives its manifest, or what is wrong: damaged
// (truncated, a byte changed, anything that does not add up), a wrong passphrase (the
// key check fails), no key (DeriveKey failed), or refused when the bytes are no
// archive at all (no magic, or a version or form this reader does not know). A failure
// of `data` ends the read with it.
tool::Result<Manifest> ReadArchive(const Source& source, const DeriveKey& deriveKey, const FileData& data = {});

// The same refusal, from the first 12 bytes (or fewer) alone: is this an archive at all?
tool::Status CheckArchivePrefix(std::span<const std::uint8_t> first);

Sha256 Sha256Of(std::span<const std::uint8_t> bytes);

// Where an archive's bytes go.
using Sink = std::function<tool::Status(std::span<const std::uint8_t>)>;

// Writes an archive of the files of a manifest: Begin, then every file's bytes in
// manifest order through Data, then End. Encrypted when given a key.
class ArchiveWriter {
 public:
  ArchiveWriter(Sink sink, std::vector<Entry> files);
  ArchiveWriter(Sink sink, std::vector<Entry> files, const KeySettings& settings, const KeyMaterial& key);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  tool::Status Begin();
  tool::Status Data(std::span<const std::uint8_t> bytes);
  // Fails when the bytes given do not add up to the manifest's sizes.
  tool::Status End();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Settings for a new encrypted archive with a fresh random salt. Argon2id at
// libsodium's "interactive" limits (2 passes, 64 MiB).
KeySettings NewKeySettings();
// Derives the key material from a passphrase; false when memory runs out.
bool DeriveFromPassphrase(std::span<const char> passphrase, const KeySettings& settings, KeyMaterial& key);

// Whole archives in memory, for the fuzzer and its seeds.
struct ArchivedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
  Sha256 sha256{};
};
struct Archive {
  bool encrypted = false;
  std::vector<ArchivedFile> files;
};
tool::Result<Archive> ReadArchive(std::span<const std::uint8_t> bytes, const DeriveKey& deriveKey);
std::vector<std::uint8_t> WritePlainArchive(const std::vector<ArchivedFile>& files);
std::vector<std::uint8_t> EncryptArchive(std::span<const std::uint8_t> plain, const KeySettings& settings,
                                         const KeyMaterial& key);

// sodium_init; false when the library cannot start.
bool InitCrypto();

}  // namespace backup
